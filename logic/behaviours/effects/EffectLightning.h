#pragma once

#include "logic/engine/Effect.h"
#include "logic/engine/EffectProps.h"

#include <cstdint>

namespace GGL {

// A lightning type: turns after the strike until the fire, turns the strike
// stays after that, and the radius (world units) within which it sets fire.
class CGLEffectLightningProps : public EGL::CGLEEffectProps {
public:
    static constexpr uint32_t ClassId = 0x322AE630;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The effect props' fields, then "IgniteDelay", "DestructionDelay", "SpawnRadius".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t igniteDelay = 1;
    int32_t destructionDelay = 5;
    float spawnRadius = 3.0f;
};

// A lightning strike (type "FXLightning"): with s its start turn, in the
// first turn after s + "IgniteDelay" it puts "FXFire" on every entity within
// "SpawnRadius" that is ready to burn, and after s + "IgniteDelay" +
// "DestructionDelay" it deletes itself. Without lightning props it takes the
// defaults.
class CEffectLightning : public EGL::CEffect {
public:
    static constexpr uint32_t ClassId = 0x284C6B9D;

    // Of the type named "FXLightning" (0 when there is none).
    CEffectLightning();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void OnCreated() override;
    void OnLoaded() override;
    // May delete the effect.
    void Tick() override;

    // The effect's fields, then "HasSpawnedFire".
    static const QN::CFieldInfo* GetFieldTable();

    bool hasSpawnedFire = false;

private:
    const CGLEffectLightningProps* m_lightningProps = nullptr;
};

}  // namespace GGL
