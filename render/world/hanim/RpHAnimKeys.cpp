/*
 * Implements the standard float keys: the quaternion arithmetic, the callbacks that work on keys,
 * and the stream form. A scheme record gathers the callbacks so that an interpolator can reach
 * them through pointers. Interpolating and blending share one spherical blend, while adding and
 * making relative are built on the quaternion product. In memory a key points to its previous key;
 * on the stream that link is a byte offset, converted on reading and writing.
 */
#include "render/world/hanim/RpHAnimKeys.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"

#include <cmath>
#include <cstring>

namespace {

// Bytes of one key on the stream: time, quaternion, translation, previous-key offset.
constexpr int32_t StreamKeySize = 36;

// The cosine of the angle between two unit quaternions, or the squared length when both arguments
// are the same.
float Dot(const RtQuat& a, const RtQuat& b) {
    return a.imag.x * b.imag.x + a.imag.y * b.imag.y + a.imag.z * b.imag.z + a.real * b.real;
}

RpHAnimKeyFrame* Keys(const RtAnimAnimation* animation) {
    return static_cast<RpHAnimKeyFrame*>(animation->pFrames);
}

RtAnimAnimation* Fail(const char* what, int32_t index) {
    RwErrorRaise(0, RwErrStreamRead, "standard key %d: %s", index, what);
    return nullptr;
}

}  // namespace

// Nothing is clamped, so u outside 0 to 1 extrapolates.
void RpHAnimSlerp(RtQuat& out, RwV3d& outT, const RtQuat& q1, RtQuat& q2, const RwV3d& p1, const RwV3d& p2,
                  float u) {
    outT.x = p1.x + (p2.x - p1.x) * u;
    outT.y = p1.y + (p2.y - p1.y) * u;
    outT.z = p1.z + (p2.z - p1.z) * u;
    float c = Dot(q1, q2);
    // q and -q are the same rotation, so a negative cosine means the other sign of q2 is nearer.
    // The change stays in the caller's key, which therefore has to be writable.
    if (c < 0.0f) {
        c = -c;
        q2 = RtQuat{{-q2.imag.x, -q2.imag.y, -q2.imag.z}, -q2.real};
    }
    float w1 = 1.0f - u;
    float w2 = u;
    // Near-equal rotations keep the linear weights, because the sine would approach zero and
    // rounding could push c past 1, where acos gives no number. For c = 0.5 and u = 0.5, theta is
    // 60 degrees and both weights are sin 30 / sin 60, about 0.577.
    if (c < 0.999f) {
        const float theta = std::acos(c);
        const float inverseSine = 1.0f / std::sin(theta);
        w1 = std::sin((1.0f - u) * theta) * inverseSine;
        w2 = std::sin(u * theta) * inverseSine;
    }
    out.imag.x = w1 * q1.imag.x + w2 * q2.imag.x;
    out.imag.y = w1 * q1.imag.y + w2 * q2.imag.y;
    out.imag.z = w1 * q1.imag.z + w2 * q2.imag.z;
    out.real = w1 * q1.real + w2 * q2.real;
}

// The order of the arguments matters: swapping a and b gives a different rotation in general.
RtQuat RpHAnimQuatMultiply(const RtQuat& a, const RtQuat& b) {
    const float ax = a.imag.x, ay = a.imag.y, az = a.imag.z, aw = a.real;
    const float bx = b.imag.x, by = b.imag.y, bz = b.imag.z, bw = b.real;
    return RtQuat{{aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                   aw * bz + ax * by - ay * bx + az * bw},
                  aw * bw - ax * bx - ay * by - az * bz};
}

// The conjugate divided by the squared length, so it also inverts quaternions that are not of unit
// length.
RtQuat RpHAnimQuatInverse(const RtQuat& q) {
    const float n = Dot(q, q);
    if (n <= 0.0f)
        return RtQuat{{0, 0, 0}, 0};
    return RtQuat{{-q.imag.x / n, -q.imag.y / n, -q.imag.z / n}, q.real / n};
}

void RpHAnimStdKeyApply(void* matrix, void* interpFrame) {
    const auto* key = static_cast<const RpHAnimInterpFrame*>(interpFrame);
    RpHAnimKeyToMatrix(key->q, key->t, static_cast<RwMatrix*>(matrix));
}

// Alpha 0 gives in1 and alpha 1 gives in2. The key pointers in `out` are not touched, and in2's
// quaternion may change sign.
void RpHAnimStdKeyBlend(void* out, void* in1, void* in2, float alpha) {
    auto* o = static_cast<RpHAnimInterpFrame*>(out);
    auto* a = static_cast<RpHAnimInterpFrame*>(in1);
    auto* b = static_cast<RpHAnimInterpFrame*>(in2);
    RpHAnimSlerp(o->q, o->t, a->q, b->q, a->t, b->t, alpha);
}

void RpHAnimStdKeyInterpolate(void* out, void* in1, void* in2, float time, void*) {
    auto* o = static_cast<RpHAnimInterpFrame*>(out);
    auto* k1 = static_cast<RpHAnimKeyFrame*>(in1);
    auto* k2 = static_cast<RpHAnimKeyFrame*>(in2);
    const float span = k2->time - k1->time;
    // Two keys at one time: the earlier one holds.
    const float u = span != 0.0f ? (time - k1->time) / span : 0.0f;
    RpHAnimSlerp(o->q, o->t, k1->q, k2->q, k1->t, k2->t, u);
}

// Translations are summed as they are, without being rotated by the other key.
void RpHAnimStdKeyAdd(void* out, void* in1, void* in2) {
    auto* o = static_cast<RpHAnimInterpFrame*>(out);
    const auto* a = static_cast<const RpHAnimInterpFrame*>(in1);
    const auto* b = static_cast<const RpHAnimInterpFrame*>(in2);
    o->q = RpHAnimQuatMultiply(a->q, b->q);
    o->t = RwV3d{a->t.x + b->t.x, a->t.y + b->t.y, a->t.z + b->t.z};
}

// Undone by the add callback: adding the result to `start` gives start * (inverse(start) * key),
// which is the key again for any non-zero start quaternion. `start` must still hold its original
// value when this runs.
void RpHAnimStdKeyMakeRelative(void* frame, void* start) {
    auto* key = static_cast<RpHAnimKeyFrame*>(frame);
    const auto* s = static_cast<const RpHAnimKeyFrame*>(start);
    key->q = RpHAnimQuatMultiply(RpHAnimQuatInverse(s->q), key->q);
    key->t = RwV3d{key->t.x - s->t.x, key->t.y - s->t.y, key->t.z - s->t.z};
}

// Fills an animation that already has room for numFrames keys. On failure the keys read so far
// stay filled and the animation is not freed here.
RtAnimAnimation* RpHAnimStdKeyStreamRead(RwStream* stream, RtAnimAnimation* animation) {
    RpHAnimKeyFrame* keys = Keys(animation);
    for (int32_t i = 0; i < animation->numFrames; ++i) {
        int32_t words[9];
        if (!RwStreamReadInt32(stream, words, sizeof(words)))
            return Fail("cut short", i);
        float values[8];
        // Copies the first eight words bit for bit into floats; the ninth stays an integer.
        std::memcpy(values, words, sizeof(values));
        // As an unsigned value a negative offset becomes a huge one and fails the test below.
        const uint32_t offset = uint32_t(words[8]);
        // The offset must name a whole key of this animation.
        if (offset % StreamKeySize != 0 || offset / StreamKeySize >= uint32_t(animation->numFrames))
            return Fail("previous key outside the animation", i);
        // Offset 72 names key 2. The key may lie further on, as when a first key refers to its
        // node's second key.
        keys[i].prevFrame = &keys[offset / StreamKeySize];
        keys[i].time = values[0];
        keys[i].q = RtQuat{{values[1], values[2], values[3]}, values[4]};
        keys[i].t = RwV3d{values[5], values[6], values[7]};
    }
    return animation;
}

RwBool RpHAnimStdKeyStreamWrite(const RtAnimAnimation* animation, RwStream* stream) {
    const RpHAnimKeyFrame* keys = Keys(animation);
    for (int32_t i = 0; i < animation->numFrames; ++i) {
        const RpHAnimKeyFrame& key = keys[i];
        const float values[8] = {key.time,       key.q.imag.x, key.q.imag.y, key.q.imag.z,
                                 key.q.real,     key.t.x,      key.t.y,      key.t.z};
        // A key without a previous one is written as referring to key 0.
        const int32_t offset = key.prevFrame ? int32_t(key.prevFrame - keys) * StreamKeySize : 0;
        if (!RwStreamWriteReal(stream, values, sizeof(values)) || !RwStreamWriteInt32(stream, &offset, 4))
            return 0;
    }
    return 1;
}

int32_t RpHAnimStdKeyStreamGetSize(const RtAnimAnimation* animation) {
    return StreamKeySize * animation->numFrames;
}

const RtAnimKeyFrameScheme& RpHAnimStdKeyScheme() {
    // One static record serves all callers, and engine start registers it by address.
    static const RtAnimKeyFrameScheme scheme = {
        RpHAnimStdKeySchemeId,    RpHAnimStdInterpKeySize,   RpHAnimStdKeySize,          RpHAnimStdKeyApply,
        RpHAnimStdKeyBlend,       RpHAnimStdKeyInterpolate,  RpHAnimStdKeyAdd,           RpHAnimStdKeyMakeRelative,
        RpHAnimStdKeyStreamRead,  RpHAnimStdKeyStreamWrite,  RpHAnimStdKeyStreamGetSize, 0,
    };
    return scheme;
}
