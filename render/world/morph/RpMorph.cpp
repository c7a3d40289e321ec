/*
 * Plays morph animation on atomics from interpolation records stored with their geometry. A record
 * names a start and an end morph target, a duration and the record that follows.
 * RpMorphAtomicAddTime advances the atomic's position, calls the geometry's callback to move on
 * when a duration is used up, and passes the result to the atomic's interpolator. The geometry
 * owns the records and atomics only point into them, so the records must outlive that use.
 * RpMorphPluginAttach has to run first, since it sets the two offsets through which the data is
 * found.
 */
#include "render/world/morph/RpMorph.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"

#include <cstdint>
#include <cstring>

namespace {

// Five 32-bit words per stored record: flags, start target, end target, time and the index of the
// next record. This is the size in the stream, not that of RpMorphInterpolation, which holds a
// pointer.
constexpr uint32_t RecordBytes = 20;

// A negative offset means not registered; the data getters then return null.
int32_t g_atomicOffset = -1;
int32_t g_geometryOffset = -1;
int32_t g_starts = 0;

template <typename T>
T* Block(void* object, int32_t offset) {
    return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + offset);
}

template <typename T>
const T* Block(const void* object, int32_t offset) {
    return Block<T>(const_cast<void*>(object), offset);
}

void* MorphEngineStart(void* instance, int32_t, int32_t) {
    ++g_starts;
    return instance;
}

void* MorphEngineStop(void* instance, int32_t, int32_t) {
    --g_starts;
    return instance;
}

void FreeRecords(RpMorphGeometryData* data) {
    if (data->interpolations)
        RwFree(data->interpolations);
    data->interpolations = nullptr;
    data->numInterpolations = 0;
}

// Records of `count` zeroed entries; false when memory ran out.
bool MakeRecords(RpMorphGeometryData* data, int32_t count) {
    // The old records go first, so a count of zero or less empties the geometry, and a failed
    // allocation leaves it empty too. Pointers into the old array, such as an atomic's `current`,
    // do not stay valid across this call.
    FreeRecords(data);
    if (count <= 0)
        return true;
    auto* records = static_cast<RpMorphInterpolation*>(RwCalloc(size_t(count), sizeof(RpMorphInterpolation)));
    if (!records) {
        RwErrorRaise(0, RwErrNoMemory, "%d morph interpolations", count);
        return false;
    }
    data->interpolations = records;
    data->numInterpolations = count;
    return true;
}

void SetTime(RpMorphInterpolation* record, float time) {
    record->time = time;
    // A duration of 0.5 gets 2.0; a duration of 0 gets 0 rather than infinity.
    record->recipTime = time != 0.0f ? 1.0f / time : 0.0f;
}

void* GeometryConstruct(void* object, int32_t offset, int32_t) {
    *Block<RpMorphGeometryData>(object, offset) = RpMorphGeometryData{0, RpMorphDefaultInterpolation, nullptr};
    return object;
}

void* GeometryDestruct(void* object, int32_t offset, int32_t) {
    FreeRecords(Block<RpMorphGeometryData>(object, offset));
    return object;
}

void* GeometryCopy(void* destination, const void* source, int32_t offset, int32_t) {
    const auto* from = Block<RpMorphGeometryData>(source, offset);
    auto* to = Block<RpMorphGeometryData>(destination, offset);
    if (from->numInterpolations < 1)
        return destination;
    if (!MakeRecords(to, from->numInterpolations))
        return nullptr;
    for (int32_t i = 0; i < from->numInterpolations; ++i) {
        to->interpolations[i] = from->interpolations[i];
        // `next` points into the source's array, so it is turned into an index and applied to the
        // copy: a link to the source's record 2 becomes one to the copy's record 2. Copied
        // unchanged, it would dangle once the source is freed.
        const RpMorphInterpolation* next = from->interpolations[i].next;
        to->interpolations[i].next = next ? to->interpolations + (next - from->interpolations) : nullptr;
    }
    return destination;
}

uint32_t Word(const uint8_t* bytes) {
    // Puts the low byte first whatever the host's byte order: the hex bytes 14 00 00 00 give 20.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

RwStream* GeometryRead(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t) {
    auto* data = Block<RpMorphGeometryData>(object, offset);
    int32_t count = 0;
    if (length < 4 || !RwStreamReadInt32(stream, &count, sizeof(count)))
        return nullptr;
    if (count < 1)
        return length == 4 || RwStreamSkip(stream, uint32_t(length - 4)) ? stream : nullptr;
    // Checked before allocating, so the count cannot ask for more than the chunk holds. The
    // product is taken in 64 bits: 300000000 records need 6000000000 bytes, which would wrap in
    // 32.
    if (uint64_t(count) * RecordBytes > uint64_t(length - 4)) {
        RwErrorRaise(0, RwErrStreamRead, "%d morph interpolations in %d bytes", count, length);
        return nullptr;
    }
    if (!MakeRecords(data, count))
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t raw[RecordBytes];
        if (RwStreamRead(stream, raw, RecordBytes) != RecordBytes) {
            RwErrorRaise(0, RwErrStreamRead, "morph interpolation %d", i);
            return nullptr;
        }
        RpMorphInterpolation& record = data->interpolations[i];
        record.flags = Word(raw);
        // A target fills a whole word in the stream, but only its low 16 bits are kept.
        record.startMorphTarget = int16_t(Word(raw + 4));
        record.endMorphTarget = int16_t(Word(raw + 8));
        float time = 0;
        const uint32_t timeBits = Word(raw + 12);
        std::memcpy(&time, &timeBits, sizeof(time));
        SetTime(&record, time);
        const auto next = int32_t(Word(raw + 16));
        // The index must lie between 0 and count - 1. It may name a record that is not filled in
        // yet, since the array no longer moves.
        if (next < 0 || next >= count) {
            RwErrorRaise(0, RwErrStreamRead, "morph interpolation %d names next %d of %d", i, next, count);
            return nullptr;
        }
        record.next = data->interpolations + next;
    }
    // With a length of 50 and 2 records, 46 - 40 leaves 6 bytes to skip. The size check above
    // keeps this from going below zero.
    const uint32_t rest = uint32_t(length - 4) - uint32_t(count) * RecordBytes;
    return rest == 0 || RwStreamSkip(stream, rest) ? stream : nullptr;
}

RwStream* GeometryWrite(RwStream* stream, int32_t, const void* object, int32_t offset, int32_t) {
    const auto* data = Block<RpMorphGeometryData>(object, offset);
    if (!RwStreamWriteInt32(stream, &data->numInterpolations, sizeof(int32_t)))
        return nullptr;
    for (int32_t i = 0; i < data->numInterpolations; ++i) {
        const RpMorphInterpolation& record = data->interpolations[i];
        int32_t time = 0;
        std::memcpy(&time, &record.time, sizeof(time));
        // Links go out as indices. A null `next` has no index of its own and is written as 0, the
        // first record.
        const int32_t words[5] = {int32_t(record.flags), record.startMorphTarget, record.endMorphTarget, time,
                                  record.next ? int32_t(record.next - data->interpolations) : 0};
        if (!RwStreamWriteInt32(stream, words, sizeof(words)))
            return nullptr;
    }
    return stream;
}

int32_t GeometrySize(const void* object, int32_t offset, int32_t) {
    const int32_t count = Block<RpMorphGeometryData>(object, offset)->numInterpolations;
    return count > 0 ? 4 + int32_t(RecordBytes) * count : 0;
}

// Sets the atomic's interpolator from `record`, marking what it changes.
void SetInterpolator(RpAtomic* atomic, const RpMorphInterpolation* record, float position) {
    RpAtomicInterpolator& interpolator = atomic->interpolator;
    interpolator.morph.startMorphTarget = record->startMorphTarget;
    interpolator.morph.endMorphTarget = record->endMorphTarget;
    interpolator.position = position;
    interpolator.morph.time = record->time;
    interpolator.morph.recipTime = record->recipTime;
    interpolator.morph.flags |= RpInterpolatorDirtyInstance | RpInterpolatorDirtySphere;
    // Setting RpInterpolatorNoFrameDirty keeps morphing from marking the frame; an atomic without
    // a frame is passed over as well.
    if (!(interpolator.morph.flags & RpInterpolatorNoFrameDirty))
        if (RwFrame* frame = RpAtomicGetFrame(atomic))
            RwFrameMarkDirty(frame);
}

// Also registered as the destructor: the atomic's data owns no memory, so resetting it is enough.
void* AtomicConstruct(void* object, int32_t offset, int32_t) {
    *Block<RpMorphAtomicData>(object, offset) = RpMorphAtomicData{};
    return object;
}

void* AtomicCopy(void* destination, const void* source, int32_t offset, int32_t) {
    const auto* from = Block<RpMorphAtomicData>(source, offset);
    auto* to = Block<RpMorphAtomicData>(destination, offset);
    // The state is copied only if the source last played the geometry it has now. Otherwise
    // `current` may point into another geometry's records, and the copy starts afresh.
    const auto* sourceAtomic = static_cast<const RpAtomic*>(source);
    *to = from->geometry == sourceAtomic->geometry ? *from : RpMorphAtomicData{};
    if (to->current)
        SetInterpolator(static_cast<RpAtomic*>(destination), to->current, to->position);
    return destination;
}

}  // namespace

RwBool RpMorphPluginAttach() {
    if (RwEngineRegisterPlugin(0, RpPluginIdMorph, MorphEngineStart, MorphEngineStop) < 0)
        return 0;
    g_atomicOffset = RpAtomicRegisterPlugin(sizeof(RpMorphAtomicData), RpPluginIdMorph, AtomicConstruct,
                                            AtomicConstruct, AtomicCopy);
    if (g_atomicOffset < 0)
        return 0;
    g_geometryOffset = RpGeometryRegisterPlugin(sizeof(RpMorphGeometryData), RpPluginIdMorph, GeometryConstruct,
                                                GeometryDestruct, GeometryCopy);
    if (g_geometryOffset < 0 ||
        RpGeometryRegisterPluginStream(RpPluginIdMorph, GeometryRead, GeometryWrite, GeometrySize) < 0)
        return 0;
    return 1;
}

RpMorphGeometryData* RpMorphGeometryGetData(RpGeometry* geometry) {
    return g_geometryOffset < 0 ? nullptr : Block<RpMorphGeometryData>(geometry, g_geometryOffset);
}

RpMorphAtomicData* RpMorphAtomicGetData(RpAtomic* atomic) {
    return g_atomicOffset < 0 ? nullptr : Block<RpMorphAtomicData>(atomic, g_atomicOffset);
}

RpGeometry* RpMorphGeometryCreateInterpolations(RpGeometry* geometry, int32_t count) {
    return MakeRecords(RpMorphGeometryGetData(geometry), count) ? geometry : nullptr;
}

// `current` must not be null here. Position 1.75 in a record lasting 1.0 moves on to the next
// record and returns 0.75. A replacement callback has the same two duties: move `current` and
// return the new position.
float RpMorphDefaultInterpolation(RpAtomic* atomic, float position) {
    RpMorphAtomicData* data = RpMorphAtomicGetData(atomic);
    const float rest = position - data->current->time;
    data->current = data->current->next;
    return rest < 0.0f ? 0.0f : rest;
}

RpAtomic* RpMorphAtomicAddTime(RpAtomic* atomic, float delta) {
    if (!atomic->geometry) {
        RwErrorRaise(RpPluginIdMorph, RpMorphErrorNoGeometry, "morph time on an atomic without geometry");
        return nullptr;
    }
    RpMorphAtomicData* data = RpMorphAtomicGetData(atomic);
    const RpMorphGeometryData* geometry = RpMorphGeometryGetData(atomic->geometry);
    // Starts at the first record when the atomic has not played yet, has been given another
    // geometry or has run past a record without a `next`. If the geometry has no records, position
    // and interpolator stay as they are.
    if (data->geometry != atomic->geometry || !data->current) {
        data->current = geometry->interpolations;
        data->geometry = atomic->geometry;
        if (!data->current)
            return atomic;
    }
    data->position += delta;
    // A round of records without progress (durations of 0) would step for ever.
    int32_t idle = 0;
    // One delta may pass several records: with durations of 1.0 and 0.5, position 1.75 becomes
    // 0.75 and then 0.25. A position equal to the duration stays on its record.
    while (data->current && data->position > data->current->time && idle < geometry->numInterpolations) {
        const float before = data->position;
        data->position = geometry->callback(atomic, data->position);
        // A drop in position resets the count, so a long delta may go round the records many
        // times. The loop gives up after as many idle steps in a row as there are records.
        idle = data->position < before ? 0 : idle + 1;
    }
    // Null after the callback has left the last record; the interpolator then keeps its previous
    // values.
    if (data->current)
        SetInterpolator(atomic, data->current, data->position);
    return atomic;
}

int32_t RpMorphStartCount() {
    return g_starts;
}
