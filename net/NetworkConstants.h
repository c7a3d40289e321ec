#pragma once

#include <cstdint>

namespace ENetworkX {

// The network manager's modes and states, published to scripts as "XNetworkConstants".
enum ENetworkMode : int32_t { ModeNone = 0, ModeServer = 1, ModeClient = 2 };
enum ENetworkState : int32_t {
    StateNone = 0,
    StateNetworkStarted = 1,
    StateSessionStarted = 2,
    StateGameStarting = 3,
    StateGameStarted = 4,
};
// The steps of replacing a lost host, a sub-state of StateGameStarted; any but ReconnectNone holds the game.
enum EReconnectState : int32_t {
    ReconnectNone = 0,
    ReconnectExecuteOldPackages = 1,
    ReconnectWaitingOnClients = 2,
    ReconnectWaitOnRestart = 3,
    ReconnectRestartAsLocalServer = 4,
};

}  // namespace ENetworkX
