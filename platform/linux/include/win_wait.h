// Waiting on handles while handling the messages other threads send to the calling thread (user32).
#pragma once

#include "win_user.h"

#define QS_SENDMESSAGE 0x0040
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
