// The folder a thread moves the files it deletes into, inside a folder that others may change, so that nobody else
// can exchange them there between their check and their removal (see MoveIntoPrivateFolder).
#pragma once

#include <memory>

namespace vq {

struct Folder;

// The descriptor of the calling thread's staging folder in `folder`: a folder of the user's own that the thread made
// inside it (".vqclean-PID-N", 0700, checked by descriptor to be a real folder that only the user may change), kept
// for the thread's next deletions there. Any other staging folder of the thread is let go of first. -1 when none can
// be made (a volume without a free inode or block, a file system without owners).
int StagingFolderIn(const std::shared_ptr<Folder>& folder);

// Removes the calling thread's staging folder, when it is empty and its name still reaches it, and lets go of it.
// Every search and folder removal does so first, and a thread lets go of it with its held folders, so that a staging
// folder never keeps a folder from being empty nor outlives the work in it.
void LetGoOfStagingFolder();

}  // namespace vq
