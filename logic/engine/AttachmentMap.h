#pragma once

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace EGL {

// One stored link: the far end's id and the event id the other side chose.
struct CAttachmentLink {
    uint32_t id = 0;
    uint32_t eventId = 0;  // 0: no event
};

// Attachment type to links, sorted by type; equal types keep the order they
// were made in (a new link goes after those of its type). One flat array:
// an entity holds a few links, walked every turn, so they sit side by side
// and a freed place is reused without a heap allocation. The first two sit
// in the map itself: most units hold one or two, asked for every turn, and
// read beside their owner instead of in a block of their own.
// Any insert or erase moves the links after it: an iterator or reference into
// the map does not survive a change, so callers that change links while they
// walk them copy the ids first.
class CAttachmentMap {
public:
    using key_type = uint32_t;
    using mapped_type = CAttachmentLink;
    using value_type = std::pair<uint32_t, CAttachmentLink>;

private:
    using CLinks = boost::container::small_vector<value_type, 2>;

public:
    using iterator = CLinks::iterator;
    using const_iterator = CLinks::const_iterator;

    CAttachmentMap() = default;
    CAttachmentMap(std::initializer_list<value_type> links) {
        for (const value_type& link : links)
            insert(link);
    }

    iterator begin() { return m_links.begin(); }
    iterator end() { return m_links.end(); }
    const_iterator begin() const { return m_links.begin(); }
    const_iterator end() const { return m_links.end(); }
    bool empty() const { return m_links.empty(); }
    size_t size() const { return m_links.size(); }

    // The first link of the type or later.
    const_iterator lower_bound(uint32_t type) const {
        return FirstWhere([type](const value_type& v) { return v.first < type; });
    }
    // The first link after the type.
    const_iterator upper_bound(uint32_t type) const {
        return FirstWhere([type](const value_type& v) { return v.first <= type; });
    }
    std::pair<const_iterator, const_iterator> equal_range(uint32_t type) const {
        const const_iterator first = lower_bound(type);
        const_iterator last = first;
        while (last != end() && last->first == type)
            ++last;
        return {first, last};
    }
    // The first link of the type (the first made), else end().
    const_iterator find(uint32_t type) const {
        const const_iterator found = lower_bound(type);
        return found != end() && found->first == type ? found : end();
    }
    size_t count(uint32_t type) const {
        const auto [first, last] = equal_range(type);
        return static_cast<size_t>(last - first);
    }
    bool contains(uint32_t type) const { return find(type) != end(); }

    // Adds the link after those of its type.
    iterator insert(const value_type& link) { return m_links.insert(upper_bound(link.first), link); }
    iterator emplace(uint32_t type, CAttachmentLink link) { return insert({type, link}); }
    iterator erase(const_iterator position) { return m_links.erase(position); }
    // Keeps the room, for the links made next.
    void clear() { m_links.clear(); }

private:
    // Up to this many links a walk from the front beats halving: most lists
    // are this short, and the walk has no mispredicted branches to speak of.
    static constexpr size_t ShortList = 8;

    // The first link for which `before` is false; `before` holds for a
    // leading run of the sorted links.
    template <class Before>
    const_iterator FirstWhere(Before before) const {
        if (m_links.size() > ShortList)
            return std::partition_point(begin(), end(), before);
        const_iterator it = begin();
        while (it != end() && before(*it))
            ++it;
        return it;
    }

    CLinks m_links;
};

}  // namespace EGL
