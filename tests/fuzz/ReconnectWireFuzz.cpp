// libFuzzer harness: the reconnect module's list of clients as a client reads
// it from its host. What parses holds only client addresses, each once, and
// writes back to the same bytes. Seeds: ReconnectWire::Write.
#include "platform/devices/pellix/ReconnectWire.h"
#include "support/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::vector<ReconnectWire::Peer> peers;
    if (!ReconnectWire::Parse(data, uint32_t(size), peers)) {
        if (!peers.empty())
            QnFuzz::Violated("a refused list that left peers");
        return 0;
    }
    if (peers.size() > ReconnectWire::MaxPeers)
        QnFuzz::Violated("a list over its maximum");
    for (size_t i = 0; i < peers.size(); ++i) {
        if (!ReconnectWire::IsClientAddress(peers[i].address))
            QnFuzz::Violated("a reserved address in a list");
        for (size_t j = i + 1; j < peers.size(); ++j)
            if (peers[i].address == peers[j].address)
                QnFuzz::Violated("an address twice in a list");
    }
    if (ReconnectWire::Write(peers) != std::vector<uint8_t>(data, data + size))
        QnFuzz::Violated("a list that does not write back to its bytes");
    return 0;
}
