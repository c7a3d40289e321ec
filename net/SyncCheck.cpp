/*
 * Decides after a net tick whether the users still agree, from checksums gathered as their events
 * arrive. HandleChecksum files them by tick and user; AfterNetTick has the store compare them
 * against the expected number of users and reports when the flag changes. A user who leaves is
 * noted and removed from the store, so late checksums from that user are dropped on arrival.
 */
#include "net/SyncCheck.h"

#include "core/Log.h"
#include "net/NetworkEvents.h"

namespace ENetworkX {

namespace {

// Before this many net ticks after the start, finding agreement is silent.
constexpr int32_t SilentStartNetTicks = 4;
constexpr int32_t NotStartedInStepNetTick = 5;
constexpr int32_t KeptNetTicks = 5;

}  // namespace

void CSyncCheck::HandleChecksum(const CEventUserChecksum& event) {
    if (HasUserLeft(event.GetUserGUID()))
        return;
    m_store.Add(event.GetNetTick(), event.GetUserGUID(), event.GetSenderNetworkAddress(), event.GetGameChecksum());
}

void CSyncCheck::AfterNetTick(int32_t netTick, int32_t startNetTick, int32_t expectedUsers,
                              const CChecksumStore::TextLookup& lookup, const SyncChanged& syncChanged) {
    // At net tick 12 this prunes below 7, leaving ticks 7 to 12; through tick 5 nothing is pruned.
    if (netTick - KeptNetTicks > 0)
        m_store.PruneBelow(netTick - KeptNetTicks);
    // The old flag must be read before Compare's result overwrites it, because the reports depend
    // on the change between the two.
    const bool was = m_inSync;
    std::string text;
    m_inSync = m_store.Compare(expectedUsers, lookup, text);
    const int32_t sinceStart = netTick - startNetTick;
    if (was && !m_inSync) {
        QN::Log("\n\nWARNING: Game desync in Turn %i detected! %s\n\n", netTick, text.c_str());
        syncChanged(text, 0);
    } else if (!was && m_inSync && sinceStart > SilentStartNetTicks) {
        syncChanged(text, 1);
        QN::Log("\n\nWARNING: Game Resync in Turn %i detected! %s\n\n", netTick, text.c_str());
    }
    if (sinceStart == NotStartedInStepNetTick && !m_inSync)
        syncChanged(lookup("NetworkBasics/MessageGameDidNotStartSync"), 0);
}

void CSyncCheck::RememberLeftUser(int32_t player, const CGUID& userGuid) {
    if (!HasUserLeft(userGuid))
        m_leftUsers.emplace_back(player, userGuid);
    m_store.RemoveUser(userGuid);
}

bool CSyncCheck::HasUserLeft(const CGUID& userGuid) const {
    for (const auto& left : m_leftUsers)
        if (left.second.Equals(userGuid))
            return true;
    return false;
}

}  // namespace ENetworkX
