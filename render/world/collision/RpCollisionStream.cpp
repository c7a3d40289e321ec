/*
 * Turns collision trees into chunk bytes and back, with one writer and two readers, for the
 * current and the legacy form. The extension callbacks for geometries and sectors both go through
 * ReadFor, which frees the object's old data, picks the form by the first word, has the tree
 * checked and only then stores the pointer in the object. Reads pass through one Bounded, which
 * counts down the bytes left, so the calls must follow the order of the format.
 * RpCollisionDataStreamRead and RpCollisionDataStreamReadLegacy hand their result to the caller
 * without running RpCollisionDataValidate.
 */
#include "render/world/collision/RpCollisionStream.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"
#include "render/world/collision/RpCollision.h"
#include "render/world/sectors/RpWorld.h"

#include <cstring>

namespace {

constexpr uint32_t HeaderBytes = 36;
constexpr uint32_t SplitBytes = 16;
constexpr uint32_t LegacySplitBytes = 16;
constexpr uint8_t LegacySplitType = 2;

uint32_t LoadU32(const uint8_t* bytes) {
    // Each byte is widened before its shift: a plain uint8_t would become an int, which a top byte
    // of 0x80 or more shifted by 24 does not fit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

float LoadF32(const uint8_t* bytes) {
    const uint32_t word = LoadU32(bytes);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

void StoreU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

void StoreF32(uint8_t* bytes, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    StoreU32(bytes, word);
}

RpCollisionNodeRef LoadRef(const uint8_t* bytes) {
    return {bytes[0], bytes[1], uint16_t(bytes[2] | bytes[3] << 8)};
}

void StoreRef(uint8_t* bytes, const RpCollisionNodeRef& ref) {
    bytes[0] = ref.axisByte;
    bytes[1] = ref.count;
    bytes[2] = uint8_t(ref.index);
    bytes[3] = uint8_t(ref.index >> 8);
}

// The bytes left of the sub-chunk: nothing is read, and no count allocates, beyond them.
class Bounded {
public:
    Bounded(RwStream* stream, uint32_t left) : m_stream(stream), m_left(left) {}

    bool Bytes(void* target, uint32_t bytes) {
        // Compared before the subtraction, since the unsigned m_left would wrap to a huge
        // allowance.
        if (bytes > m_left) {
            RwErrorRaise(0, RwErrStreamRead, "collision data beyond its chunk");
            return false;
        }
        m_left -= bytes;
        // A request for no bytes succeeds without touching the stream.
        if (bytes && RwStreamRead(m_stream, target, bytes) != bytes) {
            RwErrorRaise(0, RwErrStreamRead, "collision data");
            return false;
        }
        return true;
    }
    bool Word(uint32_t* value) {
        uint8_t bytes[4];
        if (!Bytes(bytes, 4))
            return false;
        *value = LoadU32(bytes);
        return true;
    }
    // A chunk length taken from the stream may be anything; one larger than the bytes left fails
    // here before the stream moves.
    bool Skip(uint32_t bytes) {
        if (bytes > m_left) {
            RwErrorRaise(0, RwErrStreamRead, "collision data beyond its chunk");
            return false;
        }
        m_left -= bytes;
        return bytes == 0 || RwStreamSkip(m_stream, bytes) != nullptr;
    }
    // Takes 64 bits so that a caller's count times size is not cut down before the comparison.
    bool Holds(uint64_t bytes) const { return bytes <= m_left; }
    // Moves to the data of the next chunk of `type` inside the bounds, skipping others.
    bool FindChunk(uint32_t type, uint32_t* length) {
        // Each pass uses up at least a chunk header of the bytes left, so the search ends even if
        // the type never turns up.
        for (;;) {
            uint8_t header[RwChunkHeaderSize];
            if (!Bytes(header, RwChunkHeaderSize))
                return false;
            uint32_t version = 0;
            uint32_t build = 0;
            RwChunkDecodeVersionWord(LoadU32(header + 8), &version, &build);
            *length = LoadU32(header + 4);
            if (LoadU32(header) != type) {
                if (!Skip(*length))
                    return false;
                continue;
            }
            // Only the wanted chunk has its version checked; others are passed over whatever
            // version they carry.
            if (!RwChunkVersionReadable(version)) {
                RwErrorRaise(0, RwErrBadVersion, "collision chunk version 0x%x", version);
                return false;
            }
            return true;
        }
    }
    uint32_t Left() const { return m_left; }
    RwStream* Stream() const { return m_stream; }

private:
    RwStream* m_stream;
    uint32_t m_left;
};

// Extension offsets need not be pointer-aligned.
RpCollisionData* CollisionDataOf(const void* object, int32_t offset) {
    RpCollisionData* data;
    std::memcpy(&data, static_cast<const uint8_t*>(object) + offset, sizeof data);
    return data;
}

void SetDataOf(void* object, int32_t offset, RpCollisionData* data) {
    std::memcpy(static_cast<uint8_t*>(object) + offset, &data, sizeof data);
}

bool ReadMap(Bounded& in, RpCollisionData* data, uint32_t entryBytes) {
    // The whole map is measured first, so an impossible count fails before the first entry is
    // read.
    if (!in.Holds(uint64_t(data->numTriangles) * entryBytes)) {
        RwErrorRaise(0, RwErrStreamRead, "collision map of %u triangles", data->numTriangles);
        return false;
    }
    // The 16-bit index cannot wrap: the count is at most 0xFFFF, and the loop stops when i reaches
    // it.
    for (uint16_t i = 0; i < data->numTriangles; ++i) {
        // entryBytes is 2 for the current form and 4 for the legacy one; the buffer has room for
        // no more than 4.
        uint8_t bytes[4] = {};
        if (!in.Bytes(bytes, entryBytes))
            return false;
        data->triangleMap[i] = uint16_t(bytes[0] | bytes[1] << 8);
    }
    return true;
}

// The counts are checked against the bytes left before memory is taken for them. Once the data
// exists, a failed read destroys it before returning null, so the caller never gets a half-filled
// tree.
RpCollisionData* ReadChunkData(Bounded& in) {
    uint32_t length = 0;
    if (!in.FindChunk(RwChunkStruct, &length))
        return nullptr;
    uint8_t header[HeaderBytes];
    if (!in.Bytes(header, HeaderBytes))
        return nullptr;
    const uint32_t flags = LoadU32(header);
    RwBBox box;
    box.inf = {LoadF32(header + 4), LoadF32(header + 8), LoadF32(header + 12)};
    box.sup = {LoadF32(header + 16), LoadF32(header + 20), LoadF32(header + 24)};
    const auto triangles = uint16_t(LoadU32(header + 28));
    const auto splits = uint16_t(LoadU32(header + 32));
    // For 3 splits and 10 triangles with a map this is 3 x 16 + 20 = 68 bytes.
    const uint64_t body = uint64_t(splits) * SplitBytes + ((flags & rpCOLLISIONDATAHASMAP) ? triangles * 2u : 0u);
    if (!in.Holds(body)) {
        RwErrorRaise(0, RwErrStreamRead, "collision data of %u splits beyond its chunk", splits);
        return nullptr;
    }
    RpCollisionData* data = RpCollisionDataCreate(triangles, splits, &box, flags);
    if (!data)
        return nullptr;
    for (uint16_t i = 0; i < splits; ++i) {
        uint8_t bytes[SplitBytes];
        if (!in.Bytes(bytes, SplitBytes)) {
            RpCollisionDataDestroy(data);
            return nullptr;
        }
        // The offsets 0, 4, 8 and 12 mirror those in RpCollisionDataStreamWrite; the two must
        // change together.
        data->splits[i] = {LoadRef(bytes), LoadF32(bytes + 4), LoadRef(bytes + 8), LoadF32(bytes + 12)};
    }
    if ((flags & rpCOLLISIONDATAHASMAP) && !ReadMap(in, data, 2)) {
        RpCollisionDataDestroy(data);
        return nullptr;
    }
    return data;
}

// A leaf gets the count 0 as a placeholder, and its index is provisional too: ReadLegacyLeaves
// overwrites both. A split's reference is final here.
RpCollisionNodeRef LegacyChild(uint8_t type, uint8_t axisByte, uint16_t index) {
    return {axisByte, uint8_t(type == LegacySplitType ? RpCollisionNodeIsSplit : 0), index};
}

// The leaves follow depth first, left before right; each word fills the count
// and first position of the next leaf reference. The walk checks the split
// indices it follows and stops at the depth limit, so it ends on any input.
RpCollisionLegacyResult ReadLegacyLeaves(Bounded& in, RpCollisionData* data) {
    // Room enough: after the children at depth d are pushed, at most one right sibling waits for
    // each level above plus these two, d + 1 in all, and d never exceeds RpCollisionMaxDepth.
    RpCollisionNodeRef* pending[RpCollisionMaxDepth * 2 + 2];
    int32_t depths[RpCollisionMaxDepth * 2 + 2];
    int32_t count = 0;
    // Right before left on the stack, so the left child comes out first.
    const auto pushChildren = [&](RpCollisionSplit& split, int32_t depth) {
        pending[count] = &split.rightNode;
        depths[count++] = depth;
        pending[count] = &split.leftNode;
        depths[count++] = depth;
    };
    pushChildren(data->splits[0], 1);
    // Starts at 1 for the root. With 3 splits two references to splits may be followed; a third
    // makes it 4 and ends the walk, as some split would then be reached twice.
    uint32_t visited = 1;
    while (count > 0) {
        --count;
        RpCollisionNodeRef* node = pending[count];
        const int32_t depth = depths[count];
        if (node->count == RpCollisionNodeIsSplit) {
            // Index 0 is the root, so a child naming it would close a loop.
            if (node->index >= data->numSplits || node->index == 0 || depth >= RpCollisionMaxDepth ||
                ++visited > data->numSplits) {
                RwErrorRaise(RpPluginIdCollision, RpCollisionErrBadTree, "legacy collision tree out of shape");
                // The same result as for an oversized leaf: the tree is unusable but the stream is
                // not, so ReadFor drops the data and carries on.
                return RpCollisionLegacyResult::LeafTooLarge;
            }
            pushChildren(data->splits[node->index], depth + 1);
            continue;
        }
        uint32_t word = 0;
        if (!in.Word(&word))
            return RpCollisionLegacyResult::Failed;
        // Tested on the full 16 bits, before the count is narrowed to a byte and larger values
        // would lose their high part.
        if ((word >> 16) > RpCollisionLegacyMaxLeaf) {
            RwErrorRaise(RpPluginIdCollision, RpCollisionErrBadTree, "legacy collision leaf of %u triangles",
                         word >> 16);
            return RpCollisionLegacyResult::LeafTooLarge;
        }
        // The word 0x00050010 gives a leaf of 5 triangles starting at map position 16.
        node->count = uint8_t(word >> 16);
        node->index = uint16_t(word);
    }
    return RpCollisionLegacyResult::Read;
}

// Reads the splits, then the leaf words, then the map, as they lie in the stream. `out` is set
// only on Read; with the other results the data has been destroyed and `out` is null.
RpCollisionLegacyResult ReadLegacy(Bounded& in, int32_t splitsPlusOne, int32_t triangles, const RwBBox* box,
                                   RpCollisionData** out) {
    *out = nullptr;
    // The range tests come first, so no negative number reaches the unsigned casts, and both
    // counts then fit 16 bits. A first word of 3 with 10 triangles needs 2 x 16 + 40 = 72 bytes.
    // Leaf words are not in this sum; Bounded checks them as they are read.
    if (splitsPlusOne < 1 || splitsPlusOne > 0x10000 || triangles < 0 || triangles > 0xFFFF ||
        !in.Holds(uint64_t(splitsPlusOne - 1) * LegacySplitBytes + uint64_t(triangles) * 4)) {
        RwErrorRaise(0, RwErrStreamRead, "legacy collision data of %d splits + 1, %d triangles", splitsPlusOne,
                     triangles);
        return RpCollisionLegacyResult::Failed;
    }
    const auto splits = uint16_t(splitsPlusOne - 1);
    // This form has no flags word and a map follows in each case, so the map flag is set here.
    RpCollisionData* data = RpCollisionDataCreate(uint16_t(triangles), splits, box, rpCOLLISIONDATAHASMAP);
    if (!data)
        return RpCollisionLegacyResult::Failed;
    bool ok = true;
    if (splits == 0)
        ok = in.Skip(4);
    for (uint16_t i = 0; ok && i < splits; ++i) {
        uint8_t bytes[LegacySplitBytes];
        ok = in.Bytes(bytes, LegacySplitBytes);
        if (!ok)
            break;
        // A type word 0x00040201 with index word 0x00010007 makes the left child split 1 with axis
        // byte 5, and the right child a leaf with axis byte 4, whose index 7 is replaced later.
        const uint32_t type = LoadU32(bytes);
        const uint32_t index = LoadU32(bytes + 4);
        const auto axis = uint8_t(type >> 16);
        RpCollisionSplit& split = data->splits[i];
        split.leftNode = LegacyChild(uint8_t(type >> 8), axis | 1, uint16_t(index >> 16));
        split.leftValue = LoadF32(bytes + 8);
        split.rightNode = LegacyChild(uint8_t(type), axis, uint16_t(index));
        split.rightValue = LoadF32(bytes + 12);
    }
    RpCollisionLegacyResult result = ok ? RpCollisionLegacyResult::Read : RpCollisionLegacyResult::Failed;
    // The walk begins at splits[0], so it needs at least one split.
    if (ok && splits > 0)
        result = ReadLegacyLeaves(in, data);
    if (result == RpCollisionLegacyResult::Read && !ReadMap(in, data, 4))
        result = RpCollisionLegacyResult::Failed;
    if (result != RpCollisionLegacyResult::Read) {
        RpCollisionDataDestroy(data);
        return result;
    }
    *out = data;
    return result;
}

// The larger corner is given first. A centre (1,2,3) with radius 2 gives (3,4,5) and (-1,0,1).
RwBBox SphereBox(const RwSphere& sphere) {
    const RwV3d& c = sphere.center;
    const float r = sphere.radius;
    return {{c.x + r, c.y + r, c.z + r}, {c.x - r, c.y - r, c.z - r}};
}

// The common read of both object kinds: the data, dropped when its tree fails
// the checks; what is left of the sub-chunk is passed over either way.
RwStream* ReadFor(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t objectTriangles,
                  const RwBBox& legacyBox) {
    // The old data goes and the pointer is cleared before anything is read, so a failure further
    // down leaves the object without data instead of with a dangling pointer.
    RpCollisionDataDestroy(CollisionDataOf(object, offset));
    SetDataOf(object, offset, nullptr);
    // A negative length counts as zero, which makes the version read below fail.
    Bounded in(stream, length > 0 ? uint32_t(length) : 0);
    uint32_t version = 0;
    if (!in.Word(&version))
        return nullptr;
    RpCollisionData* data = nullptr;
    // In the legacy form this word is the split count + 1, which ReadLegacy accepts up to 0x10000,
    // so it stays below the first chunk version. The comparison is signed: a word with the top bit
    // set takes the legacy path and is refused there as less than 1.
    if (int32_t(version) >= int32_t(RpCollisionFirstChunkVersion)) {
        uint32_t chunkLength = 0;
        if (!in.FindChunk(RpCollisionChunk, &chunkLength) || !(data = ReadChunkData(in)))
            return nullptr;
    } else {
        uint32_t triangles = 0;
        if (!in.Word(&triangles))
            return nullptr;
        // Only Failed ends the read. LeafTooLarge leaves `data` null, and the object simply ends
        // up without a tree.
        if (ReadLegacy(in, int32_t(version), int32_t(triangles), &legacyBox, &data) ==
            RpCollisionLegacyResult::Failed)
            return nullptr;
    }
    const char* reason = nullptr;
    // The counts inside the data came from the stream, so they are checked against the object's
    // own triangle count before a query can use them.
    if (data && !RpCollisionDataValidate(data, objectTriangles, &reason)) {
        RwErrorRaise(RpPluginIdCollision, RpCollisionErrBadTree, "collision tree dropped: %s", reason);
        RpCollisionDataDestroy(data);
        data = nullptr;
    }
    // Leaves the stream at the end of the sub-chunk, where the next one starts. The data is not
    // yet stored in the object, so it has to be destroyed if this fails.
    if (!in.Skip(in.Left())) {
        RpCollisionDataDestroy(data);
        return nullptr;
    }
    SetDataOf(object, offset, data);
    return stream;
}

// `count` may be at most 16, the size of the buffer.
bool WriteU32s(RwStream* stream, const uint32_t* values, int count) {
    uint8_t bytes[16 * 4];
    for (int i = 0; i < count; ++i)
        StoreU32(bytes + 4 * i, values[i]);
    return RwStreamWrite(stream, bytes, uint32_t(count) * 4) != nullptr;
}

}  // namespace

RwStream* RpCollisionGeometryStreamRead(RwStream* stream, int32_t length, void* geometry, int32_t offset, int32_t) {
    const auto* g = static_cast<const RpGeometry*>(geometry);
    // The legacy form stores no box, so one is built round the first morph target's bounding
    // sphere, or left zero without a morph target. Data in the current form brings its own box and
    // ignores this one.
    const RwBBox box = g->numMorphTargets > 0 && g->morphTarget ? SphereBox(g->morphTarget[0].boundingSphere)
                                                                : RwBBox{};
    return ReadFor(stream, length, geometry, offset, g->numTriangles, box);
}

RwStream* RpCollisionWorldSectorStreamRead(RwStream* stream, int32_t length, void* sector, int32_t offset, int32_t) {
    const auto* s = static_cast<const RpWorldSector*>(sector);
    return ReadFor(stream, length, sector, offset, s->numPolygons, s->boundingBox);
}

// An object without data writes nothing and still counts as success, in step with the size of 0
// from RpCollisionStreamGetSize.
RwStream* RpCollisionStreamWrite(RwStream* stream, int32_t, const void* object, int32_t offset, int32_t) {
    const RpCollisionData* data = CollisionDataOf(object, offset);
    if (!data)
        return stream;
    const uint32_t version = RwLibraryVersion;
    if (!WriteU32s(stream, &version, 1))
        return nullptr;
    return RpCollisionDataStreamWrite(data, stream);
}

int32_t RpCollisionStreamGetSize(const void* object, int32_t offset, int32_t) {
    const RpCollisionData* data = CollisionDataOf(object, offset);
    // The 16 is the version word (4) and the header of the 0x2C chunk (12).
    return data ? RpCollisionDataStreamGetSize(data) + 16 : 0;
}

int32_t RpCollisionDataStreamGetSize(const RpCollisionData* data) {
    // The 3 x 16 = 48 bytes are the struct chunk's header (12) and the fixed fields (36). 2 splits
    // and 10 triangles with a map give 5 x 16 + 20 = 100.
    int32_t length = (int32_t(data->numSplits) + 3) * 16;
    if (data->flags & rpCOLLISIONDATAHASMAP)
        length += 2 * int32_t(data->numTriangles);
    return length;
}

RwStream* RpCollisionDataStreamWrite(const RpCollisionData* data, RwStream* stream) {
    const auto length = uint32_t(RpCollisionDataStreamGetSize(data));
    // The lengths go out before the contents, so RpCollisionDataStreamGetSize must agree with what
    // is written below. In the example of 100 the struct chunk holds 88: 36 + 32 + 20.
    if (!RwStreamWriteChunkHeader(stream, RpCollisionChunk, length, RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWriteChunkHeader(stream, RwChunkStruct, length - RwChunkHeaderSize, RwLibraryVersion,
                                  RwLibraryBuild))
        return nullptr;
    uint8_t header[HeaderBytes];
    const RwBBox& box = data->boundingBox;
    StoreU32(header, data->flags);
    // Minimum corner first, the order in which ReadChunkData takes them.
    const float corners[6] = {box.inf.x, box.inf.y, box.inf.z, box.sup.x, box.sup.y, box.sup.z};
    for (int i = 0; i < 6; ++i)
        StoreF32(header + 4 + 4 * i, corners[i]);
    StoreU32(header + 28, data->numTriangles);
    StoreU32(header + 32, data->numSplits);
    if (!RwStreamWrite(stream, header, HeaderBytes))
        return nullptr;
    for (uint16_t i = 0; i < data->numSplits; ++i) {
        const RpCollisionSplit& split = data->splits[i];
        uint8_t bytes[SplitBytes];
        StoreRef(bytes, split.leftNode);
        StoreF32(bytes + 4, split.leftValue);
        StoreRef(bytes + 8, split.rightNode);
        StoreF32(bytes + 12, split.rightValue);
        if (!RwStreamWrite(stream, bytes, SplitBytes))
            return nullptr;
    }
    // The same flag decides the size and the reader's use of a map, so the three tests must stay
    // alike.
    if (!(data->flags & rpCOLLISIONDATAHASMAP))
        return stream;
    for (uint16_t i = 0; i < data->numTriangles; ++i) {
        const uint8_t bytes[2] = {uint8_t(data->triangleMap[i]), uint8_t(data->triangleMap[i] >> 8)};
        if (!RwStreamWrite(stream, bytes, 2))
            return nullptr;
    }
    return stream;
}

RpCollisionData* RpCollisionDataStreamRead(RwStream* stream, uint32_t bytesLeft) {
    Bounded in(stream, bytesLeft);
    return ReadChunkData(in);
}

RpCollisionLegacyResult RpCollisionDataStreamReadLegacy(RwStream* stream, uint32_t bytesLeft, int32_t splitsPlusOne,
                                                        int32_t triangles, const RwBBox* box, RpCollisionData** data) {
    Bounded in(stream, bytesLeft);
    return ReadLegacy(in, splitsPlusOne, triangles, box, data);
}
