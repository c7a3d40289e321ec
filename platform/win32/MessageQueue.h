#pragma once

#include "platform/win32/Types.h"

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

}  // namespace Win32
