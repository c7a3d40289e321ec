#include "logic/engine/HandlerMap.h"

#include <cstddef>
#include <map>
#include <vector>

namespace EGL {

namespace {

// Asked many times a turn for every unit: the modifiers stand in an array by
// the entity id's slot (its low 16 bits), which one live entity holds at a
// time. An id whose slot another id still holds waits in the map.
struct CModifiers {
    struct CEntry {
        uint32_t entityId = 0;
        IEntityValueModifier* modifier = nullptr;
    };
    std::vector<CEntry> bySlot;
    std::map<uint32_t, IEntityValueModifier*> others;
};

CModifiers& Modifiers() {
    static CModifiers modifiers;
    return modifiers;
}

size_t SlotOf(uint32_t entityId) {
    return entityId & 0xFFFF;
}

}  // namespace

void CHandlerMap::Install(uint32_t entityId, IEntityValueModifier* modifier) {
    if (!modifier)
        return;
    CModifiers& modifiers = Modifiers();
    const size_t slot = SlotOf(entityId);
    if (slot >= modifiers.bySlot.size())
        modifiers.bySlot.resize(slot + 1);
    CModifiers::CEntry& entry = modifiers.bySlot[slot];
    if (entry.modifier && entry.entityId != entityId) {
        modifiers.others[entityId] = modifier;
        return;
    }
    entry = {entityId, modifier};
    modifiers.others.erase(entityId);
}

void CHandlerMap::Remove(uint32_t entityId, IEntityValueModifier* modifier) {
    CModifiers& modifiers = Modifiers();
    const size_t slot = SlotOf(entityId);
    if (slot < modifiers.bySlot.size()) {
        CModifiers::CEntry& entry = modifiers.bySlot[slot];
        if (entry.modifier && entry.entityId == entityId) {
            if (entry.modifier == modifier)
                entry = {};
            return;
        }
    }
    const auto it = modifiers.others.find(entityId);
    if (it != modifiers.others.end() && it->second == modifier)
        modifiers.others.erase(it);
}

float CHandlerMap::Call(uint32_t entityId, int kind, float value) {
    CModifiers& modifiers = Modifiers();
    const size_t slot = SlotOf(entityId);
    if (slot < modifiers.bySlot.size()) {
        const CModifiers::CEntry& entry = modifiers.bySlot[slot];
        if (entry.modifier && entry.entityId == entityId)
            return entry.modifier->Modify(kind, value);
    }
    if (modifiers.others.empty())
        return value;
    const auto it = modifiers.others.find(entityId);
    return it == modifiers.others.end() ? value : it->second->Modify(kind, value);
}

void CHandlerMap::Prefetch(uint32_t entityId) {
    const CModifiers& modifiers = Modifiers();
    const size_t slot = SlotOf(entityId);
    if (slot >= modifiers.bySlot.size())
        return;
    // A call reads the object's first two lines.
    const char* bytes = reinterpret_cast<const char*>(modifiers.bySlot[slot].modifier);
    if (bytes) {
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + 64);
    }
}

}  // namespace EGL
