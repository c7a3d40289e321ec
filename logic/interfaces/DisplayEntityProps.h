#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <vector>

// The display side of an entity type as the type files give it; the display
// reads these records, the entity database owns them. Their field tables and
// class registrations are the display's (display/props/): the database makes
// them through the class factory.
namespace ED {

// A display behaviour's order among the display behaviours of a type:
// smaller first; 100 unless a class says otherwise.
class IBehavior : public QN::IObject {
public:
    virtual int32_t GetPriority() const { return 100; }
};

// The props of one display behaviour: its class, its slot (the position of
// its "Behavior" element in the type file) and its order key.
class CBehaviorProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x1F78996D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t behaviorClass = 0;  // "Class"
    int32_t slotIndex = -1;
    int32_t orderKey = 100;
};

// The display part of an entity type: models, drawing flags, animations and
// the display behaviours in their order (not owned).
class CDisplayEntityProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x20E25C5D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t displayClass = 0;  // "Class"
    uint32_t model = 0;
    uint32_t model2 = 0;
    uint32_t model3 = 0;
    uint32_t model4 = 0;
    bool drawPlayerColor = false;
    bool castShadow = true;
    bool renderInFoW = false;
    bool highQualityOnly = false;
    bool mapEditorRotatable = true;
    bool mapEditorPlaceable = true;
    std::vector<uint32_t> animations;          // "Anim", registering animation ids
    std::vector<CBehaviorProps*> behaviors;    // ordered by key, equal keys in file order
};

// The display part of an effect type: its class and its textures.
class CEffectProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x1B2E185D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t effectClass = 0;        // "Class"
    std::vector<uint32_t> textures;  // "Texture", registering effect texture ids
};

}  // namespace ED
