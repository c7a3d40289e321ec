#pragma once
// The display props of the weather effects: read with the effect types
// wherever "Effects.xml" is read, used by the display's snow and rain.
#include "logic/interfaces/DisplayEntityProps.h"

#include <cstdint>

namespace GD {

// Falling snow around the camera: flakes spawn at the top of a cylinder
// (world units, relative to the cylinder's centre) and fall at a speed drawn
// between the two z speeds (units per second, negative is down), blown by a
// wind field solved every "FlowSimulationDeltaTime" seconds.
class CEffectSnowProps : public ED::CEffectProps {
public:
    static constexpr uint32_t ClassId = 0x3101C3A3;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t maxParticles = 3000;          // "MaxParticlesNum"
    int32_t newParticlesPerSecond = 100;  // "NewParticlesPerSecond"
    int32_t deletedParticlesPerSecond = 50;
    float particleSize = 12.0f;
    float zSpeedMin = -200.0f;
    float zSpeedMax = -300.0f;
    float cylinderRadius = 2000.0f;
    float cylinderZMin = -2000.0f;
    float cylinderZMax = 250.0f;
    float flowDeltaTime = 0.1f;  // seconds of game time between wind steps
    float flowTimeScale = 0.25f;
    float windSpeedScale = 1500.0f;
    float windViscosity = 0.15f;
    float forceMin = 2000.0f;
    float forceMax = 3000.0f;
    float forceTimeMin = 8.0f;  // seconds
    float forceTimeMax = 12.0f;
};

// A colour of the rain's lines.
struct SRainColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    bool operator==(const SRainColor&) const = default;
};

// Falling rain around the camera: straight lines between "MinLength" and
// "MaxLength" world units, from "CylinderHeightUp" above the centre down to
// "CylinderHeightDown" below it, at "FallSpeed" units per second.
class CDisplayEffectRainProps : public ED::CEffectProps {
public:
    static constexpr uint32_t ClassId = 0x2C96B613;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t maxParticles = 3000;  // "MaxParticlesNumber"
    float newParticlesPerSecond = 200.0f;
    float minLength = 40.0f;
    float maxLength = 80.0f;
    SRainColor headColor{172, 172, 220, 96};
    SRainColor tailColor{170, 170, 218, 32};
    float cylinderRadius = 2000.0f;
    float cylinderHeightUp = 30.0f;
    float cylinderHeightDown = 570.0f;
    float fallSpeed = 4000.0f;
    float directionRandomRatio = 0.05f;
};

}  // namespace GD
