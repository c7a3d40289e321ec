#pragma once

#include "net/GUID.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ENetworkX {

// The game checksums the machines of a session executed, per net tick and
// user: every entry handled (pruned to the last net ticks by the caller) and
// the latest entry of each user GUID. Compares the latest entries of all
// users; its texts come from the text table through the caller's lookup and
// are formatted by the checked formatter, each line at most 199 characters.
class CChecksumStore {
public:
    struct Entry {
        int32_t netTick = 0;
        CGUID userGuid;
        uint32_t address = 0;
        int32_t checksum = 0;
    };
    // The text of a text-table key in the current language.
    using TextLookup = std::function<std::string(const char* key)>;

    static constexpr size_t MaxLineLength = 199;

    // False, changing nothing, when the user has a non-zero checksum of this net tick already.
    bool Add(int32_t netTick, const CGUID& userGuid, uint32_t address, int32_t checksum);
    // The checksum of the user at the net tick; 0 when none.
    int32_t GetChecksum(int32_t netTick, const CGUID& userGuid) const;
    // Drops entries below the net tick from all entries; the latest entries stay.
    void PruneBelow(int32_t netTick);
    void RemoveUser(const CGUID& userGuid);
    void Clear();
    // True when the latest entries of `expected` users agree (always for 0);
    // else false and `text` tells why, the lines joined by " - ".
    bool Compare(int32_t expected, const TextLookup& lookup, std::string& text) const;

    const std::vector<Entry>& GetAllEntries() const { return m_all; }
    const std::vector<Entry>& GetLatestEntries() const { return m_latest; }

private:
    std::vector<Entry> m_all;
    std::vector<Entry> m_latest;
};

}  // namespace ENetworkX
