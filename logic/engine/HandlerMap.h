#pragma once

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
    static float Call(uint32_t entityId, int kind, float value);
    // Fetches the modifier of the entity's slot ahead of its calls; changes nothing.
    static void Prefetch(uint32_t entityId);
};

}  // namespace EGL
