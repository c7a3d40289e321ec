#include "platform/os/win32/PureCall.h"

#include <exception>

namespace Win32 {

namespace {

void (*g_pureCallHandler)() = nullptr;

}  // namespace

void SetPureCallHandler(void (*handler)()) {
    g_pureCallHandler = handler;
}

}  // namespace Win32

// The run time calls this for a pure virtual call; ours replaces its default.
extern "C" void __cxa_pure_virtual() {
    if (Win32::g_pureCallHandler)
        Win32::g_pureCallHandler();
    std::terminate();
}
