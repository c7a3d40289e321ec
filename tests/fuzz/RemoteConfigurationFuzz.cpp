// Hostile remote configurations: the fetched bytes go through the check that
// decides whether they may replace "config.ini". A text it accepts, written
// and read back as the manager reads the file, must name a router with a
// host; the same bytes as a "ConnectURL" format must fill within its bound.
// Seeds: tests/fuzz/corpus/RemoteConfiguration (made by
// tests/net/vexlink/RefreshConfigurationSeedsTest.cpp from the test web server's texts).
#include "net/vexlink/RefreshConfigurationAddress.h"
#include "net/vexlink/RefreshConfigurationCheck.h"
#include "online/ConfigFile.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

using QnFuzz::Check;

namespace {

// Whether the current configuration names a router with a host.
bool NamesARouter() {
    char host[200];
    for (int index = 0; index <= 99; ++index) {
        const std::string key = "RouterIP" + std::to_string(index);
        if (ConfigFileGetString("Servers", key.c_str(), "", host, sizeof host) && host[0])
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const bool accepted = ENetworkVexlink::CheckRemoteConfiguration(text.data(), text.size(), why);
    Check(accepted == why.empty());
    if (accepted) {
        const std::string path = QnFuzz::WriteScratch("config.ini", data, size).string();
        Check(ConfigFileOpen(path.c_str()));
        if (!NamesARouter())
            QnFuzz::Violated("an accepted configuration names no router when read from its file");
        ConfigFileClose();
    }
    std::string address;
    if (ENetworkVexlink::FormatConnectAddress(text, "a b", "Ashgrove Gold", address))
        Check(address.size() <= ENetworkVexlink::MaxConfigurationAddress);
    else
        Check(address.empty());
    return 0;
}
