// libFuzzer harness: tick packets as peers send them. The input is a run of
// parts [op][length, 2 bytes little-endian][bytes]; op bits 0-1 choose
// Append into one packet (0), Receive into a packet list (1) or ExecutePacket
// of the packet built so far (2); the other bits give the sender's address.
// Checks: a refused merge changes nothing, an accepted one adds the bytes
// after any header; contributors are never 0 and never listed twice.
// Seeds: tests/net/NetFuzzSeeds.h.
#include "net/EventGameInformation.h"
#include "net/NetTickExchange.h"
#include "net/TickPacket.h"
#include "net/TickPacketList.h"
#include "support/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace ENetworkX;

class CCountingPeer : public INetTickPeer {
public:
    uint32_t GetLocalAddress() const override { return 0x0A000001; }
    bool IsHost() const override { return false; }
    void SendMessage(uint32_t, uint32_t, const uint8_t*, uint32_t) override {}
    bool HandleEvent(QN::CEvent& event) override {
        QnFuzz::Check(event.GetSender() >= 0 && event.GetSender() <= 8);
        return ++handled % 50 != 0;
    }
    int handled = 0;
};

void CheckContributors(const CTickPacket& packet) {
    std::vector<uint32_t> seen = packet.GetContributors();
    if (std::find(seen.begin(), seen.end(), 0u) != seen.end())
        QnFuzz::Violated("a contributor of address 0");
    std::sort(seen.begin(), seen.end());
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
        QnFuzz::Violated("a contributor listed twice");
}

void AppendChecked(CTickPacket& packet, uint32_t sender, const uint8_t* bytes, uint32_t size) {
    const uint32_t before = packet.GetSize();
    const bool own = packet.HasHeader();
    const bool incoming = CTickPacket::HasHeader(bytes, size);
    const bool merged = packet.Append(sender, size, bytes);
    const uint32_t added = packet.GetSize() - before;
    if (!merged && added != 0)
        QnFuzz::Violated("a refused append changed the packet");
    if (merged && added != (own && incoming ? size - CTickPacket::HeaderSize : size))
        QnFuzz::Violated("an append wrote other bytes than it was given");
    CheckContributors(packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CEventGameInformation info;
    CCountingPeer peer;
    CFaultLog faults;
    CNetTickExchange exchange(peer, info, CEventClassFilter(), faults);
    CTickPacket packet;
    CTickPacketList list;
    int parts = 0;
    for (size_t at = 0; at + 3 <= size && parts < 64; ++parts) {
        const uint8_t op = data[at];
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const uint8_t* bytes = data + at + 3;
        at += 3 + length;
        const uint32_t sender = op >> 2;
        switch (op & 3) {
        case 0:
            AppendChecked(packet, sender, bytes, static_cast<uint32_t>(length));
            break;
        case 1:
            list.Receive(sender, static_cast<uint32_t>(length), bytes);
            QnFuzz::Check(list.GetCount() <= static_cast<size_t>(parts) + 1);
            break;
        case 2:
            exchange.ExecutePacket(packet, static_cast<int32_t>(sender % 9), (op & 4) != 0);
            break;
        default:
            list.PruneBelow(static_cast<int32_t>(sender));
            break;
        }
    }
    return 0;
}
