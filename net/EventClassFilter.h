#pragma once

#include <cstdint>
#include <set>

namespace ENetworkX {

// The event classes a machine accepts from the network. Starts with the
// session's own family (CEventBase and the ten classes derived from it); the
// framework adds the game's command classes and its game-mode events. Beside
// them it keeps the ids of the game events that take effect at once on every
// machine (the game speed and the escape); every other game event runs only
// in its net tick.
class CEventClassFilter {
public:
    CEventClassFilter();

    void Add(uint32_t classId) { m_classes.insert(classId); }
    bool Admits(uint32_t classId) const { return m_classes.count(classId) != 0; }

    void AddImmediate(uint32_t eventId) { m_immediate.insert(eventId); }
    bool IsImmediate(uint32_t eventId) const { return m_immediate.count(eventId) != 0; }

private:
    std::set<uint32_t> m_classes;
    std::set<uint32_t> m_immediate;
};

}  // namespace ENetworkX
