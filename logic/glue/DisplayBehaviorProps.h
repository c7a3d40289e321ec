#pragma once
// The props of display behaviours that carry fields of their own: read with
// the entity types wherever their type files are read, used by the display.
#include "logic/glue/DisplayEntityProps.h"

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
