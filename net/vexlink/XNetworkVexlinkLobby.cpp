// "XNetworkVexlink": the lobby's groups and users. Group and user indices are
// positions in the client's lists, from 0.
#include "net/vexlink/XNetworkVexlinkArgs.h"

#include "core/Log.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/GameServiceClient.h"

namespace ENetworkVexlink {

namespace {

using namespace XNetworkVexlinkArgs;

// One number per index as separate results; none when the list is empty or
// cannot be had, or when the script stack cannot hold them all.
int PushIndices(EScr::CLuaState* L, const ExtAlloc::vector<int32_t>& indices, const char* what) {
    const int count = static_cast<int>(indices.size());
    // An empty list skips the check and answers 0 results. When lua_checkstack refuses the count,
    // nothing has been pushed yet, so returning 0 still matches what this function left on the
    // stack.
    if (count > 0 && !lua_checkstack(L, count)) {
        QN::Log("XNetworkVexlink: %d %s are too many results for a script.\n", count, what);
        return 0;
    }
    // The first index is pushed first and so becomes the script's first result: a list of 0, 4 and
    // 7 comes back as three separate values in that order, not as a table.
    for (int32_t index : indices)
        PushNumber(L, index);
    // Lua takes this many values from the top of the stack as the results, so it has to equal the
    // number of pushes above.
    return count;
}

// The client-backed entries share this shape: ScriptClient is asked afresh in each call and tested
// for null, and without a client a fallback is pushed, here 0. The pointer is not kept from one
// call to the next.
int VexlinkLobbyGroupGetTotalNumber(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushNumber(L, client ? client->GetGroupCount() : 0);
}

// Script arguments count from 1 but groups from 0: IntArg(L, 1) reads the first argument, and a 0
// in it names the first group. Without a client PushText is handed a null pointer.
int VexlinkLobbyGroupGetName(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushText(L, client ? client->GetGroupName(IntArg(L, 1)) : nullptr);
}

int VexlinkLobbyGroupIsRoom(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->IsRoom(IntArg(L, 1)));
}

int VexlinkLobbyGroupIsLadderGame(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    const int32_t index = IntArg(L, 1);
    // IsRoom is asked first, so IsLadderGame is called only for an index that names a room; a
    // lobby answers false without it.
    return PushBool(L, client && client->IsRoom(index) && client->IsLadderGame(index));
}

// A lobby is always compatible.
int VexlinkLobbyGroupIsCompatibleGame(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    const int32_t index = IntArg(L, 1);
    // IsCompatibleGame is asked only about rooms. Without a client the answer is false, for an
    // index that is not a room it is true, and for a room it is the client's own.
    return PushBool(L, client && (!client->IsRoom(index) || client->IsCompatibleGame(index)));
}

int VexlinkLobbyGroupIsLocalUserGroupMaster(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->IsLocalUserGroupMaster(IntArg(L, 1)));
}

// Entering, leaving and disconnecting need a non-const client, unlike the queries around them. The
// flag passes on the client's own answer and is false as well when there is no client.
int VexlinkLobbyGroupEnter(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->EnterGroup(IntArg(L, 1)));
}

int VexlinkLobbyGroupLeaveCurrent(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->LeaveCurrentGroup());
}

int VexlinkLobbyDisconnect(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->Disconnect());
}

int VexlinkLobbyGroupGetIndexOfCurrent(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    // Positions start at 0, so the -2 for a missing client cannot be mistaken for a group.
    return PushNumber(L, client ? client->GetIndexOfCurrentGroup() : -2);
}

int VexlinkLobbyGroupGetCurrentAccessibleSubGroups(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    ExtAlloc::vector<int32_t> indices;
    // The client fills the list by reference. Without a client it stays empty and the script
    // receives no results at all, rather than a 0 that would read as the first group.
    if (client)
        client->GetAccessibleSubGroups(indices);
    return PushIndices(L, indices, "groups");
}

int VexlinkLobbyGroupGetCurrentUsers(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    ExtAlloc::vector<int32_t> indices;
    if (client)
        client->GetCurrentUsers(indices);
    return PushIndices(L, indices, "users");
}

int VexlinkLobbyGroupIsOnlyLocalUserInCurrentGroup(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    ExtAlloc::vector<int32_t> indices;
    bool only = false;
    // One entry is not enough: it must also be the position FindUser gives for the account name. A
    // list holding only 3 answers true when FindUser gives 3, while a list of 3 and 5 stops at the
    // size test. That test also guards front(), which needs a list that is not empty.
    if (client && client->GetCurrentUsers(indices) && indices.size() == 1)
        only = indices.front() == client->FindUser(GetAccountName().c_str());
    return PushFlag(L, only);
}

// Reads no argument, so the number is the client's user count and not that of a group the script
// picks.
int VexlinkLobbyGroupGetNrOfPlayers(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushNumber(L, client ? client->GetUserCount() : 0);
}

int VexlinkLobbyGetNumberOfActiveGames(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushNumber(L, client ? client->GetActiveGameCount() : 0);
}

int VexlinkGroupUserGetName(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushText(L, client ? client->GetUserName(IntArg(L, 1)) : nullptr);
}

int VexlinkGroupUserIsVersionCompatible(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushBool(L, client && client->IsUserVersionCompatible(IntArg(L, 1)));
}

int VexlinkGroupUserLadderGetRank1on1(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    // A missing client gives 0, the same for both ladder ranks, so a script cannot tell that case
    // from a rank of 0.
    return PushNumber(L, client ? client->GetUserRank1on1(IntArg(L, 1)) : 0);
}

int VexlinkGroupUserLadderGetRank2on2(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushNumber(L, client ? client->GetUserRank2on2(IntArg(L, 1)) : 0);
}

int VexlinkLobbyStateIsInLobby(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->IsInLobby());
}

int VexlinkIsLadderEnabled(EScr::CLuaState* L) {
    // The floating-point mode is set here because this entry calls neither ScriptClient nor
    // ScriptManager; the other entries without such a call do the same. The answer is fixed and
    // needs no client.
    QN::SetFloatingPointMode();
    return PushBool(L, true);
}

using EScr::CLuaFunctionEntry;
// Pairs the name a script uses with the function behind it. The functions are local to this source
// file, so a new one needs its line here, and changing a string changes the name scripts have to
// call.
CLuaFunctionEntry g_vexlinkLobbyEntries[] = {
    QN_XNETWORKVEXLINK("Lobby_Group_GetTotalNumber", VexlinkLobbyGroupGetTotalNumber),
    QN_XNETWORKVEXLINK("Lobby_Group_GetName", VexlinkLobbyGroupGetName),
    QN_XNETWORKVEXLINK("Lobby_Group_IsRoom", VexlinkLobbyGroupIsRoom),
    QN_XNETWORKVEXLINK("Lobby_Group_IsLadderGame", VexlinkLobbyGroupIsLadderGame),
    QN_XNETWORKVEXLINK("Lobby_Group_IsCompatibleGame", VexlinkLobbyGroupIsCompatibleGame),
    QN_XNETWORKVEXLINK("Lobby_Group_IsLocalUserGroupMaster", VexlinkLobbyGroupIsLocalUserGroupMaster),
    QN_XNETWORKVEXLINK("Lobby_Group_Enter", VexlinkLobbyGroupEnter),
    QN_XNETWORKVEXLINK("Lobby_Group_LeaveCurrent", VexlinkLobbyGroupLeaveCurrent),
    QN_XNETWORKVEXLINK("Lobby_Disconnect", VexlinkLobbyDisconnect),
    QN_XNETWORKVEXLINK("Lobby_Group_GetIndexOfCurrent", VexlinkLobbyGroupGetIndexOfCurrent),
    QN_XNETWORKVEXLINK("Lobby_Group_GetCurrentAccessibleSubGroups", VexlinkLobbyGroupGetCurrentAccessibleSubGroups),
    QN_XNETWORKVEXLINK("Lobby_Group_GetCurrentUsers", VexlinkLobbyGroupGetCurrentUsers),
    QN_XNETWORKVEXLINK("Lobby_Group_IsOnlyLocalUserInCurrentGroup", VexlinkLobbyGroupIsOnlyLocalUserInCurrentGroup),
    QN_XNETWORKVEXLINK("Lobby_Group_GetNrOfPlayers", VexlinkLobbyGroupGetNrOfPlayers),
    QN_XNETWORKVEXLINK("Lobby_GetNumberOfActiveGames", VexlinkLobbyGetNumberOfActiveGames),
    QN_XNETWORKVEXLINK("GroupUser_GetName", VexlinkGroupUserGetName),
    QN_XNETWORKVEXLINK("GroupUser_IsVersionCompatible", VexlinkGroupUserIsVersionCompatible),
    QN_XNETWORKVEXLINK("GroupUser_Ladder_GetRank1on1", VexlinkGroupUserLadderGetRank1on1),
    QN_XNETWORKVEXLINK("GroupUser_Ladder_GetRank2on2", VexlinkGroupUserLadderGetRank2on2),
    QN_XNETWORKVEXLINK("Lobby_State_IsInLobby", VexlinkLobbyStateIsInLobby),
    QN_XNETWORKVEXLINK("IsLadderEnabled", VexlinkIsLadderEnabled),
};

}  // namespace

}  // namespace ENetworkVexlink
