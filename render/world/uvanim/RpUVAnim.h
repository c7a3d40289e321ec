#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpMaterial;
struct RtAnimAnimation;
struct RtAnimInterpolator;
struct RtDictSchema;
struct RwMatrix;
struct RwStream;

// The UV animation plug-in (id 0x135): keyframe animations of texture
// coordinates. An animation of scheme 0x1C0 (a 2D affine map per key) or
// 0x1C1 (angle, scales, shear, offsets per key) carries a custom record with
// its name and the texture-coordinate channel (0 or 1; 2 and above drive
// nothing) each of its first eight nodes drives. A material plays up to
// eight animations; applying them composes one matrix per channel and hands
// both to the material effects plug-in. Animations are reference counted:
// one reference per dictionary and per material slot that holds them.
// Failures answer null or false; nothing throws.

constexpr uint32_t RpPluginIdUVAnim = 0x135;
constexpr int32_t rpUVANIMLINEARKEYFRAMES = 0x1C0;
constexpr int32_t rpUVANIMPARAMKEYFRAMES = 0x1C1;
constexpr int32_t RpUVAnimMaxSlots = 8;
constexpr int32_t RpUVAnimMaxNodes = 8;
constexpr int32_t RpUVAnimNameLength = 32;
// Both key kinds take 32 bytes in the 32-bit layout.
constexpr int32_t RpUVAnimKeySize = 32;
constexpr uint32_t RpUVAnimDictChunk = 0x2B;

// The animation's custom data.
struct RpUVAnimCustomData {
    char name[RpUVAnimNameLength];  // zero-terminated within
    uint32_t nodeToUVChannelMap[RpUVAnimMaxNodes];
    int32_t refCount;
};

// Values: 0x1C0 u scale, u shear, v shear, v scale, u offset, v offset;
// 0x1C1 angle (radians), u scale, v scale, shear, u offset, v offset.
struct RpUVAnimKeyFrame {
    RpUVAnimKeyFrame* prevFrame;
    float time;
    float data[6];
};

struct RpUVAnimInterpFrame {
    RpUVAnimKeyFrame* keyFrame1;
    RpUVAnimKeyFrame* keyFrame2;
    float data[6];
};

// The material extension.
struct RpUVAnimMaterialExtension {
    RwMatrix* uv[2];  // null when no animation drives the channel
    RtAnimInterpolator* interp[RpUVAnimMaxSlots];
};

RwBool RpUVAnimPluginAttach();

// Fills the animation's custom record: up to 31 characters of the name,
// `numNodes` (at most 8) channel entries, one reference. Null when the
// animation is of neither UV scheme.
RtAnimAnimation* RpUVAnimCreateCustomData(RtAnimAnimation* animation, const char* name, int32_t numNodes,
                                          const uint32_t* nodeToChannel);
RpUVAnimCustomData* RpUVAnimGetCustomData(const RtAnimAnimation* animation);
RtAnimAnimation* RpUVAnimAddRef(RtAnimAnimation* animation);
// Drops one reference; the last destroys the animation. True.
RwBool RpUVAnimDestroy(RtAnimAnimation* animation);
// Two identity keys of scheme 0x1C0 at 0 and 1 s, node 0 on channel 0.
RtAnimAnimation* RpUVAnimCreateDefault(const char* name);
const char* RpUVAnimGetName(const RtAnimAnimation* animation);
// The "UVAnim" dictionary schema (dictionary chunk 0x2B of animation chunks 0x1B).
RtDictSchema* RpUVAnimGetDictSchema();

// Builds the channel matrices from the interpolators' current keys and hands
// them to RpMatFXMaterialSetUVTransformMatrices. Allocates nothing.
RpMaterial* RpUVAnimMaterialApplyInterpolators(RpMaterial* material);
RpMaterial* RpUVAnimMaterialSetCurrentTime(RpMaterial* material, float time);
RpMaterial* RpUVAnimMaterialAddAnimTime(RpMaterial* material, float deltaTime);
RwBool RpUVAnimMaterialIsAnimated(const RpMaterial* material);
// Null before the plug-in is attached.
RpUVAnimMaterialExtension* RpUVAnimMaterialGetExtension(const RpMaterial* material);
// Plays `animation` in `slot` (one more reference), replacing what the slot
// held, and makes the channel matrices; null on failure or a bad slot. For tools.
RpMaterial* RpUVAnimMaterialSetAnimation(RpMaterial* material, int32_t slot, RtAnimAnimation* animation);

// Key values from a matrix, for keys of scheme 0x1C0 and 0x1C1.
void RpUVAnimLinearKeyFrameDataFromMatrix(float data[6], const RwMatrix* matrix);
void RpUVAnimParamKeyFrameDataFromMatrix(float data[6], const RwMatrix* matrix);
// The matrix a key's values make (the schemes' apply callbacks).
void RpUVAnimLinearKeyFrameApply(void* matrix, void* interpFrame);
void RpUVAnimParamKeyFrameApply(void* matrix, void* interpFrame);
void RpUVAnimParamKeyFrameBlend(void* out, void* in1, void* in2, float alpha);
void RpUVAnimLinearKeyFrameBlend(void* out, void* in1, void* in2, float alpha);
void RpUVAnimLinearKeyFrameAdd(void* out, void* in1, void* in2);
void RpUVAnimLinearKeyFrameMulRecip(void* frame, void* start);
