/*
 * Orders outgoing and incoming messages by one placement rule, using two mechanisms. The send
 * queue encodes a message on entry and walks its list to place it; PeekChunk then copies front
 * elements into one block and PopBytes drops those that were sent. The receive queue keeps the
 * message object and finds its place through an order index and a supersede table, which must
 * change together with the list. For that reason its removals pass through Forget before an
 * element is destroyed.
 */
#include "online/MsgQueues.h"

#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/hooks/SdkAlloc.h"

#include <cstring>

namespace {

constexpr uint8_t kPriorityMask = 31;
constexpr uint8_t kSupersede = 0x20;

struct Placement {
    uint8_t messageClass;
    uint8_t priority;
    bool supersede;
    int16_t key;
};

template <typename Element>
Placement PlacementOf(const Element& element) {
    // The key compares as signed: 0xFFFF counts as -1 and ranks below 0.
    return {element.m_class, static_cast<uint8_t>(element.m_flags & kPriorityMask),
            (element.m_flags & kSupersede) != 0, static_cast<int16_t>(element.m_key)};
}

// Whether N follows E; equal keys follow in the send queue only.
bool Follows(const Placement& n, const Placement& e, bool equalKeysFollow) {
    // Priority decides first, then the supersede bit, then the key; a later field matters only
    // when the earlier ones are equal.
    if (n.priority != e.priority)
        return n.priority > e.priority;
    if (n.supersede != e.supersede)
        return n.supersede;
    return equalKeysFollow ? n.key >= e.key : n.key > e.key;
}

// Supersedes, then places `element` into `queue`; answers the count change.
template <typename Queue, typename Element>
void Place(Queue& queue, Element* element, uint32_t& count, bool equalKeysFollow) {
    const Placement n = PlacementOf(*element);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const Placement e = PlacementOf(**it);
        // Only the queued element needs the supersede bit; the new one replaces it with or without
        // a bit of its own.
        if (e.messageClass == n.messageClass && e.priority == n.priority && e.key == n.key && e.supersede) {
            queue.Erase(it);
            --count;
            break;
        }
    }
    // Looks for the end of the first run the new element follows. With queued priorities 1, 2, 5,
    // 1, a new 3 follows 1 and 2 but not 5, so it goes before the 5. If no run starts, or the run
    // reaches the tail, it is appended.
    bool following = false;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const bool follows = Follows(n, PlacementOf(**it), equalKeysFollow);
        if (!following) {
            following = follows;
        } else if (!follows) {
            queue.insert(it, element);
            ++count;
            return;
        }
    }
    queue.push_back(element);
    ++count;
}

}  // namespace

bool clMessageClassAndFlags(const clMessage& message, uint8_t& messageClass, uint8_t& flags) {
    if (const auto* service = dynamic_cast<const clGSMessage*>(&message)) {
        messageClass = service->GetClass();
        flags = service->GetFlag();
        return true;
    }
    if (const auto* game = dynamic_cast<const clGameMessage*>(&message)) {
        messageClass = game->GetClass();
        flags = game->GetFlag();
        return true;
    }
    return false;
}

clSendElement::~clSendElement() {
    ENetworkVexlink::SdkFree(m_bytes);
}

clRcvElement::~clRcvElement() {
    delete m_message;
}

bool clSendMsgQueue::Add(uint16_t key, clMessage& message) {
    clSendElement* element = new clSendElement;
    if (!element)
        return false;
    // For a message of neither type the outputs stay untouched, so the element keeps class 0 and
    // flags 0.
    clMessageClassAndFlags(message, element->m_class, element->m_flags);
    element->m_key = key;
    element->m_bytes = message.Encode(element->m_byteCount);
    if (!element->m_bytes) {
        delete element;
        return false;
    }
    Place(*this, element, m_count, true);
    return true;
}

// With limit 100 and sizes 40, 50, 10 the chunk holds 90 bytes, since the third would reach the
// limit. A first element of 120 bytes is taken alone. The elements stay queued until PopBytes.
uint8_t* clSendMsgQueue::PeekChunk(uint32_t limit, uint32_t& length) const {
    length = 0;
    if (empty())
        return nullptr;
    uint64_t total = 0;
    auto last = begin();
    for (; last != end(); ++last) {
        const uint64_t next = total + (*last)->m_byteCount;
        if (last != begin() && next >= limit)
            break;
        total = next;
        if (next >= limit) {
            ++last;
            break;
        }
    }
    uint8_t* chunk = static_cast<uint8_t*>(ENetworkVexlink::SdkAlloc(total ? total : 1));
    if (!chunk)
        return nullptr;
    uint32_t at = 0;
    for (auto it = begin(); it != last; ++it) {
        std::memcpy(chunk + at, (*it)->m_bytes, (*it)->m_byteCount);
        at += (*it)->m_byteCount;
    }
    length = at;
    return chunk;
}

// An element sent only in part stays whole in the queue: with sizes 40 and 50, a count of 89
// removes just the first.
bool clSendMsgQueue::PopBytes(uint32_t count) {
    uint64_t total = 0;
    while (!empty() && total + front()->m_byteCount <= count) {
        total += front()->m_byteCount;
        PopFront();
        --m_count;
    }
    return true;
}

void clSendMsgQueue::Clear() {
    clPointerList<clSendElement*>::Clear();
    m_count = 0;
}

namespace {

// Packs the fields without overlap: class 1, flags 0x23 and key 5 give 0x01030005. The supersede
// bit is left out so that an element without it still finds the queued one it replaces.
uint32_t SupersedeKey(const clRcvElement& element) {
    return uint32_t{element.m_class} << 24 | uint32_t{static_cast<uint8_t>(element.m_flags & kPriorityMask)} << 16 |
           element.m_key;
}

}  // namespace

// Clear must run here, while the index and table still exist; the base destructor runs after they
// are gone.
clRcvMsgQueue::~clRcvMsgQueue() {
    Clear();
}

bool clRcvMsgQueue::Add(uint16_t key, clMessage* message) {
    clRcvElement* element = new clRcvElement;
    if (!element) {
        delete message;
        return false;
    }
    if (message)
        clMessageClassAndFlags(*message, element->m_class, element->m_flags);
    element->m_key = key;
    element->m_message = message;
    // At most one element can be superseded: each superseding element replaces
    // the one before it, so the table holds one per (class, priority, key).
    const auto superseded = m_superseding.find(SupersedeKey(*element));
    // The old element leaves before the place is computed, so the index below counts positions
    // without it.
    if (superseded != m_superseding.end()) {
        Erase(superseded->second->m_position);
        --m_count;
    }
    const uint32_t rank = clPlacementIndex::Rank(element->m_flags, key);
    const size_t index = m_order.PlaceOf(rank, false);
    element->m_node = m_order.Insert(index, element, rank);
    if (!element->m_node) {
        // The element already owns the message, so this destroys both.
        delete element;
        return false;
    }
    // Inserting moved the element formerly at `index` to `index + 1`; the list insertion goes
    // before that one, keeping list and index in the same order.
    const auto before = index == clPlacementIndex::npos
                            ? end()
                            : static_cast<clRcvElement*>(m_order.ItemAt(index + 1))->m_position;
    element->m_position = insert(before, element);
    if (element->m_flags & kSupersede)
        m_superseding[SupersedeKey(*element)] = element;
    ++m_count;
    return true;
}

void clRcvMsgQueue::Forget(clRcvElement* element) {
    if (!element)
        return;
    m_order.Erase(element->m_node);
    element->m_node = nullptr;
    // An element without the supersede bit can share its key with a queued one that has it, so the
    // entry is removed only if it points to this element.
    const auto found = m_superseding.find(SupersedeKey(*element));
    if (found != m_superseding.end() && found->second == element)
        m_superseding.erase(found);
}

clMessage* clRcvMsgQueue::PopMessage() {
    if (empty())
        return nullptr;
    clMessage* message = front()->m_message;
    // Detached first, because the element's destructor deletes the message it still holds.
    front()->m_message = nullptr;
    PopFront();
    --m_count;
    return message;
}

void clRcvMsgQueue::PopFront() {
    if (!empty())
        Erase(begin());
}

void clRcvMsgQueue::PopBack() {
    if (!empty())
        Erase(std::prev(end()));
}

clRcvMsgQueue::iterator clRcvMsgQueue::EraseRange(iterator first, iterator last) {
    // Runs before the base erases the range, as Forget reads the elements' fields.
    for (iterator it = first; it != last && it != end(); ++it)
        Forget(*it);
    return clPointerList<clRcvElement*>::EraseRange(first, last);
}

clRcvMsgQueue::iterator clRcvMsgQueue::Erase(iterator position) {
    Forget(*position);
    return clPointerList<clRcvElement*>::Erase(position);
}

void clRcvMsgQueue::Clear() {
    EraseRange(begin(), end());
    m_order.Clear();
    m_superseding.clear();
    m_count = 0;
}
