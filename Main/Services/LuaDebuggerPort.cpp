/*
 * Passes script debugger calls on to an optional shared library that lies beside the executable.
 * Each port method names an export, which is looked up through CLuaDebuggerLibrary::Find and
 * called if present. The first lookup triggers the one load attempt; when loading is not allowed
 * or fails, the port's calls do nothing.
 */
#include "Main/Services/LuaDebuggerPort.h"

#include "core/Log.h"
#include "platform/os/win32/SharedLibrary.h"
#include "platform/os/win32/SystemInfo.h"

namespace Framework {
namespace {

constexpr const char* LibraryName = "LuaDebugger.so";

// For an executable "/games/bin/game" this gives "/games/bin/LuaDebugger.so". A path without a
// slash gives an empty string, which Find takes as nothing to load.
std::string LibraryBesideExecutable() {
    const std::string executable = Win32::GetModuleFileName();
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1) + LibraryName;
}

// Calls an export of type F with the arguments, when it exists.
template <typename F, typename... Args>
void CallExport(CLuaDebuggerLibrary& library, const char* name, Args... args) {
    // The cast is unchecked: F has to match the export's real signature exactly.
    if (void* address = library.Find(name))
        reinterpret_cast<F>(address)(args...);
}

}  // namespace

CLuaDebuggerLibrary& CLuaDebuggerLibrary::Instance() {
    static CLuaDebuggerLibrary library(LibraryBesideExecutable(), QN::IsDevelopmentMachine());
    return library;
}

CLuaDebuggerLibrary::CLuaDebuggerLibrary(std::string path, bool allowed)
    : m_path(std::move(path)), m_allowed(allowed) {}

CLuaDebuggerLibrary::~CLuaDebuggerLibrary() = default;

void* CLuaDebuggerLibrary::Find(const char* name) {
    if (!m_tried) {
        // Set before the attempt, so a missing library is not searched for again on each call.
        m_tried = true;
        if (m_allowed && !m_path.empty()) {
            auto library = std::make_unique<Win32::CSharedLibrary>(m_path);
            // A library that did not load is released with the local pointer, and m_library stays
            // null.
            if (library->IsLoaded())
                m_library = std::move(library);
        }
    }
    return m_library ? m_library->GetProcAddress(name) : nullptr;
}

CLuaDebuggerPort::~CLuaDebuggerPort() {
    // This may be the first lookup of all, in which case it also triggers the load.
    CallExport<void (*)()>(m_library, "Hide");
}

void CLuaDebuggerPort::NewFile(EScr::CLuaState* L, const char* name, const char* buffer, size_t size) {
    CallExport<void (*)(EScr::CLuaState*, const char*, const char*, size_t)>(m_library, "NewFile", L, name, buffer,
                                                                            size);
}

void CLuaDebuggerPort::AddLuaState(EScr::CLuaState* L) {
    CallExport<void (*)(EScr::CLuaState*)>(m_library, "AddLuaState", L);
}

void CLuaDebuggerPort::RemoveLuaState(EScr::CLuaState* L) {
    CallExport<void (*)(EScr::CLuaState*)>(m_library, "RemoveLuaState", L);
}

void CLuaDebuggerPort::Show() {
    CallExport<void (*)()>(m_library, "Show");
}

void CLuaDebuggerPort::Break(int32_t value) {
    CallExport<void (*)(int32_t)>(m_library, "Break", value);
}

void CLuaDebuggerPort::ShowExecuteLine() {
    CallExport<void (*)()>(m_library, "ShowExecuteLine");
}

}  // namespace Framework
