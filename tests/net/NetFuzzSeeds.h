#pragma once

// The seeds of the network fuzzers (tests/fuzz/NetworkEventsFuzz.cpp,
// NetConfigFuzz.cpp), made by the library's writers: one packet per event
// class, one packet of them all, and configuration files.
#include "NetSampleEvents.h"

#include "core/MemoryStream.h"
#include "net/EventReader.h"

#include <string>
#include <vector>

namespace NetTest {

struct SFuzzSeed {
    std::string harness;
    std::string name;
    std::string bytes;
};

inline std::vector<SFuzzSeed> NetworkFuzzSeeds() {
    std::vector<SFuzzSeed> seeds;
    ENetworkX::CEventWriter writer;
    QN::CMemoryStream all;
    for (const auto& [name, event] : SampleEvents()) {
        QN::CMemoryStream one;
        writer.Append(one, *event);
        writer.Append(all, *event);
        seeds.push_back({"NetworkEvents", name, std::string(reinterpret_cast<const char*>(one.GetBuffer()), one.GetSize())});
    }
    seeds.push_back({"NetworkEvents", "AllClasses", std::string(reinterpret_cast<const char*>(all.GetBuffer()), all.GetSize())});
    seeds.push_back({"NetConfig", "Empty", "<root/>"});
    seeds.push_back({"NetConfig", "TicksPerNetTick", "<root><DefaultGameTicksPerNetTick>2</DefaultGameTicksPerNetTick></root>"});
    seeds.push_back({"NetConfig", "EveryKey",
                     "<root><PellixGamePort>9000</PellixGamePort><PellixBroadcastPort>9001</PellixBroadcastPort>"
                     "<PellixBroadcastTimeOutMS>500</PellixBroadcastTimeOutMS>"
                     "<PingUpdateFrequencyInMenu>0.5</PingUpdateFrequencyInMenu>"
                     "<PingUpdateFrequencyInGame>2.5</PingUpdateFrequencyInGame>"
                     "<ReconnectorTimeHostWaitsForClients>60</ReconnectorTimeHostWaitsForClients>"
                     "<ReconnectorTimeClientWaitsDefault>1.5</ReconnectorTimeClientWaitsDefault>"
                     "<ReconnectorTimesClientTriesToReconnect>7</ReconnectorTimesClientTriesToReconnect>"
                     "<ReconnectorTimeClientWaitsReconnectFailed>8</ReconnectorTimeClientWaitsReconnectFailed>"
                     "<DefaultGameTicksPerNetTick>3</DefaultGameTicksPerNetTick>"
                     "<NetSpeedMultiplier>1.25</NetSpeedMultiplier></root>"});
    return seeds;
}

}  // namespace NetTest
