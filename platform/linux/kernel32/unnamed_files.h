// Unnamed files (O_TMPFILE) made ahead in a folder by a thread of their own, for a thread that makes many there.
#pragma once

namespace vq {

// An unnamed file (O_TMPFILE | O_WRONLY, 0600) of the folder `folder` (a descriptor), made ahead, or -1 when none is
// ready: the caller then makes its own. Only for a thread that CreateThread started, while it runs: its first call
// for a folder starts making them there, through a duplicate of `folder`, for that thread alone; the caller keeps
// `folder` open until it calls ForgetUnnamedFilesIn(folder), and the thread's end drops them too.
int TakeUnnamedFile(int folder);
// Drops the files made ahead in `folder`, if any: called before `folder` is closed.
void ForgetUnnamedFilesIn(int folder);

// For CreateThread's threads: a thread may take files made ahead from the start of its run; at its end the making
// stops (a call in flight ends first) and what was made goes.
void AllowUnnamedFilesAhead();
void ForgetUnnamedFiles();

}  // namespace vq
