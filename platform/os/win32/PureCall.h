#pragma once

namespace Win32 {

// Calls `handler` (a function that does not return) instead of the run
// time's default when a pure virtual function is called.
void SetPureCallHandler(void (*handler)());

}  // namespace Win32
