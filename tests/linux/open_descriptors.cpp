// What the test process holds open, and work run on a thread of its own (see open_descriptors.h).
#include "open_descriptors.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>

// A failed opendir comes back as a one-entry list, so a caller that expects no descriptors sees
// the failure.
std::vector<std::string> DescriptorsUnder(const std::string& folder) {
  std::vector<std::string> found;
  DIR* descriptors = opendir("/proc/self/fd");
  if (!descriptors) return {"/proc/self/fd cannot be read"};
  while (const dirent* entry = readdir(descriptors)) {
    char target[PATH_MAX];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    // The entries "." and ".." are not links, so readlink gives -1 for them.
    if (length <= 0) continue;
    const std::string path(target, static_cast<size_t>(length));
    // The added slash keeps "/tmp/ab" from matching "/tmp/a"; the folder itself does not match
    // either.
    if (path.compare(0, folder.size() + 1, folder + '/') == 0) found.push_back(path);
  }
  closedir(descriptors);
  return found;
}

bool RunOnWorkerThread(LPTHREAD_START_ROUTINE work, LPVOID argument) {
  HANDLE worker = CreateThread(nullptr, 0, work, argument, 0, nullptr);
  if (!worker) return false;
  const bool ended = WaitForSingleObject(worker, 10000) == WAIT_OBJECT_0;
  DWORD code = 99;
  const bool done = ended && GetExitCodeThread(worker, &code) && code == 0;
  // This does not stop the thread: after a timeout, work may still be using its argument.
  CloseHandle(worker);
  return done;
}
