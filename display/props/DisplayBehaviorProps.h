#pragma once
// The props of display behaviours that carry fields of their own: read with
// the entity types wherever their type files are read, used by the display.
#include "logic/interfaces/DisplayEntityProps.h"

#include <cstdint>

namespace ED {

// The props of a waterfall's animation: each of the three layers scrolls
// through its texture once every "LayerNNSpeed" seconds of game time.
class CWaterfallAnimationBehaviorProps final : public CBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x38F70CA3;
    static constexpr int LayerCount = 3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t layerSpeed[LayerCount] = {1000, 1000, 1000};  // "Layer01Speed".."Layer03Speed"
};

}  // namespace ED

namespace GD {

// The banner of a building with limited attachments: kind "Banner" (a
// banner kind of "BuildingBanners.xml", by name) shown at hierarchy node "Node".
class CLimitedAttachmentBannerBehaviorProps final : public ED::CBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x156D5E5D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t banner = 0;  // "Banner"
    int32_t node = 0;     // "Node"
};

// A camouflaged unit: the model it is drawn with while hidden from the
// viewer ("CamouflageModelID", by name) and its opacity 0..255 while its own
// player sees through the camouflage ("CamouflageAlpha").
class CCamouflageBehaviorProps final : public ED::CBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x15CB25AD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t camouflageModel = 0;  // "CamouflageModelID"
    int32_t camouflageAlpha = 0;   // "CamouflageAlpha"
};

// A building's looks: its banner kind ("Banner", by name) and how many
// damage and destruction effects it shows at most.
class CBuildingBehaviorProps final : public ED::CBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0x2A2142BD;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t banner = 0;            // "Banner"
    int32_t numDamageEffects = 0;   // "NumDamageEffects"
    int32_t numDestroyEffects = 0;  // "NumDestroyEffects"
};

}  // namespace GD
