#include "logic/engine/EntityManager.h"

#include "core/Event.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/ItemManagerImpl.h"

#include <algorithm>

namespace EGL {

template class TGLEItemManager<CGLEEntity, 65535>;

CGLEEntityManager* CGLEEntityManager::s_current = nullptr;

namespace {

// The bytes of an entity fetched ahead of its tick: the largest entity classes
// of the battle turn, units, take about this much.
constexpr size_t TickPrefetchBytes = 1024;
constexpr size_t CacheLineBytes = 64;

// A tick reads its entity's members scattered over the whole object, and
// each first read waits for memory; the next entity's object is fetched while
// the current one ticks. A prefetch never faults and changes no value.
// Inlined by force: the compiler counts a prefetch as no effect, so a call of
// a function that only prefetches is dropped as a whole.
[[gnu::always_inline]] inline void PrefetchForTick(const CGLEEntity* entity) {
    if (!entity)
        return;
    const char* bytes = reinterpret_cast<const char*>(entity);
    for (size_t offset = 0; offset < TickPrefetchBytes; offset += CacheLineBytes)
        __builtin_prefetch(bytes + offset);
}

// The object whose state handler the entity's tick runs first: usually a
// behaviour elsewhere in memory, read at once by the handler. Usually the
// entity keeps its call from its last tick; otherwise the lookup only reads
// the table. No handler is called.
[[gnu::always_inline]] inline void PrefetchStateOwner(const CGLEEntity* entity) {
    const void* owner = nullptr;
    if (const CStateHandlerTable::CCall* kept = entity->GetKeptStateCall()) {
        owner = kept->object;
    } else {
        CStateHandlerTable::CCall call;
        if (entity->GetStateHandlers().FindCall(entity->GetTaskState(), call))
            owner = call.object;
    }
    if (!owner)
        return;
    const char* bytes = static_cast<const char*>(owner);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + CacheLineBytes);
}

// The entity's list of behaviours, read by PrefetchBehaviors an entity later.
[[gnu::always_inline]] inline void PrefetchBehaviorList(const CGLEEntity* entity) {
    if (entity)
        __builtin_prefetch(entity->GetBehaviorObjects().data());
}

// The start of each of the entity's behaviours: a unit's tick asks most of
// them, and each lies elsewhere in memory.
[[gnu::always_inline]] inline void PrefetchBehaviors(const CGLEEntity* entity) {
    if (!entity)
        return;
    for (const QN::IObject* behavior : entity->GetBehaviorObjects()) {
        __builtin_prefetch(behavior);
        __builtin_prefetch(reinterpret_cast<const char*>(behavior) + CacheLineBytes);
    }
}

// The list handler of the script names: written in name order; a record read
// goes into the map once complete.
struct ScriptNameIterator {
    CScriptNames* names;
    std::map<std::string, uint32_t>::const_iterator position;
    bool started;
    CScriptNameRecord current;
};

void* NameAddElement(void* container) {
    auto& names = *static_cast<CScriptNames*>(container);
    names.pending = CScriptNameRecord{};
    return &names.pending;
}

void* NameCreateIterator(void* container) {
    auto* names = static_cast<CScriptNames*>(container);
    return new ScriptNameIterator{names, names->ids.begin(), false, {}};
}

bool NameNext(void* iterator) {
    auto& it = *static_cast<ScriptNameIterator*>(iterator);
    if (!it.started)
        it.started = true;
    else if (it.position != it.names->ids.end())
        ++it.position;
    if (it.position == it.names->ids.end())
        return false;
    it.current = {it.position->first, it.position->second};
    return true;
}

void* NameCurrent(void* iterator) {
    auto& it = *static_cast<ScriptNameIterator*>(iterator);
    return it.started && it.position != it.names->ids.end() ? &it.current : nullptr;
}

void NameDestroyIterator(void* iterator) {
    delete static_cast<ScriptNameIterator*>(iterator);
}

void NameAfterAdd(void* container) {
    auto& names = *static_cast<CScriptNames*>(container);
    if (!names.pending.name.empty())
        names.ids[names.pending.name] = names.pending.entityId;
    names.pending = CScriptNameRecord{};
}

uint32_t NameSize(const void* container) {
    return static_cast<uint32_t>(static_cast<const CScriptNames*>(container)->ids.size());
}

constexpr QN::CFieldListHandler ScriptNameListHandler = {
    &NameAddElement, nullptr, &NameCreateIterator, &NameNext, &NameCurrent, &NameDestroyIterator,
    &NameAfterAdd,   &NameSize,
};

// Stored layout of the 32-bit format: a text takes 28 bytes, a map 12; the
// template's part is its interface word, three counters, the slots, the list
// count and the loading flag.
constexpr uint32_t StoredStringSize = 28;
constexpr uint32_t StoredMapSize = 12;
constexpr uint32_t StoredItemManagerSize = 16 + 8 * 65536 + 8;

}  // namespace

CGLEEntityManager::CGLEEntityManager() {
    s_current = this;
}

CGLEEntityManager::~CGLEEntityManager() {
    if (s_current == this)
        s_current = nullptr;
}

void CGLEEntityManager::Update() {
    const uint32_t turn = CGLEGameLogic::GetCurrent() ? CGLEGameLogic::GetCurrent()->GetCurrentTurn() : 0;
    QN::CEvent everySecond(EventId::EverySecond);
    const int32_t highest = m_highestUsedSlot;
    for (int32_t s = 2; s <= std::min(highest, 3); ++s)
        PrefetchForTick(m_slots.slots[s].item);
    for (int32_t s = 1; s <= highest; ++s) {
        // Three ahead the object, two ahead its list of behaviours, one ahead
        // the behaviours: each stage reads what the one before fetched.
        if (s + 3 <= highest)
            PrefetchForTick(m_slots.slots[s + 3].item);
        if (s + 2 <= highest)
            PrefetchBehaviorList(m_slots.slots[s + 2].item);
        // A unit's tick asks its value modifier early.
        if (s < highest) {
            const Slot& next = m_slots.slots[s + 1];
            CHandlerMap::Prefetch(next.id);
            if (next.item && !(next.id & ItemId::NoTickBit)) {
                PrefetchStateOwner(next.item);
                PrefetchBehaviors(next.item);
            }
        }
        const Slot& slot = m_slots.slots[s];
        CGLEEntity* entity = slot.item;
        if ((slot.id & ItemId::NoTickBit) || !entity)
            continue;
        if (!entity->IsSuspended())
            entity->Tick();
        // Suspended entities too; an entity killed by its tick is still in
        // memory until the turn's end and drops the event itself.
        if ((static_cast<uint32_t>(s) + turn) % 10 == 0)
            entity->DispatchEvent(everySecond);
    }
}

void CGLEEntityManager::SuspendAllEntities() {
    for (int32_t s = 1; s <= m_highestUsedSlot; ++s) {
        if (CGLEEntity* entity = m_slots.slots[s].item)
            entity->Suspend();
    }
}

void CGLEEntityManager::ResumeAllEntities() {
    for (int32_t s = 1; s <= m_highestUsedSlot; ++s) {
        if (CGLEEntity* entity = m_slots.slots[s].item)
            entity->Resume();
    }
}

void CGLEEntityManager::SetScriptName(const std::string& name, uint32_t id) {
    m_scriptNames.ids[name] = id;
}

void CGLEEntityManager::RemoveScriptName(const std::string& name, uint32_t id) {
    const auto it = m_scriptNames.ids.find(name);
    if (it != m_scriptNames.ids.end() && it->second == id)
        m_scriptNames.ids.erase(it);
}

uint32_t CGLEEntityManager::GetEntityIDByName(const char* name) const {
    if (!name || !name[0])
        return 0;
    const auto it = m_scriptNames.ids.find(name);
    return it == m_scriptNames.ids.end() ? 0 : it->second;
}

const QN::CFieldInfo* CGLEEntityManager::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo recordTable[] = {
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CScriptNameRecord, name), sizeof(std::string),
                           &QN::StdStringFieldHandler)
            .Stored(0, StoredStringSize),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CScriptNameRecord, entityId), 4, &QN::UIntFieldHandler)
            .Stored(StoredStringSize, 4),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(TGLEItemManager<CGLEEntity, 65535>),
                              TGLEItemManager<CGLEEntity, 65535>::GetFieldTable())
            .Stored(0, StoredItemManagerSize),
        CFieldInfo::Embedded("ScriptName", QN_FIELD_OFFSET(CGLEEntityManager, m_scriptNames),
                             sizeof(CScriptNameRecord), recordTable, &ScriptNameListHandler)
            .Stored(StoredItemManagerSize, StoredMapSize),
        CFieldInfo::End(),
    };
    return table;
}

CGLEEntity* GetEntityByIDChecked(uint32_t id) {
    return GetEntityByID(id);
}

}  // namespace EGL
