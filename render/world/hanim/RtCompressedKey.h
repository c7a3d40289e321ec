#pragma once

#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnimKeys.h"

#include <cstdint>

// Scheme 2, compressed rotation and translation keys: every component a
// 16-bit packed float (sign, 4-bit exponent, 11-bit mantissa; magnitudes from
// 2^-15 to 1.99951171875, no denormals, infinities or NaNs), translations
// scaled and offset per animation by the custom data after the keys. The
// interpolated key and its apply, blend and add are those of scheme 1.

struct RtCompressedKeyFrame {
    RtCompressedKeyFrame* prevFrame;
    float time;
    uint16_t qx, qy, qz, qw;
    uint16_t tx, ty, tz;
};

// Translation = packed value x scalar + offset, axis by axis.
struct RtCompressedKeyFrameCustomData {
    RwV3d offset;
    RwV3d scalar;
};

constexpr int32_t RtCompressedKeySchemeId = 2;
constexpr int32_t RtCompressedKeySize = 24;
static_assert(RtAnimKeyStride(RtCompressedKeySize) >= sizeof(RtCompressedKeyFrame));

// Registers scheme 2; true when it was added.
RwBool RtCompressedKeyFrameRegister();
const RtAnimKeyFrameScheme& RtCompressedKeyScheme();

// Rounds half a unit of the kept mantissa away from zero and saturates.
uint16_t RtCompressedKeyPackFloat(float value);
float RtCompressedKeyUnpackFloat(uint16_t packed);

void RtCompressedKeyInterpolate(void* out, void* in1, void* in2, float time, void* customData);
void RtCompressedKeyMakeRelative(void* frame, void* start);
RtAnimAnimation* RtCompressedKeyStreamRead(RwStream* stream, RtAnimAnimation* animation);
RwBool RtCompressedKeyStreamWrite(const RtAnimAnimation* animation, RwStream* stream);
int32_t RtCompressedKeyStreamGetSize(const RtAnimAnimation* animation);
