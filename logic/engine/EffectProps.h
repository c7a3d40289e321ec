#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "logic/engine/CheckData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IIDManager;
}

namespace EGL {

// The properties of one effect type, shared by its effects.
class CGLEEffectProps : public QN::IObject, public ECore::ICheckData {
public:
    static constexpr uint32_t ClassId = 0x1E9EDB9D;
    // Turns of 100 ms in a second.
    static constexpr float TurnSeconds = 0.1f;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Checks the effect class's props class; answers true.
    bool CheckData(const char* prefix) override;
    // The lifetime in turns from "Duration" (a negative one is first set to 0).
    void ComputeDurationTurns();
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t effectClass = 0;  // "Class"; 0 makes the base effect
    bool global = false;       // "Global": at (0, 0) it belongs to every area
    float duration = 0.0f;     // "Duration" in seconds; 0 or less: no limit
    int32_t durationTurns = 0;
    uint32_t soundId = 0;      // "SoundID"; 0: none
    int32_t soundVolume = 0;
    bool soundLooped = false;
};

// A flying effect's type: its speed in world units per second and its arc.
class CFlyingEffectProps : public CGLEEffectProps {
public:
    static constexpr uint32_t ClassId = 0x9D656D6D;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float speed = 1.0f;
    float gravityFactor = 0.0f;
    float heightOffsetStart = 0.0f;
    float heightOffsetTarget = 0.0f;
};

// The props of every effect type by type id, beside the effect-type ids.
class CGLEEffectsProps final : public ECore::ICheckData {
public:
    explicit CGLEEffectsProps(const QN::IIDManager* effectTypeIds = nullptr) : m_effectTypeIds(effectTypeIds) {}

    // Ignored for type 0 or past the id range.
    void SetProps(uint32_t type, std::unique_ptr<CGLEEffectProps> props);
    // Null for an unknown type.
    CGLEEffectProps* GetProps(uint32_t type) const;
    void ComputeDurationTurns();
    // The check of every type's props in type order, led by the type's name.
    bool CheckData(const char* prefix) override;

private:
    const QN::IIDManager* m_effectTypeIds;
    std::vector<std::unique_ptr<CGLEEffectProps>> m_props;
};

// The effect props of the current world's type; null without them.
const CGLEEffectProps* GetEffectTypeProps(uint32_t type);

}  // namespace EGL
