#pragma once

#include "platform/os/win32/Types.h"

// A named marker between processes of the same user: a lock file
// "<name>.lock" in "$XDG_RUNTIME_DIR" (or "/tmp/<name>-<uid>.lock"), held with
// flock while the handle lives. Nobody waits on it.
namespace Win32 {

// Creates the marker. Answers null when the lock file cannot be had or
// locked (no locks on its file system); sets
// `alreadyExists` when another process holds the marker (the handle is then
// still answered, like the system call it stands in for).
HANDLE CreateNamedMutex(const char* name, bool& alreadyExists);

}  // namespace Win32
