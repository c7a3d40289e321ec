/*
 * Walks the lobby client through a room's life, from making it to the end of its game. A method
 * starts a step only in the right m_lobbyState and sets the next state once the request was taken;
 * the callbacks carry on from there without testing the state. CreateRoom leads through
 * OnRoomCreate and OnRoomJoin to the in-room state, and StartGame through OnGameStart, OnGameReady
 * and OnGameStarted to the running game, which FinishGame ends. Refused requests and answers go to
 * LobbyFailed, except in FinishGame.
 */
#include "net/vexlink/Room.h"

#include "core/Log.h"
#include "net/vexlink/AccountName.h"
#include "net/vexlink/ErrorTexts.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/Lobby.h"
#include "net/vexlink/LobbyData.h"
#include "net/vexlink/Match.h"
#include "platform/os/win32/SystemInfo.h"

#include <cstdio>

namespace ENetworkVexlink {

namespace {

constexpr int32_t RoomResultSuccess = 38;  // GSSUCCESS

// One part of an address: 1 to 3 digits, at most 255; anything else is 0.
int32_t AddressPart(const char* begin, const char* end) {
    if (begin == end || end - begin > 3)
        return 0;
    int32_t value = 0;
    for (const char* at = begin; at != end; ++at) {
        if (*at < '0' || *at > '9')
            return 0;
        value = value * 10 + (*at - '0');
    }
    return value <= 255 ? value : 0;
}

}  // namespace

std::string MakeRoomName(const std::string& account, const Win32::SYSTEMTIME& time) {
    std::string name = FormatKeyText("networkvexlink/lobbyplayerroomname", {account});
    char clock[32];
    // "%.2d" pads to two digits, so 9:05:07 becomes "-09:05:07". As the clock comes last, a long
    // account name costs the clock its end: 30 bytes before it leave only "-0".
    std::snprintf(clock, sizeof clock, "-%.2d:%.2d:%.2d", time.wHour, time.wMinute, time.wSecond);
    name += clock;
    if (name.size() > RoomNameLength)
        name.resize(RoomNameLength);
    return name;
}

void ReadRoomAddress(const char* text, int32_t (&numbers)[4]) {
    for (int32_t& number : numbers)
        number = 0;
    if (!text)
        return;
    const char* at = text;
    for (int32_t& number : numbers) {
        const char* end = at;
        while (*end && *end != '.')
            ++end;
        number = AddressPart(at, end);
        // end[1] is read only when *end is a dot, so never past the NUL.
        if (*end != '.' || end[1] == '\0')
            return;
        at = end + 1;
    }
}

bool CGameServiceClientClass::CreateRoom(bool ladder) {
    if (m_lobbyState != LobbyStateInLobby)
        return false;
    const std::string name = MakeRoomName(GetAccountName(), Win32::GetLocalTime());
    m_roomName = name.c_str();
    uint8_t block[DataBlockSize];
    WriteRoomDataBlock(ladder, GetLocalAddOnNumber(), LocalChecksum(), block);
    const std::string version = GetVersionText();
    if (!LobbyCreateRoom(m_currentGroupId, m_currentLobbyServerId, m_roomName.c_str(), GetGameNameText().c_str(), 7,
                         8, 0, block, static_cast<int32_t>(sizeof block), nullptr, 0, "", version.c_str(),
                         version.c_str())) {
        LobbyFailed(nullptr);
        return false;
    }
    m_lobbyState = LobbyStateCreatingRoom;
    return true;
}

void CGameServiceClientClass::OnRoomCreate(int32_t result, int32_t error, const char*, int32_t group,
                                           int32_t server) {
    if (result != RoomResultSuccess) {
        QN::Log("The lobby refused the room: error %d.\n", error);
        LobbyFailed(GetLobbyServerErrorText(error));
        return;
    }
    // Making the room is not enough to be in it: the creator joins it as a second step. The
    // current ids change only when the join is answered.
    if (!LobbyRoomJoin(group, server, "", 0, GetVersionText().c_str(), 0)) {
        LobbyFailed(nullptr);
        return;
    }
    m_lobbyState = LobbyStateJoiningRoom;
}

void CGameServiceClientClass::OnRoomJoin(int32_t result, int32_t error, const char*, int32_t group,
                                         int32_t origin) {
    if (result != RoomResultSuccess) {
        QN::Log("The lobby refused the room join: error %d.\n", error);
        // Join and start errors are looked up among the router's texts, the create error among the
        // lobby server's.
        LobbyFailed(GetRouterErrorText(error));
        return;
    }
    // CloseRoom, StartGame and FinishGame address the room through these two ids, so they must be
    // set before the in-room state lets those calls through.
    m_currentGroupId = group;
    m_currentLobbyServerId = origin;
    RequestLadderRanks();
    m_lobbyState = LobbyStateInRoom;
}

bool CGameServiceClientClass::CloseRoom() {
    const int32_t index = GetIndexOfCurrentGroup();
    if (m_lobbyState != LobbyStateInRoom || index < 0 || !IsLocalUserGroupMaster(index))
        return false;
    if (!LobbyUpdateGroupSettings(m_currentGroupId, m_currentLobbyServerId, -1, -1, -1, -1, -1, ClosedRoomText,
                                  nullptr, -1, nullptr, -1)) {
        LobbyFailed(nullptr);
        return false;
    }
    m_lobbyState = LobbyStateHostClosingRoom;
    return true;
}

bool CGameServiceClientClass::GetRoomHostAddress(int32_t index, int32_t kind, int32_t (&address)[4]) const {
    // Zeroed first, so the address reads as four zeros when the answer is false.
    for (int32_t& number : address)
        number = 0;
    if (!IsRoom(index))
        return false;
    const CGroupRecord& room = m_groups[static_cast<size_t>(index)];
    // Any kind other than 2 takes the first address.
    ReadRoomAddress(kind == 2 ? room.address2.c_str() : room.address1.c_str(), address);
    return true;
}

bool CGameServiceClientClass::StartGame() {
    if (m_lobbyState != LobbyStateInRoom)
        return false;
    if (!LobbyGameStart(m_currentGroupId, m_currentLobbyServerId)) {
        LobbyFailed(nullptr);
        return false;
    }
    m_lobbyState = LobbyStateGameStart1;
    return true;
}

void CGameServiceClientClass::OnGameStart(int32_t result, int32_t error, int32_t value, int32_t origin) {
    if (result != RoomResultSuccess) {
        QN::Log("The lobby refused the game start: error %d.\n", error);
        LobbyFailed(GetRouterErrorText(error));
        return;
    }
    // No address: the client library puts in the local one.
    if (!LobbyGameReady(value, origin, nullptr, 0, 0, nullptr)) {
        LobbyFailed(nullptr);
        return;
    }
    m_lobbyState = LobbyStateGameStart2;
}

// The result is not looked at; the state reaches the running game only in OnGameStarted.
void CGameServiceClientClass::OnGameReady(int32_t, int32_t, int32_t, int32_t) {
    m_lobbyState = LobbyStateGameStart3;
}

void CGameServiceClientClass::OnGameStarted(int32_t group, int32_t origin, const uint8_t*, uint32_t, const char*,
                                            const char*, int32_t) {
    if (!LobbyGameConnected(group, origin)) {
        LobbyFailed(nullptr);
        return;
    }
    m_lobbyState = LobbyStateGameStarted;
    // Both lists are emptied before StartMatch, so the new match does not begin with entries of an
    // earlier one.
    m_matchPlayers.clear();
    m_playersWithResult.clear();
    // A match already set to start was waiting for this callback; in any other match state only
    // the lobby side moves on.
    if (m_matchState == MatchStateWillStart)
        StartMatch();
}

bool CGameServiceClientClass::FinishGame() {
    if (m_lobbyState != LobbyStateGameStarted)
        return false;
    // A refused call leaves the state at LobbyStateGameStarted, so FinishGame can be tried again.
    if (!LobbyGameFinished(m_currentGroupId, m_currentLobbyServerId))
        return false;
    m_lobbyState = LobbyStateGameFinished;
    return true;
}

}  // namespace ENetworkVexlink
