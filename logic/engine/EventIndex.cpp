#include "logic/engine/EventIndex.h"

#include <algorithm>
#include <bit>

namespace EGL {

CEventIndex::CEventIndex(std::vector<uint32_t> ids) : m_ids(std::move(ids)) {
    size_t distinct = 0;
    for (size_t i = 0; i < m_ids.size(); ++i)
        distinct += i == 0 || m_ids[i] != m_ids[i - 1];
    const size_t size = std::bit_ceil(std::max<size_t>(2 * distinct, 2));
    m_buckets.resize(size);
    m_mask = static_cast<uint32_t>(size - 1);
    m_shift = static_cast<uint32_t>(32 - std::countr_zero(size));
    for (size_t i = 0; i < m_ids.size();) {
        size_t end = i + 1;
        while (end < m_ids.size() && m_ids[end] == m_ids[i])
            ++end;
        uint32_t at = Hash(m_ids[i]);
        while (m_buckets[at].count != 0)
            at = (at + 1) & m_mask;
        m_buckets[at] = {m_ids[i], static_cast<uint32_t>(i), static_cast<uint32_t>(end - i)};
        i = end;
    }
}

std::shared_ptr<const CEventIndex> CEventIndexCache::Find(const std::vector<uint32_t>& ids) const {
    for (const auto& index : m_indexes) {
        if (index && index->IsOf(ids))
            return index;
    }
    return nullptr;
}

void CEventIndexCache::Keep(std::shared_ptr<const CEventIndex> index) {
    m_indexes[m_next] = std::move(index);
    m_next = (m_next + 1) % Size;
}

}  // namespace EGL
