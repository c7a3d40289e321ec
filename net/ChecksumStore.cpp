/*
 * Keeps checksums in two lists: one searched by net tick and user, and one with a single entry per
 * user for comparing. Add feeds both, PruneBelow trims only the first, and RemoveUser and Clear
 * act on both, so a removed user no longer counts in Compare. Compare checks the number of users
 * before it looks at any value.
 */
#include "net/ChecksumStore.h"

#include "core/TextFormat.h"

#include <algorithm>

namespace ENetworkX {

namespace {

std::string DifferenceLine(const std::string& format, uint32_t address1, int32_t value1, uint32_t address2,
                           int32_t value2) {
    const QN::CFormatArgument arguments[] = {address1, value1, address2, value2};
    bool matched = false;
    return QN::CTextFormat::Format(format, arguments, 4, CChecksumStore::MaxLineLength, matched);
}

void AppendLine(std::string& text, const std::string& line) {
    // The separator goes between lines only, which is why Compare clears its text first.
    if (!text.empty())
        text += " - ";
    text += line;
}

}  // namespace

bool CChecksumStore::Add(int32_t netTick, const CGUID& userGuid, uint32_t address, int32_t checksum) {
    // GetChecksum answers 0 for a missing entry too, so only a non-zero value marks a duplicate.
    if (GetChecksum(netTick, userGuid) != 0)
        return false;
    m_all.push_back({netTick, userGuid, address, checksum});
    for (Entry& latest : m_latest) {
        if (!latest.userGuid.Equals(userGuid))
            continue;
        // An entry that arrives late, say tick 10 after tick 12, joins m_all but must not turn the
        // latest entry back.
        if (netTick > latest.netTick) {
            latest.netTick = netTick;
            latest.checksum = checksum;
        }
        return true;
    }
    m_latest.push_back({netTick, userGuid, address, checksum});
    return true;
}

int32_t CChecksumStore::GetChecksum(int32_t netTick, const CGUID& userGuid) const {
    for (const Entry& entry : m_all)
        if (entry.netTick == netTick && entry.userGuid.Equals(userGuid))
            return entry.checksum;
    return 0;
}

void CChecksumStore::PruneBelow(int32_t netTick) {
    std::erase_if(m_all, [netTick](const Entry& entry) { return entry.netTick < netTick; });
}

void CChecksumStore::RemoveUser(const CGUID& userGuid) {
    const auto ofUser = [&userGuid](const Entry& entry) { return entry.userGuid.Equals(userGuid); };
    std::erase_if(m_all, ofUser);
    std::erase_if(m_latest, ofUser);
}

void CChecksumStore::Clear() {
    m_all.clear();
    m_latest.clear();
}

bool CChecksumStore::Compare(int32_t expected, const TextLookup& lookup, std::string& text) const {
    text.clear();
    if (expected == 0)
        return true;
    if (m_latest.empty()) {
        text = lookup("NetworkBasics/ErrorChecksumNoInList");
        return false;
    }
    const auto count = static_cast<int64_t>(m_latest.size());
    // With 3 users expected, 2 entries give the "not all received" text and 4 the "too much
    // received" one; the values are not compared in either case.
    if (count != expected) {
        text = lookup(count < expected ? "NetworkBasics/ErrorChecksumNotAllReceived"
                                       : "NetworkBasics/ErrorChecksumTooMuchReceived");
        return false;
    }
    bool inSync = true;
    // Comparing each entry with the first is enough, since entries equal to it are equal to each
    // other. The loop runs on after a difference, so the text names every deviating user, with up
    // to two lines each.
    const Entry& first = m_latest.front();
    for (size_t i = 1; i < m_latest.size(); ++i) {
        const Entry& entry = m_latest[i];
        if (entry.netTick != first.netTick) {
            AppendLine(text, DifferenceLine(lookup("NetworkBasics/ErrorChecksumTimeDiffers"), first.address,
                                            first.netTick, entry.address, entry.netTick));
            inSync = false;
        }
        if (entry.checksum != first.checksum) {
            AppendLine(text, DifferenceLine(lookup("NetworkBasics/ErrorChecksumSumDiffers"), first.address,
                                            first.checksum, entry.address, entry.checksum));
            inSync = false;
        }
    }
    return inSync;
}

}  // namespace ENetworkX
