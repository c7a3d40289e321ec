#pragma once

#include "render/core/RwTypes.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"

#include <cstdint>

// The advanced particle plug-in (0x132) adds callback sets to the standard
// particle system's classes, chosen by bits of their class ids, and the
// properties those sets work on:
// - emitter shapes (class id bits 16-23: 1 point list, 2 circle, 3 sphere)
//   move the particles just emitted to other start positions and may give
//   them other directions;
// - particle emitters (0x100): each particle periodically triggers the next
//   emitter on its atomic's ring at its own position and heading;
// - keys (0x200, 0x400 or 0x1000): colour, texture coordinates and size pass
//   through randomised key values over a particle's life;
// - texture frames (0x800): texture coordinates jump from frame to frame.
// Emitter sets run after the standard set in every slot; particle sets run
// before the standard particle update. Every callback answers its emitter or
// batch on success and null on failure; nothing throws. Times are seconds,
// key and frame times fractions of a particle's life (0 to 1).
//
// The property blocks keep the 32-bit layouts the files describe: a pointer
// slot holds an RpPrtAdvHandle. Key, frame and point storage always follows
// its header, so its slot only says whether it is there.

constexpr uint32_t RpPluginIdPrtAdv = 0x132;

// Advanced property ids (emitter and particle alike; shapes are emitter only).
enum RpPrtAdvPropertyId : int32_t {
    rpPRTADVPROPERTYCODEEMITTERPRTEMITTER = 0x1000001,
    rpPRTADVPROPERTYCODEEMITTERPRTCOLORKEYS = 0x1000002,
    rpPRTADVPROPERTYCODEEMITTERPRTTEXCOORDSKEYS = 0x1000003,
    rpPRTADVPROPERTYCODEEMITTERPRTTEXFRAMES = 0x1000004,
    rpPRTADVPROPERTYCODEEMITTERPRTSIZEKEYS = 0x1000005,
    rpPRTADVPROPERTYCODEEMITTERPOINTLIST = 0x1000006,
    rpPRTADVPROPERTYCODEEMITTERCIRCLE = 0x1000007,
    rpPRTADVPROPERTYCODEEMITTERSPHERE = 0x1000008,
};
constexpr int32_t RpPrtAdvFirstId = 0x1000001;
constexpr int32_t RpPrtAdvIdCount = 8;

// Class id bits.
constexpr int32_t RpPrtAdvShapeShift = 16;
constexpr int32_t RpPrtAdvShapePointList = 1;
constexpr int32_t RpPrtAdvShapeCircle = 2;
constexpr int32_t RpPrtAdvShapeSphere = 3;
constexpr int32_t RpPrtAdvClassPrtEmitter = 0x100;
constexpr int32_t RpPrtAdvClassColorKeys = 0x200;
constexpr int32_t RpPrtAdvClassTexCoordKeys = 0x400;
constexpr int32_t RpPrtAdvClassTexFrames = 0x800;
constexpr int32_t RpPrtAdvClassSizeKeys = 0x1000;
constexpr int32_t RpPrtAdvClassKeys = RpPrtAdvClassColorKeys | RpPrtAdvClassTexCoordKeys | RpPrtAdvClassSizeKeys;

enum RpPrtAdvHandle : uint32_t {
    RpPrtAdvHandleNone = 0,
    RpPrtAdvHandleStorage = 1,    // the storage after the header is there
    RpPrtAdvHandleSuccessor = 2,  // the target is the emitter's successor on its ring
};

// Emitter property 0x1000006, followed by n positions and then n directions.
struct RpPrtAdvPointList {
    int32_t numPoints;
    int32_t nextPoint;     // the next one in sequential order
    int32_t useDirection;  // 1 or 0
    int32_t random;        // 1: a random point each time
    uint32_t positions;    // RpPrtAdvHandleStorage when read with positions
    uint32_t directions;
};
static_assert(sizeof(RpPrtAdvPointList) == 24);

// Emitter property 0x1000007: a ring in the frame's x-y plane, up to `height` off it.
struct RpPrtAdvCircle {
    float radius, radiusVar, height;
    int32_t useCircleDirection;  // 1: outward and up, tilted by dirRotation from z
    float dirRotation;           // radians
};
static_assert(sizeof(RpPrtAdvCircle) == 20);

// Emitter property 0x1000008.
struct RpPrtAdvSphere {
    float radius, radiusVar;
    int32_t useSphereDirection;  // 1: outward along the radius
};
static_assert(sizeof(RpPrtAdvSphere) == 12);

// Emitter property 0x1000001.
struct RpPrtAdvEmitterPrtEmitter {
    float time, timeVar;          // the first trigger's delay after birth
    float interval, intervalVar;  // between triggers
    uint32_t target;              // RpPrtAdvHandleSuccessor once taken; not streamed
};
static_assert(sizeof(RpPrtAdvEmitterPrtEmitter) == 20);

// Particle property 0x1000001.
struct RpPrtAdvParticlePrtEmitter {
    float nextEmit;  // the age of the next trigger
    float interval;
};

// Key records: a time and its variation, then values and variations.
struct RpPrtAdvColorKey {
    float time, timeVar;
    RpPrtStdColor value, valueVar;
};
static_assert(sizeof(RpPrtAdvColorKey) == 40);
// Texture-coordinate keys and texture frames.
struct RpPrtAdvTexCoordKey {
    float time, timeVar;
    RpPrtStdUV uv0, uv0Var, uv1, uv1Var;
};
static_assert(sizeof(RpPrtAdvTexCoordKey) == 40);
struct RpPrtAdvSizeKey {
    float time, timeVar;
    RpPrtStdSize value, valueVar;
};
static_assert(sizeof(RpPrtAdvSizeKey) == 24);

// Key and frame headers: the count, the storage handle, and the offsets of
// the arrays inside the particle's state (after its next-key word).
struct RpPrtAdvEmitterColorKeys {  // 0x1000002
    int32_t numKeys;
    uint32_t keys;
    int32_t ageOffset, startOffset, slopeOffset;
};
static_assert(sizeof(RpPrtAdvEmitterColorKeys) == 20);
struct RpPrtAdvEmitterTexCoordKeys {  // 0x1000003
    int32_t numKeys;
    uint32_t keys;
    int32_t ageOffset, start0Offset, slope0Offset, start1Offset, slope1Offset;
};
static_assert(sizeof(RpPrtAdvEmitterTexCoordKeys) == 28);
struct RpPrtAdvEmitterSizeKeys {  // 0x1000005
    int32_t numKeys;
    uint32_t keys;
    int32_t ageOffset, startOffset, slopeOffset;
};
static_assert(sizeof(RpPrtAdvEmitterSizeKeys) == 20);
struct RpPrtAdvEmitterTexFrames {  // 0x1000004
    int32_t numFrames;
    uint32_t frames;
    int32_t ageOffset, uv0Offset, unused0, uv1Offset, unused1;
};
static_assert(sizeof(RpPrtAdvEmitterTexFrames) == 28);

// Registers the engine extension (its constructor installs the table-read
// and table-destroy callbacks) and installs the two set-ups; call after the
// standard plug-in. False when the registration failed.
RwBool RpPrtAdvRegisterPlugin();
// Install the sets the class id selects; null when they cannot be copied.
RpPrtStdEmitterClass* RpPrtAdvEClassSetup(RpPrtStdEmitterClass* emitterClass);
RpPrtStdParticleClass* RpPrtAdvPClassSetup(RpPrtStdParticleClass* particleClass);

// The keys or frames that follow a header, or the points of a point list.
inline uint8_t* RpPrtAdvStorage(void* header, int32_t headerBytes) {
    return static_cast<uint8_t*>(header) + headerBytes;
}
