#pragma once

#include "net/ChecksumStore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ENetworkX {

class CEventUserChecksum;

// Whether the machines of a running game still compute the same game: the
// executed checksums of every user, the users who left (whose checksums no
// longer count) and the in-sync flag, with the reports made after every net
// tick. A desync is logged and reported to the game script once when it
// starts; the return to sync is reported only from the fifth net tick after
// the start on, and a game that is not in sync at exactly its fifth net tick
// is reported once as not started in step. The game itself goes on.
class CSyncCheck {
public:
    // The game script's "MPGame_ApplicationCallback_SyncChanged" (text, 1 in sync / 0 not).
    using SyncChanged = std::function<void(const std::string& text, int32_t inSync)>;

    // The in-sync flag is false at every game start, so the first agreement counts as a change.
    void OnGameStarted() { m_inSync = false; }
    bool IsInSync() const { return m_inSync; }

    // An executed checksum event: stored unless its user left the game.
    void HandleChecksum(const CEventUserChecksum& event);
    // Step 10 of a net tick end: compares and reports; prunes entries older than five net ticks.
    void AfterNetTick(int32_t netTick, int32_t startNetTick, int32_t expectedUsers,
                      const CChecksumStore::TextLookup& lookup, const SyncChanged& syncChanged);

    // Notes a user who left the game (once per GUID) and drops its checksums.
    void RememberLeftUser(int32_t player, const CGUID& userGuid);
    bool HasUserLeft(const CGUID& userGuid) const;
    void ClearLeftUsers() { m_leftUsers.clear(); }

    CChecksumStore& GetStore() { return m_store; }

private:
    CChecksumStore m_store;
    std::vector<std::pair<int32_t, CGUID>> m_leftUsers;
    bool m_inSync = false;
};

}  // namespace ENetworkX
