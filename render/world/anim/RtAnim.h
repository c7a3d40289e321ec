#pragma once

#include "render/core/RwTypes.h"

#include <cstddef>
#include <cstdint>

struct RwMatrix;
struct RwStream;
struct RtAnimAnimation;
struct RtAnimInterpolator;

// The keyframe animation toolkit (engine plug-in 0x1B7). It knows nothing of
// what a key means: every kind of key is a registered scheme, a record of
// sizes and callbacks. Failures are raised as {0x1B7, code} and answered with
// null or false; nothing throws.
//
// Key sizes in scheme records, interpolators and files are counted as in the
// file's 32-bit layout, where every pointer slot takes 4 bytes (the standard
// key is 36). In memory a key begins with native pointers, so it takes
// RtAnimKeyStride (stored keys: one pointer) or RtAnimInterpStride
// (interpolated keys: two pointers) bytes.

constexpr uint32_t RtAnimPluginId = 0x1B7;
constexpr uint32_t RtAnimErrDuplicateScheme = 0;
constexpr uint32_t RtAnimErrSchemeTableFull = 1;
constexpr uint32_t RtAnimErrNoScheme = 2;
constexpr int32_t RtAnimMaxSchemes = 16;
constexpr uint32_t RtAnimChunkAnimation = 27;
constexpr int32_t RtAnimStreamFormat = 0x100;
// Payload bytes before the scheme's own part: format, scheme, keys, flags, duration.
constexpr int32_t RtAnimStreamHeaderSize = 20;

// The start of every stored key: the key of the same node before it in time.
struct RtAnimKeyFrameHeader {
    void* prevFrame;
    float time;
};

// The start of every interpolated key: the stored keys the node's time lies between.
struct RtAnimInterpFrameHeader {
    void* keyFrame1;
    void* keyFrame2;
};

using RtAnimKeyFrameApplyCallBack = void (*)(void* matrix, void* interpFrame);
using RtAnimKeyFrameBlendCallBack = void (*)(void* out, void* in1, void* in2, float alpha);
using RtAnimKeyFrameInterpolateCallBack = void (*)(void* out, void* in1, void* in2, float time, void* customData);
using RtAnimKeyFrameAddCallBack = void (*)(void* out, void* in1, void* in2);
using RtAnimKeyFrameMulRecipCallBack = void (*)(void* frame, void* start);
// Reads the keys and the custom data of `animation` (created with its key
// count); null on a short or malformed read.
using RtAnimKeyFrameStreamReadCallBack = RtAnimAnimation* (*)(RwStream* stream, RtAnimAnimation* animation);
using RtAnimKeyFrameStreamWriteCallBack = RwBool (*)(const RtAnimAnimation* animation, RwStream* stream);
using RtAnimKeyFrameStreamGetSizeCallBack = int32_t (*)(const RtAnimAnimation* animation);

struct RtAnimKeyFrameScheme {
    int32_t customType;           // the scheme id
    int32_t keyFrameSize;         // interpolated key, 32-bit layout bytes
    int32_t animKeyFrameSize;     // stored key, 32-bit layout bytes
    RtAnimKeyFrameApplyCallBack keyFrameApplyCB;
    RtAnimKeyFrameBlendCallBack keyFrameBlendCB;
    RtAnimKeyFrameInterpolateCallBack keyFrameInterpolateCB;
    RtAnimKeyFrameAddCallBack keyFrameAddCB;
    RtAnimKeyFrameMulRecipCallBack keyFrameMulRecipCB;
    RtAnimKeyFrameStreamReadCallBack keyFrameStreamReadCB;
    RtAnimKeyFrameStreamWriteCallBack keyFrameStreamWriteCB;
    RtAnimKeyFrameStreamGetSizeCallBack keyFrameStreamGetSizeCB;
    int32_t customDataSize;       // bytes after the keys of every animation
};

// Keys of `numFrames` x RtAnimKeyStride bytes and then the custom data follow
// the record in its one allocation.
struct RtAnimAnimation {
    RtAnimKeyFrameScheme* interpInfo;
    int32_t numFrames;
    int32_t flags;  // kept and saved, not interpreted
    float duration;
    void* pFrames;
    void* customData;  // null when the scheme has none
};

// Called when the interpolator crosses its callback time or wraps; a null
// answer clears the callback so it runs once.
using RtAnimCallBack = RtAnimInterpolator* (*)(RtAnimInterpolator* interpolator, void* data);

// Plays an animation over `numNodes` node keys that follow the record in its
// one allocation (room of RtAnimInterpStride(maxInterpKeyFrameSize) each).
// Released with RwFree.
struct RtAnimInterpolator {
    RtAnimAnimation* pCurrentAnim;
    float currentTime;
    void* pNextFrame;  // null after a step backwards: the next forward step rebuilds the pairs
    RtAnimCallBack pAnimCallBack;
    void* pAnimCallBackData;
    float animCallBackTime;
    RtAnimCallBack pAnimLoopCallBack;
    void* pAnimLoopCallBackData;
    int32_t maxInterpKeyFrameSize;
    int32_t currentInterpKeyFrameSize;
    int32_t currentAnimKeyFrameSize;  // -1 until an animation is set
    int32_t numNodes;
    int32_t isSubInterpolator;
    int32_t offsetInParent;
    RtAnimInterpolator* parentAnimation;  // itself unless a sub-interpolator
    RtAnimKeyFrameApplyCallBack keyFrameApplyCB;
    RtAnimKeyFrameBlendCallBack keyFrameBlendCB;
    RtAnimKeyFrameInterpolateCallBack keyFrameInterpolateCB;
    RtAnimKeyFrameAddCallBack keyFrameAddCB;
};

// Native bytes of a stored or interpolated key of `size` 32-bit layout bytes.
constexpr size_t RtAnimKeyStride(int32_t size) {
    return (size_t(size) + sizeof(void*) - 4 + alignof(void*) - 1) & ~(alignof(void*) - 1);
}
constexpr size_t RtAnimInterpStride(int32_t size) {
    return (size_t(size) + 2 * (sizeof(void*) - 4) + alignof(void*) - 1) & ~(alignof(void*) - 1);
}

// Node key `index` of the interpolator's current layout.
inline void* RtAnimInterpolatorGetInterpFrame(RtAnimInterpolator* interpolator, int32_t index) {
    return reinterpret_cast<char*>(interpolator + 1) +
           size_t(index) * RtAnimInterpStride(interpolator->currentInterpKeyFrameSize);
}
// Stored key `index` of an animation.
inline void* RtAnimAnimationGetKey(const RtAnimAnimation* animation, int32_t index) {
    return static_cast<char*>(animation->pFrames) + size_t(index) * RtAnimKeyStride(animation->interpInfo->animKeyFrameSize);
}

// Registers the toolkit on the engine; its stop empties the scheme table.
RwBool RtAnimInitialize();
// Copies the record into the table; false when 16 are registered or the id is known.
RwBool EngineAnimRegisterScheme(const RtAnimKeyFrameScheme* scheme);
// The registered record, or null with {0x1B7, 2}.
RtAnimKeyFrameScheme* RtAnimGetScheme(int32_t id);

// Keys left for the caller or a stream reader to fill; null for an unknown
// scheme, a negative count or no memory.
RtAnimAnimation* RtAnimAnimationCreate(int32_t schemeId, int32_t numKeys, int32_t flags, float duration);
RwBool RtAnimAnimationDestroy(RtAnimAnimation* animation);
// 0 when key 0 refers to itself; else the index of the first later key that
// refers to key 0 (the node count); 0 when there is none.
int32_t RtAnimAnimationGetNumNodes(const RtAnimAnimation* animation);
// The first animation chunk of the file, or null.
RtAnimAnimation* RtAnimAnimationRead(const char* fileName);
// The payload after the chunk header. The key count is bounded by the bytes the
// stream has left, and by RtAnimMaxStreamBytes (a few seconds of a hundred
// bones take well under a megabyte).
RtAnimAnimation* RtAnimAnimationStreamRead(RwStream* stream);
// As above within a chunk of `length` payload bytes.
RtAnimAnimation* RtAnimAnimationStreamReadChunk(RwStream* stream, uint32_t length);
RwBool RtAnimAnimationStreamWrite(const RtAnimAnimation* animation, RwStream* stream);
// Payload bytes: 20 + the scheme's stream size.
int32_t RtAnimAnimationStreamGetSize(const RtAnimAnimation* animation);
constexpr uint32_t RtAnimMaxStreamBytes = 16u << 20;

// Node keys not cleared: set an animation before reading them.
RtAnimInterpolator* EngineAnimInterpolatorCreate(int32_t numNodes, int32_t maxKeySize);
// keySize -1 takes the parent's maximum.
RtAnimInterpolator* RtAnimInterpolatorCreateSub(RtAnimInterpolator* parent, int32_t firstNode, int32_t numNodes,
                                                int32_t keySize);
// Binds the animation at time 0. False (and no animation) for a null
// animation, one with fewer than 2N keys or keys larger than the interpolator's room.
RwBool RtAnimInterpolatorSetCurrentAnim(RtAnimInterpolator* interpolator, RtAnimAnimation* animation);
// Steps of 0 or less change nothing; wraps past the duration.
RwBool RtAnimInterpolatorAddAnimTime(RtAnimInterpolator* interpolator, float timeStep);
RwBool RtAnimInterpolatorSubAnimTime(RtAnimInterpolator* interpolator, float timeStep);
RwBool RtAnimInterpolatorSetCurrentTime(RtAnimInterpolator* interpolator, float time);
// Out's blend callback over out's nodes; false when out has no animation or a or b fewer nodes.
RwBool RtAnimInterpolatorBlend(RtAnimInterpolator* out, RtAnimInterpolator* a, RtAnimInterpolator* b, float alpha);
// False when the source's keys are laid out otherwise or it has fewer nodes.
RwBool RtAnimInterpolatorCopy(RtAnimInterpolator* destination, const RtAnimInterpolator* source);
