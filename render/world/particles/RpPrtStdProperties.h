#pragma once

#include "render/core/RwMatrix.h"
#include "render/world/particles/RpPrtStd.h"

#include <cstdint>

// The standard emitter and particle properties: their records in the 32-bit
// layouts the files describe (pointer slots hold RpPrtStdHandle values), the
// standard callback set that works on them, and the link to the particle
// tank an emitter draws through.

struct RpPrtStdColor {
    float red, green, blue, alpha;  // 0-255
};
struct RpPrtStdUV {
    float u, v;
};
struct RpPrtStdSize {
    float width, height;
};

// Emitter property 1; 168 bytes in streams of version 2 and below (no rotation speed).
struct RpPrtStdEmitterStandard {
    uint32_t seed;  // the random generator's state; new: 1
    int32_t maxPrt;  // the tank's capacity
    float currTime;
    uint32_t unused;
    RwV3d force;    // per second
    RwV3d emtPos;   // centre of the emission box, in the frame's space
    RwV3d emtSize;  // half extents of the box
    float emtEmitGap, emtEmitGapBias;
    float prevEmitTime, emtEmitTime;  // last and next emission
    int32_t emtPrtEmit, emtPrtEmitBias;
    float prtInitVel, prtInitVelBias;
    float prtLife, prtLifeBias;
    RwV3d prtInitDir, prtInitDirBias;
    RpPrtStdSize prtSize;  // new: 1, 1
    uint8_t prtColor[4];   // red, green, blue, alpha; new: 255 each
    float prtRotSpeed;     // turns the tank's constant rotation
    RpPrtStdUV texCoords[4];  // the tank uses the first two; new: (0, 0), (1, 1), (0, 0), (0, 0)
    uint32_t texture;  // RpPrtStdHandleTexture when it has one
    uint32_t ltm;      // RpPrtStdHandleReferenceMatrix once a pre-update took it
};
static_assert(sizeof(RpPrtStdEmitterStandard) == 172);

struct RpPrtStdEmitterPrtColor {
    RpPrtStdColor start, startVar, end, endVar;
};
static_assert(sizeof(RpPrtStdEmitterPrtColor) == 64);

// For each pair (uA vA, then uB vB): start, start variation, end, end variation.
struct RpPrtStdEmitterPrtTexCoords {
    RpPrtStdUV start0, start0Var, end0, end0Var;
    RpPrtStdUV start1, start1Var, end1, end1Var;
};
static_assert(sizeof(RpPrtStdEmitterPrtTexCoords) == 64);

struct RpPrtStdEmitterPrt2DRotate {
    float start, startVar, end, endVar;
};
static_assert(sizeof(RpPrtStdEmitterPrt2DRotate) == 16);

struct RpPrtStdEmitterPrtSize {
    RpPrtStdSize start, startVar, end, endVar;
};
static_assert(sizeof(RpPrtStdEmitterPrtSize) == 32);

struct RpPrtStdEmitterPrtMatrix {
    RwMatrix matrix;
    RwV3d at, atVar, up, upVar;
    int32_t spin;  // non-zero: every particle's matrix is multiplied by `matrix` each update
};
static_assert(sizeof(RpPrtStdEmitterPrtMatrix) == 116);

struct RpPrtStdEmitterPTank {
    uint32_t dataFlags;      // the arrays the last lock found
    uint32_t platformFlags;  // handed to the tank's creation
    int32_t numPrt;          // written in the current update
    int32_t maxPrt;          // the tank's capacity
    uint32_t updateFlags;    // arrays the update may write; 0x20000 constant rotation
    uint32_t emitFlags;      // arrays the emission may write
    uint32_t tank;           // RpPrtStdHandleTank when linked
    uint32_t readPositions;  // RpPrtStdHandleReadPositions when linked
    uint32_t writePositions;
    uint32_t strides;
    int32_t srcBlend;  // new: 2 (one)
    int32_t dstBlend;  // new: 2
    int32_t vertexAlpha;  // new: 1
};
static_assert(sizeof(RpPrtStdEmitterPTank) == 52);

// Particle properties.
struct RpPrtStdParticleStandard {
    int32_t unused;
    float currTime, endTime, invEndTime;  // age, life, 1 / life
};
struct RpPrtStdParticleColor {
    RpPrtStdColor start, delta;
};
struct RpPrtStdParticleTexCoords {
    RpPrtStdUV start0, start1, delta0, delta1;  // uA vA uB vB, then their deltas
};
struct RpPrtStdParticle2DRotate {
    float start, delta;
};
struct RpPrtStdParticleSize {
    RpPrtStdSize start, delta, current;
};

// The room each known property needs in a table.
int32_t RpPrtStdEmitterPropertySize(int32_t id);
int32_t RpPrtStdParticlePropertySize(int32_t id);

// The standard set-ups: one set each, the standard callbacks.
RpPrtStdEmitterClass* RpPrtStdEClassStdSetup(RpPrtStdEmitterClass* emitterClass);
RpPrtStdParticleClass* RpPrtStdPClassStdSetup(RpPrtStdParticleClass* particleClass);
const RpPrtStdEmitterCallBacks& RpPrtStdEmitterStandardCallBacks();

// The tank property's defaults, set when an emitter's block is initialised.
void RpPrtStdPTankSetDefaults(RpPrtStdEmitterPTank* tank);
// Creates and links the emitter's tank, or with one linked renews its lock; null on failure.
RpPrtStdEmitter* RpPrtStdEmitterCreatePTank(RpPrtStdEmitter* emitter);
// Write-locks every array of the tank; the property's data flags name what was found.
RpPrtStdEmitter* RpPrtStdEmitterLockPTank(RpPrtStdEmitter* emitter);
// Detaches and destroys the tank with its frame; drops the lock arrays.
void RpPrtStdEmitterDestroyPTank(RpPrtStdEmitter* emitter);

// Slots of the standard set (render through the tank, create, destroy,
// stream read, write and size, clone); its emission and update slots are in
// RpPrtStdEmission.h.
RpPrtStdEmitter* RpPrtStdEmitterStdRenderCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdCreateCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdDestroyCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdStreamReadCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* stream);
RpPrtStdEmitter* RpPrtStdEmitterStdStreamWriteCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* stream);
RpPrtStdEmitter* RpPrtStdEmitterStdStreamGetSizeCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* size);
RpPrtStdEmitter* RpPrtStdEmitterStdCloneCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* source);
