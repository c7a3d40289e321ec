#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpGeometry;

// The morph plug-in (id 0x105): a geometry carries a chain of interpolations
// between its morph targets, and an atomic steps through that chain. Records
// are kept through reading, copying and destruction; nothing in the game
// steps the time. Its stream sub-chunk in a geometry's extension holds the
// count and 20-byte records (flags, start, end, duration, index of the next).

struct RpMorphInterpolation {
    uint32_t flags;  // carried through files, not interpreted
    int16_t startMorphTarget;
    int16_t endMorphTarget;
    float time;      // duration, in whatever unit the caller steps
    float recipTime; // 0 for a duration of 0
    RpMorphInterpolation* next;
};

using RpMorphGeometryCallBack = float (*)(RpAtomic* atomic, float position);

struct RpMorphGeometryData {
    int32_t numInterpolations;
    RpMorphGeometryCallBack callback;
    RpMorphInterpolation* interpolations;  // null when the count is 0
};

struct RpMorphAtomicData {
    RpMorphInterpolation* current;
    float position;
    RpGeometry* geometry;  // the geometry `current` belongs to
};

constexpr uint32_t RpPluginIdMorph = 0x105;
constexpr uint32_t RpMorphErrorNoGeometry = 1;

// Registers the engine module and the atomic and geometry extensions; false
// when a registration answered a negative offset.
RwBool RpMorphPluginAttach();
// Steps the atomic's morph position by `delta`; null and {0x105, 1} without a
// geometry. A chain whose records bring no progress stops after one round.
RpAtomic* RpMorphAtomicAddTime(RpAtomic* atomic, float delta);
// Replaces the records by `count` zeroed ones; null when memory ran out (count 0 then).
RpGeometry* RpMorphGeometryCreateInterpolations(RpGeometry* geometry, int32_t count);
// Null before the plug-in is attached.
RpMorphGeometryData* RpMorphGeometryGetData(RpGeometry* geometry);
RpMorphAtomicData* RpMorphAtomicGetData(RpAtomic* atomic);
// The default callback: the position less the current record's duration (at
// least 0), moving to the next record.
float RpMorphDefaultInterpolation(RpAtomic* atomic, float position);
// Starts minus stops of the engine module.
int32_t RpMorphStartCount();
