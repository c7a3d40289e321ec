#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <vector>

namespace EGL {

// What the logic knows of one animation: its length in turns and whether it
// belongs to walking or running (its speed follows the movement speed).
class CGLEAnimProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x12FC4F78;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "Length", "Movement".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t length = 0;
    bool movement = false;
};

// The animation properties the world is made with (its parameter word 3):
// one entry per animation id, entry 0 and unknown animations null. Not owned.
using CGLEAnimPropsVector = std::vector<CGLEAnimProps*>;

// The props of an animation in the current world's table; null without a
// world, a table or an entry.
const CGLEAnimProps* GetAnimProps(uint32_t animationId);

}  // namespace EGL
