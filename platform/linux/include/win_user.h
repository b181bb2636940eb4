// Window, dialog, message and resource calls (user32) over the window model.
#pragma once

#include "win_types.h"

typedef LRESULT(CALLBACK* WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Unlike a WNDPROC, a dialog procedure returns nonzero for a message it handled and zero to leave
// it to the default handling; it does not call DefWindowProcA itself.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Carries a numeric resource id in a pointer argument. The WORD cast keeps 16 bits, so 65537 would
// become id 1; the result must never be dereferenced.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// Tells an id from a real string by the bits above the low 16 being zero. A null pointer passes
// this test too, as id 0.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

typedef struct tagWNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *PWNDCLASSEXA, *LPWNDCLASSEXA;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

// Common head of the structures sent with WM_NOTIFY; code tells which larger structure, if any,
// the pointer really leads to.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
// WM_CHANGEUISTATE and WM_UPDATEUISTATE take this action in the low word of wParam and the UISF_
// bits in the high word. UIS_SET with UISF_HIDEFOCUS hides the focus mark, and UIS_CLEAR shows it.
#define UIS_SET 1
#define UIS_CLEAR 2
#define UISF_HIDEFOCUS 0x1
#define UISF_HIDEACCEL 0x2
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_USER 0x0400

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1

// Buttons
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
// Arrives in the high word of the wParam of WM_COMMAND, with the control id in the low word. Being
// zero, it leaves wParam equal to the plain id.
#define BN_CLICKED 0
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
// The button kind is a number in the low four bits, not a set of flags: BS_AUTOCHECKBOX (3) equals
// BS_DEFPUSHBUTTON | BS_CHECKBOX. Apply this mask, then compare for equality.
#define BS_TYPEMASK 0x0000000FL

// Edit boxes
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NUMBER 0x2000L

// Combo boxes
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
// A combo box message returns this as an LRESULT, so compare it signed; index 0 is a valid
// selection.
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L

// Static texts
#define SS_LEFT 0x00000000L

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Both bits of WS_BORDER and WS_DLGFRAME together. A window has a caption only if (style &
// WS_CAPTION) == WS_CAPTION; a nonzero result alone may be just a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The box meaning applies to
// windows with a caption and system menu, the other to controls in a dialog.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_EX_CLIENTEDGE 0x00000200L

#define DS_SETFONT 0x00000040L
#define DS_CONTROL 0x00000400L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define COLOR_WINDOW 5
#define IDC_ARROW MAKEINTRESOURCEA(32512)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// Message boxes
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
// Separates the button set from the icon: MB_YESNO | MB_ICONWARNING is 0x34, giving 4 here and
// 0x30 under MB_ICONMASK. Compare the icon part whole, since 0x30 holds the bits of both 0x10 and
// 0x20.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define SPI_GETWORKAREA 0x0030
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXSIZE 30
#define SM_CYSIZE 31

// Additional messages, codes and styles used by the window model, its resources and its tests.
#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif

#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_APP 0x8000

// Win32 uses the low four bits of the wParam of WM_SYSCOMMAND internally, so mask it with 0xFFF0
// before comparing with these codes.
#define SC_CLOSE 0xF060
#define SC_MINIMIZE 0xF020
#define SC_RESTORE 0xF120

#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_THUMBPOSITION 4
#define SB_ENDSCROLL 8

#define BST_INDETERMINATE 0x0002
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_LEFTTEXT 0x00000020L
#define BS_NOTIFY 0x00004000L

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L

#define CB_GETLBTEXTLEN 0x0149
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L

#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_NOPREFIX 0x00000080L
#define SS_SUNKEN 0x00001000L

#define WS_TILED WS_OVERLAPPED
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
// Comes to 0x00CF0000, without WS_VISIBLE: a window made with it stays hidden until ShowWindow.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_STATICEDGE 0x00020000L

#define DS_3DLOOK 0x00000004L
#define DS_FIXEDSYS 0x00000008L
#define DS_MODALFRAME 0x00000080L
#define DS_CENTER 0x00000800L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The same number as IDC_ARROW; only the call, LoadIconA or LoadCursorA, decides which of the two
// is meant.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

#define SW_MINIMIZE 6
#define SW_RESTORE 9

#define SM_CXVSCROLL 2
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXFIXEDFRAME 7
#define SM_CYFIXEDFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// Passed by pointer in the lParam of WM_NCCREATE and WM_CREATE; lpCreateParams is the last
// argument of CreateWindowExA. Height precedes width and y precedes x, the reverse of that call's
// order, so fill it by field name.
typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// For a WS_CHILD window, menu carries the control id instead of a menu; that id is what GetDlgItem
// looks for.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam);
BOOL DestroyWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Despite the BOOL, Win32 has three results: nonzero for a message, 0 for WM_QUIT and -1 for an
// error. A loop that tests only for nonzero would go on after an error.
BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
void PostQuitMessage(int exitCode);
// Returns without waiting for the message to be handled, so a pointer in its parameters must
// outlive the call; SendMessageA returns only after handling, so it may point to locals.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR text, int size);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL IsWindow(HWND window);
// Zero is both a valid number and the failure result; only translated tells them apart. With
// isSigned set, cast the returned UINT to int to get a negative value back.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, LPRECT rect);
// Client coordinates start at 0,0, so right and bottom are the width and height; GetWindowRect
// answers screen coordinates and includes the frame.
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT winIni);
int GetSystemMetrics(int index);

// In Win32, size counts the terminator, longer text is cut to fit, and the result is the length
// copied, 0 when the string is absent.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Returns the ID of the button chosen, such as IDYES (6), never a plain true or false: IDNO (7)
// and IDCANCEL (2) are nonzero too.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
