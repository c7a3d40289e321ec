#pragma once

#include <cstdint>
#include <vector>

namespace QN {
class IIDManager;
}

namespace ESnd {

// Ids listed one after another whose names differ only after "_rnd_" form
// one group, and a request for any of them plays one of the group at
// random. The random draw is the sound's own (seed x 1812433253 + 1),
// unrelated to the game logic's generator.
class CSoundVariants {
public:
    struct CGroup {
        uint32_t first = 0;
        uint32_t last = 0;
    };

    // Groups the ids 1..count-1 of the table by their names.
    void Build(const QN::IIDManager& ids);
    void SetGroups(std::vector<CGroup> groups) { m_groups = std::move(groups); }
    const std::vector<CGroup>& GetGroups() const { return m_groups; }
    // The id to play for a requested id (the request itself outside any group).
    int32_t Choose(int32_t soundId);
    uint32_t GetSeed() const { return m_seed; }

private:
    std::vector<CGroup> m_groups;
    uint32_t m_seed = 0;
};

}  // namespace ESnd
