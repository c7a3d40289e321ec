#pragma once

#include "logic/engine/EventIndex.h"
#include "logic/engine/Handlers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace EGL {

// The objects the calls of handler tables are made on, in order of first
// registration: an entity's three tables keep one list, which stands in the
// entity, so that a call finds its owner where its entity already is. A slot
// once given stays; the list only grows.
class CHandlerOwners {
public:
    void* operator[](uint32_t slot) const { return slot < NearCount ? m_near[slot] : m_far[slot - NearCount]; }
    // The owner's slot; a new owner takes the next one.
    uint32_t SlotOf(void* owner);
    uint32_t Size() const { return m_count; }

private:
    // An entity and the behaviours of a unit fit here; further owners go on the heap.
    static constexpr uint32_t NearCount = 12;
    void* m_near[NearCount] = {};
    uint32_t m_count = 0;
    std::vector<void*> m_far;
};

// The handlers of one table, their calls by key and the objects those calls
// are made on (the slots of a list of owners, its own or one it is given).
// Owns the handlers, which no call reads. The calls stand in the table's own
// entries until it is shared; then in a layout that the entities of one type
// share, and a later registration copies them back first.
template <class Handler, class Call>
class THandlerCalls {
public:
    using CLayout = TCallLayout<Call>;
    using CEntry = typename CLayout::CEntry;
    using CRange = CEventIndex::CRange;

    // Calls on the owners given, which outlive the table; null: a list of its own.
    explicit THandlerCalls(CHandlerOwners* owners)
        : m_ownOwners(owners ? nullptr : std::make_unique<CHandlerOwners>()),
          m_owners(owners ? owners : m_ownOwners.get()) {}
    ~THandlerCalls() {
        for (Handler* handler : m_handlers)
            delete handler;
    }
    THandlerCalls(const THandlerCalls&) = delete;
    THandlerCalls& operator=(const THandlerCalls&) = delete;

    // After the key's calls, or in place of the key's one (freeing its handler).
    void Add(uint32_t key, Handler* handler, bool replace);
    // The entries of the key.
    CRange Find(uint32_t key) const { return m_layout ? m_layout->Find(key) : FindUnshared(key); }
    Call CallAt(size_t at) const {
        const CEntry& entry = m_layout ? (*m_layout)[at] : m_entries[at];
        Call call;
        call.object = (*m_owners)[entry.owner];
        call.thunk = entry.thunk;
        std::memcpy(call.method, entry.method, sizeof call.method);
        return call;
    }
    Handler* HandlerAt(size_t at) const { return m_handlers[at]; }
    // The number of entries.
    size_t Size() const { return m_handlers.size(); }
    bool IsShared() const { return m_layout != nullptr; }
    // Takes the cache's layout of the table's calls, or makes one and keeps it there.
    void Share(TCallLayoutCache<Call>& cache);
    bool SharesLayoutWith(const THandlerCalls& other) const { return m_layout && m_layout == other.m_layout; }

private:
    static bool KeyBelow(const CEntry& entry, uint32_t key) { return entry.key < key; }
    static bool KeyAbove(uint32_t key, const CEntry& entry) { return key < entry.key; }
    // Out of line: a table is unshared only until its entity's first dispatch,
    // and the shared lookup stays small enough to inline.
    [[gnu::noinline]] CRange FindUnshared(uint32_t key) const;

    std::unique_ptr<CHandlerOwners> m_ownOwners;
    // Read by every call, with the layout.
    CHandlerOwners* m_owners;
    std::shared_ptr<const CLayout> m_layout;
    // Empty while shared.
    std::vector<CEntry> m_entries;
    // In the order of the entries.
    std::vector<Handler*> m_handlers;
};

template <class Handler, class Call>
void THandlerCalls<Handler, Call>::Add(uint32_t key, Handler* handler, bool replace) {
    Call call;
    handler->GetDirectCall(call);
    CEntry entry;
    entry.thunk = call.thunk;
    std::memcpy(entry.method, call.method, sizeof entry.method);
    entry.key = key;
    entry.owner = m_owners->SlotOf(call.object);
    if (m_layout) {
        m_entries = m_layout->Entries();
        m_layout.reset();
    }
    if (replace) {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, KeyBelow);
        if (it != m_entries.end() && it->key == key) {
            const size_t at = static_cast<size_t>(it - m_entries.begin());
            delete m_handlers[at];
            m_handlers[at] = handler;
            *it = entry;
            return;
        }
    }
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), key, KeyAbove) - m_entries.begin();
    m_entries.insert(m_entries.begin() + at, entry);
    m_handlers.insert(m_handlers.begin() + at, handler);
}

template <class Handler, class Call>
typename THandlerCalls<Handler, Call>::CRange THandlerCalls<Handler, Call>::FindUnshared(uint32_t key) const {
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), key, KeyBelow);
    const auto last = std::upper_bound(first, m_entries.end(), key, KeyAbove);
    return {static_cast<uint32_t>(first - m_entries.begin()), static_cast<uint32_t>(last - first)};
}

template <class Handler, class Call>
void THandlerCalls<Handler, Call>::Share(TCallLayoutCache<Call>& cache) {
    if (m_layout)
        return;
    if ((m_layout = cache.Find(m_entries))) {
        std::vector<CEntry>().swap(m_entries);
        return;
    }
    m_layout = std::make_shared<const CLayout>(std::move(m_entries));
    m_entries.clear();
    cache.Keep(m_layout);
}

// Event id to event handlers, several per id, called in registration order.
// Owns its handlers. While disabled, adding frees the handler and dispatching
// does nothing.
class CEventHandlerTable {
public:
    using CDirectCall = TDirectCall<void, QN::CEvent*>;

    // Calls on the owners given, which outlive the table; null: a list of its own.
    explicit CEventHandlerTable(CHandlerOwners* owners = nullptr) : m_calls(owners) {}
    void Add(uint32_t eventId, IEventHandler* handler);
    // Calls the handlers of the event's id. Their number is taken before the
    // first call, so handlers added meanwhile wait for the next dispatch.
    void Dispatch(QN::CEvent& event);
    size_t Count(uint32_t eventId) const { return m_calls.Find(eventId).count; }
    // The number of handlers of all ids; it only grows.
    size_t Size() const { return m_calls.Size(); }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // False after a change until the next Share.
    bool IsShared() const { return m_calls.IsShared(); }
    // Takes the cache's layout of the table's calls, or makes one and keeps it there.
    void Share(TCallLayoutCache<CDirectCall>& cache) { m_calls.Share(cache); }
    bool SharesLayoutWith(const CEventHandlerTable& other) const { return m_calls.SharesLayoutWith(other.m_calls); }

private:
    THandlerCalls<IEventHandler, CDirectCall> m_calls;
    bool m_enabled = true;
};

// Task id to one task handler; a second registration frees and replaces the
// first. Owns its handlers; while disabled, adding frees the handler.
class CTaskHandlerTable {
public:
    using CCall = TDirectCall<int, CGLETaskArgs*>;

    // Calls on the owners given, which outlive the table; null: a list of its own.
    explicit CTaskHandlerTable(CHandlerOwners* owners = nullptr) : m_calls(owners) {}
    void Add(int taskId, ITaskHandler* handler);
    // The handler's answer; 0 (go on with the next task) when the id has none.
    int Call(int taskId, CGLETaskArgs* arguments);
    bool Has(int taskId) const { return m_calls.Find(Key(taskId)).count != 0; }
    // Copies the call of the id's handler; false when it has none.
    bool FindCall(int taskId, CCall& call) const {
        const CEventIndex::CRange range = m_calls.Find(Key(taskId));
        if (range.count == 0)
            return false;
        call = m_calls.CallAt(range.first);
        return true;
    }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    bool IsShared() const { return m_calls.IsShared(); }
    void Share(TCallLayoutCache<CCall>& cache) { m_calls.Share(cache); }
    bool SharesLayoutWith(const CTaskHandlerTable& other) const { return m_calls.SharesLayoutWith(other.m_calls); }

private:
    static uint32_t Key(int taskId) { return static_cast<uint32_t>(taskId); }

    THandlerCalls<ITaskHandler, CCall> m_calls;
    bool m_enabled = true;
};

// The call of one task state's handler as an entity keeps it beside its task
// state, so that a tick need not look it up. It holds while `state` is the
// task state; the table it came from forgets it whenever it changes.
struct CKeptStateCall {
    // Equal to no task state.
    static constexpr int64_t None = INT64_MIN;

    int64_t state = None;
    // Thunk null: the state has no handler.
    TDirectCall<int, int> call;

    bool Holds(int taskState) const { return state == taskState; }
};

// Task state to one state handler; a second registration replaces the first.
class CStateHandlerTable {
public:
    using CCall = TDirectCall<int, int>;

    // Calls on the owners given, which outlive the table; null: a list of its
    // own. The kept call, when given, outlives the table too.
    explicit CStateHandlerTable(CHandlerOwners* owners = nullptr, CKeptStateCall* kept = nullptr)
        : m_calls(owners), m_kept(kept) {}
    // Forgets the kept call.
    void Add(int taskState, IGLEStateHandler* handler);
    // Looks the state's call up into the kept call given at construction
    // (thunk null: none) and answers that.
    const CCall& Keep(int taskState) {
        m_kept->state = taskState;
        if (!FindCall(taskState, m_kept->call))
            m_kept->call = {};
        return m_kept->call;
    }
    // The handler of the state; null when there is none.
    IGLEStateHandler* Find(int taskState) const {
        const CEventIndex::CRange range = m_calls.Find(Key(taskState));
        return range.count == 0 ? nullptr : m_calls.HandlerAt(range.first);
    }
    // Copies the call of the state's handler; false when it has none.
    bool FindCall(int taskState, CCall& call) const {
        const CEventIndex::CRange range = m_calls.Find(Key(taskState));
        if (range.count == 0)
            return false;
        call = m_calls.CallAt(range.first);
        return true;
    }
    bool IsShared() const { return m_calls.IsShared(); }
    void Share(TCallLayoutCache<CCall>& cache) { m_calls.Share(cache); }
    bool SharesLayoutWith(const CStateHandlerTable& other) const { return m_calls.SharesLayoutWith(other.m_calls); }

private:
    static uint32_t Key(int taskState) { return static_cast<uint32_t>(taskState); }

    THandlerCalls<IGLEStateHandler, CCall> m_calls;
    CKeptStateCall* m_kept;
};

}  // namespace EGL
