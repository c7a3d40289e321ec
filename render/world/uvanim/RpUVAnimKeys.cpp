/*
 * Implements the two UV keyframe schemes: how keys are interpolated, blended, turned into a matrix
 * and streamed. RpUVAnimLinearScheme and RpUVAnimParamScheme bundle these functions into records
 * for the animation system. Both share one stream format and differ in their arithmetic: linear
 * keys hold matrix elements directly, while param keys hold an angle that needs its own
 * interpolation and a rotation about the texture centre. Interpolation goes from two keys to an
 * interpolated frame, and the apply functions turn such a frame into a matrix.
 */
#include "render/world/uvanim/RpUVAnimKeys.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwStream.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;
constexpr float DegreesPerRadian = 57.295776f;
// Stream bytes before the keys: a word, the name, the channel map.
constexpr int32_t StreamHeaderBytes = 4 + RpUVAnimNameLength + 4 * RpUVAnimMaxNodes;
constexpr int32_t StreamKeyBytes = 32;

// The key size of 32 describes the layout with 4-byte pointers. With 8-byte pointers both structs
// grow to 40 bytes, so the strides have to leave room for that.
static_assert(RtAnimKeyStride(RpUVAnimKeySize) >= sizeof(RpUVAnimKeyFrame));
static_assert(RtAnimInterpStride(RpUVAnimKeySize) >= sizeof(RpUVAnimInterpFrame));

RpUVAnimKeyFrame* Keys(const RtAnimAnimation* animation) {
    return static_cast<RpUVAnimKeyFrame*>(animation->pFrames);
}

// Starting at index 1 leaves element 0 alone, which the param scheme uses because its angle needs
// AngleLerp.
void Lerp(float* out, const float* a, const float* b, float t, int32_t from) {
    for (int32_t i = from; i < 6; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

// The angle the short way round.
float AngleLerp(float a, float b, float t) {
    // From 3.0 to -3.0 the plain difference is -6.0; adding a turn makes it about 0.283, so
    // halfway gives about 3.14 and not 0. One turn at most is corrected, and the result may lie
    // outside -Pi to Pi.
    float difference = b - a;
    if (difference < -Pi)
        difference += TwoPi;
    else if (difference > Pi)
        difference -= TwoPi;
    return a + difference * t;
}

float Fraction(const RpUVAnimKeyFrame* a, const RpUVAnimKeyFrame* b, float time) {
    const float span = b->time - a->time;
    // Two keys at the same time give 0, that is the first key, where a division would give no
    // usable number. For keys at 1 s and 3 s, time 1.5 gives 0.25. Times outside the span are not
    // clamped.
    return span != 0.0f ? (time - a->time) / span : 0.0f;
}

// Writes only the data of the output frame; its key pointers stay as they were.
void LinearInterpolate(void* out, void* in1, void* in2, float time, void*) {
    auto* a = static_cast<RpUVAnimKeyFrame*>(in1);
    auto* b = static_cast<RpUVAnimKeyFrame*>(in2);
    Lerp(static_cast<RpUVAnimInterpFrame*>(out)->data, a->data, b->data, Fraction(a, b, time), 0);
}

void ParamInterpolate(void* out, void* in1, void* in2, float time, void*) {
    auto* a = static_cast<RpUVAnimKeyFrame*>(in1);
    auto* b = static_cast<RpUVAnimKeyFrame*>(in2);
    auto* o = static_cast<RpUVAnimInterpFrame*>(out);
    const float t = Fraction(a, b, time);
    Lerp(o->data, a->data, b->data, t, 1);
    o->data[0] = AngleLerp(a->data[0], b->data[0], t);
}

// The param scheme has no add or inverse step, so these leave their arguments unchanged and merely
// fill its record.
void NoAdd(void*, void*, void*) {}
void NoMulRecip(void*, void*) {}

// The animation must come with numFrames set and with room for its keys and custom record, as this
// only fills them.
RtAnimAnimation* StreamRead(RwStream* stream, RtAnimAnimation* animation) {
    // 17 words, or 68 bytes: one leading word that is read but not used, 8 words of name and 8 of
    // channel map.
    int32_t header[1 + RpUVAnimNameLength / 4 + RpUVAnimMaxNodes];
    if (!RwStreamReadInt32(stream, header, sizeof(header)))
        return nullptr;
    auto* custom = static_cast<RpUVAnimCustomData*>(animation->customData);
    std::memcpy(custom->name, &header[1], RpUVAnimNameLength);
    // Forces an end within the array, since the stored name may fill all 32 bytes.
    custom->name[RpUVAnimNameLength - 1] = '\0';
    for (int32_t i = 0; i < RpUVAnimMaxNodes; ++i)
        custom->nodeToUVChannelMap[i] = uint32_t(header[1 + RpUVAnimNameLength / 4 + i]);
    custom->refCount = 1;
    RpUVAnimKeyFrame* keys = Keys(animation);
    for (int32_t i = 0; i < animation->numFrames; ++i) {
        int32_t words[8];
        if (!RwStreamReadInt32(stream, words, sizeof(words)))
            return nullptr;
        // The previous key must be a key of this animation.
        if (words[7] < 0 || words[7] >= animation->numFrames) {
            RwErrorRaise(0, RwErrStreamRead, "UV key %d names previous key %d of %d", i, words[7],
                         animation->numFrames);
            return nullptr;
        }
        // Copied bit for bit, because the words were read as integers but hold floats: time in
        // word 0, values in words 1 to 6, and the index of the previous key in word 7.
        std::memcpy(&keys[i].time, &words[0], 4);
        std::memcpy(keys[i].data, &words[1], 24);
        keys[i].prevFrame = &keys[words[7]];
    }
    return animation;
}

RwBool StreamWrite(const RtAnimAnimation* animation, RwStream* stream) {
    const auto* custom = static_cast<const RpUVAnimCustomData*>(animation->customData);
    int32_t header[1 + RpUVAnimNameLength / 4 + RpUVAnimMaxNodes] = {};
    std::memcpy(&header[1], custom->name, RpUVAnimNameLength);
    for (int32_t i = 0; i < RpUVAnimMaxNodes; ++i)
        header[1 + RpUVAnimNameLength / 4 + i] = int32_t(custom->nodeToUVChannelMap[i]);
    if (!RwStreamWriteInt32(stream, header, sizeof(header)))
        return 0;
    const RpUVAnimKeyFrame* keys = Keys(animation);
    for (int32_t i = 0; i < animation->numFrames; ++i) {
        int32_t words[8];
        std::memcpy(&words[0], &keys[i].time, 4);
        std::memcpy(&words[1], keys[i].data, 24);
        // Pointers are stored as key indices. A null one becomes 0, so it comes back from
        // StreamRead pointing at the first key.
        words[7] = keys[i].prevFrame ? int32_t(keys[i].prevFrame - keys) : 0;
        if (!RwStreamWriteInt32(stream, words, sizeof(words)))
            return 0;
    }
    return 1;
}

// Must match what StreamWrite puts out: two keys give 68 + 2 * 32 = 132 bytes.
int32_t StreamGetSize(const RtAnimAnimation* animation) {
    return StreamHeaderBytes + StreamKeyBytes * animation->numFrames;
}

}  // namespace

void RpUVAnimLinearKeyFrameApply(void* matrix, void* interpFrame) {
    auto* m = static_cast<RwMatrix*>(matrix);
    const float* e = static_cast<RpUVAnimInterpFrame*>(interpFrame)->data;
    m->right = RwV3d{e[0], e[1], 0.0f};
    m->up = RwV3d{e[2], e[3], 0.0f};
    m->at = RwV3d{0.0f, 0.0f, 0.0f};
    m->pos = RwV3d{e[4], e[5], 0.0f};
    // Needed after writing the vectors directly, so that the matrix's own record of its kind is
    // brought up to date.
    RwMatrixUpdate(m);
}

void RpUVAnimParamKeyFrameApply(void* matrix, void* interpFrame) {
    auto* m = static_cast<RwMatrix*>(matrix);
    const float* e = static_cast<RpUVAnimInterpFrame*>(interpFrame)->data;
    m->right = RwV3d{e[1], e[3], 0.0f};
    m->up = RwV3d{0.0f, e[2], 0.0f};
    m->at = RwV3d{0.0f, 0.0f, 0.0f};
    m->pos = RwV3d{e[4], e[5], 0.0f};
    RwMatrixUpdate(m);
    // Turns the texture about its centre.
    static const RwV3d ToCentre{-0.5f, -0.5f, 0.0f};
    static const RwV3d Back{0.5f, 0.5f, 0.0f};
    static const RwV3d Axis{0.0f, 0.0f, 1.0f};
    // The three steps are applied after the scale, shear and offset already in the matrix. Moving
    // the centre to the origin, turning and moving back keeps the point (0.5, 0.5) in place under
    // the turn; another order would swing the texture about a corner. RwMatrixRotate takes
    // degrees, hence the conversion.
    RwMatrixTranslate(m, &ToCentre, RwCombinePostConcat);
    RwMatrixRotate(m, &Axis, e[0] * DegreesPerRadian, RwCombinePostConcat);
    RwMatrixTranslate(m, &Back, RwCombinePostConcat);
}

void RpUVAnimLinearKeyFrameBlend(void* out, void* in1, void* in2, float alpha) {
    Lerp(static_cast<RpUVAnimInterpFrame*>(out)->data, static_cast<RpUVAnimInterpFrame*>(in1)->data,
         static_cast<RpUVAnimInterpFrame*>(in2)->data, alpha, 0);
}

void RpUVAnimParamKeyFrameBlend(void* out, void* in1, void* in2, float alpha) {
    float* o = static_cast<RpUVAnimInterpFrame*>(out)->data;
    const float* a = static_cast<RpUVAnimInterpFrame*>(in1)->data;
    const float* b = static_cast<RpUVAnimInterpFrame*>(in2)->data;
    const float angle = AngleLerp(a[0], b[0], alpha);
    Lerp(o, a, b, alpha, 1);
    o[0] = angle;
}

// Multiplies the 2x2 parts, in1 on the left, but simply sums the offsets. The product goes through
// a temporary so that out may be one of the inputs.
void RpUVAnimLinearKeyFrameAdd(void* out, void* in1, void* in2) {
    float* o = static_cast<RpUVAnimInterpFrame*>(out)->data;
    const float* a = static_cast<RpUVAnimInterpFrame*>(in1)->data;
    const float* b = static_cast<RpUVAnimInterpFrame*>(in2)->data;
    const float r[6] = {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                        a[2] * b[1] + a[3] * b[3], a[4] + b[4],               a[5] + b[5]};
    std::memcpy(o, r, sizeof(r));
}

// Replaces the frame by its difference from start: the inverse of start's 2x2 part times the
// frame's, and the offsets subtracted. RpUVAnimLinearKeyFrameAdd with start as in1 undoes this.
// Both arguments are key frames here, not interpolated frames, and the data may sit at a different
// offset in those.
void RpUVAnimLinearKeyFrameMulRecip(void* frame, void* start) {
    float* k = static_cast<RpUVAnimKeyFrame*>(frame)->data;
    const float* s = static_cast<RpUVAnimKeyFrame*>(start)->data;
    const float d = s[0] * s[3] - s[1] * s[2];
    // A singular start has no inverse, so the 2x2 part is then left as it is and only the offsets
    // change.
    if (d != 0.0f) {
        // Each result needs the old values, which the assignments below overwrite.
        const float k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
        k[0] = (s[3] * k0 - s[1] * k2) / d;
        k[1] = (s[3] * k1 - s[1] * k3) / d;
        k[2] = (s[0] * k2 - s[2] * k0) / d;
        k[3] = (s[0] * k3 - s[2] * k1) / d;
    }
    k[4] -= s[4];
    k[5] -= s[5];
}

void RpUVAnimLinearKeyFrameDataFromMatrix(float data[6], const RwMatrix* matrix) {
    data[0] = matrix->right.x;
    data[1] = matrix->right.y;
    data[2] = matrix->up.x;
    data[3] = matrix->up.y;
    data[4] = matrix->pos.x;
    data[5] = matrix->pos.y;
}

// Works backwards from RpUVAnimParamKeyFrameApply: it takes the angle from the matrix, turns a
// copy back by it about the centre, then reads scales, shear and offsets from what remains. An
// identity matrix gives angle 0, scales 1, shear 0 and offsets 0.
void RpUVAnimParamKeyFrameDataFromMatrix(float data[6], const RwMatrix* matrix) {
    const float angle = std::atan2(-matrix->up.x, matrix->right.x);
    RwMatrix m = *matrix;
    static const RwV3d ToCentre{-0.5f, -0.5f, 0.0f};
    static const RwV3d Back{0.5f, 0.5f, 0.0f};
    static const RwV3d Axis{0.0f, 0.0f, 1.0f};
    RwMatrixTranslate(&m, &ToCentre, RwCombinePostConcat);
    RwMatrixRotate(&m, &Axis, angle * -DegreesPerRadian, RwCombinePostConcat);
    RwMatrixTranslate(&m, &Back, RwCombinePostConcat);
    data[0] = angle;
    data[1] = m.right.x;
    data[2] = m.up.y;
    data[3] = m.right.y;
    data[4] = m.pos.x;
    data[5] = m.pos.y;
}

const RtAnimKeyFrameScheme& RpUVAnimLinearScheme() {
    // The entries are matched by position, so their order must follow the struct. The apply and
    // inverse functions have the same signature, so swapping them would still compile.
    static const RtAnimKeyFrameScheme scheme = {
        rpUVANIMLINEARKEYFRAMES,     RpUVAnimKeySize,           RpUVAnimKeySize,
        RpUVAnimLinearKeyFrameApply, RpUVAnimLinearKeyFrameBlend, LinearInterpolate,
        RpUVAnimLinearKeyFrameAdd,   RpUVAnimLinearKeyFrameMulRecip, StreamRead,
        StreamWrite,                 StreamGetSize,             int32_t(sizeof(RpUVAnimCustomData)),
    };
    return scheme;
}

const RtAnimKeyFrameScheme& RpUVAnimParamScheme() {
    // The streaming functions and custom record size are the same as in the linear scheme, so only
    // the scheme id tells which meaning the six values have.
    static const RtAnimKeyFrameScheme scheme = {
        rpUVANIMPARAMKEYFRAMES,     RpUVAnimKeySize,          RpUVAnimKeySize,
        RpUVAnimParamKeyFrameApply, RpUVAnimParamKeyFrameBlend, ParamInterpolate,
        NoAdd,                      NoMulRecip,               StreamRead,
        StreamWrite,                StreamGetSize,            int32_t(sizeof(RpUVAnimCustomData)),
    };
    return scheme;
}
