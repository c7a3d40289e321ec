/*
 * Passes a game mode's script operations on to the functions of EScr and keeps nothing but the
 * error-reporting flag. A state comes from CreateState, is handed back by the caller to the other
 * methods and ends in CloseState. RunFile does the most work here: it reads the whole file,
 * chooses the name it runs under and turns a file exception into a false result.
 */
#include "Main/GameModes/GameScriptHost.h"

#include "Main/Services/EScrInputHandler.h"
#include "Main/UserFolders.h"
#include "core/Exception.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "logic/game/FloatingPointScriptRecords.h"
#include "platform/os/win32/SystemInfo.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptFile.h"
#include "script/ScriptListing.h"
#include "script/ScriptRun.h"

#include <string>
#include <vector>

namespace Framework {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The name a script runs under: a path below the user's documents folder
// (the user's own scripts) relative to that folder, so that the script
// functions a saved game keeps do not carry the user's home folder.
std::string ChunkName(const char* path) {
    if (!QN::IsAbsolutePath(path))
        return path;
    std::string documents = Win32::GetDocumentsFolder();
    // Trailing separators go first, so that the checks below work whether or not the folder came
    // with one.
    while (!documents.empty() && IsSeparator(documents.back()))
        documents.pop_back();
    const std::string name = path;
    // The folder must match exactly, case included, with a separator and at least one more
    // character after it. With the folder C:\Docs, C:\Docs\a.lua becomes a.lua, while
    // C:\Docs2\a.lua keeps its full path.
    if (documents.empty() || name.size() <= documents.size() + 1 || name.compare(0, documents.size(), documents) != 0 ||
        !IsSeparator(name[documents.size()]))
        return name;
    return name.substr(documents.size() + 1);
}

}  // namespace

EScr::CLuaState* CGameScriptHost::CreateState() {
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, m_reportErrors);
    EScr::RegisterLuaFunctionList(GGL::FloatingPointScriptRecords(), state, nullptr);
    return state;
}

void CGameScriptHost::CloseState(EScr::CLuaState* state) {
    EScr::CloseLuaState(state);
}

bool CGameScriptHost::RunFile(EScr::CLuaState* state, const char* path) {
    try {
        std::vector<char> contents;
        // When nothing is read, or the file is empty, nothing runs and the answer is still true.
        // The result tells nothing about how the script itself ran.
        if (EScr::ReadScriptFile(path, contents) && !contents.empty())
            EScr::RunBuffer(state, contents.data(), contents.size(), ChunkName(path).c_str());
        return true;
    } catch (const QN::CFileException&) {
        QN::Log("Script \"%s\" cannot be read.\n", path);
        return false;
    }
}

void CGameScriptHost::Call(EScr::CLuaState* state, const char* function) {
    EScr::CallFunction(state, function);
}

void CGameScriptHost::CallNumber(EScr::CLuaState* state, const char* function, double value) {
    // Script numbers of this interface are single precision.
    EScr::CallFunctionFloatReturningInt(state, function, static_cast<float>(value));
}

void CGameScriptHost::GetGCCounts(EScr::CLuaState* state, int32_t& count, int32_t& threshold) {
    // EScr fills plain ints; the locals keep this independent of which type int32_t is.
    int c = 0, t = 0;
    EScr::GetGCCounts(state, &c, &t);
    count = c;
    threshold = t;
}

void CGameScriptHost::RegisterFolderVariables(EScr::CLuaState* state) {
    GK3VTools::RegisterFolderVariables(state);
}

void CGameScriptHost::RegisterMapFolder(EScr::CLuaState* state, const char* mapName, const char* mapFolder) {
    GK3VTools::RegisterCurrentMapFolderVariable(state, mapName, mapFolder);
}

void CGameScriptHost::ListGlobals(EScr::CLuaState* state) {
    EScr::DumpGlobals(state);
}

std::unique_ptr<IScriptInputHandler> CGameScriptHost::CreateInputHandler(EScr::CLuaState* state) {
    return CreateEScrInputHandler(state);
}

}  // namespace Framework
