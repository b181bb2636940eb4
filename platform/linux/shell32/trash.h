// The freedesktop.org Trash: moving a file there, restorable by desktop file managers and trash-cli.
#pragma once

namespace vq {

// Moves the file or link at `windowsPath` into the Trash. On failure it stays where it is, the last
// error is set and false returned.
bool MoveToTrash(const char* windowsPath);

}  // namespace vq
