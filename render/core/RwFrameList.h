#pragma once

#include "render/core/RwStream.h"

#include <cstdint>

struct RwFrame;

// The frames of a frame-list chunk (type 14), in record order.
struct RwFrameList {
    RwFrame** frames;
    int32_t numFrames;
};

// At most this many frames in one list.
constexpr int32_t RwFrameListMaxFrames = 65536;

// Reads a frame-list chunk whose header the caller has found: a struct chunk
// holding the count (int32) and one 56-byte record per frame (right, up, at,
// pos as 3 floats each, the parent's index or a negative value for none, and
// a word that is ignored), then one extension chunk per frame through the
// frame registry. A record's parent must come before it. A matrix gets both
// axis flags when its normal and orthogonal errors are at most 0.01 and its
// determinant at least 0.99, else none. Roots are marked dirty. Null on any
// failure, with every frame made so far destroyed and the array freed.
RwFrameList* RwFrameListStreamRead(RwStream* stream, RwFrameList* list);
// Frees the array when the count is not 0; the frames stay.
RwFrameList* RwFrameListDeinitialize(RwFrameList* list);
