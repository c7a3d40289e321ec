#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <string>

namespace EGL {

// The record an entity is made from and into which it describes itself.
class CGLEEntityCreator : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x0753286D;
    // Flags bit 0: the entity has no valid position.
    static constexpr uint32_t FlagNoValidPosition = 1;

    CGLEEntityCreator() = default;
    ~CGLEEntityCreator() override { Reset(); }
    CGLEEntityCreator(const CGLEEntityCreator&) = default;
    CGLEEntityCreator& operator=(const CGLEEntityCreator&) = default;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Restores the defaults and frees both texts.
    void Reset();
    // "Type" (by name), "Position", "Orientation", "Flags", "PlayerID",
    // "Health", "Name", "ScriptCommandLine", "AmbientSoundType", "Scale".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t type = 0;
    C2DVector position;
    float orientation = 0.0f;
    uint32_t flags = 0;
    int32_t playerId = 0;
    int32_t health = -1;  // -1: the type's maximum
    std::string name;
    std::string scriptCommandLine;
    uint32_t ambientSoundType = 0;
    float scale = 0.0f;
};

}  // namespace EGL
