// libFuzzer harness: a user's "NetConfig.xml". Whatever the file holds, the
// configuration keeps its defaults or takes the file's keys; a file that does
// not read leaves every default. Seeds: qn_fuzz_seeds.
#include "core/FileSystemMgr.h"
#include "net/NetworkConfigurationData.h"
#include "support/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = QnFuzz::WriteScratch("NetConfig.xml", data, size);
    ENetworkX::CNetworkConfigurationData read;
    if (!read.ReadFile(path.string().c_str())) {
        const ENetworkX::CNetworkConfigurationData defaults;
        if (read.defaultGameTicksPerNetTick != defaults.defaultGameTicksPerNetTick ||
            read.pellixGamePort != defaults.pellixGamePort)
            QnFuzz::Violated("a file that did not read changed the configuration");
    }
    return 0;
}
