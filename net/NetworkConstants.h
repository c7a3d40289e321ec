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

}  // namespace ENetworkX
