#include "Main/GameModes/GameScriptHost.h"

#include "Main/Services/EScrInputHandler.h"
#include "Main/UserFolders.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "logic/game/FloatingPointScriptRecords.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptListing.h"
#include "script/ScriptRun.h"

namespace Framework {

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
        EScr::LoadScriptFile(state, path);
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
