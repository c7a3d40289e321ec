#pragma once

#include "render/core/RwMatrix.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpPTankData;

// The particle tank (plug-in 0x12F): an atomic that carries per-particle
// arrays (positions or matrices, colours, sizes, normals, rotations, texture
// coordinates) and constants, drawn by its platform callbacks as
// camera-facing quads or point sprites. A user write-locks an array, fills
// it, unlocks, stores the number of particles in use in the tank record and
// lets the atomic render. Positions are in world space, sizes in world
// units, rotations in radians. Every function answers the object (or 1) on
// success and null (or 0) on failure; nothing throws. The tank lives and
// dies with its atomic; a copied atomic gets no tank.

constexpr uint32_t RpPluginIdPTank = 0x12F;
// Memory hints of the tank record and array block, and of the structure block.
constexpr uint32_t RpPTankMemoryHint = 0x3012F;
constexpr uint32_t RpPTankStructureMemoryHint = 0x30000;

// Data flags, chosen at creation. The low nine are the arrays.
enum RpPTankDataFlag : uint32_t {
    rpPTANKDFLAGPOSITION = 0x00000001,
    rpPTANKDFLAGCOLOR = 0x00000002,
    rpPTANKDFLAGSIZE = 0x00000004,
    rpPTANKDFLAGMATRIX = 0x00000008,
    rpPTANKDFLAGNORMAL = 0x00000010,
    rpPTANKDFLAG2DROTATE = 0x00000020,
    rpPTANKDFLAGVTXCOLOR = 0x00000040,
    rpPTANKDFLAGVTX2TEXCOORDS = 0x00000080,
    rpPTANKDFLAGVTX4TEXCOORDS = 0x00000100,
    rpPTANKDFLAGCNSMATRIX = 0x00008000,
    rpPTANKDFLAGCNS2DROTATE = 0x00020000,
    rpPTANKDFLAGCNSVTXCOLOR = 0x00040000,
    rpPTANKDFLAGCNSVTX2TEXCOORDS = 0x00080000,
    rpPTANKDFLAGCNSVTX4TEXCOORDS = 0x00100000,
    rpPTANKDFLAGUSECENTER = 0x01000000,
    rpPTANKDFLAGARRAY = 0x10000000,
    rpPTANKDFLAGSTRUCTURE = 0x20000000,
};
constexpr uint32_t RpPTankArrayBits = 0x1FF;

// Lock access, or-ed into the pending update flags by a write lock.
constexpr uint32_t rpPTANKLOCKWRITE = 0x40000000;
constexpr uint32_t rpPTANKLOCKREAD = 0x80000000;

// Update flags the tank's users set when they change a constant or the data.
enum RpPTankUpdateFlag : uint32_t {
    rpPTANKIFLAGCNSCOLOR = 0x00002000,
    rpPTANKIFLAGCNSSIZE = 0x00004000,
    rpPTANKIFLAGCNS2DROTATE = 0x00020000,
    rpPTANKIFLAGCNSVTX2TEXCOORDS = 0x00080000,
    rpPTANKIFLAGACTNUMCHG = 0x00800000,
    rpPTANKIFLAGCENTER = 0x01000000,
    rpPTANKIFLAGALPHABLENDING = 0x10000000,
};

// Platform flag: draw as point sprites where the device can.
constexpr uint32_t rpPTANKPFLAGPOINTSPRITES = 0x1;

// One array: its first element and the bytes from one element to the next.
struct RpPTankArrayLock {
    uint8_t* data;
    int32_t stride;
};

// The array table's slots, in their order.
enum RpPTankArraySlot : int32_t {
    RpPTankSlotPosition,
    RpPTankSlotMatrix,
    RpPTankSlotNormal,
    RpPTankSlotSize,
    RpPTankSlotColor,
    RpPTankSlotVtxColor,
    RpPTankSlot2DRotate,
    RpPTankSlotVtx2TexCoords,
    RpPTankSlotVtx4TexCoords,
    RpPTankSlotCount
};

struct RpPTankColor {
    uint8_t red, green, blue, alpha;
};

struct RpPTankTexCoord {
    float u, v;
};

// The constants and blend states of a tank; callers write them directly.
struct RpPTankProperties {
    int32_t numArrays;
    int32_t recordStride;  // 0 in the array layout
    uint32_t dataFlags;
    int32_t srcBlend;       // engine render state 10
    int32_t dstBlend;       // engine render state 11
    int32_t vertexAlpha;    // engine render state 12
    float center[2];        // new: 0, 0
    float size[2];          // width, height; new: 1, 1
    float rotation;         // radians; new: 0
    RpPTankColor color;     // new: 0, 0, 0, 255
    RpPTankColor vtxColor[4];
    RpPTankTexCoord texCoords[4];  // new: (0, 0), (0, 1), (1, 1), (1, 0); the 2-coordinate form reads uA vA uB vB
    RwMatrix matrix;               // new: identity
};

// What every callback and step receives as the tank: the array table and the properties.
struct RpPTankTankData {
    RpPTankArrayLock arrays[RpPTankSlotCount];
    RpPTankProperties properties;
};

// Filled by a lock step for one instancing pass: where each vertex field
// lies in the locked vertices (null when the lock failed or the vertex lacks
// it) and the billboard vectors the quads are spanned by.
struct RpPTankInstanceLock {
    int32_t hasPosition;
    int32_t hasTexCoords;
    int32_t hasColor;
    int32_t hasNormal;
    RpPTankArrayLock position;
    RpPTankArrayLock texCoords;
    RpPTankArrayLock color;
    RpPTankArrayLock normal;
    RwV3d right;
    RwV3d up;
};

using RpPTankAllocCallBack = void* (*)(RpPTankTankData* tank, int32_t maxParticles, uint32_t dataFlags,
                                       uint32_t platformFlags);
using RpPTankCreateCallBack = RwBool (*)(RpAtomic* atomic, RpPTankTankData* tank, int32_t maxParticles,
                                         uint32_t dataFlags, uint32_t platformFlags);
using RpPTankInstanceCallBack = RwBool (*)(RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse,
                                           uint32_t updateFlags);
using RpPTankRenderCallBack = RwBool (*)(RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse);

struct RpPTankCallBacks {
    RpPTankAllocCallBack alloc;  // null: the built-in layouts
    RpPTankCreateCallBack create;
    RpPTankInstanceCallBack instance;
    RpPTankRenderCallBack render;  // 1 lets the atomic's saved callback run afterwards
};

using RpPTankLockStep = RwBool (*)(RpPTankInstanceLock* lock, RpAtomic* atomic, RpPTankTankData* tank,
                                   int32_t inUse, uint32_t updateFlags);
using RpPTankPositionStep = void (*)(RpPTankArrayLock* vertices, const RwV3d* right, const RwV3d* up,
                                     int32_t inUse, RpPTankTankData* tank);
using RpPTankFieldStep = void (*)(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank);

// The platform's steps, filled by the create callback.
struct RpPTankSteps {
    RpPTankLockStep lock;
    RpPTankPositionStep position;
    RpPTankFieldStep texCoords;
    RpPTankFieldStep color;
    RpPTankFieldStep normal;
    RpPTankLockStep unlock;
};

using RpPTankSavedRender = RpAtomic* (*)(RpAtomic* atomic);

// The record a tank atomic points to.
struct RpPTankData {
    int32_t maxParticles;
    int32_t inUse;  // leading entries drawn; set by the user after writing
    void* block;    // the arrays' allocation, freed with the tank
    RpPTankSavedRender savedRender;
    RpPTankCallBacks callbacks;
    RpPTankSteps steps;
    uint32_t pendingFlags;  // gathered by write locks until the unlock
    uint32_t updateFlags;   // handed to the instance callback at the next render; new: all set
    uint32_t platformFlags;
    RpPTankTankData tank;
};

// Registers the engine and atomic extensions (RpPTankPluginAttach calls it);
// false when a registration failed.
RwBool RpPTankRegisterPlugin();
// The Direct3D 9 defaults: no alloc callback, the Direct3D 9 create, instance and render callbacks.
RpAtomic* RpPTankAtomicCreate(int32_t maxParticles, uint32_t dataFlags, uint32_t platformFlags);
// Null when the atomic, the record, the block or the create callback failed.
RpAtomic* RpPTankAtomicCreateCustom(int32_t maxParticles, uint32_t dataFlags, uint32_t platformFlags,
                                    const RpPTankCallBacks* callbacks);
// The matrix drops position, size and rotation; no matrix brings a position; no layout brings the array layout.
uint32_t RpPTankAdjustDataFlags(uint32_t dataFlags);
// Null on an atomic without a tank.
RpPTankProperties* RpPTankAtomicGetProperties(RpAtomic* atomic);
RpPTankData* RpPTankAtomicGetData(RpAtomic* atomic);
// Fills `lock` with one array (one array bit); 0 and {null, 0} when the tank lacks it.
RwBool RpPTankAtomicLock(RpAtomic* atomic, RpPTankArrayLock* lock, uint32_t arrayFlag, uint32_t lockFlags);
// Moves the pending update flags into the update flags.
RpAtomic* RpPTankAtomicUnlock(RpAtomic* atomic);
// The tank's render callback, installed on every tank atomic.
RpAtomic* PTankAtomicRender(RpAtomic* atomic);
