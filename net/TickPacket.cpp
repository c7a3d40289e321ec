/*
 * Builds and merges the byte packets that carry one net tick's events. A packet gets its header
 * from SetTick while still empty, or takes it over with the first headed bytes appended; later
 * merges add events behind it and drop any further header. The tick is not stored apart: GetTick
 * decodes it from the buffer. Reading and writing share one stream position.
 */
#include "net/TickPacket.h"

#include "net/EventReader.h"

#include <algorithm>

namespace ENetworkX {

namespace {

uint32_t ReadU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PutU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

}  // namespace

bool CTickPacket::HasHeader(const uint8_t* bytes, uint32_t size) {
    // The size test comes before the reads, so short input is refused without touching bytes past
    // its end.
    return bytes && size >= HeaderSize && ReadU32(bytes) == Magic && ReadU32(bytes + 8) == Magic;
}

int32_t CTickPacket::ReadTick(const uint8_t* bytes, uint32_t size) {
    return HasHeader(bytes, size) ? static_cast<int32_t>(ReadU32(bytes + 4)) : 0;
}

void CTickPacket::Reset() {
    SetSize(0);
    SetPosition(0);
    m_contributionCount = 0;
    m_contributors.clear();
}

bool CTickPacket::SetTick(int32_t tick) {
    if (!IsEmpty())
        return false;
    uint8_t header[HeaderSize];
    PutU32(header, Magic);
    PutU32(header + 4, static_cast<uint32_t>(tick));
    PutU32(header + 8, Magic);
    WriteAtEnd(header, HeaderSize);
    return true;
}

int32_t CTickPacket::GetTick() const {
    return ReadTick(GetBuffer(), GetSize());
}

bool CTickPacket::AddEvent(CEventWriter& writer, const QN::CEvent& event) {
    return writer.Append(*this, event);
}

// Four cases: into a packet without header only when it is empty (taking the
// incoming bytes whole, header included); a bare sequence after a headed
// packet's contents; a headed packet after one of the same tick, without its
// header. A packet of another tick is refused.
bool CTickPacket::Append(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    if (size && !bytes)
        return false;
    const bool incoming = HasHeader(bytes, size);
    if (!HasHeader()) {
        if (!IsEmpty())
            return false;
        WriteAtEnd(bytes, size);
    } else if (!incoming) {
        WriteAtEnd(bytes, size);
    } else {
        if (ReadTick(bytes, size) != GetTick())
            return false;
        // From 40 incoming bytes, 28 are copied: a second header here would be read as event data.
        WriteAtEnd(bytes + HeaderSize, size - HeaderSize);
    }
    // Counts merges, not senders: two from one address give a count of 2 but one contributor;
    // address 0 is counted without being listed.
    ++m_contributionCount;
    if (sender != 0 && !HasContribution(sender))
        m_contributors.push_back(sender);
    return true;
}

bool CTickPacket::AppendPacket(uint32_t sender, const CTickPacket& packet) {
    return Append(sender, packet.GetSize(), packet.GetData());
}

void CTickPacket::SeekToEvents() {
    SetPosition(HasHeader() ? HeaderSize : 0);
}

bool CTickPacket::HasContribution(uint32_t address) const {
    return std::find(m_contributors.begin(), m_contributors.end(), address) != m_contributors.end();
}

// Moves the position away from where a reader stood, so SeekToEvents is needed before reading the
// events.
void CTickPacket::WriteAtEnd(const uint8_t* bytes, uint32_t size) {
    SetPosition(GetSize());
    if (size)
        Write(bytes, size);
}

}  // namespace ENetworkX
