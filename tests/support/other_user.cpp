// Runs a piece of a test as another user, so that permission checks apply even when tests run as root.
#include "support/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t StartAsOtherUser(const std::function<int()>& body, uid_t uid, gid_t gid) {
  pid_t child = fork();
  if (child != 0) return child;
  if (geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
    _exit(255);
  _exit(body());
}

int WaitForOtherUser(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RunAsOtherUser(const std::function<int()>& body, uid_t uid, gid_t gid) {
  return WaitForOtherUser(StartAsOtherUser(body, uid, gid));
}
