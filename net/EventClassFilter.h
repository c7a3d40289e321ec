#pragma once

#include <cstdint>
#include <set>

namespace ENetworkX {

// The event classes a machine accepts from the network. Starts with the
// session's own family (CEventBase and the ten classes derived from it); the
// framework adds the game's command classes and its game-mode events.
class CEventClassFilter {
public:
    CEventClassFilter();

    void Add(uint32_t classId) { m_classes.insert(classId); }
    bool Admits(uint32_t classId) const { return m_classes.count(classId) != 0; }

private:
    std::set<uint32_t> m_classes;
};

}  // namespace ENetworkX
