#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

class clDataList;

// One player's results of a match: values by key. Keys that differ by a
// multiple of 32 share a bit of the key mask, and only a new bit raises the
// key count.
class clPlayerResults : public virtual clExtalloc_Override_Baseclass {
public:
    static constexpr uint32_t kNameSize = 16;

    explicit clPlayerResults(const char* name);
    clPlayerResults(const clPlayerResults&) = default;
    clPlayerResults& operator=(const clPlayerResults&) = default;
    ~clPlayerResults() override = default;

    void Set(uint32_t key, uint32_t value);
    // Name, highest key, key count, key mask and the values by key.
    void Write(clDataList& list) const;

    const char* Name() const { return m_name; }
    uint32_t HighestKey() const { return m_highestKey; }
    uint32_t KeyCount() const { return m_keyCount; }
    uint32_t KeyMask() const { return m_keyMask; }
    const ExtAlloc::map<uint32_t, uint32_t>& Values() const { return m_values; }

private:
    ExtAlloc::map<uint32_t, uint32_t> m_values;
    char m_name[kNameSize] = {};
    uint32_t m_highestKey = 0;
    uint32_t m_keyCount = 0;
    uint32_t m_keyMask = 0;
};

// The results of one match the game reports to the lobby server, players in
// byte order of their names.
class clMatchResults : public virtual clExtalloc_Override_Baseclass {
public:
    explicit clMatchResults(uint32_t matchId) : m_matchId(matchId) {}
    ~clMatchResults() override = default;

    // False for a name that would not stay terminated (over 15 characters).
    bool SetPlayer(const char* name, uint32_t key, uint32_t value);
    // Empties the list, then writes match id, 0 and one list per player.
    void Write(clDataList& list) const;

    uint32_t MatchId() const { return m_matchId; }
    const clPlayerResults* Player(const char* name) const;
    size_t PlayerCount() const { return m_players.size(); }

private:
    ExtAlloc::map<ExtAlloc::string, clPlayerResults> m_players;
    uint32_t m_matchId;
    uint32_t m_second = 0;
};
