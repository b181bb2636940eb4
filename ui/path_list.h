// The list of registered folders with check boxes (control 1005).
#pragma once

#include "config/request.h"

void FillPathList(HWND list);
// Sorts CurrentRequest's entries by path, ignoring case: the order of the list's rows.
void SortPathEntries();
void AddPathItem(HWND list, const PathEntry& entry, BOOL focused);
int ComparePaths(const void* a, const void* b);
void OnPathItemChanged(HWND list, int item);
