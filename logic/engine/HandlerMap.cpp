/*
 * Keeps the slot array that the inline Call reads, and beside it a map for ids whose slot is taken
 * by another id with the same low 16 bits. An id stands in at most one of the two, which Install
 * ensures and Remove relies on.
 */
#include "logic/engine/HandlerMap.h"

#include <map>
#include <vector>

namespace EGL {

namespace {

// The slot array the inline calls read, and the ids whose slot another id
// still holds.
struct CModifiers {
    std::vector<CHandlerMap::CEntry> bySlot;
    std::map<uint32_t, IEntityValueModifier*> others;
};

CModifiers& Modifiers() {
    static CModifiers modifiers;
    return modifiers;
}

}  // namespace

void CHandlerMap::Install(uint32_t entityId, IEntityValueModifier* modifier) {
    if (!modifier)
        return;
    CModifiers& modifiers = Modifiers();
    const size_t slot = SlotOf(entityId);
    // Growing may move the array, so the pointer and count that Call reads are renewed at once. Id
    // 0x10005 has slot 5 and needs six entries.
    if (slot >= modifiers.bySlot.size()) {
        modifiers.bySlot.resize(slot + 1);
        s_slots = modifiers.bySlot.data();
        s_slotCount = modifiers.bySlot.size();
    }
    CEntry& entry = modifiers.bySlot[slot];
    if (entry.modifier && entry.entityId != entityId) {
        modifiers.others[entityId] = modifier;
        return;
    }
    entry = {entityId, modifier};
    // The id may have waited in the map before; left there, its old modifier would answer again
    // once the slot is emptied.
    modifiers.others.erase(entityId);
}

void CHandlerMap::Remove(uint32_t entityId, IEntityValueModifier* modifier) {
    CModifiers& modifiers = Modifiers();
    const size_t slot = SlotOf(entityId);
    if (slot < modifiers.bySlot.size()) {
        CEntry& entry = modifiers.bySlot[slot];
        // An id found here has no map entry, so removing an already replaced modifier ends here
        // and leaves its successor installed.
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

float CHandlerMap::CallOther(uint32_t entityId, int kind, float value) {
    const CModifiers& modifiers = Modifiers();
    if (modifiers.others.empty())
        return value;
    const auto it = modifiers.others.find(entityId);
    return it == modifiers.others.end() ? value : it->second->Modify(kind, value);
}

}  // namespace EGL
