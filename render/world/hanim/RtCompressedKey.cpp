/*
 * Turns keys of packed 16-bit floats into the interpolated frames that the scheme 1 callbacks work
 * on, and carries them to and from a stream. Reading fills the keys and the custom data of an
 * animation allocated beforehand; interpolation then unpacks two keys per call, blends them and
 * applies the custom data's scale and offset. The pack and unpack functions define the number
 * format the rest relies on, so they have to change as a pair. The scheme table hands these
 * functions to the animation system, and registration passes that table on.
 */
#include "render/world/hanim/RtCompressedKey.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"

#include <bit>
#include <cstring>

namespace {

// Bytes of one key on the stream: time, seven packed values, previous-key offset.
constexpr int32_t StreamKeySize = 22;
// Six floats, offset then scalar, which follow the last key on the stream.
constexpr int32_t CustomDataSize = 24;

// Components come back as stored, without renormalising the quaternion after the loss of
// precision.
RtQuat UnpackQuat(const RtCompressedKeyFrame& key) {
    return RtQuat{{RtCompressedKeyUnpackFloat(key.qx), RtCompressedKeyUnpackFloat(key.qy),
                   RtCompressedKeyUnpackFloat(key.qz)},
                  RtCompressedKeyUnpackFloat(key.qw)};
}

// Gives the stored translation, before the custom data's scalar and offset, which interpolation
// applies later.
RwV3d UnpackTranslation(const RtCompressedKeyFrame& key) {
    return RwV3d{RtCompressedKeyUnpackFloat(key.tx), RtCompressedKeyUnpackFloat(key.ty),
                 RtCompressedKeyUnpackFloat(key.tz)};
}

// Drops the constness of the animation: the reader fills the keys through this pointer.
RtCompressedKeyFrame* Keys(const RtAnimAnimation* animation) {
    return static_cast<RtCompressedKeyFrame*>(animation->pFrames);
}

// Low byte first, whatever the host's byte order; the writer splits its values the same way.
uint16_t U16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// Returns null so that a reader can raise the error and leave in one statement.
RtAnimAnimation* Fail(const char* what, int32_t index) {
    RwErrorRaise(0, RwErrStreamRead, "compressed key %d: %s", index, what);
    return nullptr;
}

}  // namespace

// Rounds to 11 mantissa bits, then moves the exponent from bias 127 to bias 112 so that it fits
// four bits. For example -0.75 is 0xBF400000 with exponent 126, so it packs as 0x8000 | 14 << 11 |
// 0x400 = 0xF400.
uint16_t RtCompressedKeyPackFloat(float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t exponent = bits >> 23 & 0xFF;
    const bool mantissaFull = (bits & 0x7FF000) == 0x7FF000;
    // Rounding is due when the 12 bits to be dropped are at least half a unit. Exponents up to 12
    // are left out because the half unit could not be a normal float, and the largest ones with a
    // full mantissa because the carry would reach infinity.
    if ((bits & 0xFFF) >= 0x800 && exponent > 12 && !(exponent >= 254 && mantissaFull)) {
        // A kept unit is 2^-11 of the value's power of two, so half of it has an exponent lower by
        // 12. It takes the value's sign, which moves the sum away from zero.
        const float half = std::bit_cast<float>((bits & 0x80000000u) | (exponent - 12) << 23);
        bits = std::bit_cast<uint32_t>(value + half);
    }
    bits &= ~0xFFFu;
    const uint16_t sign = uint16_t(bits >> 16 & 0x8000);
    // Read again because rounding can carry into the exponent: 1.999755859375 becomes 2.0, whose
    // exponent 128 then saturates.
    const uint32_t rounded = bits >> 23 & 0xFF;
    // Magnitudes from 2 up, infinities and NaNs included, take the largest packed value.
    if (rounded > 127)
        return uint16_t(sign | 0x7FFF);
    // Magnitudes below 2^-15 become a zero that keeps its sign.
    if (rounded < 112)
        return sign;
    return uint16_t(sign | (rounded - 112) << 11 | (bits >> 12 & 0x7FF));
}

float RtCompressedKeyUnpackFloat(uint16_t packed) {
    const uint32_t sign = uint32_t(packed & 0x8000) << 16;
    // Without this case the zero pattern would come out as 2^-15.
    if ((packed & 0x7FFF) == 0)
        return std::bit_cast<float>(sign);
    const uint32_t exponent = packed >> 11 & 0xF;
    const uint32_t mantissa = packed & 0x7FF;
    // Exact, as each packed value fits a float: 0xF400 has exponent 14 and mantissa 0x400, which
    // gives back -0.75.
    return std::bit_cast<float>(sign | (exponent + 112) << 23 | mantissa << 12);
}

// Both keys are unpacked on each call. The custom data is dereferenced unconditionally, so it must
// be present, and a time outside the two keys gives a factor outside 0 to 1, since nothing clamps
// it here.
void RtCompressedKeyInterpolate(void* out, void* in1, void* in2, float time, void* customData) {
    auto* o = static_cast<RpHAnimInterpFrame*>(out);
    const auto* k1 = static_cast<const RtCompressedKeyFrame*>(in1);
    const auto* k2 = static_cast<const RtCompressedKeyFrame*>(in2);
    const auto* custom = static_cast<const RtCompressedKeyFrameCustomData*>(customData);
    const float span = k2->time - k1->time;
    // Two keys at one time: the earlier one holds.
    const float u = span != 0.0f ? (time - k1->time) / span : 0.0f;
    RtQuat q2 = UnpackQuat(*k2);
    RpHAnimSlerp(o->q, o->t, UnpackQuat(*k1), q2, UnpackTranslation(*k1), UnpackTranslation(*k2), u);
    // Scale and offset are applied once, to the blended translation: 0.5 with scalar 10 and offset
    // 3 gives 8.
    o->t = RwV3d{o->t.x * custom->scalar.x + custom->offset.x, o->t.y * custom->scalar.y + custom->offset.y,
                 o->t.z * custom->scalar.z + custom->offset.z};
}

void RtCompressedKeyMakeRelative(void* frame, void* start) {
    auto* key = static_cast<RtCompressedKeyFrame*>(frame);
    const auto* s = static_cast<const RtCompressedKeyFrame*>(start);
    // The inverse of the start goes on the left, so a key equal to a unit start becomes the
    // identity, within packing precision.
    const RtQuat q = RpHAnimQuatMultiply(RpHAnimQuatInverse(UnpackQuat(*s)), UnpackQuat(*key));
    const RwV3d t = UnpackTranslation(*key);
    const RwV3d st = UnpackTranslation(*s);
    // Both keys are fully unpacked before this first store, so the start may be the very key being
    // changed. Results are packed again and so rounded and saturated.
    key->qx = RtCompressedKeyPackFloat(q.imag.x);
    key->qy = RtCompressedKeyPackFloat(q.imag.y);
    key->qz = RtCompressedKeyPackFloat(q.imag.z);
    key->qw = RtCompressedKeyPackFloat(q.real);
    key->tx = RtCompressedKeyPackFloat(t.x - st.x);
    key->ty = RtCompressedKeyPackFloat(t.y - st.y);
    key->tz = RtCompressedKeyPackFloat(t.z - st.z);
}

// The key count, key array and custom data block must be set up before the call. On failure the
// result is null, keys already read stay filled in, and nothing is released here.
RtAnimAnimation* RtCompressedKeyStreamRead(RwStream* stream, RtAnimAnimation* animation) {
    RtCompressedKeyFrame* keys = Keys(animation);
    for (int32_t i = 0; i < animation->numFrames; ++i) {
        // Keys pass through a byte buffer because the 22 stream bytes do not match the struct,
        // which begins with a pointer.
        uint8_t bytes[StreamKeySize];
        if (RwStreamRead(stream, bytes, sizeof(bytes)) != sizeof(bytes)) {
            RwErrorRaise(0, RwErrStreamRead, "compressed key %d cut short", i);
            return nullptr;
        }
        uint32_t offset;
        std::memcpy(&keys[i].time, bytes, 4);
        std::memcpy(&offset, bytes + 18, 4);
        // The offset must name a whole key of this animation.
        if (offset % RtCompressedKeySize != 0 || offset / RtCompressedKeySize >= uint32_t(animation->numFrames))
            return Fail("previous key outside the animation", i);
        // Stream offsets count 24 bytes per key even where wider pointers make the struct larger,
        // so 48 means key 2. The key pointed to may not have been read yet; just its address is
        // needed.
        keys[i].prevFrame = &keys[offset / RtCompressedKeySize];
        uint16_t* values[7] = {&keys[i].qx, &keys[i].qy, &keys[i].qz, &keys[i].qw,
                               &keys[i].tx, &keys[i].ty, &keys[i].tz};
        for (int v = 0; v < 7; ++v)
            *values[v] = U16(bytes + 4 + 2 * v);
    }
    float custom[6];
    if (RwStreamRead(stream, custom, sizeof(custom)) != sizeof(custom)) {
        RwErrorRaise(0, RwErrStreamRead, "compressed keys: custom data cut short");
        return nullptr;
    }
    auto* data = static_cast<RtCompressedKeyFrameCustomData*>(animation->customData);
    data->offset = RwV3d{custom[0], custom[1], custom[2]};
    data->scalar = RwV3d{custom[3], custom[4], custom[5]};
    return animation;
}

// Stops at the first failed write, leaving the earlier keys on the stream.
RwBool RtCompressedKeyStreamWrite(const RtAnimAnimation* animation, RwStream* stream) {
    const RtCompressedKeyFrame* keys = Keys(animation);
    for (int32_t i = 0; i < animation->numFrames; ++i) {
        const RtCompressedKeyFrame& key = keys[i];
        uint8_t bytes[StreamKeySize];
        std::memcpy(bytes, &key.time, 4);
        const uint16_t values[7] = {key.qx, key.qy, key.qz, key.qw, key.tx, key.ty, key.tz};
        for (int v = 0; v < 7; ++v) {
            bytes[4 + 2 * v] = uint8_t(values[v]);
            bytes[5 + 2 * v] = uint8_t(values[v] >> 8);
        }
        // A key without a previous one is written as referring to key 0.
        const int32_t offset = key.prevFrame ? int32_t(key.prevFrame - keys) * RtCompressedKeySize : 0;
        // Key 3 is written as 72, which the reader divides back to 3. A null link becomes 0 and so
        // reads back as a pointer to key 0.
        std::memcpy(bytes + 18, &offset, 4);
        if (!RwStreamWrite(stream, bytes, sizeof(bytes)))
            return 0;
    }
    const auto* data = static_cast<const RtCompressedKeyFrameCustomData*>(animation->customData);
    const float custom[6] = {data->offset.x, data->offset.y, data->offset.z,
                             data->scalar.x, data->scalar.y, data->scalar.z};
    return RwStreamWriteReal(stream, custom, sizeof(custom)) != nullptr;
}

// Must match what the writer emits: 10 keys take 22 * 10 + 24 = 244 bytes.
int32_t RtCompressedKeyStreamGetSize(const RtAnimAnimation* animation) {
    return StreamKeySize * animation->numFrames + CustomDataSize;
}

const RtAnimKeyFrameScheme& RtCompressedKeyScheme() {
    // Built on the first call and kept until the program ends, so the address given at
    // registration stays valid.
    static const RtAnimKeyFrameScheme scheme = {
        RtCompressedKeySchemeId,   RpHAnimStdInterpKeySize,     RtCompressedKeySize,
        RpHAnimStdKeyApply,        RpHAnimStdKeyBlend,          RtCompressedKeyInterpolate,
        RpHAnimStdKeyAdd,          RtCompressedKeyMakeRelative, RtCompressedKeyStreamRead,
        RtCompressedKeyStreamWrite, RtCompressedKeyStreamGetSize, CustomDataSize,
    };
    return scheme;
}

RwBool RtCompressedKeyFrameRegister() {
    return EngineAnimRegisterScheme(&RtCompressedKeyScheme());
}
