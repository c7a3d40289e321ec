/*
 * Holds the five key lists of a camera flight, interpolates between their keys, and presents each
 * list to the field-table reader and writer as SFlightKey elements. AddKey relies on Sample for
 * the value at a segment's start. In a read, AddElement hands out a scratch key to be filled and
 * AfterAdd moves it into the list; in a write, the iterator functions copy each map entry into a
 * key. The scratch pool is one static object, so its count must be restored after a read that
 * broke off.
 */
#include "render/ext/tools/CameraFlight.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ERwTools {
namespace {

using QN::CFieldInfo;

bool Finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

// The pool the list reader fills elements in.
struct SScratchPool {
    static constexpr uint32_t Size = 8;
    SFlightKey Keys[Size];
    uint32_t Taken = 0;
};

SScratchPool& Scratch() {
    static SScratchPool pool;
    return pool;
}

using CKeyList = CCameraFlight::CKeyList;

// A key list read and written as SFlightKey elements in time order. Reading
// inserts each element; of two with one time the first stays.
struct SKeyIterator {
    CKeyList* list;
    CKeyList::iterator at;
    bool started;
    // Field offsets apply to SFlightKey, not to a map entry, so the entry is copied here; the next
    // step overwrites it.
    SFlightKey current;
};

// A map key cannot change once inserted, so the element is filled outside the list, and the
// container argument goes unused.
void* AddElement(void*) {
    SScratchPool& pool = Scratch();
    if (pool.Taken == SScratchPool::Size)
        return nullptr;  // the reader fails the container
    SFlightKey& key = pool.Keys[pool.Taken++];
    key = SFlightKey();
    return &key;
}

void AfterAdd(void* container) {
    SScratchPool& pool = Scratch();
    if (pool.Taken == 0)
        return;
    // The slot is given back before the check, so a throw leaves the count correct.
    const SFlightKey key = pool.Keys[--pool.Taken];
    // A NaN would break the list's order; the reader fails the file.
    if (!Finite(key.Time, key.Data))
        throw QN::CMessageException("a camera flight key is not a finite number");
    static_cast<CKeyList*>(container)->emplace(key.Time, key.Data);
}

void* CreateIterator(void* container) {
    auto* list = static_cast<CKeyList*>(container);
    return new SKeyIterator{list, list->begin(), false, SFlightKey()};
}

// The first call stays on the first entry and later ones advance: two keys give true, true, false,
// and the end is never passed.
bool Next(void* iterator) {
    auto& it = *static_cast<SKeyIterator*>(iterator);
    if (!it.started)
        it.started = true;
    else if (it.at != it.list->end())
        ++it.at;
    if (it.at == it.list->end())
        return false;
    it.current = SFlightKey{it.at->first, it.at->second};
    return true;
}

void* Current(void* iterator) {
    auto& it = *static_cast<SKeyIterator*>(iterator);
    return it.started && it.at != it.list->end() ? &it.current : nullptr;
}

void DestroyIterator(void* iterator) {
    delete static_cast<SKeyIterator*>(iterator);
}

uint32_t Size(const void* container) {
    return static_cast<uint32_t>(static_cast<const CKeyList*>(container)->size());
}

const QN::CFieldListHandler KeyListHandler = {
    &AddElement, nullptr, &CreateIterator, &Next, &Current, &DestroyIterator, &AfterAdd, &Size,
};

const CFieldInfo* FlightKeyTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(SFlightKey, Time), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Data", QN_FIELD_OFFSET(SFlightKey, Data), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

void CCameraFlight::AddKey(int list, float value, float tStart, float tEnd) {
    if (list < 0 || list >= ListCount || !Finite(value, tStart) || !std::isfinite(tEnd))
        return;
    CKeyList& keys = m_handler.Lists[list];
    if (keys.empty()) {
        keys.emplace(tEnd, value);
        return;
    }
    keys[tEnd] = value;
    if (keys.count(tStart))
        return;
    // Sampled before the erase, because the value may depend on a key that is about to go. With
    // keys 0:0 and 4:40, AddKey(list, 100, 2, 6) first adds 6:100, samples 20 at time 2, drops key
    // 0 and leaves 2:20, 4:40, 6:100.
    const float start = Sample(list, tStart, value);
    keys.erase(keys.begin(), keys.lower_bound(tStart));
    keys.emplace(tStart, start);
}

float CCameraFlight::Sample(int list, float time, float whenEmpty) const {
    if (list < 0 || list >= ListCount)
        return whenEmpty;
    const CKeyList& keys = m_handler.Lists[list];
    if (keys.empty())
        return whenEmpty;
    // The first key later than time; its predecessor is at or before time. With keys 2:10 and
    // 6:30, time 3 gives d = 4, e = 1 and 10 + 20 * 1 / 4 = 15.
    const auto next = keys.upper_bound(time);
    if (next == keys.begin())
        return next->second;  // before the first key
    const auto prev = std::prev(next);
    if (next == keys.end() || prev->first == time)
        return prev->second;
    const float d = next->first - prev->first;
    if (!(d > 0.0f))
        return next->second;
    const float e = std::min(time - prev->first, d);
    return prev->second + (next->second - prev->second) * e / d;
}

bool CCameraFlight::IsEmpty() const {
    return std::all_of(std::begin(m_handler.Lists), std::end(m_handler.Lists),
                       [](const CKeyList& keys) { return keys.empty(); });
}

void CCameraFlight::Clear() {
    for (CKeyList& keys : m_handler.Lists)
        keys.clear();
}

const CFieldInfo* CCameraFlight::ListsTable() {
    // Each offset is that of the map itself, which the callbacks cast back to CKeyList, while the
    // size is that of one element.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("LookAtXElement", QN_FIELD_OFFSET(SLists, Lists[LookAtX]), sizeof(SFlightKey),
                             FlightKeyTable(), &KeyListHandler),
        CFieldInfo::Embedded("LookAtYElement", QN_FIELD_OFFSET(SLists, Lists[LookAtY]), sizeof(SFlightKey),
                             FlightKeyTable(), &KeyListHandler),
        CFieldInfo::Embedded("ZoomAngleElement", QN_FIELD_OFFSET(SLists, Lists[ZoomAngle]), sizeof(SFlightKey),
                             FlightKeyTable(), &KeyListHandler),
        CFieldInfo::Embedded("ZoomDistanceElement", QN_FIELD_OFFSET(SLists, Lists[ZoomDistance]),
                             sizeof(SFlightKey), FlightKeyTable(), &KeyListHandler),
        CFieldInfo::Embedded("AngleElement", QN_FIELD_OFFSET(SLists, Lists[Angle]), sizeof(SFlightKey),
                             FlightKeyTable(), &KeyListHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CCameraFlight::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Handler", QN_FIELD_OFFSET(CCameraFlight, m_handler), sizeof(SLists), ListsTable()),
        CFieldInfo::End(),
    };
    return table;
}

CFlightKeyScratchScope::CFlightKeyScratchScope() : m_depth(Scratch().Taken) {}

CFlightKeyScratchScope::~CFlightKeyScratchScope() {
    // Back to the depth at entry, not to zero, so elements of an enclosing read stay taken.
    // Without this, eight reads broken off in mid-element would use up the pool and AddElement
    // would return null.
    Scratch().Taken = m_depth;
}

}  // namespace ERwTools
