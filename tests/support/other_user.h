// Runs a piece of a test as another user, so that permission checks apply even when tests run as root.
#pragma once

#include <sys/types.h>

#include <functional>

// Forks; the child drops to user `uid` and group `gid` (65534, nobody, unless told) when running as root (else
// stays as it is), runs `body` and exits with its result. Returns that result, or -1 when the child could not run
// or crashed.
int RunAsOtherUser(const std::function<int()>& body, uid_t uid = 65534, gid_t gid = 65534);
// The same without waiting: the child's process id (-1 when there is none), for WaitForOtherUser.
pid_t StartAsOtherUser(const std::function<int()>& body, uid_t uid = 65534, gid_t gid = 65534);
// Waits for the child `child`: its result, or -1 when it could not run, crashed or was killed.
int WaitForOtherUser(pid_t child);
