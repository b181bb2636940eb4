// Descriptors of deleted files closed on a thread of their own, so that the kernel frees the file there.
#pragma once

namespace vq {

// Closes `fd` soon, on the closing thread: where `fd` holds the last reference to a file whose last name went, the
// kernel's freeing of its inode and data (most of a deletion's cost) runs there, not on the deleting thread. Every
// descriptor handed over is closed within a few milliseconds; past a bound of descriptors in flight, the caller's
// thread closes it at once.
void CloseLater(int fd);
// Returns once every descriptor handed to CloseLater has been closed: a thread that deleted files counts as ended
// only after this, so nothing it deleted is still held.
void WaitForDeferredCloses();

}  // namespace vq
