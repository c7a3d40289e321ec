/*
 * Two launchers share one helper that checks the arguments and spawns the child; they differ only
 * in what becomes of the pid, which is either dropped or waited for on a detached thread.
 */
#include "platform/os/win32/Process.h"

#include <cerrno>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace Win32 {

namespace {

bool Spawn(const char* path, const char* const* args, pid_t& pid) {
    if (!path || path[0] != '/' || !args || !args[0])
        return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // Only the three standard streams are handed on.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // posix_spawn returns the error number itself and does no PATH search. The cast only satisfies
    // its older signature.
    int result = posix_spawn(&pid, path, &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

}  // namespace

bool StartProcess(const char* path, const char* const* args) {
    pid_t pid = 0;
    return Spawn(path, args, pid);
}

bool StartProcessAndReap(const char* path, const char* const* args) {
    pid_t pid = 0;
    if (!Spawn(path, args, pid))
        return false;
    try {
        // The pid is captured by value because the detached thread outlives this call. A signal
        // can interrupt waitpid, hence the retry on EINTR.
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Started all the same; only its end stays unreaped.
    }
    return true;
}

}  // namespace Win32
