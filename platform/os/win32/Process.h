#pragma once

namespace Win32 {

// Starts the program at the absolute path `path` with the argument vector
// `args` (args[0] is the program's name; the list ends with null), never
// through a shell. The new process gets the standard input, output and error
// streams and the environment, no other open file. Nobody waits for it.
// False when it could not be started.
bool StartProcess(const char* path, const char* const* args);

// StartProcess for a program that may end while ours runs on: a thread of its
// own waits for that end, so no finished child is left behind. Not for a
// signal handler.
bool StartProcessAndReap(const char* path, const char* const* args);

}  // namespace Win32
