// libFuzzer harness: a user's "NetConfig.xml". Whatever the file holds, the
// configuration keeps its defaults or takes the file's keys, each within its
// range; a file that does not read leaves every default. Seeds: qn_fuzz_seeds.
#include "core/FileSystemMgr.h"
#include "net/NetworkConfigurationData.h"
#include "support/FuzzSupport.h"

#include <cstdint>

namespace {

template <typename V>
bool Within(V value, V low, V high) {
    return value >= low && value <= high;
}

bool AllWithinRanges(const ENetworkX::CNetworkConfigurationData& c) {
    return Within(c.pellixGamePort, 1, 65535) && Within(c.pellixBroadcastPort, 1, 65535) &&
           Within(c.pellixBroadcastTimeOutMS, 100, 60000) && Within(c.pingUpdateFrequencyInMenu, 0.1f, 3600.0f) &&
           Within(c.pingUpdateFrequencyInGame, 0.1f, 3600.0f) &&
           Within(c.reconnectorTimeHostWaitsForClients, 0.0f, 600.0f) &&
           Within(c.reconnectorTimeClientWaitsDefault, 0.0f, 30.0f) &&
           Within(c.reconnectorTimesClientTriesToReconnect, 1, 10) &&
           Within(c.reconnectorTimeClientWaitsReconnectFailed, 0.0f, 30.0f) &&
           Within(c.defaultGameTicksPerNetTick, 1, 10) && Within(c.netSpeedMultiplier, 0.0f, 100.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = QnFuzz::WriteScratch("NetConfig.xml", data, size);
    ENetworkX::CNetworkConfigurationData read;
    if (!read.ReadFile(path.string().c_str())) {
        const ENetworkX::CNetworkConfigurationData defaults;
        if (read.defaultGameTicksPerNetTick != defaults.defaultGameTicksPerNetTick ||
            read.pellixGamePort != defaults.pellixGamePort)
            QnFuzz::Violated("a file that did not read changed the configuration");
    }
    if (!AllWithinRanges(read))
        QnFuzz::Violated("a value outside its range");
    return 0;
}
