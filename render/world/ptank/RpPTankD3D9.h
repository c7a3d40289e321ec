#pragma once

#include "render/world/ptank/RpPTank.h"

#include <cstdint>

// The Direct3D 9 side of the particle tank: every frame a tank with particles
// in use is rebuilt into the driver's rotating dynamic vertex buffers and
// drawn with the fixed-function pipeline as camera-facing quads (four
// vertices a particle, through one 16-bit index buffer shared by all tanks)
// or as point sprites (one vertex a particle) where the device allows.
// Indexed draws take at most 65532 vertices, point draws 65535 points. A
// failed dynamic-buffer lock writes nothing and draws nothing. Module state
// is one set for the process; rendering thread only.

// Engine extension: reads the point-sprite caps; the stop releases the shared index buffer.
void* PTankD3D9EngineStart(void* instance, int32_t offset, int32_t size);
void* PTankD3D9EngineStop(void* instance, int32_t offset, int32_t size);

// Makes the geometry and material, the shared index buffer, and the steps; 1.
RwBool PTankD3D9Create(RpAtomic* atomic, RpPTankTankData* tank, int32_t maxParticles, uint32_t dataFlags,
                       uint32_t platformFlags);
// Lock, the position, texture, colour and normal steps, unlock; 1.
RwBool PTankD3D9Instance(RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse, uint32_t updateFlags);
// Draws what the last lock wrote; 0, so the atomic's saved callback does not run.
RwBool PTankD3D9Render(RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse);

// The generic steps by the data flags (the lock pair works on the atomic's own geometry).
void PTankSelectInstanceCallBacks(RpPTankSteps* steps, uint32_t dataFlags);

// Inspection: whether the tank draws point sprites, and the shared index buffer's capacity in indices.
bool RpPTankD3D9UsesPointSprites(RpAtomic* atomic);
uint32_t RpPTankD3D9QuadIndexCapacity();
