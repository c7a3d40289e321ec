/*
 * Gathers a match's values per player, creating a player at the first value set for a name, and
 * packs them into nested lists with the match's own two numbers in front.
 */
#include "online/MatchResults.h"

#include "online/DataList.h"

#include <cstring>

clPlayerResults::clPlayerResults(const char* name) {
    // At most 15 characters are copied into the zeroed array, so its last byte stays a terminator.
    std::strncpy(m_name, name ? name : "", kNameSize - 1);
}

void clPlayerResults::Set(uint32_t key, uint32_t value) {
    m_values[key] = value;
    if (key > m_highestKey)
        m_highestKey = key;
    // Keys 1 and 33 both map to bit 1: the mask becomes 2 and the count stays 1, though m_values
    // holds two entries.
    const uint32_t bit = 1u << (key % 32);
    if (!(m_keyMask & bit)) {
        m_keyMask |= bit;
        ++m_keyCount;
    }
}

void clPlayerResults::Write(clDataList& list) const {
    list.Clear();
    list.AddString(m_name);
    list.AddLong(static_cast<int32_t>(m_highestKey));
    list.AddLong(static_cast<int32_t>(m_keyCount));
    list.AddLong(static_cast<int32_t>(m_keyMask));
    clDataList values;
    for (const auto& [key, value] : m_values)
        values.AddLong(static_cast<int32_t>(value));
    list.AddList(values);
}

bool clMatchResults::SetPlayer(const char* name, uint32_t key, uint32_t value) {
    if (!name || std::strlen(name) >= clPlayerResults::kNameSize)
        return false;
    auto it = m_players.try_emplace(ExtAlloc::string(name), name).first;
    it->second.Set(key, value);
    return true;
}

const clPlayerResults* clMatchResults::Player(const char* name) const {
    auto it = m_players.find(ExtAlloc::string(name ? name : ""));
    return it == m_players.end() ? nullptr : &it->second;
}

void clMatchResults::Write(clDataList& list) const {
    list.Clear();
    list.AddLong(static_cast<int32_t>(m_matchId));
    list.AddLong(static_cast<int32_t>(m_second));
    clDataList player;
    for (const auto& [name, results] : m_players) {
        results.Write(player);
        list.AddList(player);
    }
}
