#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <string>

namespace ENetworkX {

// The multiplayer session's tunable values, with built-in defaults that the
// user's "NetConfig.xml" (in the user's Data folder) may override key by key.
// Ports are UDP ports; the ping and reconnector times are seconds (the two
// ping keys hold intervals despite their names). A value read from the file
// is kept within the range that keeps a session working (a value outside is
// held at the nearest end and logged once):
//   PellixGamePort, PellixBroadcastPort          1 to 65535
//   PellixBroadcastTimeOutMS                     100 to 60000
//   PingUpdateFrequencyInMenu, ...InGame         0.1 to 3600
//   ReconnectorTimeHostWaitsForClients           0 to 600
//   ReconnectorTimeClientWaitsDefault            0 to 30 (the program waits)
//   ReconnectorTimesClientTriesToReconnect       1 to 10
//   ReconnectorTimeClientWaitsReconnectFailed    0 to 30 (the program waits)
//   DefaultGameTicksPerNetTick                   1 to 10
//   NetSpeedMultiplier                           0 to 100
class CNetworkConfigurationData : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x3CA8E8D6;
    static constexpr const char* FileName = "NetConfig.xml";

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    static const QN::CFieldInfo* GetFieldTable();

    // Reads the keys the file sets over this object's values, each held
    // within its range. A missing file changes nothing; a malformed one
    // changes nothing and is logged once with its path. False when nothing
    // was read.
    bool ReadFile(const char* path);

    int32_t pellixGamePort = 7073;
    int32_t pellixBroadcastPort = 7075;
    int32_t pellixBroadcastTimeOutMS = 2000;
    float pingUpdateFrequencyInMenu = 1.0f;
    float pingUpdateFrequencyInGame = 3.0f;
    float reconnectorTimeHostWaitsForClients = 30.0f;
    float reconnectorTimeClientWaitsDefault = 3.0f;
    int32_t reconnectorTimesClientTriesToReconnect = 5;
    float reconnectorTimeClientWaitsReconnectFailed = 4.0f;
    int32_t defaultGameTicksPerNetTick = 4;
    float netSpeedMultiplier = 1.0f;
};

// The one configuration: made with the defaults and read from
// "<user Data folder>\NetConfig.xml" (the start-up data's folder) on the
// first call, then kept for the program's run.
const CNetworkConfigurationData& GetNetworkConfiguration();

}  // namespace ENetworkX
