/*
 * Deletes a handle, whose own destructor releases what it holds; null does nothing.
 */
#include "platform/os/win32/Types.h"

namespace Win32 {

void CloseHandle(HANDLE handle) {
    delete handle;
}

}  // namespace Win32
