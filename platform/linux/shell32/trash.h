// The freedesktop.org Trash: moving a file there, restorable by desktop file managers and trash-cli.
#pragma once

namespace vq {

// Moves the file or link at `windowsPath` into the Trash. On failure it stays where it is, the last
// error is set and false returned.
bool MoveToTrash(const char* windowsPath);

// The steps of one trashing, and what runs after each (nothing, unless a test needs to stop there).
enum TrashingStep { RecordWritten, RecordPublished, FileMoved };
extern void (*TrashStep)(TrashingStep step);
// Records are written as unnamed files where the file system has them; false writes them under a temporary
// name, as on file systems without (for tests).
extern bool UnnamedRecords;

}  // namespace vq
