#pragma once

namespace ENetworkX {

// The name the local player appears under in a session, never empty: the
// menu script's "Config\User\Callsign", else the system's user name, else
// "<?>". At most 99 characters, in one buffer that each call overwrites.
const char* GetLocalUserName();

}  // namespace ENetworkX
