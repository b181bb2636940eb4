// Common controls (comctl32): list view, progress bar, status bar, up-down control.
#pragma once

#include "win_user.h"

#define WC_LISTVIEWA "SysListView32"
#define PROGRESS_CLASSA "msctls_progress32"
#define STATUSCLASSNAMEA "msctls_statusbar32"
#define UPDOWN_CLASSA "msctls_updown32"

// Progress bar
#define PBM_SETRANGE (WM_USER + 1)
// Class messages count up from WM_USER (0x0400), so this one is 0x0402. Other control classes may
// use the same numbers, so a message means this only when sent to a progress bar.
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// PBM_SETRANGE packs both limits into the 16-bit halves of lParam; this form passes the low limit
// in wParam and the high one in lParam, so ranges above 65535 need it.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBS_SMOOTH 0x01

// Up-down control
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020

// List view
#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)

#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_NOCOLUMNHEADER 0x4000
// Extended styles go through LVM_SETEXTENDEDLISTVIEWSTYLE, never into the window style, where this
// same bit (0x4) would mean LVS_SINGLESEL.
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_STATEIMAGEMASK 0xF000
// Puts a one-based state image index into bits 12 to 15, the bits of LVIS_STATEIMAGEMASK. With
// LVS_EX_CHECKBOXES, 1 gives 0x1000 (unchecked) and 2 gives 0x2000 (checked); an index above 15
// spills out of the mask.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000

// Notification codes count down from here. The unsigned subtraction wraps to 0xFFFFFF9C, matching
// the UINT code in NMHDR; LVN_ITEMCHANGED is then 0xFFFFFF9B.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)

#define SBARS_SIZEGRIP 0x0100

// Additional styles and messages used by the window model, its resources and its tests.
#define PBS_VERTICAL 0x04

typedef struct {
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

#define LVS_ICON 0x0000
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a two-bit number, not separate flags: LVS_LIST (3) contains the bits of LVS_REPORT
// (1) and LVS_SMALLICON (2), so mask first and compare the result.
#define LVS_TYPEMASK 0x0003
#define LVS_SORTASCENDING 0x0010
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_ALIGNLEFT 0x0800
#define LVS_NOSCROLL 0x2000
#define LVS_NOSORTHEADER 0x8000
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008

#define CCS_TOP 0x0001
#define CCS_NORESIZE 0x0004
#define CCS_BOTTOM 0x0003
#define SBARS_TOOLTIPS 0x0800

// The LVIF_ bits in mask tell which fields count, and stateMask which bits of state do.
typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
} LVITEMA, *LPLVITEMA;

typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
} LVCOLUMNA, *LPLVCOLUMNA;

// hdr must stay first: WM_NOTIFY passes a pointer that is read as NMHDR to learn the code, then
// cast to this type.
typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

// The upper limit comes before the lower one; both are ints, so swapped arguments compile
// silently.
HWND CreateUpDownControl(DWORD style, int x, int y, int width, int height, HWND parent, int id, HINSTANCE instance,
                         HWND buddy, int upper, int lower, int position);
