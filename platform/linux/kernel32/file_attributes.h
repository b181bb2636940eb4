// Win32 attribute bits, times and sizes of Linux directory entries, and GetFileAttributesA.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include "win_files.h"

namespace vq {

// statx of `name` relative to the folder `folder` (a directory descriptor or AT_FDCWD), not following a
// final link nor triggering an automount: all a search tells of an entry, and its mount; false with errno set.
bool StatEntry(int folder, const char* name, struct statx* info, int extraFlags = 0);

// The calling thread's effective user (read once per thread, and again in a child process after a fork).
uid_t EffectiveUser();

// The file system (device) an entry lies on.
uint64_t DeviceOf(const struct statx& info);
// The mount an entry lies on: the kernel's mount id (asked with STATX_MNT_ID), or the device where the kernel
// does not give one.
uint64_t MountOf(const struct statx& info);

// True when `info` is of the top folder of a mount, by the kernel's mark (where the kernel gives it).
bool IsMountRoot(const struct statx& info);

// Attribute bits of an entry named `name`:
// - a symbolic link (to anything) or a mount point: FILE_ATTRIBUTE_REPARSE_POINT alone, so that a walk
//   that does not ask for that bit neither lists, follows nor deletes it;
// - a folder: FILE_ATTRIBUTE_DIRECTORY; a regular file: FILE_ATTRIBUTE_ARCHIVE;
// - a FIFO, socket or device: FILE_ATTRIBUTE_DEVICE alone (never opened or deleted as a file: opening a
//   FIFO would wait for a writer);
// - plus FILE_ATTRIBUTE_READONLY when the permission bits of the class the user belongs to (owner, group
//   or others) lack write permission (also for root, whose override would otherwise hide every mark),
//   and FILE_ATTRIBUTE_HIDDEN for a name with a leading dot other than "." and "..".
DWORD AttributesOf(const struct statx& info, const char* name, bool mountPoint);

// AttributesOf an entry of a folder on the device `folderDevice`: the entry is a mount point when it lies on
// another device or carries the kernel's mount-root mark. "", "." and ".." (the folder itself and its
// parent) never are.
DWORD AttributesInFolder(const struct statx& info, const char* name, uint64_t folderDevice);

// Fills attributes, times (creation = birth time where the file system records one, else the change
// time) and size of `findData`; the name is left to the caller.
void FillFindData(const struct statx& info, DWORD attributes, WIN32_FIND_DATAA* findData);

}  // namespace vq
