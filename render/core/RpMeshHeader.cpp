/*
 * Stores, streams and numbers mesh headers, each one memory block of header, mesh records and
 * 16-bit indices. A stream carries flags, mesh count and index total, then per mesh an index count
 * and a material index, followed by the indices as 32-bit words unless the owner is native;
 * writing, sizing and reading all ask IndicesTravel, so they agree on the layout. Reading gathers
 * the chunk in vectors and allocates the block only once the counts add up. The serial counter and
 * primitive tables live in the engine instance at g_moduleOffset, which MeshModuleOpen sets, while
 * the build-list free list is shared by all open instances.
 */
#include "render/core/RpMeshHeader.h"

#include "render/core/RpMaterialList.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t MeshHint = RpPluginIdMeshModule | RwHintLifetimeObject;
// Words converted per step. It bounds the stack buffers: 600 words travel as blocks of 256, 256
// and 88.
constexpr uint32_t IndexBlock = 256;
// A header without a known chunk length holds at most this many indices.
constexpr uint32_t MaxUnboundedIndices = 1u << 24;

// Has to stay all zero: RpMeshHeaderFree knows it by its zero fields, and a value written here
// would send this static object to RwFree.
RpMeshHeader g_emptyHeader = {0, 0, 0, 0, 0};
int32_t g_moduleOffset = -1;
int32_t g_openCount = 0;
RwFreeList* g_buildListFreeList = nullptr;

// Build-list descriptors: capacity, count, entries.
constexpr uint32_t BuildListRecordSize = 16;
constexpr uint32_t BuildListsPerBlock = 50;

// Building the value from single bytes makes the result independent of the host's byte order and
// of the buffer's alignment.
uint32_t ReadLE32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteLE32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

// On a short read the blocks before it are already stored in `words`, so a caller has to discard
// the whole array when this answers false.
bool ReadWords(RwStream* stream, uint32_t* words, uint32_t count) {
    uint8_t bytes[IndexBlock * 4];
    while (count > 0) {
        const uint32_t now = std::min(count, IndexBlock);
        if (RwStreamRead(stream, bytes, now * 4) != now * 4)
            return false;
        for (uint32_t i = 0; i < now; ++i)
            words[i] = ReadLE32(bytes + 4 * i);
        words += now;
        count -= now;
    }
    return true;
}

bool WriteWords(RwStream* stream, const uint32_t* words, uint32_t count) {
    uint8_t bytes[IndexBlock * 4];
    while (count > 0) {
        const uint32_t now = std::min(count, IndexBlock);
        for (uint32_t i = 0; i < now; ++i)
            WriteLE32(bytes + 4 * i, words[i]);
        if (!RwStreamWrite(stream, bytes, now * 4))
            return false;
        words += now;
        count -= now;
    }
    return true;
}

// A missing owner counts as not native, so its indices are in the stream.
bool IndicesTravel(const RpMeshOwner* owner) {
    return !owner || !owner->native;
}

// A mesh record as parsed, kept aside until the header block exists and index pointers can be set.
struct ReadMesh {
    uint32_t numIndices;
    RpMaterial* material;
};

}  // namespace

RpMeshHeader* RpMeshHeaderGetEmpty() {
    return &g_emptyHeader;
}

RpMeshHeader* RpMeshHeaderAllocate(uint32_t size) {
    return static_cast<RpMeshHeader*>(RwMalloc(size, MeshHint));
}

// A header that was read has a nonzero serial, so it is freed even when its flags and counts are
// all zero.
RwBool RpMeshHeaderFree(RpMeshHeader* header) {
    if (header && (header->flags || header->numMeshes || header->serialNum || header->totalIndicesInMesh ||
                   header->firstMeshOffset))
        RwFree(header);
    return 1;
}

// The header comes back whether or not a callback stopped the walk; a caller that needs to know
// must record it through `data`.
RpMeshHeader* RpMeshHeaderForAllMeshes(RpMeshHeader* header, RpMeshCallBack callback, void* data) {
    RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; ++i)
        if (!callback(mesh + i, header, data))
            break;
    return header;
}

RwStream* RpMeshHeaderStreamWrite(const RpMeshHeader* header, const RpMeshOwner* owner, RwStream* stream,
                                  const RpMaterialList* materials) {
    const uint32_t head[3] = {header->flags, header->numMeshes, header->totalIndicesInMesh};
    if (!WriteWords(stream, head, 3))
        return nullptr;
    const bool withIndices = IndicesTravel(owner);
    const RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    for (uint32_t m = 0; m < header->numMeshes; ++m, ++mesh) {
        const int32_t index = materials ? RpMaterialListIndexOf(materials, mesh->material) : -1;
        // A material that is not in the list, or a missing list, gives index -1 and is written as
        // 0, so it reads back as the list's first material.
        const uint32_t words[2] = {mesh->numIndices, uint32_t(std::max(index, 0))};
        if (!WriteWords(stream, words, 2))
            return nullptr;
        if (!withIndices)
            continue;
        // Indices are 16-bit in memory but 32-bit in the stream, so they are widened block by
        // block here.
        uint32_t wide[IndexBlock];
        for (uint32_t done = 0; done < mesh->numIndices;) {
            const uint32_t now = std::min(mesh->numIndices - done, IndexBlock);
            for (uint32_t i = 0; i < now; ++i)
                wide[i] = mesh->indices[done + i];
            if (!WriteWords(stream, wide, now))
                return nullptr;
            done += now;
        }
    }
    return stream;
}

// Must match what RpMeshHeaderStreamWrite emits. Two meshes with 9 indices in total take 12 + 16 +
// 36 = 64 bytes, or 28 for a native owner.
int32_t RpMeshHeaderStreamSize(const RpMeshHeader* header, const RpMeshOwner* owner) {
    int32_t size = 12 + 8 * int32_t(header->numMeshes);
    if (IndicesTravel(owner))
        size += 4 * int32_t(header->totalIndicesInMesh);
    return size;
}

RpMeshHeader* RpMeshHeaderStreamRead(RwStream* stream, const RpMeshOwner* owner, const RpMaterialList* materials,
                                     uint32_t length) {
    uint32_t head[3];
    if (!ReadWords(stream, head, 3))
        return nullptr;
    const uint32_t flags = head[0], numMeshes = head[1], totalIndices = head[2];
    const bool withIndices = IndicesTravel(owner);
    // The header keeps the mesh count in 16 bits; a larger one would be cut short by the cast
    // below.
    if (numMeshes > 0xFFFF)
        return nullptr;
    // Computed in 64 bits because both counts come from the stream: 0x40000000 indices times 4
    // would wrap to 0 in 32 bits and pass the length test.
    const uint64_t needed = 12 + 8 * uint64_t(numMeshes) + (withIndices ? 4 * uint64_t(totalIndices) : 0);
    if (length != UINT32_MAX ? needed > length : (withIndices && totalIndices > MaxUnboundedIndices))
        return nullptr;
    // Without a material list the count is 0, so a header with one or more meshes is refused and
    // only an empty one can be read.
    const int32_t materialCount = materials ? materials->numMaterials : 0;
    // Without an owner the limit is the 16-bit range, which keeps the narrowing cast of each index
    // lossless.
    const uint32_t vertexLimit = owner ? owner->numVertices : 0x10000;
    std::vector<ReadMesh> meshes;
    std::vector<uint16_t> indices;
    uint64_t sum = 0;
    try {
        for (uint32_t m = 0; m < numMeshes; ++m) {
            uint32_t words[2];
            if (!ReadWords(stream, words, 2) || words[1] >= uint32_t(materialCount))
                return nullptr;
            sum += words[0];
            // Tested before the mesh's indices are read, so the vectors cannot grow past the
            // announced total.
            if (sum > totalIndices)
                return nullptr;
            meshes.push_back({words[0], RpMaterialListMaterialAt(materials, int32_t(words[1]))});
            if (!withIndices)
                continue;
            uint32_t wide[IndexBlock];
            for (uint32_t done = 0; done < words[0];) {
                const uint32_t now = std::min(words[0] - done, IndexBlock);
                if (!ReadWords(stream, wide, now))
                    return nullptr;
                for (uint32_t i = 0; i < now; ++i) {
                    if (wide[i] >= vertexLimit)
                        return nullptr;
                    indices.push_back(uint16_t(wide[i]));
                }
                done += now;
            }
        }
    } catch (const std::bad_alloc&) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "mesh header");
        return nullptr;
    }
    // Counts that stop short of the total fail too, also for native owners, whose counts are
    // present though their indices are not.
    if (sum != totalIndices)
        return nullptr;
    // For a native owner `indices` is empty, so the block ends after the mesh records even though
    // totalIndicesInMesh may be nonzero.
    RpMeshHeader* header = RpMeshHeaderAllocate(RpMeshHeaderBlockSize(numMeshes, uint32_t(indices.size())));
    if (!header) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "mesh header");
        return nullptr;
    }
    header->flags = flags;
    header->numMeshes = uint16_t(numMeshes);
    // Taken only after the allocation succeeded, so a failed read uses up no serial number.
    header->serialNum = RpMeshNextSerialNum();
    header->totalIndicesInMesh = totalIndices;
    header->firstMeshOffset = 0;
    RpMesh* mesh = RpMeshHeaderGetMeshes(header);
    uint16_t* area = reinterpret_cast<uint16_t*>(mesh + numMeshes);
    if (!indices.empty())
        std::memcpy(area, indices.data(), indices.size() * sizeof(uint16_t));
    for (uint32_t m = 0; m < numMeshes; ++m) {
        mesh[m] = {area, meshes[m].numIndices, meshes[m].material};
        // Each mesh's run follows the previous one: counts 6 and 3 start at indices 0 and 6.
        // Without indices the pointer stays put, as there is no area to step through.
        if (withIndices)
            area += meshes[m].numIndices;
    }
    return header;
}

// Null before the module is opened and whenever the engine is not in its started state, so callers
// need a fallback.
RpMeshModule* RpMeshModuleGet() {
    if (g_moduleOffset < 0 || !g_rwEngineInstance || g_rwEngineInstance->state != RwEngineStateStarted)
        return nullptr;
    return static_cast<RpMeshModule*>(RwEnginePluginBlock(g_moduleOffset));
}

// Without a module the answer is 1 each time and nothing advances, so such serials do not tell
// headers apart. The counter wraps after 65535 numbers, when old values come round again.
uint16_t RpMeshNextSerialNum() {
    RpMeshModule* module = RpMeshModuleGet();
    if (!module)
        return 1;
    const uint16_t serial = module->nextSerialNum;
    // 0 is left to the shared empty header, whose fields are all zero.
    module->nextSerialNum = uint16_t(serial == 0xFFFF ? 1 : serial + 1);
    return serial;
}

// Only the low byte selects the kind, so 0x101, an unindexed strip, gives 4 just as 1 does. Kinds
// above 16 would run past the table, and unassigned ones such as 3 give 0.
uint32_t RpMeshHeaderGetPrimitiveType(const RpMeshHeader* header) {
    const uint32_t kind = header->flags & 0xFF;
    RpMeshModule* module = RpMeshModuleGet();
    if (!module || kind > 16)
        return 0;
    return module->flagsToPrimitive[kind];
}

RwFreeList* RpMeshBuildListFreeList() {
    return g_buildListFreeList;
}

void* MeshModuleOpen(void* instance, int32_t offset, int32_t) {
    // Only the first open creates the free list. A failure returns before the count rises, leaving
    // nothing to undo.
    if (g_openCount == 0) {
        g_buildListFreeList =
            RwFreeListCreate(BuildListRecordSize, BuildListsPerBlock, 8, RpPluginIdMeshModule | RwHintLifetimeEngine);
        if (!g_buildListFreeList)
            return nullptr;
    }
    ++g_openCount;
    g_moduleOffset = offset;
    auto* module = reinterpret_cast<RpMeshModule*>(static_cast<char*>(instance) + offset);
    *module = RpMeshModule{};
    module->nextSerialNum = 1;
    module->flagsToPrimitive[RpMeshHeaderTriList] = 3;
    module->flagsToPrimitive[RpMeshHeaderTriStrip] = 4;
    module->flagsToPrimitive[RpMeshHeaderTriFan] = 5;
    module->flagsToPrimitive[RpMeshHeaderLineList] = 1;
    module->flagsToPrimitive[RpMeshHeaderPolyLine] = 2;
    module->flagsToPrimitive[RpMeshHeaderPointList] = 6;
    // The inverse of the table above, indexed by engine code: code 5, a fan, gives flag 2. Code 0
    // shares the value 0 with the triangle list at code 3.
    const uint8_t reverse[7] = {0, 4, 8, 0, 1, 2, 16};
    std::memcpy(module->primitiveToFlags, reverse, sizeof(reverse));
    return instance;
}

// The free list goes with the last close, so build lists taken from it must not be used beyond
// that.
void* MeshModuleClose(void* instance, int32_t, int32_t) {
    if (g_openCount > 0 && --g_openCount == 0 && g_buildListFreeList) {
        RwFreeListDestroy(g_buildListFreeList);
        g_buildListFreeList = nullptr;
    }
    return instance;
}

// Registration answers the block's offset, and a negative one means failure.
bool RpMeshPluginAttach() {
    return RwEngineRegisterPlugin(int32_t(sizeof(RpMeshModule)), RpPluginIdMeshModule, MeshModuleOpen,
                                  MeshModuleClose) >= 0;
}
