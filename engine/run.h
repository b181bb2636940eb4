// The cleaning run: a snapshot of the request carried out on a worker thread.
#pragma once

#include "config/request.h"

// The worker of the current run, or null when none has been started; the UI thread waits on it at close.
extern HANDLE RunThread;

bool StartRun();
bool SnapshotRequest();
DWORD WINAPI CleaningThread(LPVOID job);
bool RunRequest(CleanRequest* job);
// Asks a running worker to stop and waits until it has ended (UI thread, before release).
void StopAndWaitForRun();
