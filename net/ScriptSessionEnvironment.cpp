#include "net/ScriptSessionEnvironment.h"

#include "core/PlatformUtils.h"
#include "net/StartUpData.h"

namespace ENetworkX {

double CScriptSessionEnvironment::GetClock() {
    return QN::GetTimeSeconds();
}

bool CScriptSessionEnvironment::IsGamePaused() {
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    if (!sink || !sink->HasState(CLuaCallbackSink::GameState))
        return true;
    return sink->GetGameSpeedFactor() == 0;
}

bool CScriptSessionEnvironment::GetPlayerLeftLogicFlag(int32_t slot) {
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    int32_t handled = 0;
    if (sink && sink->HasState(CLuaCallbackSink::GameState))
        sink->CallFunctionNumberReturningInt(CLuaCallbackSink::GameState,
                                             "MPGame_ApplicationAccess_GetPlayerLeftLogicFlag", slot, handled);
    return handled != 0;
}

void CScriptSessionEnvironment::DoQuitGame() {
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction2Numbers(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_DoQuitGame", 0, 0);
}

void CScriptSessionEnvironment::OnSyncChanged(const std::string& text, int32_t inSync) {
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunctionStringNumber(CLuaCallbackSink::GameState, "MPGame_ApplicationCallback_SyncChanged",
                                       text.c_str(), inSync);
}

bool CScriptSessionEnvironment::GetStartUp(CNetworkStartUp& startUp) {
    const CStartUpData* data = GetStartUpData();
    if (!data)
        return false;
    startUp.serverFlag = data->GetServerFlag();
    for (int i = 0; i < 4; ++i)
        startUp.serverIp[i] = static_cast<uint32_t>(data->GetServerIP()[i]);
    startUp.numberOfPlayers = data->GetNumberOfPlayers();
    return true;
}

void CScriptSessionEnvironment::OnStartGame(const CEventGameInformation& information) {
    CStartUpData* data = GetStartUpData();
    if (!data)
        return;
    data->SetNumberOfPlayers(information.GetMachinesInGame());
    data->GetLuaCallbackSink().CallFunctionStringNumber(CLuaCallbackSink::MenuState,
                                                        "MPMenu_ApplicationCallback_StartGame",
                                                        information.GetMapName().c_str(), information.GetMapType());
}

}  // namespace ENetworkX
