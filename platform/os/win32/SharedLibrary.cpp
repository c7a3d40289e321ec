/*
 * Wraps dlopen, dlsym and dlclose around one handle, which stays null after a failed load.
 */
#include "platform/os/win32/SharedLibrary.h"

#include <dlfcn.h>

namespace Win32 {

CSharedLibrary::CSharedLibrary(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath[0] != '/')
        return;
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the exports out of other libraries' symbol resolution.
    m_handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

CSharedLibrary::~CSharedLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

void* CSharedLibrary::GetProcAddress(const char* name) const {
    if (!m_handle || !name)
        return nullptr;
    return dlsym(m_handle, name);
}

}  // namespace Win32
