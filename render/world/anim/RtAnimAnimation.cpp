/*
 * Creates, reads, writes and frees animation records whose keys and custom data sit in one block
 * behind the record. A read takes the 20-byte header, finds the scheme it names, tests the key
 * count against the bytes at hand, allocates the record and lets the scheme's read callback fill
 * it. A write asks the scheme for its size first, since the chunk header goes out ahead of the
 * payload. Schemes must be registered before animations are created or read.
 */
#include "render/world/anim/RtAnim.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t AnimationHint = RtAnimPluginId | RwHintLifetimeObject;
// Bytes of the record a key count can make at most: bounds the work of a bad count.
constexpr int32_t MaxKeys = int32_t(RtAnimMaxStreamBytes / 4);

struct StreamHeader {
    int32_t format;
    int32_t schemeId;
    int32_t numKeys;
    int32_t flags;
    float duration;
};

bool ReadHeader(RwStream* stream, StreamHeader& header) {
    // The duration arrives as a raw bit pattern among the integers and is copied, not converted:
    // 1.0f comes in as 0x3F800000.
    int32_t words[5];
    if (!RwStreamReadInt32(stream, words, sizeof(words)))
        return false;
    header.format = words[0];
    header.schemeId = words[1];
    header.numKeys = words[2];
    header.flags = words[3];
    std::memcpy(&header.duration, &words[4], sizeof(float));
    return true;
}

// The payload bytes the scheme needs for `numKeys` keys, found by asking its
// size callback about a record that is not allocated yet.
int64_t SchemeBytes(RtAnimKeyFrameScheme* scheme, int32_t numKeys) {
    // No keys stand behind the probe, so a size callback must work from the key count and may not
    // follow pFrames or customData. A scheme without the callback yields -1, which the reader
    // rejects.
    RtAnimAnimation probe = {scheme, numKeys, 0, 0.0f, nullptr, nullptr};
    return scheme->keyFrameStreamGetSizeCB ? scheme->keyFrameStreamGetSizeCB(&probe) : -1;
}

// What the stream has left; one that cannot tell is bounded by the toolkit's maximum.
uint32_t BytesLeft(const RwStream* stream) {
    return std::min(RwStreamBytesLeft(stream), RtAnimMaxStreamBytes);
}

}  // namespace

RtAnimAnimation* RtAnimAnimationCreate(int32_t schemeId, int32_t numKeys, int32_t flags, float duration) {
    RtAnimKeyFrameScheme* scheme = RtAnimGetScheme(schemeId);
    if (!scheme)
        return nullptr;
    if (numKeys < 0 || numKeys > MaxKeys || scheme->customDataSize < 0) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "animation of %d keys", numKeys);
        return nullptr;
    }
    // With 8-byte pointers a key of 36 layout bytes takes (36 + 4 + 7) & ~7 = 40 bytes, so the
    // custom data of 10 keys starts 400 bytes after pFrames.
    const size_t keyBytes = size_t(numKeys) * RtAnimKeyStride(scheme->animKeyFrameSize);
    const size_t size = sizeof(RtAnimAnimation) + keyBytes + size_t(scheme->customDataSize);
    auto* animation = static_cast<RtAnimAnimation*>(RwMalloc(size, AnimationHint));
    if (!animation) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "animation of %zu bytes", size);
        return nullptr;
    }
    // Cleared, so a key the reader never reaches holds no stray pointer.
    std::memset(animation, 0, size);
    // Points into the scheme table, not at a copy, so the entry must keep its contents while the
    // animation is in use.
    animation->interpInfo = scheme;
    animation->numFrames = numKeys;
    animation->flags = flags;
    animation->duration = duration;
    animation->pFrames = animation + 1;
    animation->customData =
        scheme->customDataSize > 0 ? static_cast<char*>(animation->pFrames) + keyBytes : nullptr;
    return animation;
}

RwBool RtAnimAnimationDestroy(RtAnimAnimation* animation) {
    // Frees the keys and custom data too. An interpolator still bound to the animation must get
    // another one before its next step.
    RwFree(animation);
    return 1;
}

int32_t RtAnimAnimationGetNumNodes(const RtAnimAnimation* animation) {
    if (animation->numFrames == 0)
        return 0;
    // With two nodes, keys 0 and 1 open the nodes and key 2 follows key 0, so the loop stops at 2.
    void* const first = RtAnimAnimationGetKey(animation, 0);
    if (static_cast<RtAnimKeyFrameHeader*>(first)->prevFrame == first)
        return 0;
    for (int32_t i = 1; i < animation->numFrames; ++i)
        if (static_cast<RtAnimKeyFrameHeader*>(RtAnimAnimationGetKey(animation, i))->prevFrame == first)
            return i;
    return 0;
}

RtAnimAnimation* RtAnimAnimationStreamReadChunk(RwStream* stream, uint32_t length) {
    StreamHeader header;
    if (length < uint32_t(RtAnimStreamHeaderSize) || !ReadHeader(stream, header))
        return nullptr;
    if (header.format != RtAnimStreamFormat)
        return nullptr;
    RtAnimKeyFrameScheme* scheme = RtAnimGetScheme(header.schemeId);
    if (!scheme)
        return nullptr;
    // A declared length is no promise: the stream bounds it by what it holds.
    const uint32_t available = BytesLeft(stream);
    // Cannot wrap below zero, as a length under 20 was turned away above. A length of 1000 leaves
    // 980, or 500 if the stream holds only 500 more.
    const uint32_t left = std::min(length - RtAnimStreamHeaderSize, available);
    // Every stored key takes at least one byte, so this bounds the size query first.
    if (header.numKeys < 0 || header.numKeys > MaxKeys || uint32_t(header.numKeys) > left || SchemeBytes(scheme, header.numKeys) < 0 ||
        SchemeBytes(scheme, header.numKeys) > int64_t(left)) {
        RwErrorRaise(0, RwErrStreamRead, "animation of %d keys in %u bytes", header.numKeys, left);
        return nullptr;
    }
    RtAnimAnimation* animation =
        RtAnimAnimationCreate(header.schemeId, header.numKeys, header.flags, header.duration);
    if (!animation)
        return nullptr;
    // The record is released here when the callback answers null, so the callback must not free it
    // itself.
    if (!scheme->keyFrameStreamReadCB(stream, animation)) {
        RtAnimAnimationDestroy(animation);
        return nullptr;
    }
    return animation;
}

RtAnimAnimation* RtAnimAnimationStreamRead(RwStream* stream) {
    return RtAnimAnimationStreamReadChunk(stream, BytesLeft(stream));
}

RwBool RtAnimAnimationStreamWrite(const RtAnimAnimation* animation, RwStream* stream) {
    // A negative size fails before a byte is written. Later failures leave a partial chunk in the
    // stream.
    const int32_t size = RtAnimAnimationStreamGetSize(animation);
    if (size < 0 ||
        !RwStreamWriteChunkHeader(stream, RtAnimChunkAnimation, uint32_t(size), RwLibraryVersion, RwLibraryBuild))
        return 0;
    int32_t words[5] = {RtAnimStreamFormat, animation->interpInfo->customType, animation->numFrames,
                        animation->flags, 0};
    std::memcpy(&words[4], &animation->duration, sizeof(float));
    if (!RwStreamWriteInt32(stream, words, sizeof(words)))
        return 0;
    return animation->interpInfo->keyFrameStreamWriteCB(animation, stream);
}

int32_t RtAnimAnimationStreamGetSize(const RtAnimAnimation* animation) {
    const int32_t keys = animation->interpInfo->keyFrameStreamGetSizeCB(animation);
    // Passed on as -1, because adding the header would turn -1 into a plausible 19.
    return keys < 0 ? -1 : RtAnimStreamHeaderSize + keys;
}

RtAnimAnimation* RtAnimAnimationRead(const char* fileName) {
    RwStream* stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, fileName);
    if (!stream)
        return nullptr;
    uint32_t length = 0;
    RtAnimAnimation* animation = nullptr;
    if (RwStreamFindChunk(stream, RtAnimChunkAnimation, &length, nullptr))
        animation = RtAnimAnimationStreamReadChunk(stream, length);
    RwStreamClose(stream, nullptr);
    return animation;
}
