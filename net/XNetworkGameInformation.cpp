// "XNetwork": the game information of the lobby (map, options, slots,
// colours and teams). Each change ends with the host publishing it.
#include "net/XNetwork.h"
#include "net/XNetworkArgs.h"

namespace ENetworkX {

namespace {

using namespace XNetworkArgs;

// Slots run from 1 to this number; IsPlayer checks against it and scripts read it through
// GetLogicPlayerIDMaximum.
constexpr int32_t LogicPlayerIDMaximum = 8;

// Goes through Manager(), so the floating-point mode is set even when the answer is null. The
// pointer leads into the manager's own data: use it within the call and do not keep it past the
// manager's destruction.
const CEventGameInformation* Information() {
    CNetworkManager* manager = Manager();
    return manager ? &manager->GetGameInformation() : nullptr;
}

// Guards the address and colour setters: 0 and 9 are refused, 1 and 8 pass. The getters hand the
// script's number on without this check.
bool IsPlayer(int32_t player) {
    return player >= 1 && player <= LogicPlayerIDMaximum;
}

int GetMapName(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushText(L, information ? information->GetMapName() : std::string());
}

int GetMapType(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushNumber(L, information ? information->GetMapType() : 0);
}

int GetMapMaximumNumberOfHumanPlayer(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushNumber(L, information ? information->GetMaximumNumberOfHumanPlayers() : 0);
}

// The && stops at a null pointer, so a missing manager reads as 0; the other flag getters work the
// same way.
int GetFreeAlliancesFlag(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushFlag(L, information && information->GetFreeAlliancesFlag());
}

int SetMap(EScr::CLuaState* L) {
    if (CNetworkManager* manager = Manager()) {
        // The manager is given plain character pointers, so both strings are held in locals that
        // live through the call. A missing text arrives as an empty string, not null.
        const std::string name = Text(L, 1), guid = Text(L, 4);
        // Argument 3 goes through Address to keep the full unsigned range: 4000000000 arrives
        // unchanged, and a value that is not finite or does not fit 32 bits becomes 0.
        manager->SetMap(name.c_str(), Int(L, 2), Address(L, 3), guid.c_str(), Int(L, 5));
    }
    return 0;
}

int SetMinimumNumberOfTeams(EScr::CLuaState* L) {
    if (CNetworkManager* manager = Manager())
        manager->SetMinimumNumberOfTeams(Int(L, 1));
    return 0;
}

// Needs no manager, so it sets the floating-point mode itself, which the others get from
// Manager().
int GetLogicPlayerIDMaximum(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return PushNumber(L, LogicPlayerIDMaximum);
}

int GetNetworkAddressByPlayerID(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushAddress(L, information ? information->GetNetworkAddressOfPlayer(Int(L, 1)) : 0);
}

int IsHumanPlayerAttachedToPlayerID(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushFlag(L, information && information->IsHumanAttachedByGUID(Int(L, 1)));
}

int IsHumanPlayerThatLeftAttachedToPlayerID(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushFlag(L, information && information->HasHumanLeft(Int(L, 1)));
}

int GetPlayerIDByNetworkAddress(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    // Address 0 is answered with 0 without a search. Address also turns NaN, infinities and
    // numbers beyond 32 bits into 0, so these end the same way.
    const uint32_t address = Address(L, 1);
    return PushNumber(L, information && address ? information->GetPlayerIDOfNetworkAddress(address) : 0);
}

// The slot must be 1 to 8, otherwise the call does nothing and the script gets no sign of it. The
// address is passed on as read, 0 included.
int SetLogicPlayerNetworkAddress(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    const int32_t player = Int(L, 1);
    if (manager && IsPlayer(player))
        manager->SetPlayerNetworkAddress(player, Address(L, 2));
    return 0;
}

// There are two kinds of no name: an empty text when there is no manager, nil when the information
// answers null for the slot. Scripts that join the result to other text must expect nil.
int GetLogicPlayerUserName(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return information ? PushTextOrNil(L, information->GetUserNameOfPlayer(Int(L, 1))) : PushText(L, "");
}

int GetLogicPlayerVexlinkUserName(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return information ? PushTextOrNil(L, information->GetVexlinkAccountNameOfPlayer(Int(L, 1))) : PushText(L, "");
}

// Argument 1 is a yes/no value handed to the manager's own check; without a manager the answer is
// 0 and the argument is not read.
int CanStartGame(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    return PushFlag(L, manager && manager->CanStartGame(EScr::LuaGetBool(L, 1)));
}

int SetLogicPlayerColor(EScr::CLuaState* L) {
    CNetworkManager* manager = Manager();
    const int32_t player = Int(L, 1);
    if (manager && IsPlayer(player))
        manager->SetPlayerColor(player, Int(L, 2));
    return 0;
}

int GetLogicPlayerColor(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushNumber(L, information ? information->GetPlayerColor(Int(L, 1)) : 0);
}

int ToggleLogicPlayerTeam(EScr::CLuaState* L) {
    if (CNetworkManager* manager = Manager())
        manager->TogglePlayerTeam(Int(L, 1));
    return 0;
}

// Outside 1 to the maximum of human players nothing changes.
int HostSetStaticNumberOfTeams(EScr::CLuaState* L) {
    if (CNetworkManager* manager = Manager())
        manager->SetStaticNumberOfTeams(Int(L, 1));
    return 0;
}

// Asks the manager and has -1 when there is none, where GetLogicPlayerTeam reads the information
// and answers 0; a script cannot simply swap one for the other.
int GetPlayerTeam(EScr::CLuaState* L) {
    const CNetworkManager* manager = Manager();
    return PushNumber(L, manager ? manager->GetPlayerTeam(Int(L, 1)) : -1);
}

int GetLogicPlayerTeam(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushNumber(L, information ? information->GetTeamOfPlayer(Int(L, 1)) : 0);
}

// Without a manager the colour asked about comes back unchanged: 3 gives 3, so the caller keeps
// its present choice.
int GetNextFreeLogicPlayerColor(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    const int32_t color = Int(L, 1);
    return PushNumber(L, information ? information->GetNextFreeColor(color) : color);
}

int GetMPFreeGameModeFlag(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushFlag(L, information && information->GetFreeGameModeFlag());
}

// The option value is read as unsigned 32 bits, so the top bit survives: 2147483648 stays
// 0x80000000 and -1 becomes 0xFFFFFFFF.
int IsMPGameOptionsFlagSet(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushFlag(L, information && information->IsOptionAllowed(Address(L, 1)));
}

int GetMPFreeGameMode(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushNumber(L, information ? information->GetFreeGameMode() : 0);
}

// A missing manager also answers 0, so a script cannot tell that case from a peace time of 0.
int GetMPPeaceTime(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushNumber(L, information ? information->GetPeaceTime() : 0);
}

int GetMPFastGameFlag(EScr::CLuaState* L) {
    const CEventGameInformation* information = Information();
    return PushFlag(L, information && information->GetFastGameFlag());
}

int SetMPFreeGameMode(EScr::CLuaState* L) {
    if (CNetworkManager* manager = Manager())
        manager->SetFreeGameMode(Int(L, 1));
    return 0;
}

int SetMPPeaceTime(EScr::CLuaState* L) {
    if (CNetworkManager* manager = Manager())
        manager->SetPeaceTime(Int(L, 1));
    return 0;
}

// The parameter is unnamed because nothing is read from or pushed to the script; a caller learns
// the new value from GetMPFastGameFlag.
int ToggleMPFastGameFlag(EScr::CLuaState*) {
    if (CNetworkManager* manager = Manager())
        manager->ToggleFastGameFlag();
    return 0;
}

using EScr::CLuaFunctionEntry;
// Binds script names to the functions above. The string is what scripts call, so a C++ function
// can be renamed freely but its string cannot; a new function stays out of the script table until
// it has a record here.
CLuaFunctionEntry g_entries[] = {
    QN_XNETWORK("GameInformation_GetMapName", GetMapName),
    QN_XNETWORK("GameInformation_GetMapType", GetMapType),
    QN_XNETWORK("GameInformation_GetMapMaximumNumberOfHumanPlayer", GetMapMaximumNumberOfHumanPlayer),
    QN_XNETWORK("GameInformation_GetFreeAlliancesFlag", GetFreeAlliancesFlag),
    QN_XNETWORK("GameInformation_SetMap", SetMap),
    QN_XNETWORK("GameInformation_SetMinimumNumberOfTeams", SetMinimumNumberOfTeams),
    QN_XNETWORK("GameInformation_GetLogicPlayerIDMaximum", GetLogicPlayerIDMaximum),
    QN_XNETWORK("GameInformation_GetNetworkAddressByPlayerID", GetNetworkAddressByPlayerID),
    QN_XNETWORK("GameInformation_IsHumanPlayerAttachedToPlayerID", IsHumanPlayerAttachedToPlayerID),
    QN_XNETWORK("GameInformation_IsHumanPlayerThatLeftAttachedToPlayerID", IsHumanPlayerThatLeftAttachedToPlayerID),
    QN_XNETWORK("GameInformation_GetPlayerIDByNetworkAddress", GetPlayerIDByNetworkAddress),
    QN_XNETWORK("GameInformation_SetLogicPlayerNetworkAddress", SetLogicPlayerNetworkAddress),
    QN_XNETWORK("GameInformation_GetLogicPlayerUserName", GetLogicPlayerUserName),
    QN_XNETWORK("GameInformation_GetLogicPlayerVexlinkUserName", GetLogicPlayerVexlinkUserName),
    QN_XNETWORK("GameInformation_CanStartGame", CanStartGame),
    QN_XNETWORK("GameInformation_SetLogicPlayerColor", SetLogicPlayerColor),
    QN_XNETWORK("GameInformation_GetLogicPlayerColor", GetLogicPlayerColor),
    QN_XNETWORK("GameInformation_ToggleLogicPlayerTeam", ToggleLogicPlayerTeam),
    QN_XNETWORK("GameInformation_HostSetStaticNumberOfTeams", HostSetStaticNumberOfTeams),
    QN_XNETWORK("GameInformation_GetPlayerTeam", GetPlayerTeam),
    QN_XNETWORK("GameInformation_GetLogicPlayerTeam", GetLogicPlayerTeam),
    QN_XNETWORK("GameInformation_GetNextFreeLogicPlayerColor", GetNextFreeLogicPlayerColor),
    QN_XNETWORK("GameInformation_GetMPFreeGameModeFlag", GetMPFreeGameModeFlag),
    QN_XNETWORK("GameInformation_IsMPGameOptionsFlagSet", IsMPGameOptionsFlagSet),
    QN_XNETWORK("GameInformation_GetMPFreeGameMode", GetMPFreeGameMode),
    QN_XNETWORK("GameInformation_GetMPPeaceTime", GetMPPeaceTime),
    QN_XNETWORK("GameInformation_GetMPFastGameFlag", GetMPFastGameFlag),
    QN_XNETWORK("GameInformation_SetMPFreeGameMode", SetMPFreeGameMode),
    QN_XNETWORK("GameInformation_SetMPPeaceTime", SetMPPeaceTime),
    QN_XNETWORK("GameInformation_ToggleMPFastGameFlag", ToggleMPFastGameFlag),
};

}  // namespace

}  // namespace ENetworkX
