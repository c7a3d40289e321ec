#pragma once

#include <cstddef>
#include <cstdint>

namespace EGL {

// Changes a value of one entity (kind 0: the movement speed; the game adds
// further kinds). Installed by other subsystems, e.g. the game's entity profile.
class IEntityValueModifier {
public:
    virtual ~IEntityValueModifier() = default;
    virtual float Modify(int kind, float value) = 0;
};

// The entity value modifier table: entity id to modifier, empty at start.
// The table does not own the modifiers; their owners remove them when they die.
class CHandlerMap {
public:
    static void Install(uint32_t entityId, IEntityValueModifier* modifier);
    // Removes the entry only while it holds that modifier.
    static void Remove(uint32_t entityId, IEntityValueModifier* modifier);
    // The modifier's answer, or the value unchanged when the entity has none.
    // Inline: asked many times a turn for every unit, mostly found in its slot.
    static float Call(uint32_t entityId, int kind, float value) {
        const size_t slot = SlotOf(entityId);
        if (slot < s_slotCount) {
            const CEntry& entry = s_slots[slot];
            if (entry.modifier && entry.entityId == entityId)
                return entry.modifier->Modify(kind, value);
        }
        return CallOther(entityId, kind, value);
    }
    // Fetches the modifier of the entity's slot ahead of its calls; changes
    // nothing. Inlined by force: a call of a function that only prefetches
    // counts as no effect and may be dropped.
    [[gnu::always_inline]] static void Prefetch(uint32_t entityId) {
        const size_t slot = SlotOf(entityId);
        if (slot >= s_slotCount)
            return;
        // A call reads the object's first two lines.
        const char* bytes = reinterpret_cast<const char*>(s_slots[slot].modifier);
        if (bytes) {
            __builtin_prefetch(bytes);
            __builtin_prefetch(bytes + 64);
        }
    }

    // The modifiers stand in an array by the entity id's slot (its low 16
    // bits), which one live entity holds at a time.
    struct CEntry {
        uint32_t entityId = 0;
        IEntityValueModifier* modifier = nullptr;
    };

private:
    static size_t SlotOf(uint32_t entityId) { return entityId & 0xFFFF; }
    // An id whose slot another id still holds: its modifier waits aside.
    static float CallOther(uint32_t entityId, int kind, float value);

    // The table's slot array, kept by Install.
    static inline const CEntry* s_slots = nullptr;
    static inline size_t s_slotCount = 0;
};

}  // namespace EGL
