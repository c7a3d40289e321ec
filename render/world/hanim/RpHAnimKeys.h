#pragma once

#include "render/core/RwMatrix.h"
#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"
#include "render/world/anim/RtAnim.h"

#include <cstdint>

// The rotation and translation keys of scheme 1 (standard, floats) and the
// callbacks both rotation schemes share on interpolated keys: apply (key to
// matrix), blend and add. Quaternions are (x, y, z, w); interpolation is a
// shortest-arc spherical blend that is not normalised and allocates nothing.

struct RtQuat {
    RwV3d imag;
    float real;
};

// Interpolated key of both schemes (36 bytes in the 32-bit layout).
struct RpHAnimInterpFrame {
    void* keyFrame1;
    void* keyFrame2;
    RtQuat q;
    RwV3d t;
};

// Stored key of scheme 1 (36 bytes in the 32-bit layout).
struct RpHAnimKeyFrame {
    RpHAnimKeyFrame* prevFrame;
    float time;
    RtQuat q;
    RwV3d t;
};

constexpr int32_t RpHAnimStdKeySchemeId = 1;
constexpr int32_t RpHAnimStdInterpKeySize = 36;
constexpr int32_t RpHAnimStdKeySize = 36;
static_assert(RtAnimInterpStride(RpHAnimStdInterpKeySize) >= sizeof(RpHAnimInterpFrame));
static_assert(RtAnimKeyStride(RpHAnimStdKeySize) >= sizeof(RpHAnimKeyFrame));

// The scheme record of the standard keys.
const RtAnimKeyFrameScheme& RpHAnimStdKeyScheme();

void RpHAnimStdKeyApply(void* matrix, void* interpFrame);
void RpHAnimStdKeyBlend(void* out, void* in1, void* in2, float alpha);
void RpHAnimStdKeyInterpolate(void* out, void* in1, void* in2, float time, void* customData);
void RpHAnimStdKeyAdd(void* out, void* in1, void* in2);
void RpHAnimStdKeyMakeRelative(void* frame, void* start);
RtAnimAnimation* RpHAnimStdKeyStreamRead(RwStream* stream, RtAnimAnimation* animation);
RwBool RpHAnimStdKeyStreamWrite(const RtAnimAnimation* animation, RwStream* stream);
int32_t RpHAnimStdKeyStreamGetSize(const RtAnimAnimation* animation);

// The quaternion and translation as a matrix (flags 3); the matrix's other words stay.
inline void RpHAnimKeyToMatrix(const RtQuat& q, const RwV3d& t, RwMatrix* m) {
    const float x = q.imag.x, y = q.imag.y, z = q.imag.z, w = q.real;
    m->right = RwV3d{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
    m->up = RwV3d{2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)};
    m->at = RwV3d{2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
    m->pos = t;
    m->flags = RwMatrixFlagRotation;
}

// The shared interpolation: rotation and translation between (q1, p1) and
// (q2, p2) at u; q2 is negated in place when the arc is shorter that way.
void RpHAnimSlerp(RtQuat& out, RwV3d& outT, const RtQuat& q1, RtQuat& q2, const RwV3d& p1, const RwV3d& p2,
                  float u);
// a (x) b, the Hamilton product.
RtQuat RpHAnimQuatMultiply(const RtQuat& a, const RtQuat& b);
// The inverse of q (all zero for a zero quaternion).
RtQuat RpHAnimQuatInverse(const RtQuat& q);
