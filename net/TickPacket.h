#pragma once

#include "core/MemoryStream.h"

#include <cstdint>
#include <vector>

namespace QN {
class CEvent;
}

namespace ENetworkX {

class CEventWriter;

// The commands of one net tick as they travel: an optional 12-byte header
// (magic, net tick, magic; little-endian) followed by network events back to
// back. Merging copies bytes and never reads the events.
class CTickPacket : public QN::CMemoryStream {
public:
    static constexpr uint32_t Magic = 0x4E503432;
    static constexpr uint32_t HeaderSize = 12;

    void Reset();
    bool IsEmpty() const { return GetSize() == 0; }
    // Writes the header; false when the packet already holds bytes.
    bool SetTick(int32_t tick);
    bool HasHeader() const { return HasHeader(GetBuffer(), GetSize()); }
    // The header's net tick, 0 without a header.
    int32_t GetTick() const;
    // Writes the event at the end; false when its class cannot be written.
    bool AddEvent(CEventWriter& writer, const QN::CEvent& event);
    // Merges another packet's bytes; see the .cpp for the four cases.
    bool Append(uint32_t sender, uint32_t size, const uint8_t* bytes);
    bool AppendPacket(uint32_t sender, const CTickPacket& packet);
    // Puts the position at the first event.
    void SeekToEvents();
    bool HasContribution(uint32_t address) const;
    int32_t GetContributionCount() const { return m_contributionCount; }
    const std::vector<uint32_t>& GetContributors() const { return m_contributors; }
    const uint8_t* GetData() const { return GetBuffer(); }

    static bool HasHeader(const uint8_t* bytes, uint32_t size);
    // The net tick of header bytes; 0 without a header.
    static int32_t ReadTick(const uint8_t* bytes, uint32_t size);

private:
    void WriteAtEnd(const uint8_t* bytes, uint32_t size);

    int32_t m_contributionCount = 0;
    std::vector<uint32_t> m_contributors;
};

}  // namespace ENetworkX
