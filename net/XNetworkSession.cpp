// "XNetwork": the start-up values, the manager's life and states, the host's
// start and the local-network discovery.
#include "net/XNetwork.h"
#include "net/XNetworkArgs.h"

#include "net/LocalUserName.h"
#include "net/StartUpData.h"

#include <algorithm>

namespace ENetworkX {

namespace {

using namespace XNetworkArgs;

// The start-up counterpart of Manager(): sets the floating-point mode and then gives the data or
// null, so callers test the result before use.
CStartUpData* StartUp() {
    QN::SetFloatingPointMode();
    return GetStartUpData();
}

// Start-up values.

int StartUpNetworkSetServerFlag(EScr::CLuaState* L) {
    if (CStartUpData* data = StartUp()) {
        // Three cases: a negative number flips the flag, 0 clears it, a positive number sets it.
        // With the flag true, -1 gives false and a second -1 gives true again.
        const int32_t n = Int(L, 1);
        data->SetServerFlag(n < 0 ? !data->GetServerFlag() : n > 0);
    }
    return 0;
}

// Without start-up data the answer is 0, although new data starts with the flag true.
int StartUpNetworkIsServer(EScr::CLuaState* L) {
    const CStartUpData* data = StartUp();
    return PushFlag(L, data && data->GetServerFlag());
}

int StartUpSessionSetServerIP(EScr::CLuaState* L) {
    if (CStartUpData* data = StartUp())
        data->SetServerIP(Int(L, 1), Int(L, 2), Int(L, 3), Int(L, 4));
    return 0;
}

int StartUpSessionGetServerIP(EScr::CLuaState* L) {
    const CStartUpData* data = StartUp();
    // Declared outside the conditional because ip may point at it through the loop. Four numbers
    // are pushed in either case, so a script can assign the result to four variables.
    const int32_t none[4] = {};
    const int32_t* ip = data ? data->GetServerIP() : none;
    for (int i = 0; i < 4; ++i)
        PushNumber(L, ip[i]);
    return 4;
}

// The number is clamped rather than refused: 0 becomes 1 and 12 becomes 8.
int StartUpGameSetNumberOfMPPlayers(EScr::CLuaState* L) {
    if (CStartUpData* data = StartUp())
        data->SetNumberOfPlayers(std::clamp(Int(L, 1), 1, 8));
    return 0;
}

int StartUpGameGetNumberOfMPPlayers(EScr::CLuaState* L) {
    const CStartUpData* data = StartUp();
    return PushNumber(L, data ? data->GetNumberOfPlayers() : 0);
}

// The manager.

int ManagerDoesExist(EScr::CLuaState* L) {
    return PushFlag(L, Manager() != nullptr);
}

// Does not go through Manager(), so it sets the floating-point mode itself. The answer is a fixed
// 1; Manager_DoesExist tells whether a manager is there.
int ManagerCreate(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    CreateNetworkManager();
    return PushFlag(L, true);
}

int ManagerDestroy(EScr::CLuaState* L) {
    // Must be asked before the destruction, since afterwards there is no manager left to find.
    // DestroyNetworkManager is called even when none existed.
    const bool existed = Manager() != nullptr;
    DestroyNetworkManager();
    return PushFlag(L, existed);
}

int ModeGet(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushNumber(L, manager ? manager->GetMode() : ModeNone);
}

int StateGet(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushNumber(L, manager ? manager->GetState() : StateNone);
}

int ManagerStartNetwork(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->StartNetwork());
}

int ManagerStartSession(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    // A failed start ends here, so no game information is sent for a session that did not begin.
    if (!manager || !manager->StartSession())
        return PushFlag(L, false);
    // The host sends the game information once its session has started; a client skips this and
    // still answers 1.
    if (manager->IsHost())
        manager->SendGameInformation(false);
    return PushFlag(L, true);
}

// Goes to the manager's SetGameStarted, while Host_StartGame goes to its HostStartGame, so the two
// script functions are not interchangeable.
int ManagerStartGame(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->SetGameStarted());
}

int ManagerStop(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->Stop(false));
}

int ManagerUpdate(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->Update());
}

int ManagerIsGameRunning(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    // A state other than StateGameStarted answers 0, as does a missing manager.
    return PushFlag(L, manager && manager->GetState() == StateGameStarted);
}

// Pushed as an unsigned number, so an address with its top bit set reaches the script as a
// positive value, which Address reads back unchanged.
int ManagerGetLocalMachineNetworkAddress(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushAddress(L, manager ? manager->GetLocalNetworkAddress() : 0);
}

int ManagerGetLocalMachineLogicPlayerID(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushNumber(L, manager ? manager->GetLocalPlayerID() : 0);
}

// Works without a manager, since the name comes from GetLocalUserName; null there becomes nil for
// the script.
int ManagerGetLocalMachineUserName(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushTextOrNil(L, GetLocalUserName());
}

int ManagerLocalPlayerWantsToLeaveGame(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->LocalPlayerWantsToLeaveGame());
}

// The script supplies the address alone; the text is looked up by its key through the manager.
// Nothing is returned, so the script cannot tell from this call whether a user was removed.
int ManagerKickPlayerOutOfSession(EScr::CLuaState* L) {
    if (CNetworkManager* manager = Manager())
        manager->KickUser(Address(L, 1), manager->GetText("NetworkBasics/MessageKickedByHost"), true);
    return 0;
}

int ManagerGetUserInSessionInfoString(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushText(L, manager ? manager->GetUserListText() : std::string());
}

int ManagerRestartAsServerSinglePlayer(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->RestartAsServerSinglePlayer());
}

// The host and the local-network discovery.

int HostStartGame(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->HostStartGame());
}

int HostUserInSessionGetHostNetworkAddress(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushAddress(L, manager ? manager->GetHostNetworkAddress() : 0);
}

// This and the three functions below each make one manager call and answer 1 or 0 from its result,
// so starting, updating and stopping in order is up to the script.
int BroadcastStart(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->StartBroadcast());
}

int BroadcastUpdate(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->UpdateBroadcast());
}

int BroadcastStop(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->StopBroadcast());
}

int BroadcastClientUpdateServerList(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->RefreshServerList());
}

int BroadcastClientGetNumberOfServer(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushNumber(L, manager ? manager->GetNumberOfServers() : 0);
}

int BroadcastClientGetServerInformation(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    // Preset so that five defined values, four zeros and an empty text, are pushed even without a
    // manager.
    uint32_t a = 0, b = 0, c = 0, d = 0;
    std::string description;
    if (manager)
        manager->GetServerInformation(Int(L, 1), a, b, c, d, description);
    PushFour(L, a, b, c, d);
    PushText(L, description);
    // Must equal the pushes above, four from PushFour and one from PushText, whose own counts are
    // ignored. Lua takes this many values from the top of the stack as the results.
    return 5;
}

// The -1 for a missing manager keeps that case apart from index 0.
int BroadcastClientGetServerIndex(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushNumber(L, manager ? manager->GetServerIndex(Address(L, 1), Address(L, 2), Address(L, 3), Address(L, 4))
                                 : -1);
}

// Answers four numbers in either case, all 0 without a manager; unlike
// BroadcastClientGetServerInformation it takes no index and gives no description.
int BroadcastClientGetFoundServer(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    uint32_t a = 0, b = 0, c = 0, d = 0;
    if (manager)
        manager->GetFoundServer(a, b, c, d);
    return PushFour(L, a, b, c, d);
}

using EScr::CLuaFunctionEntry;
// The strings are the script interface and carry underscores that the C++ names lack; changing one
// breaks the scripts that use it. The order of the records does not need to follow the order of
// the functions.
CLuaFunctionEntry g_entries[] = {
    QN_XNETWORK("StartUp_Network_SetServerFlag", StartUpNetworkSetServerFlag),
    QN_XNETWORK("StartUp_Network_IsServer", StartUpNetworkIsServer),
    QN_XNETWORK("StartUp_Session_SetServerIP", StartUpSessionSetServerIP),
    QN_XNETWORK("StartUp_Session_GetServerIP", StartUpSessionGetServerIP),
    QN_XNETWORK("StartUp_Game_SetNumberOfMPPlayers", StartUpGameSetNumberOfMPPlayers),
    QN_XNETWORK("StartUp_Game_GetNumberOfMPPlayers", StartUpGameGetNumberOfMPPlayers),
    QN_XNETWORK("Manager_DoesExist", ManagerDoesExist),
    QN_XNETWORK("Manager_Create", ManagerCreate),
    QN_XNETWORK("Manager_Destroy", ManagerDestroy),
    QN_XNETWORK("Mode_Get", ModeGet),
    QN_XNETWORK("State_Get", StateGet),
    QN_XNETWORK("Manager_StartNetwork", ManagerStartNetwork),
    QN_XNETWORK("Manager_StartSession", ManagerStartSession),
    QN_XNETWORK("Manager_StartGame", ManagerStartGame),
    QN_XNETWORK("Manager_Stop", ManagerStop),
    QN_XNETWORK("Manager_Update", ManagerUpdate),
    QN_XNETWORK("Manager_IsGameRunning", ManagerIsGameRunning),
    QN_XNETWORK("Manager_GetLocalMachineNetworkAddress", ManagerGetLocalMachineNetworkAddress),
    QN_XNETWORK("Manager_GetLocalMachineLogicPlayerID", ManagerGetLocalMachineLogicPlayerID),
    QN_XNETWORK("Manager_GetLocalMachineUserName", ManagerGetLocalMachineUserName),
    QN_XNETWORK("Manager_LocalPlayerWantsToLeaveGame", ManagerLocalPlayerWantsToLeaveGame),
    QN_XNETWORK("Manager_KickPlayerOutOfSession", ManagerKickPlayerOutOfSession),
    QN_XNETWORK("Manager_GetUserInSessionInfoString", ManagerGetUserInSessionInfoString),
    QN_XNETWORK("Manager_RestartAsServer_SinglePlayer", ManagerRestartAsServerSinglePlayer),
    QN_XNETWORK("Host_StartGame", HostStartGame),
    QN_XNETWORK("Host_UserInSession_GetHostNetworkAddress", HostUserInSessionGetHostNetworkAddress),
    QN_XNETWORK("Broadcast_Start", BroadcastStart),
    QN_XNETWORK("Broadcast_Update", BroadcastUpdate),
    QN_XNETWORK("Broadcast_Stop", BroadcastStop),
    QN_XNETWORK("Broadcast_Client_UpdateServerList", BroadcastClientUpdateServerList),
    QN_XNETWORK("Broadcast_Client_GetNumberOfServer", BroadcastClientGetNumberOfServer),
    QN_XNETWORK("Broadcast_Client_GetServerInformation", BroadcastClientGetServerInformation),
    QN_XNETWORK("Broadcast_Client_GetServerIndex", BroadcastClientGetServerIndex),
    QN_XNETWORK("Broadcast_Client_GetFoundServer", BroadcastClientGetFoundServer),
};

}  // namespace

}  // namespace ENetworkX
