#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The lobby as the service client keeps it: its states and a few helpers.
// The steps, callbacks and lists are operations of CGameServiceClientClass
// (Lobby.cpp).
namespace ENetworkVexlink {

// Lobby states; 5 to 13 belong to rooms and games.
enum LobbyState : int32_t {
    LobbyStateError = -1,  // final: the scripts make a new manager
    LobbyStateNone = 0,
    LobbyStateStarting = 1,
    LobbyStateInLobby = 2,
    LobbyStateEntering = 3,
    LobbyStateLeaving = 4,
    LobbyStateCreatingRoom = 5,
    LobbyStateJoiningRoom = 6,
    LobbyStateInRoom = 7,
    LobbyStateHostClosingRoom = 8,
    LobbyStateGameStart1 = 9,
    LobbyStateGameStart2 = 10,
    LobbyStateGameStart3 = 11,
    LobbyStateGameStarted = 12,
    LobbyStateGameFinished = 13,
};

// A ladder result's text field, with its NUL.
inline constexpr size_t LadderTextSize = 129;

// The application's game name and version text; empty without the application info.
std::string GetGameNameText();
std::string GetVersionText();

// Names of users and masters compare without regard to case; false for null.
bool SameNameIgnoringCase(const char* a, const char* b);

}  // namespace ENetworkVexlink
