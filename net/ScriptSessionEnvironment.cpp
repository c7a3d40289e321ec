/*
 * Answers a network manager's questions about the surrounding program and passes session news on
 * to the Lua scripts. Version, checksum, connection and start-up values come from the start-up
 * data and its local machine; script questions and news go through the callback sink to the menu
 * or game state under fixed function names. Both sources are looked up again on each call that
 * needs them and may be null, in which case a fixed answer is given or nothing happens. The one
 * value kept between calls is the static data checksum.
 */
#include "net/ScriptSessionEnvironment.h"

#include "core/PlatformUtils.h"
#include "net/LocalMachine.h"
#include "net/StartUpData.h"

namespace ENetworkX {

double CScriptSessionEnvironment::GetClock() {
    return QN::GetTimeSeconds();
}

bool CScriptSessionEnvironment::IsGamePaused() {
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    // The null test has to stand first, since the state test goes through the pointer. Both
    // failures count as paused, so a game without its script state never appears to be running.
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
    // The count is stored before the menu callback runs, so a script that reads the start-up data
    // from there finds the new number.
    data->SetNumberOfPlayers(information.GetMachinesInGame());
    data->GetLuaCallbackSink().CallFunctionStringNumber(CLuaCallbackSink::MenuState,
                                                        "MPMenu_ApplicationCallback_StartGame",
                                                        information.GetMapName().c_str(), information.GetMapType());
}

int32_t CScriptSessionEnvironment::GetApplicationVersionID() {
    const CLocalMachine* machine = GetLocalMachine();
    return machine ? machine->GetApplicationVersionID() : 0;
}

int32_t CScriptSessionEnvironment::GetStaticDataChecksum() {
    const CLocalMachine* machine = GetLocalMachine();
    if (!machine)
        return 0;
    // The optional tells a checksum not yet computed from a computed 0, which is kept like any
    // other value. Nothing is stored when there is no machine, so a later call can still compute
    // the real one; after that, changed data goes unnoticed by this object.
    if (!m_staticDataChecksum)
        m_staticDataChecksum = machine->ComputeStaticDataChecksum();
    return *m_staticDataChecksum;
}

int32_t CScriptSessionEnvironment::GetInternetConnection() {
    CLocalMachine* machine = GetLocalMachine();
    return machine ? machine->GetInternetConnection() : 0;
}

int32_t CScriptSessionEnvironment::IsMapKnown(const std::string& name, const std::string& guid, int32_t type) {
    int32_t known = 0;
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction2StringsNumberReturningInt(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_IsMPMapKnown",
                                                     name.c_str(), guid.c_str(), type, known);
    return known;
}

void CScriptSessionEnvironment::ReceivedChatMessage(const std::string& text, bool allied, int32_t player) {
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    if (!sink)
        return;
    // The game script learns whether the chat was for allies, as 1 or 0, and the player's number;
    // the menu script below gets the text and a constant 0, under the same function name in its
    // own state.
    sink->CallFunctionStringNumberNumber(CLuaCallbackSink::GameState, "MPGame_ApplicationCallback_ReceivedChatMessage",
                                         text.c_str(), allied ? 1 : 0, player);
    sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_ReceivedChatMessage",
                                   text.c_str(), 0);
}

void CScriptSessionEnvironment::ReceivedMarker(int32_t player, int32_t x, int32_t y) {
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction3Numbers(CLuaCallbackSink::GameState, "MPGame_ApplicationCallback_ReceivedMarkerMessage", player,
                                   x, y);
}

void CScriptSessionEnvironment::KickSelf(const std::string& reason) {
    CLuaCallbackSink* sink = GetLuaCallbackSink();
    if (!sink)
        return;
    sink->CallFunctionStringNumber(CLuaCallbackSink::MenuState, "MPMenu_ApplicationCallback_LocalUserKickSelf",
                                   reason.c_str(), 0);
    sink->CallFunctionStringNumber(CLuaCallbackSink::GameState, "MPGame_ApplicationCallback_LocalUserKickSelf",
                                   reason.c_str(), 0);
}

void CScriptSessionEnvironment::OnPlayerLeftGame(int32_t player) {
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction2Numbers(CLuaCallbackSink::GameState, "MPGame_ApplicationCallback_PlayerLeftGame", player, 0);
}

int32_t CScriptSessionEnvironment::AskQuitGame(int32_t player, uint32_t address) {
    // 0 is the answer when there is no sink to ask. The address is cast to signed for the call, so
    // values from 0x80000000 up turn negative, for example 0xFFFFFFFE into -2; OnClientLeftGame
    // passes it in the same form.
    int32_t quit = 0;
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction2NumbersReturningInt(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_QuitGame", player,
                                               static_cast<int32_t>(address), quit);
    return quit;
}

void CScriptSessionEnvironment::OnClientLeftGame(uint32_t address) {
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunction2Numbers(CLuaCallbackSink::MenuState, "MPGame_ApplicationCallback_ClientLeftGame",
                                   static_cast<int32_t>(address), 0);
}

std::string CScriptSessionEnvironment::GetRealMapName(const std::string& name, int32_t type) {
    // Zeroed so that the return yields an empty string when there is no sink to fill it. The size
    // passed on is 201 and counts the terminator, leaving room for 200 characters.
    char text[201] = {};
    if (CLuaCallbackSink* sink = GetLuaCallbackSink())
        sink->CallFunctionStringNumberReturningString(CLuaCallbackSink::MenuState,
                                                      "MPMenu_ApplicationAccess_GetRealMPMapName", name.c_str(), type,
                                                      text, sizeof text);
    return text;
}

}  // namespace ENetworkX
