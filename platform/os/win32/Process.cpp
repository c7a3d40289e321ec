#include "platform/os/win32/Process.h"

#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace Win32 {

bool StartProcess(const char* path, const char* const* args) {
    if (!path || path[0] != '/' || !args || !args[0])
        return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // Only the three standard streams are handed on.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int result = posix_spawn(&pid, path, &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

}  // namespace Win32
