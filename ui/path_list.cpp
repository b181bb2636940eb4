// The list of registered folders (control 1005): filling it sorted, and keeping the ticks in the entries.
#include "ui/path_list.h"

#include "config/request.h"

void FillPathList(HWND list) {
  DWORD style = (DWORD)SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  RECT client;
  GetClientRect(list, &client);

  char caption[1] = "";
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = client.right - client.left;
  column.pszText = caption;
  column.iSubItem = 0;
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(style | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));

  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  // Sorting the entries themselves keeps row i and entries[i] the same folder.
  SortPathEntries();
  for (LONG i = 0; i < CurrentRequest.entryCount; i++) {
    AddPathItem(list, CurrentRequest.entries[i], FALSE);
    LVITEMA tick = {};
    tick.stateMask = LVIS_STATEIMAGEMASK;
    tick.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)i, (LPARAM)&tick);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

void SortPathEntries() {
  if (CurrentRequest.entryCount > 0)
    qsort(CurrentRequest.entries, (size_t)CurrentRequest.entryCount, sizeof(PathEntry), ComparePaths);
}

void AddPathItem(HWND list, const PathEntry& entry, BOOL focused) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_STATE;
  item.iItem = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  item.iSubItem = 0;
  item.pszText = (LPSTR)entry.path;
  item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  item.state = focused ? LVIS_FOCUSED | LVIS_SELECTED : 0;
  SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
}

int ComparePaths(const void* a, const void* b) {
  return _stricmp(((const PathEntry*)a)->path, ((const PathEntry*)b)->path);
}

void OnPathItemChanged(HWND list, int item) {
  // A notification for no particular row (index -1) or beyond the entries has no bit to change.
  if (item < 0 || item >= CurrentRequest.entryCount) return;
  UINT image = (UINT)SendMessageA(list, LVM_GETITEMSTATE, (WPARAM)item, LVIS_STATEIMAGEMASK) >> 12;
  // Image 2 (ticked) gives 1, image 1 (unticked) gives 0, and image 0 (no check box yet) gives 1.
  PathEntry& entry = CurrentRequest.entries[item];
  if ((image - 1) & 1)
    entry.flags |= PathSelected;
  else
    entry.flags &= ~PathSelected;
}
