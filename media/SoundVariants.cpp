/*
 * Groups neighbouring sound ids by base name and swaps a requested id for a random member of its
 * group. Build walks the ids upwards, so Choose can take the first group that does not end below
 * the request.
 */
#include "media/SoundVariants.h"

#include "core/IDManager.h"

#include <cstring>
#include <string>

namespace ESnd {
namespace {

// The name cut to 99 characters and before its first "_rnd_".
std::string BaseName(const char* name) {
    std::string base(name != nullptr ? name : "");
    base.resize(std::min<size_t>(base.size(), 99));
    const size_t variant = base.find("_rnd_");
    return variant == std::string::npos ? base : base.substr(0, variant);
}

}  // namespace

void CSoundVariants::Build(const QN::IIDManager& ids) {
    m_groups.clear();
    std::string previous;
    for (uint32_t id = 1; id < ids.GetCount(); ++id) {
        std::string base = BaseName(ids.GetNameByID(id));
        if (m_groups.empty() || base != previous) {
            m_groups.push_back(CGroup{id, id});
        } else {
            m_groups.back().last = id;
        }
        previous = std::move(base);
    }
}

int32_t CSoundVariants::Choose(int32_t soundId) {
    for (const CGroup& group : m_groups) {
        if (static_cast<int64_t>(group.last) < soundId) {
            continue;
        }
        const uint32_t count = group.last - group.first + 1;
        if (count <= 1) {
            return soundId;
        }
        m_seed = m_seed * 1812433253u + 1u;
        // For a group 5..7, the first draw from seed 0 makes the seed 1, whose upper half is 0,
        // and gives 5. The second has upper half 27655, remainder 1, and gives 6.
        return static_cast<int32_t>(group.first + (m_seed >> 16) % count);
    }
    return soundId;
}

}  // namespace ESnd
