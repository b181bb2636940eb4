// The one header the system includes: the Win32 names it uses, declared for the Linux stand-in.
#pragma once

#include "win_types.h"
#include "win_crt.h"
#include "win_registry.h"
#include "win_files.h"
#include "win_shell.h"
#include "win_thread.h"
#include "win_user.h"
#include "win_commctrl.h"
#include "win_wait.h"
