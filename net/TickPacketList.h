#pragma once

#include "net/TickPacket.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ENetworkX {

// Packets of several net ticks, at most one per tick, owned by the list.
class CTickPacketList {
public:
    // The packet of `tick`; with `create` a missing one is made with that
    // tick's header and appended, else null.
    CTickPacket* Find(int32_t tick, bool create);
    const CTickPacket* Find(int32_t tick) const;
    // Destroys every packet whose tick is below `tick`.
    void PruneBelow(int32_t tick);
    void Clear() { m_packets.clear(); }
    // Merges received bytes into the packet of their header's tick; false
    // when they have no header or do not merge.
    bool Receive(uint32_t sender, uint32_t size, const uint8_t* bytes);
    size_t GetCount() const { return m_packets.size(); }

private:
    std::vector<std::unique_ptr<CTickPacket>> m_packets;
};

}  // namespace ENetworkX
