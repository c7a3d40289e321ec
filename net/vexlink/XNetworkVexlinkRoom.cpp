// "XNetworkVexlink": rooms, their games, matches and their results, and chat.
#include "net/vexlink/XNetworkVexlinkArgs.h"

#include "net/vexlink/Chat.h"
#include "net/vexlink/GameServiceClient.h"
#include "online/MatchResults.h"

namespace ENetworkVexlink {

namespace {

using namespace XNetworkVexlinkArgs;

// The one argument is read as a boolean, and only when there is a client to create the room.
int VexlinkLobbyRoomCreate(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->CreateRoom(EScr::LuaGetBool(L, 1)));
}

int VexlinkLobbyRoomHostClosesRoom(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->CloseRoom());
}

// Address 2 for kind 2, else address 1; four zeros for anything but a room.
int VexlinkLobbyRoomGetHostIP(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    // Starts as four zeros, so a script without a client still gets four numbers.
    int32_t address[4] = {};
    if (client)
        client->GetRoomHostAddress(IntArg(L, 1), IntArg(L, 2), address);
    for (int32_t part : address)
        PushNumber(L, part);
    // Has to stay equal to the length of the array, since the loop pushes one number per part. The
    // parts come out as four separate results, first part first, and not as one text.
    return 4;
}

int VexlinkLobbyGameStart(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->StartGame());
}

int VexlinkLobbyGameFinish(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->FinishGame());
}

int VexlinkLobbyStateIsInRoom(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->IsInRoom());
}

// Creating, joining and being in a room are three separate questions to the client. Each is also
// false without a client, so three false answers do not prove that there is one.
int VexlinkLobbyStateIsCreatingRoom(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->IsCreatingRoom());
}

int VexlinkLobbyStateIsJoiningRoom(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->IsJoiningRoom());
}

int VexlinkLobbyStateIsGameStarted(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->IsGameStarted());
}

// Hands two numbers to the client and returns no results; without a client the call does nothing
// and the script is not told.
int VexlinkLobbySetInitialMatchInfo(EScr::CLuaState* L) {
    if (CGameServiceClientClass* client = ScriptClient())
        client->SetInitialMatchInfo(IntArg(L, 1), IntArg(L, 2));
    return 0;
}

int VexlinkLobbyIsMatch(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushBool(L, client && client->IsMatch());
}

// Exit, abort and finish are three different calls on the client with the same shape here: no
// arguments, no results, and nothing done when there is no client.
int VexlinkLobbyMatchExit(EScr::CLuaState*) {
    if (CGameServiceClientClass* client = ScriptClient())
        client->ExitMatch();
    return 0;
}

int VexlinkLobbyMatchAbort(EScr::CLuaState*) {
    if (CGameServiceClientClass* client = ScriptClient())
        client->AbortMatch();
    return 0;
}

int VexlinkLobbyMatchFinish(EScr::CLuaState*) {
    if (CGameServiceClientClass* client = ScriptClient())
        client->FinishMatch();
    return 0;
}

// A player's name has room for 15 characters in the results: a longer one
// (or none) is not passed on, where it would end the lobby in an error.
int VexlinkMatchSetSingleResult(EScr::CLuaState* L) {
    CGameServiceClientClass* client = ScriptClient();
    // One place of kNameSize is kept for the terminating zero, which leaves the 15 characters: a
    // name of 15 is passed on, one of 16 arrives as null.
    const char* name = TextArgUpTo(L, 1, clPlayerResults::kNameSize - 1);
    // A name that was refused drops the whole result, both numbers included, and the script gets
    // no sign of it.
    if (client && name)
        client->SetSingleResult(name, IntArg(L, 2), IntArg(L, 3));
    return 0;
}

int VexlinkMatchOutputFinalResult(EScr::CLuaState*) {
    if (CGameServiceClientClass* client = ScriptClient())
        client->OutputFinalResult();
    return 0;
}

// 0 without the manager, -1 without its client.
int VexlinkMatchGetNumberOfPlayers(EScr::CLuaState* L) {
    const CManager* manager = ScriptManager();
    if (!manager)
        return PushNumber(L, 0);
    // The client is taken from the manager here, not from ScriptClient, because a null from
    // ScriptClient could not tell a missing manager (0) from a missing client (-1).
    const CGameServiceClientClass* client = manager->GetClient();
    return PushNumber(L, client ? client->GetMatchPlayerCount() : -1);
}

// A "/send" line goes to one player; any other line to the lobby's channel.
int VexlinkChatSend(EScr::CLuaState* L) {
    // Set here because a call can return before it reaches ScriptClient.
    QN::SetFloatingPointMode();
    const char* text = TextArg(L, 1);
    // Without a text there is nothing to send. An empty text is not null and goes on to the
    // channel.
    if (!text)
        return 0;
    // ParseSendCommand is tried only on lines that begin with a slash, and a true answer ends the
    // call. A slash line it refuses falls through and goes to the channel as typed, slash
    // included. This step comes before the client is looked up, so it does not depend on one here.
    if (text[0] == '/' && ParseSendCommand(text))
        return 0;
    if (CGameServiceClientClass* client = ScriptClient())
        client->SendToChannel(text);
    return 0;
}

// VexlinkChatSend does not ask this itself; a script that wants to know beforehand has to call it.
int VexlinkChatCanSend(EScr::CLuaState* L) {
    const CGameServiceClientClass* client = ScriptClient();
    return PushFlag(L, client && client->CanSend());
}

using EScr::CLuaFunctionEntry;
// Pairs script names with the functions of this source file. Several entries return no results, so
// a script that assigns their value gets nil.
CLuaFunctionEntry g_vexlinkRoomEntries[] = {
    QN_XNETWORKVEXLINK("Lobby_Room_Create", VexlinkLobbyRoomCreate),
    QN_XNETWORKVEXLINK("Lobby_Room_HostClosesRoom", VexlinkLobbyRoomHostClosesRoom),
    QN_XNETWORKVEXLINK("Lobby_Room_GetHostIP", VexlinkLobbyRoomGetHostIP),
    QN_XNETWORKVEXLINK("Lobby_Game_Start", VexlinkLobbyGameStart),
    QN_XNETWORKVEXLINK("Lobby_Game_Finish", VexlinkLobbyGameFinish),
    QN_XNETWORKVEXLINK("Lobby_State_IsInRoom", VexlinkLobbyStateIsInRoom),
    QN_XNETWORKVEXLINK("Lobby_State_IsCreatingRoom", VexlinkLobbyStateIsCreatingRoom),
    QN_XNETWORKVEXLINK("Lobby_State_IsJoiningRoom", VexlinkLobbyStateIsJoiningRoom),
    QN_XNETWORKVEXLINK("Lobby_State_IsGameStarted", VexlinkLobbyStateIsGameStarted),
    QN_XNETWORKVEXLINK("Lobby_SetInitialMatchInfo", VexlinkLobbySetInitialMatchInfo),
    QN_XNETWORKVEXLINK("Lobby_IsMatch", VexlinkLobbyIsMatch),
    QN_XNETWORKVEXLINK("Lobby_Match_Exit", VexlinkLobbyMatchExit),
    QN_XNETWORKVEXLINK("Lobby_Match_Abort", VexlinkLobbyMatchAbort),
    QN_XNETWORKVEXLINK("Lobby_Match_Finish", VexlinkLobbyMatchFinish),
    QN_XNETWORKVEXLINK("Match_SetSingleResult", VexlinkMatchSetSingleResult),
    QN_XNETWORKVEXLINK("Match_OutputFinalResult", VexlinkMatchOutputFinalResult),
    QN_XNETWORKVEXLINK("Match_GetNumberOfPlayers", VexlinkMatchGetNumberOfPlayers),
    QN_XNETWORKVEXLINK("Chat_Send", VexlinkChatSend),
    QN_XNETWORKVEXLINK("Chat_CanSend", VexlinkChatCanSend),
};

}  // namespace

}  // namespace ENetworkVexlink
