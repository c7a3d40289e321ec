// The script tables "Script" (running further script files of the data) and
// "LuaDebugger" (the debugger library through the framework's port).
#include <string>

#include "Main/Framework/Main.h"
#include "Main/Framework/NameChecks.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "Main/Services/LuaDebuggerPort.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/TextFunctions.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"
#include "script/LuaValues.h"
#include "script/ScriptListing.h"
#include "script/ScriptRun.h"

namespace Framework {

EScr::CLuaFunctionEntry*& ScriptTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

EScr::CLuaFunctionEntry*& LuaDebuggerTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

// A script names files of the data only: a map's script must not run files
// from elsewhere on the machine.
bool CheckScriptPath(const char* path, const char* what) {
    if (IsRelativeDataPath(path)) {
        return true;
    }
    QN::Log("Script.%s: \"%.200s\" is no path within the data; nothing is run.\n", what, path);
    return false;
}

// Runs a file in the calling state; a file error ends the run quietly. The
// C++ exception never crosses the script call. The file may have redefined
// functions that references already looked up, so they look again.
void RunFileQuietly(EScr::CLuaState* L, const std::string& path) {
    try {
        EScr::LoadScriptFile(L, path.c_str());
    } catch (const QN::CFileException&) {
    }
    EScr::MarkFunctionRefsDirty(L);
}

int Load(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const char* path = EScr::LuaGetString(L, 1);
    if (path == nullptr || path[0] == '\0' || !CheckScriptPath(path, "Load")) {
        return 0;
    }
    RunFileQuietly(L, path);
    return 0;
}

int DumpVariables(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (const char* text = EScr::LuaGetString(L, 1)) {
        QN::Log("%s\n", text);
    }
    EScr::DumpGlobals(L);
    return 0;
}

bool IsLuaFile(const std::string& name) {
    return name.size() > 4 && QN::StrEqualNoCase(name.substr(name.size() - 4).c_str(), ".lua");
}

int LoadFolder(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    const char* folder = EScr::LuaGetString(L, 1);
    QN::IFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    if (folder == nullptr || folder[0] == '\0' || files == nullptr || !CheckScriptPath(folder, "LoadFolder")) {
        return 0;
    }
    QN::FileNameSet names;
    files->FindFiles(names, folder, QN::IFileSystem::FindNoFolders);
    for (const std::string& name : names) {
        if (IsLuaFile(name)) {
            RunFileQuietly(L, std::string(folder) + "\\" + name);
        }
    }
    return 0;
}

CLuaDebuggerPort* Port() {
    CMain* main = CMain::GetInstance();
    return main != nullptr ? dynamic_cast<CLuaDebuggerPort*>(main->GetDebuggerPort()) : nullptr;
}

int Show(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (CLuaDebuggerPort* port = Port()) {
        port->Show();
    }
    return 0;
}

int Break(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (CLuaDebuggerPort* port = Port()) {
        port->Break(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

int ShowExecuteLineDialog(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (CLuaDebuggerPort* port = Port()) {
        port->ShowExecuteLine();
    }
    return 0;
}

EScr::CLuaFunctionEntry s_script[] = {
    {ScriptTableList(), "Script", "Load", &Load, "Runs a script file of the data."},
    {ScriptTableList(), "Script", "Debug_DumpVariables", &DumpVariables, "Writes the script's variables to the log."},
    {ScriptTableList(), "Script", "LoadFolder", &LoadFolder, "Runs the \".lua\" files of a data folder."},
};

EScr::CLuaFunctionEntry s_debugger[] = {
    {LuaDebuggerTableList(), "LuaDebugger", "Show", &Show, "Shows the script debugger."},
    {LuaDebuggerTableList(), "LuaDebugger", "Break", &Break, "Breaks into the script debugger."},
    {LuaDebuggerTableList(), "LuaDebugger", "ShowExecuteLineDialog", &ShowExecuteLineDialog,
     "Shows the debugger's execute-line dialog."},
};

}  // namespace

}  // namespace Framework
