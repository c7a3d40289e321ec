#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Main/Services/ServiceTypes.h"
#include "script/LuaStateRecord.h"

namespace Win32 {
class CSharedLibrary;
}

namespace Framework {

// The optional script debugger library "LuaDebugger.so". It is looked for
// once, only in the program's own folder and only on a development machine;
// after a miss it is never looked for again. Loaded, it stays until the
// process ends. Nothing is logged when it is absent.
class CLuaDebuggerLibrary {
public:
    // The process-wide library beside the executable.
    static CLuaDebuggerLibrary& Instance();

    // A library at an absolute path, looked for on the first Find when `allowed`.
    CLuaDebuggerLibrary(std::string path, bool allowed);
    ~CLuaDebuggerLibrary();
    CLuaDebuggerLibrary(const CLuaDebuggerLibrary&) = delete;
    CLuaDebuggerLibrary& operator=(const CLuaDebuggerLibrary&) = delete;

    // The export of that name, looked up on every call; null without one.
    void* Find(const char* name);

private:
    std::string m_path;
    bool m_allowed;
    bool m_tried = false;
    std::unique_ptr<Win32::CSharedLibrary> m_library;
};

// Forwards the scripting layer's debugger calls and the table "LuaDebugger"
// to the debugger library; every operation does nothing when the library or
// the export is missing. Destroying the port hides the debugger.
class CLuaDebuggerPort : public EScr::ILuaDebugger, public IServiceObject {
public:
    explicit CLuaDebuggerPort(CLuaDebuggerLibrary& library = CLuaDebuggerLibrary::Instance()) : m_library(library) {}
    ~CLuaDebuggerPort() override;
    CLuaDebuggerPort(const CLuaDebuggerPort&) = delete;
    CLuaDebuggerPort& operator=(const CLuaDebuggerPort&) = delete;

    void NewFile(EScr::CLuaState* L, const char* name, const char* buffer, size_t size) override;
    void AddLuaState(EScr::CLuaState* L) override;
    void RemoveLuaState(EScr::CLuaState* L) override;
    void Show();
    void Break(int32_t value);
    void ShowExecuteLine();

private:
    CLuaDebuggerLibrary& m_library;
};

}  // namespace Framework
