#pragma once

#include "platform/os/win32/Types.h"

// The one thread's message queue. Posted messages come first, in order; then
// the SDL events waiting, turned into window messages; the quit message comes
// when nothing else waits.
namespace Win32 {

// Takes the next message; with `remove` false it stays in the queue.
// False when none waits.
bool PeekMessage(MSG& message, bool remove);
// Queues the character messages that belong to a key message.
bool TranslateMessage(const MSG& message);
// Hands a message to its window's procedure; 0 for messages without a window.
LRESULT DispatchMessage(const MSG& message);
// Appends a message; a null window makes it a thread message.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the queue answer WM_QUIT with `exitCode` once it is empty.
void PostQuitMessage(int exitCode);
// Starts (or restarts) a timer of a window: once its period has passed and
// nothing else waits, the queue answers WM_TIMER with the id as wParam, at
// most one per period. False for a null window.
bool SetTimer(HWND window, uintptr_t id, uint32_t periodMs);
// Stops it; false when it did not run.
bool KillTimer(HWND window, uintptr_t id);

}  // namespace Win32
