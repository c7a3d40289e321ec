/*
 * Sorts received packet bytes by net tick, merging those of one tick into a single packet found by
 * a linear search over the headers.
 */
#include "net/TickPacketList.h"

#include <algorithm>
#include <utility>

namespace ENetworkX {

CTickPacket* CTickPacketList::Find(int32_t tick, bool create) {
    if (const CTickPacket* found = std::as_const(*this).Find(tick))
        return const_cast<CTickPacket*>(found);
    if (!create)
        return nullptr;
    auto packet = std::make_unique<CTickPacket>();
    // The header is what Find matches on; without it GetTick would answer 0 and the packet could
    // not be found under its tick.
    packet->SetTick(tick);
    m_packets.push_back(std::move(packet));
    return m_packets.back().get();
}

const CTickPacket* CTickPacketList::Find(int32_t tick) const {
    for (const auto& packet : m_packets)
        if (packet->GetTick() == tick)
            return packet.get();
    return nullptr;
}

void CTickPacketList::PruneBelow(int32_t tick) {
    std::erase_if(m_packets, [tick](const auto& packet) { return packet->GetTick() < tick; });
}

bool CTickPacketList::Receive(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    if (!CTickPacket::HasHeader(bytes, size))
        return false;
    // Creating rules out null, and since a new packet already has its header, Append copies just
    // the events.
    return Find(CTickPacket::ReadTick(bytes, size), true)->Append(sender, size, bytes);
}

}  // namespace ENetworkX
