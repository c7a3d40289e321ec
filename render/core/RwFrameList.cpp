/*
 * Rebuilds a frame hierarchy from a stream: first the count, then the fixed-size records that
 * create and link the frames, then the plugin data of each frame. RwFrameListStreamRead drives
 * this, and ReadRecord adds one frame at a time to the array. A parent has a smaller index than
 * its child, so each link can be made as soon as the child exists. Failures after the array is
 * allocated go through Fail, which undoes the frames made so far, and numFrames gets its count
 * only on full success.
 */
#include "render/core/RwFrameList.h"

#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwWorldServices.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t ArrayHint = RwHintLifetimeObject | 0xe;
constexpr uint32_t RecordSize = 56;
constexpr float AxisTolerance = 0.01f;
constexpr float SmallestDeterminant = 0.99f;

// The value is put together byte by byte as little-endian, so the result does not depend on the
// machine's byte order or on the alignment of the record.
float ReadFloat(const uint8_t* bytes) {
    return std::bit_cast<float>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

int32_t ReadInt(const uint8_t* bytes) {
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

RwV3d ReadRow(const uint8_t* bytes) {
    return {ReadFloat(bytes), ReadFloat(bytes + 4), ReadFloat(bytes + 8)};
}

// Mirrored axes can be of unit length and orthogonal yet have a determinant near -1, so the two
// error tests alone would let them pass as a rotation.
uint32_t AxisFlags(const RwMatrix* m) {
    const bool rotation = RwMatrixNormalError(m) <= AxisTolerance && RwMatrixOrthogonalError(m) <= AxisTolerance &&
                          RwMatrixDeterminant(m) >= SmallestDeterminant;
    return rotation ? RwMatrixFlagRotation : 0;
}

// Destroys every hierarchy among the first `count` frames, roots last to first.
void DestroyMade(RwFrameList* list, int32_t count) {
    // Children have larger indices than their parents, so going down looks at each child before
    // its root's destruction frees it. With frame 1 under 0 and frame 2 a root, 2 is destroyed, 1
    // is skipped, and 0 takes 1 with it.
    for (int32_t i = count - 1; i >= 0; --i) {
        if (!list->frames[i]->object.parent)
            RwFrameDestroyHierarchy(list->frames[i]);
    }
}

// Only the first `made` entries of the array are filled; those after them are uninitialized and
// must not be read.
RwFrameList* Fail(RwFrameList* list, int32_t made) {
    DestroyMade(list, made);
    RwFree(list->frames);
    list->frames = nullptr;
    list->numFrames = 0;
    return nullptr;
}

// Reads record `index` and makes its frame; false on a short read, a bad
// parent index or a failed creation.
bool ReadRecord(RwStream* stream, RwFrameList* list, int32_t index) {
    uint8_t record[RecordSize];
    if (RwStreamRead(stream, record, RecordSize) != RecordSize) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrStreamRead, "frame record %d", index);
        return false;
    }
    const int32_t parent = ReadInt(record + 48);
    // A record naming itself is refused too. This rule rules out cycles and means the parent's
    // entry in the array is already filled.
    if (parent >= index) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "frame record %d names parent %d", index, parent);
        return false;
    }
    RwFrame* frame = RwFrameCreate();
    if (!frame)
        return false;
    RwMatrix& m = frame->modelling;
    m.right = ReadRow(record);
    m.up = ReadRow(record + 12);
    m.at = ReadRow(record + 24);
    m.pos = ReadRow(record + 36);
    m.flags = AxisFlags(&m);
    list->frames[index] = frame;
    if (parent >= 0)
        RwFrameAddChild(list->frames[parent], frame);
    return true;
}

}  // namespace

RwFrameList* RwFrameListStreamRead(RwStream* stream, RwFrameList* list) {
    list->frames = nullptr;
    list->numFrames = 0;
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, nullptr))
        return nullptr;
    int32_t count = 0;
    if (!RwStreamReadInt32(stream, &count, sizeof(count)))
        return nullptr;
    // The sign is tested before the cast to unsigned. Two records need 2 * 56 + 4 = 116 bytes, so
    // a shorter struct is refused before anything is allocated, and the skip after the records
    // cannot wrap below 0.
    if (count < 0 || count > RwFrameListMaxFrames || uint64_t(count) * RecordSize + sizeof(count) > length) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "frame list of %d frames in %u bytes", count, length);
        return nullptr;
    }
    if (count == 0)
        return list;
    list->frames = static_cast<RwFrame**>(RwMalloc(size_t(count) * sizeof(RwFrame*), ArrayHint));
    if (!list->frames) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%d frame pointers", count);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadRecord(stream, list, i))
            return Fail(list, i);
    }
    // The struct's bytes after the records belong to nobody.
    if (!RwStreamSkip(stream, length - uint32_t(count) * RecordSize - sizeof(count)))
        return Fail(list, count);
    // The extensions follow in record order, when the whole hierarchy is already linked.
    for (int32_t i = 0; i < count; ++i) {
        RwFrame* frame = list->frames[i];
        if (!RwPluginRegistryReadDataChunks(RwFrameGetRegistry(), stream, frame))
            return Fail(list, count);
        if (!frame->object.parent)
            RwFrameMarkDirty(frame);
    }
    list->numFrames = count;
    return list;
}

RwFrameList* RwFrameListDeinitialize(RwFrameList* list) {
    if (list->numFrames != 0)
        RwFree(list->frames);
    list->frames = nullptr;
    list->numFrames = 0;
    return list;
}
