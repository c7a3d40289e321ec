/*
 * Turns a list of triangles into a mesh header with one mesh for each run of equal material.
 * Triangles are gathered in a build list, sorted by material keys, cut into runs and written out
 * as triangle lists or strips, with the indices placed right behind the mesh array.
 * RpMeshHeaderBuild consumes the build list when it succeeds; when it returns null, the list still
 * belongs to the caller. The two builders turn a failed vector allocation into a raised error and
 * a null result.
 */
#include "render/core/RpMeshBuild.h"

#include "render/core/RpMeshHeader.h"
#include "render/core/RpStripBuilder.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t BuildHint = RpPluginIdMeshModule | RwHintLifetimeFunction;

void NoMemory() {
    RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "mesh build");
}

struct SortEntry {
    const RpBuildMeshTriangle* triangle;
    bool transparent;
};

// Each key that differs sets its bit on the side with the larger value, so the highest differing
// key decides the sign: transparency 16, raster 8, pipeline 4, texture 2, material index 1. If a
// has raster rank 2 and pipeline rank 0, b has 1 and 5, and the rest is equal, the result is 8 - 4
// = 4 and a sorts after b. Transparent materials therefore come last.
int32_t CompareKeys(const RpBuildMeshTriangle* a, bool aTransparent, const RpBuildMeshTriangle* b,
                    bool bTransparent) {
    if (a->material == b->material)
        return 0;
    int32_t maskA = aTransparent ? 16 : 0;
    int32_t maskB = bTransparent ? 16 : 0;
    const uint16_t keysA[4] = {a->rasterRank, a->pipelineRank, a->textureRank, a->materialIndex};
    const uint16_t keysB[4] = {b->rasterRank, b->pipelineRank, b->textureRank, b->materialIndex};
    for (int k = 0; k < 4; ++k) {
        const int32_t bit = 8 >> k;
        if (keysB[k] < keysA[k])
            maskA |= bit;
        else if (keysA[k] < keysB[k])
            maskB |= bit;
    }
    return maskA - maskB;
}

// The list's triangles in mesh order; equal entries keep their input order.
std::vector<const RpBuildMeshTriangle*> SortedTriangles(const RpBuildMesh* list) {
    std::vector<SortEntry> entries(list->count);
    // Transparency is looked up once per triangle here, not again in every comparison of the sort.
    for (uint32_t i = 0; i < list->count; ++i)
        entries[i] = {&list->triangles[i], RpMaterialIsTransparent(list->triangles[i].material)};
    std::stable_sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
        return CompareKeys(a.triangle, a.transparent, b.triangle, b.transparent) < 0;
    });
    std::vector<const RpBuildMeshTriangle*> sorted(list->count);
    for (uint32_t i = 0; i < list->count; ++i)
        sorted[i] = entries[i].triangle;
    return sorted;
}

// [first, end) runs of equal material.
std::vector<std::pair<uint32_t, uint32_t>> MaterialRuns(const std::vector<const RpBuildMeshTriangle*>& sorted) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    // Each run takes at least one triangle and the next starts where it ended, so the runs cover
    // the whole list. Materials A, A, B give [0, 2) and [2, 3); an empty list gives no runs.
    for (uint32_t i = 0; i < sorted.size();) {
        uint32_t end = i + 1;
        while (end < sorted.size() && sorted[end]->material == sorted[i]->material)
            ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

RpMeshHeader* NewHeader(uint32_t flags, uint32_t meshes, uint32_t indices) {
    // The mesh count is stored in 16 bits. Too many meshes yield null just as a failed allocation
    // does, and the builders report both as out of memory.
    if (meshes > 0xFFFF)
        return nullptr;
    RpMeshHeader* header = RpMeshHeaderAllocate(RpMeshHeaderBlockSize(meshes, indices));
    if (!header)
        return nullptr;
    header->flags = flags;
    header->numMeshes = uint16_t(meshes);
    header->serialNum = RpMeshNextSerialNum();
    header->totalIndicesInMesh = indices;
    header->firstMeshOffset = 0;
    return header;
}

}  // namespace

RpBuildMesh* MeshBuildListCreate(uint32_t capacity) {
    RwFreeList* freeList = RpMeshBuildListFreeList();
    auto* list = freeList ? static_cast<RpBuildMesh*>(g_rwEngineInstance->freeListAlloc(freeList, BuildHint))
                          : nullptr;
    if (!list) {
        NoMemory();
        return nullptr;
    }
    list->capacity = capacity;
    list->count = 0;
    list->triangles = nullptr;
    if (capacity > 0) {
        list->triangles =
            static_cast<RpBuildMeshTriangle*>(RwMalloc(size_t(capacity) * sizeof(RpBuildMeshTriangle), BuildHint));
        if (!list->triangles) {
            // The list node came from the free list, so it goes back there when its triangle array
            // cannot be allocated.
            g_rwEngineInstance->freeListFree(freeList, list);
            NoMemory();
            return nullptr;
        }
    }
    return list;
}

RpBuildMesh* MeshBuildListAddTriangle(RpBuildMesh* list, RpMaterial* material, uint16_t a, uint16_t b, uint16_t c,
                                      uint16_t materialIndex, uint16_t textureRank, uint16_t rasterRank,
                                      uint16_t pipelineRank) {
    // A full list grows by a single slot, so a capacity that fits from the start avoids a
    // reallocation per triangle. The maximum is refused first because adding one to it would wrap
    // to zero.
    if (list->count >= list->capacity) {
        if (list->capacity == UINT32_MAX) {
            NoMemory();
            return nullptr;
        }
        auto* grown = static_cast<RpBuildMeshTriangle*>(
            RwRealloc(list->triangles, size_t(list->capacity + 1) * sizeof(RpBuildMeshTriangle),
                      BuildHint | RwHintReallocation));
        if (!grown) {
            NoMemory();
            return nullptr;
        }
        list->triangles = grown;
        ++list->capacity;
    }
    list->triangles[list->count++] = {{a, b, c}, material, materialIndex, textureRank, rasterRank, pipelineRank};
    return list;
}

// Frees the triangle array, then returns the list node to its free list; the pointer must not be
// used afterwards.
RwBool EngineD3D9ReleaseBuffer(RpBuildMesh* list) {
    if (list->triangles)
        RwFree(list->triangles);
    list->triangles = nullptr;
    if (RwFreeList* freeList = RpMeshBuildListFreeList())
        g_rwEngineInstance->freeListFree(freeList, list);
    return 1;
}

// No material counts as opaque. A colour alpha below 255 settles the answer before the texture is
// looked at; otherwise the format of the texture's raster decides.
bool RpMaterialIsTransparent(const RpMaterial* material) {
    if (!material)
        return false;
    const RwRGBA* colour = RpWorldObjects().materialColour(material);
    if (colour && colour->alpha < 255)
        return true;
    const RwTexture* texture = RpWorldObjects().materialTexture(material);
    if (!texture || !texture->raster)
        return false;
    const int32_t format = RwRasterGetFormat(texture->raster) & 0xF00;
    return format == 0x100 || format == 0x300 || format == 0x500;
}

// Gives the same order as the sort of the build list, but looks transparency up on each call, and
// only when the materials differ.
int32_t MeshTriangleCompare(const RpBuildMeshTriangle* a, const RpBuildMeshTriangle* b) {
    if (a->material == b->material)
        return 0;
    return CompareKeys(a, RpMaterialIsTransparent(a->material), b, RpMaterialIsTransparent(b->material));
}

// Reorders the triangles in place so that neighbours share vertices less often. Each pass writes
// the waiting triangles that touch no vertex already used in that pass and defers the others. With
// (0,1,2), (2,1,3), (4,5,6), the first pass writes the first and third, the second pass the
// remaining one. The vertex order inside a triangle is kept.
RpMesh* MeshSpreadTriangles(RpMesh* mesh, RpMeshHeader*, void*) {
    // Rounds down to whole triangles; leftover indices stay where they are.
    const uint32_t count = mesh->numIndices / 3 * 3;
    // The OR of all indices is never below the largest one, so it can size the bit array. Indices
    // 5 and 8 give 13, hence two bytes, and vertex 8 falls in the second.
    uint32_t all = 0;
    for (uint32_t i = 0; i < count; ++i)
        all |= mesh->indices[i];
    std::vector<uint8_t> marked;
    std::vector<uint16_t> waiting;
    try {
        marked.resize(all / 8 + 1);
        waiting.assign(mesh->indices, mesh->indices + count);
    } catch (const std::bad_alloc&) {
        // Nothing has been written yet, so the mesh simply keeps its present order, which is just
        // as valid.
        return mesh;
    }
    const auto isMarked = [&](uint16_t v) { return (marked[v >> 3] >> (v & 7)) & 1; };
    const auto mark = [&](uint16_t v) { marked[v >> 3] = uint8_t(marked[v >> 3] | 1 << (v & 7)); };
    std::vector<uint32_t> left(count / 3);
    for (uint32_t t = 0; t < left.size(); ++t)
        left[t] = t;
    uint32_t written = 0;
    while (!left.empty()) {
        // With the marks cleared, the first waiting triangle is always written, so every pass
        // shortens the list and the loop ends.
        std::fill(marked.begin(), marked.end(), 0);
        std::vector<uint32_t> later;
        for (uint32_t t : left) {
            const uint16_t* v = &waiting[3 * t];
            if (isMarked(v[0]) || isMarked(v[1]) || isMarked(v[2])) {
                later.push_back(t);
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                mesh->indices[written++] = v[k];
                mark(v[k]);
            }
        }
        left.swap(later);
    }
    return mesh;
}

RpMeshHeader* MeshBuildLists(RpBuildMesh* list) {
    try {
        const std::vector<const RpBuildMeshTriangle*> sorted = SortedTriangles(list);
        const auto runs = MaterialRuns(sorted);
        RpMeshHeader* header = NewHeader(RpMeshHeaderTriList, uint32_t(runs.size()), 3 * list->count);
        if (!header) {
            NoMemory();
            return nullptr;
        }
        RpMesh* mesh = RpMeshHeaderGetMeshes(header);
        // The indices of all meshes share one area that starts after the last mesh; each mesh
        // points at its own part.
        uint16_t* area = reinterpret_cast<uint16_t*>(mesh + runs.size());
        for (const auto& [first, end] : runs) {
            *mesh = {area, 3 * (end - first), sorted[first]->material};
            for (uint32_t i = first; i < end; ++i)
                for (uint16_t v : sorted[i]->vertices)
                    *area++ = v;
            ++mesh;
        }
        // Runs after the indices are in place, and per mesh, so no triangle leaves the mesh of its
        // material.
        RpMeshHeaderForAllMeshes(header, MeshSpreadTriangles, nullptr);
        return header;
    } catch (const std::bad_alloc&) {
        NoMemory();
        return nullptr;
    }
}

RpMeshHeader* MeshBuildStrips(RpBuildMesh* list, RwBool keepWinding) {
    try {
        const std::vector<const RpBuildMeshTriangle*> sorted = SortedTriangles(list);
        const auto runs = MaterialRuns(sorted);
        // The length of a strip is known only once it is built, so all runs are stripped before
        // the header is allocated.
        std::vector<std::vector<uint16_t>> strips;
        uint64_t total = 0;
        for (const auto& [first, end] : runs) {
            std::vector<RpStripTriangle> group;
            group.reserve(end - first);
            for (uint32_t i = first; i < end; ++i)
                group.push_back({{sorted[i]->vertices[0], sorted[i]->vertices[1], sorted[i]->vertices[2]}});
            strips.push_back(RpStripJoin(RpStripBuildGroup(group), keepWinding != 0));
            total += strips.back().size();
        }
        // Caught below, so an oversized total ends like a failed allocation.
        if (total > UINT32_MAX / 2)
            throw std::bad_alloc();
        RpMeshHeader* header = NewHeader(RpMeshHeaderTriStrip, uint32_t(runs.size()), uint32_t(total));
        if (!header) {
            NoMemory();
            return nullptr;
        }
        RpMesh* mesh = RpMeshHeaderGetMeshes(header);
        uint16_t* area = reinterpret_cast<uint16_t*>(mesh + runs.size());
        for (size_t g = 0; g < runs.size(); ++g) {
            mesh[g] = {area, uint32_t(strips[g].size()), sorted[runs[g].first]->material};
            std::copy(strips[g].begin(), strips[g].end(), area);
            area += strips[g].size();
        }
        return header;
    } catch (const std::bad_alloc&) {
        NoMemory();
        return nullptr;
    }
}

RpMeshHeader* MeshDefaultStripBuilder(RpBuildMesh* list, void*) {
    return MeshBuildStrips(list, 1);
}

RpMeshHeader* RpMeshHeaderBuild(RpBuildMesh* list, uint32_t geometryFlags) {
    if (!list)
        return nullptr;
    if (list->count == 0) {
        EngineD3D9ReleaseBuffer(list);
        return RpMeshHeaderGetEmpty();
    }
    // Bit 0 is rpGEOMETRYTRISTRIP; without it the triangles become plain lists.
    RpMeshHeader* header = (geometryFlags & 1) ? MeshDefaultStripBuilder(list, nullptr) : MeshBuildLists(list);
    if (header)
        EngineD3D9ReleaseBuffer(list);
    return header;
}
