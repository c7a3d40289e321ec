#pragma once

#include "render/world/ptank/RpPTank.h"

#include <cstdint>

// The instancing steps of the Direct3D 9 tank: each writes one vertex field
// of the particles in use from the arrays or constants it was chosen for,
// four vertices a particle for quads, one for point sprites. The vertex
// pointer pair gives the field of the first vertex and the vertex stride.

// The billboard vectors of a pass: the constant matrix's right and up rows,
// or -(camera right) and camera up of the current camera, turned by the
// constant rotation when the tank has one.
void PTankBillboardVectors(const RpPTankProperties& properties, RwV3d& right, RwV3d& up);
// The point-sprite counterpart of a quad position step, or null when it has none.
RpPTankPositionStep PTankSpritePositionStep(RpPTankPositionStep quadStep);
// Point-sprite copies of the per-particle normal and colour.
void PTankSpriteNormal(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank);
void PTankSpriteColor(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank);
// The quad steps the point-sprite exchange recognises.
void PTankQuadNormal(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank);
void PTankQuadColor(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank);

// A device colour (alpha, red, green, blue from the high byte) from tank bytes.
inline uint32_t PTankArgb(const RpPTankColor& colour) {
    return uint32_t(colour.alpha) << 24 | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
}
