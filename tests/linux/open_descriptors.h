// What the test process holds open, and a piece of work run as the cleaning run runs: on a thread of its own that ends.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

// The targets of the process's open descriptors that lie under the folder `folder` (as /proc/self/fd names them:
// "PATH (deleted)" for a file whose last name went).
std::vector<std::string> DescriptorsUnder(const std::string& folder);

// Runs `work(argument)` on a thread that CreateThread starts and waits until the thread has ended (10 s at most);
// false when it did not end or `work` returned other than 0.
bool RunOnWorkerThread(LPTHREAD_START_ROUTINE work, LPVOID argument = nullptr);
