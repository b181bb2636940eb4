// The window tree as text for outside tools (what an accessibility client reads on Windows): written to the
// file named by $VQ_WINDOW_DUMP whenever it changes. The format is described in API-windows.md.
#pragma once

#include <string>

namespace vq {

// Every window and control, one line each, children indented under their parent, in creation order.
// List rows and combo box items follow their control. Without a view, list rows carry no geometry.
std::string DescribeWindows();
// When $VQ_WINDOW_DUMP names a file and the description differs from the one last written there, writes it
// atomically (a temporary file beside it, then a rename), so a reader never sees half a description.
void DumpWindowsIfChanged();

}  // namespace vq
