// The program's own resources, read once from the built-in script, and the handles that name them.
#pragma once

#include "resource_script.h"
#include "win_user.h"

namespace vq {

// The program's resources; an unreadable script is reported on stderr once and gives no resources.
const ResourceScript& ProgramResources();
// Whether an instance handle names the program itself (the module handle, or null).
bool IsProgramInstance(HINSTANCE instance);
// The resource id behind an icon handle from LoadIconA, or 0 for a system icon.
int IconResourceId(HICON icon);

}  // namespace vq
