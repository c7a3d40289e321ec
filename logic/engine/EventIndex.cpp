/*
 * Builds the hash table from event id to its run of equal ids, which Find later probes.
 */
#include "logic/engine/EventIndex.h"

#include <algorithm>
#include <bit>

namespace EGL {

CEventIndex::CEventIndex(const std::vector<uint32_t>& ids) {
    size_t distinct = 0;
    for (size_t i = 0; i < ids.size(); ++i)
        distinct += i == 0 || ids[i] != ids[i - 1];
    // Three distinct ids give 6, rounded up to 8 buckets: mask 7, shift 29. The minimum of 2 keeps
    // an empty bucket even without ids, so Find ends.
    const size_t size = std::bit_ceil(std::max<size_t>(2 * distinct, 2));
    m_buckets.resize(size);
    m_mask = static_cast<uint32_t>(size - 1);
    m_shift = static_cast<uint32_t>(32 - std::countr_zero(size));
    for (size_t i = 0; i < ids.size();) {
        size_t end = i + 1;
        while (end < ids.size() && ids[end] == ids[i])
            ++end;
        uint32_t at = Hash(ids[i]);
        while (m_buckets[at].count != 0)
            at = (at + 1) & m_mask;
        m_buckets[at] = {ids[i], static_cast<uint32_t>(i), static_cast<uint32_t>(end - i)};
        i = end;
    }
}

}  // namespace EGL
