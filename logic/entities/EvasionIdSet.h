#pragma once

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>

namespace GGL {

// The ids an evasion request leaves out: the unit's chain of waits and its
// group. Sorted and held in place up to a large group's size, so a request
// allocates nothing in the usual case.
class CEvasionIdSet {
public:
    using Ids = boost::container::small_flat_set<uint32_t, 32>;

    // False when the id was there already.
    bool Insert(uint32_t id) { return m_ids.insert(id).second; }
    bool Contains(uint32_t id) const { return m_ids.count(id) != 0; }
    size_t Size() const { return m_ids.size(); }
    Ids::const_iterator begin() const { return m_ids.begin(); }
    Ids::const_iterator end() const { return m_ids.end(); }

private:
    Ids m_ids;
};

}  // namespace GGL
