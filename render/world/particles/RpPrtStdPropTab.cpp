/*
 * Builds, shares, streams and frees the property tables that map property ids to byte offsets
 * inside a data block. Creating and reading both round the sizes up in scratch buffer 1, then
 * either add a reference to a table on the ring with the same layout or allocate a new one. Each
 * table handed out therefore needs one matching RpPrtStdPropTabDestroy. The engine-wide state, the
 * two scratch buffers and the offset caches also live here; a scratch pointer is good only until
 * the same buffer is asked for again.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdGlobals.h"

#include <cstring>

namespace {

// Rounds up to a multiple of 4, so 13 becomes 16 and 12 stays 12; this keeps each property's
// offset on a word boundary.
constexpr int32_t PaddedSize(int32_t size) {
    return (size + 3) & ~3;
}

// Every requested id present with the same padded size.
bool SameLayout(const RpPrtStdPropertyTable* table, int32_t count, const int32_t* ids, const int32_t* padded) {
    // The order of the ids does not matter, as offsets are looked up by id. Requested sizes are
    // not compared either: 13 and 16 both pad to 16, and a shared table keeps the sizes it was
    // made with.
    if (table->numProp != count)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = RpPrtStdPropTabGetPropIndex(table, ids[i]);
        if (index < 0 || table->propSize[index] != padded[i])
            return false;
    }
    return true;
}

RpPrtStdPropertyTable* FindShared(int32_t count, const int32_t* ids, const int32_t* padded) {
    RpPrtStdPropertyTable* head = RpPrtStdState().tables;
    if (!head)
        return nullptr;
    RpPrtStdPropertyTable* table = head;
    do {
        // Steps before testing, so the search begins at the oldest table and tests the head last.
        // The reference is counted by the caller.
        table = table->next;
        if (SameLayout(table, count, ids, padded))
            return table;
    } while (table != head);
    return nullptr;
}

// One allocation: the record, then ids, offsets (count + 1), padded and requested sizes.
RpPrtStdPropertyTable* MakeTable(int32_t count, const int32_t* ids, const int32_t* sizes, const int32_t* padded) {
    // Four arrays of `count` words plus one extra offset: three properties need 13 words, with ids
    // at 0, offsets at 3, padded sizes at 7 and requested sizes at 10.
    const size_t bytes = sizeof(RpPrtStdPropertyTable) + (size_t(count) * 4 + 1) * sizeof(int32_t);
    void* raw = RwMalloc(bytes, RpPrtStdMemoryHint);
    if (!raw) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrNoMemory, "property table of %d entries", count);
        return nullptr;
    }
    auto* table = static_cast<RpPrtStdPropertyTable*>(raw);
    auto* words = reinterpret_cast<int32_t*>(table + 1);
    *table = RpPrtStdPropertyTable{raw, nullptr, 0, 1, count, words, words + count, words + 2 * count + 1,
                                   words + 3 * count + 1};
    // Offsets are the running sum of the padded sizes: 16, 4 and 8 give 0, 16 and 20. The extra
    // entry after the last one holds the size of the whole block, here 28.
    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        table->propID[i] = ids[i];
        table->propSizeUA[i] = sizes[i];
        table->propSize[i] = padded[i];
        table->propOffset[i] = offset;
        offset += padded[i];
    }
    table->propOffset[count] = offset;
    RpPrtStdRingAdd(RpPrtStdState().tables, table);
    return table;
}

// Streams of version 2 and below lack the rotation speed of the standard
// emitter property: an emitter table (first property not 16 bytes) gets 4
// more bytes for every id 1 after its first entry. Done before the search,
// so a table already shared is never widened under its emitters.
void WidenOldStandard(int32_t count, const int32_t* ids, int32_t* sizes, int32_t* padded) {
    if (count < 1 || padded[0] == 16)
        return;
    for (int32_t i = 1; i < count; ++i)
        if (ids[i] == 1) {
            // Both sizes change, so the search and the stored table agree: 100 becomes 104 in
            // each.
            sizes[i] += 4;
            padded[i] = PaddedSize(sizes[i]);
        }
}

// Fills `padded` while it checks, so the array is complete only when the answer is true. The limit
// applies to the sum of the padded sizes, which is kept in 64 bits so that it cannot overflow.
bool FitsBlock(int32_t count, const int32_t* sizes, int32_t* padded) {
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (sizes[i] < 0 || sizes[i] > RpPrtStdMaxBlockSize)
            return false;
        padded[i] = PaddedSize(sizes[i]);
        total += padded[i];
    }
    return total <= RpPrtStdMaxBlockSize;
}

// The caller owns one reference to the result, whether it was found or made.
RpPrtStdPropertyTable* CreateOrShare(int32_t count, const int32_t* ids, const int32_t* sizes, int32_t* padded) {
    if (RpPrtStdPropertyTable* shared = FindShared(count, ids, padded)) {
        ++shared->refCount;
        return shared;
    }
    return MakeTable(count, ids, sizes, padded);
}

}  // namespace

RpPrtStdGlobals& RpPrtStdState() {
    static RpPrtStdGlobals state;
    return state;
}

uint8_t* RpPrtStdScratch(int32_t which, uint32_t bytes) {
    RpPrtStdGlobals& state = RpPrtStdState();
    if (state.scratchSize[which] >= bytes && state.scratch[which])
        return state.scratch[which];
    // Buffers start at 128 bytes or more and never shrink: after a request for 200, one for 150
    // reuses the same memory. Growing may move the buffer, which ends the use of earlier pointers
    // into it.
    const uint32_t size = bytes < 128 ? 128 : bytes;
    void* grown = RwRealloc(state.scratch[which], size, RpPrtStdScratchHint);
    // The recorded buffer and size are left as they were when growing fails.
    if (!grown)
        return nullptr;
    state.scratch[which] = static_cast<uint8_t*>(grown);
    state.scratchSize[which] = size;
    return state.scratch[which];
}

void RpPrtStdReleaseScratch() {
    RpPrtStdGlobals& state = RpPrtStdState();
    for (int32_t which = 0; which < 2; ++which) {
        if (state.scratch[which])
            RwFree(state.scratch[which]);
        state.scratch[which] = nullptr;
        state.scratchSize[which] = 0;
    }
    // Without this, the caches would go on answering for tables released at engine stop.
    state.emitterCacheTable = state.particleCacheTable = nullptr;
}

// The caches recognise a table by its address alone, so a new table allocated at the same address
// would otherwise get the old one's offsets.
void RpPrtStdForgetTable(const RpPrtStdPropertyTable* table) {
    RpPrtStdGlobals& state = RpPrtStdState();
    if (state.emitterCacheTable == table)
        state.emitterCacheTable = nullptr;
    if (state.particleCacheTable == table)
        state.particleCacheTable = nullptr;
}

namespace {

// Refills the array only when the table changes, with -1 for ids the table lacks. The result
// points into the shared cache, so asking about another table overwrites it.
const int32_t* Offsets(const RpPrtStdPropertyTable* table, const RpPrtStdPropertyTable*& cached, int32_t* offsets) {
    if (cached != table) {
        for (int32_t id = 0; id < RpPrtStdCachedIds; ++id)
            offsets[id] = RpPrtStdPropTabGetPropOffset(table, id);
        cached = table;
    }
    return offsets;
}

}  // namespace

// Emitters and particles have separate caches, so switching between the two kinds does not force a
// refill each time.
const int32_t* RpPrtStdEmitterOffsets(const RpPrtStdPropertyTable* table) {
    RpPrtStdGlobals& state = RpPrtStdState();
    return Offsets(table, state.emitterCacheTable, state.emitterCache);
}

const int32_t* RpPrtStdParticleOffsets(const RpPrtStdPropertyTable* table) {
    RpPrtStdGlobals& state = RpPrtStdState();
    return Offsets(table, state.particleCacheTable, state.particleCache);
}

RpPrtStdPropertyTable* RpPrtStdPropTabCreate(int32_t count, const int32_t* ids, const int32_t* sizes) {
    // A count of 0 is valid, even with null arrays. Bad arguments give null without raising an
    // error.
    if (count < 0 || (count > 0 && (!ids || !sizes)) || count > RpPrtStdMaxBlockSize)
        return nullptr;
    // The caller's arrays must not lie in scratch buffer 1, as it is overwritten here.
    int32_t* padded = reinterpret_cast<int32_t*>(RpPrtStdScratch(1, uint32_t(count) * 4));
    if (!padded || !FitsBlock(count, sizes, padded))
        return nullptr;
    return CreateOrShare(count, ids, sizes, padded);
}

// A linear search; if an id occurs twice, the first entry is the one found.
int32_t RpPrtStdPropTabGetPropIndex(const RpPrtStdPropertyTable* table, int32_t id) {
    for (int32_t i = 0; i < table->numProp; ++i)
        if (table->propID[i] == id)
            return i;
    return -1;
}

int32_t RpPrtStdPropTabGetPropOffset(const RpPrtStdPropertyTable* table, int32_t id) {
    const int32_t index = RpPrtStdPropTabGetPropIndex(table, id);
    return index < 0 ? -1 : table->propOffset[index];
}

// Hands out pointers into the table itself, good until its last reference goes. The sizes are the
// padded ones, and outputs passed as null are skipped.
RpPrtStdPropertyTable* RpPrtStdPropTabGetProperties(RpPrtStdPropertyTable* table, int32_t* count, int32_t** ids,
                                                    int32_t** offsets, int32_t** sizes) {
    if (count)
        *count = table->numProp;
    if (ids)
        *ids = table->propID;
    if (offsets)
        *offsets = table->propOffset;
    if (sizes)
        *sizes = table->propSize;
    return table;
}

// The data is the table's id, the count, all the property ids and then all the sizes, so two
// entries take 24 bytes.
RpPrtStdPropertyTable* RpPrtStdPropTabStreamRead(RwStream* stream, uint32_t length) {
    int32_t head[2] = {0, 0};
    if (!RwStreamReadInt32(stream, head, sizeof(head))) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "property table header");
        return nullptr;
    }
    const int32_t count = head[1];
    // The entries must lie inside the chunk and the stream: the count sizes the buffers.
    if (count < 0 || 8 + 8 * uint64_t(count) > length || !RwStreamHolds(stream, uint64_t(count), 8)) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "property table of %d entries in %u bytes", count, length);
        return nullptr;
    }
    // The ids and sizes need one buffer and the padded sizes the other, as both are in use
    // together. The check against `length` also means that the count times 8 fits in 32 bits.
    int32_t* entries = reinterpret_cast<int32_t*>(RpPrtStdScratch(0, uint32_t(count) * 8));
    int32_t* padded = reinterpret_cast<int32_t*>(RpPrtStdScratch(1, uint32_t(count) * 4));
    if (!entries || !padded)
        return nullptr;
    if (count > 0 && !RwStreamReadInt32(stream, entries, uint32_t(count) * 8)) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "property table entries");
        return nullptr;
    }
    int32_t* ids = entries;
    int32_t* sizes = entries + count;
    if (!FitsBlock(count, sizes, padded)) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamRead, "property table %d too large", head[0]);
        return nullptr;
    }
    const RpPrtStdGlobals& state = RpPrtStdState();
    // The version is 0 outside an atomic read, so the flag is what keeps tables read on their own
    // from being widened.
    if (state.readingAtomic && state.version < 3) {
        WidenOldStandard(count, ids, sizes, padded);
        // The added bytes can push the block over its limit, so the total is checked again.
        if (!FitsBlock(count, sizes, padded))
            return nullptr;
    }
    RpPrtStdPropertyTable* table = CreateOrShare(count, ids, sizes, padded);
    if (!table)
        return nullptr;
    // A shared table takes the id of the latest read.
    table->id = head[0];
    if (!state.tableRead)
        return table;
    // The callback may answer another table in place of a shared one it must
    // not change; what it does not answer, it has released.
    return state.tableRead(table);
}

int32_t RpPrtStdPropTabStreamGetSize(const RpPrtStdPropertyTable* table) {
    // Two words of header and two for each property, without the chunk header: three properties
    // give 32 bytes.
    return 8 + 8 * table->numProp;
}

// Writes the requested sizes, not the padded ones, so that reading them back repeats the same
// rounding. An empty table writes only its id and count after the chunk header.
RpPrtStdPropertyTable* RpPrtStdPropTabStreamWrite(RpPrtStdPropertyTable* table, RwStream* stream) {
    const int32_t head[2] = {table->id, table->numProp};
    const uint32_t entries = uint32_t(table->numProp) * 4;
    if (!RwStreamWriteChunkHeader(stream, RpPrtStdChunkType, uint32_t(RpPrtStdPropTabStreamGetSize(table)),
                                  RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWriteInt32(stream, head, sizeof(head)) ||
        (entries > 0 && (!RwStreamWriteInt32(stream, table->propID, entries) ||
                         !RwStreamWriteInt32(stream, table->propSizeUA, entries)))) {
        RwErrorRaise(RpPluginIdPrtStd, RwErrStreamWrite, "property table %d", table->id);
        return nullptr;
    }
    return table;
}

RwBool RpPrtStdPropTabDestroy(RpPrtStdPropertyTable* table) {
    // Other holders remain: a count of 2 drops to 1 and the table stays usable.
    if (--table->refCount > 0)
        return 1;
    RpPrtStdGlobals& state = RpPrtStdState();
    // The table leaves the ring and the caches before the callback runs, so no search can hand it
    // out again. Its memory is still valid during the callback, and one free then releases the
    // record and its arrays together.
    RpPrtStdRingRemove(state.tables, table);
    RpPrtStdForgetTable(table);
    if (state.tableDestroy)
        state.tableDestroy(table);
    RwFree(table->raw);
    return 1;
}
