// Runs a piece of a test as an unprivileged user, so that permission checks apply even when tests run as root.
#pragma once

#include <functional>

// Forks; the child drops to user and group 65534 when running as root (else stays as it is), runs `body`
// and exits with its result. Returns that result, or -1 when the child could not run or crashed.
int RunAsOtherUser(const std::function<int()>& body);
