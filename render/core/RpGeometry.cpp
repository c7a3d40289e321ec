/*
 * Creates, reads, locks and frees reference-counted geometries. RpGeometryCreate puts the record,
 * plugin data, colours, texture coordinates and triangles into one block, while the morph targets
 * have a second block that can grow. RpGeometryStreamRead checks the counts, creates the geometry,
 * fills it in stream order and unlocks it, which builds the mesh from triangles and materials.
 * Locking the polygons drops that mesh, and the next unlock builds it anew. A native geometry
 * keeps its counts, but none of these arrays are made for it.
 */
#include "render/core/RpGeometry.h"

#include "render/core/RpMeshBuild.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwResources.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"

#include <algorithm>
#include <cstring>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "geometry arrays are read as they lie in the stream");

namespace {

constexpr uint32_t GeometryHint = 0x30000 | 0x0F;
// An exclusive limit: with at most 65535 vertices, each vertex number fits a triangle's 16-bit
// index.
constexpr int32_t MaxVertices = 0x10000;
constexpr uint32_t ErrVertexCount = 6;
// The format bits kept as given. The set count in bits 16 to 23 is not among them; it goes to
// numTexCoordSets, and the textured flags are set again from it.
constexpr uint32_t StoredFormatBits = 0x7B | 0x0F000000;
// Four words: format, triangles, vertices and morph targets.
constexpr uint32_t StructHeaderBytes = 16;
// A bounding sphere of 16 bytes, then two words saying whether positions and normals follow.
constexpr uint32_t MorphRecordBytes = 24;
// Morph records may announce no arrays, so their count alone does not bound the
// block a read makes: beyond this, the arrays must come with bytes of their own.
constexpr uint64_t FreeMorphTargetBytes = uint64_t(16) << 20;

RwPluginRegistry g_registry = RwPluginRegistryOf(int32_t(sizeof(RpGeometry)));
int32_t g_moduleOffset = -1;
int32_t g_moduleOpenings = 0;

bool IsNative(const RpGeometry* geometry) {
    return (geometry->flags & rpGEOMETRYNATIVE) != 0;
}

int32_t TexCoordSets(uint32_t format) {
    // An explicit count in bits 16 to 23 wins over the flags: 0x00030000 means 3 sets. It can
    // reach 255, so callers must check the answer against RpGeometryMaxTexCoordSets.
    if (const uint32_t explicitCount = (format >> 16) & 0xFF)
        return int32_t(explicitCount);
    if (format & rpGEOMETRYTEXTURED2)
        return 2;
    return (format & rpGEOMETRYTEXTURED) ? 1 : 0;
}

size_t MorphTargetBytes(const RpGeometry* geometry) {
    if (IsNative(geometry))
        return sizeof(RpMorphTarget);
    // Positions are always there, normals only by flag: 100 vertices with normals take 2 * 12 *
    // 100 = 2400 bytes behind the record.
    const size_t arrays = (geometry->flags & rpGEOMETRYNORMALS) ? 2 : 1;
    return sizeof(RpMorphTarget) + arrays * sizeof(RwV3d) * size_t(geometry->numVertices);
}

// Points every target's positions and normals into the block behind the records.
void PointMorphTargets(RpGeometry* geometry) {
    if (IsNative(geometry))
        return;
    const size_t vertices = size_t(geometry->numVertices);
    const bool normals = geometry->flags & rpGEOMETRYNORMALS;
    // All records come first, then each target's positions followed by its normals. With 2 targets
    // of 10 vertices and normals, the positions start at vectors 0 and 20, the normals at 10 and
    // 30. ReadMorphTargets relies on this order.
    RwV3d* data = reinterpret_cast<RwV3d*>(geometry->morphTarget + geometry->numMorphTargets);
    for (int32_t i = 0; i < geometry->numMorphTargets; ++i) {
        geometry->morphTarget[i].verts = data;
        data += vertices;
        geometry->morphTarget[i].normals = normals ? data : nullptr;
        if (normals)
            data += vertices;
    }
}

// Numbers `item` by first appearance in `table`.
uint16_t Rank(std::vector<const void*>& table, const void* item) {
    // Null is ranked like any other item: A, B, A, null give 0, 1, 0, 2.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == item)
            return uint16_t(i);
    table.push_back(item);
    return uint16_t(table.size() - 1);
}

// One material's numbers for the mesh build. Going by first appearance instead of by address gives
// the same list the same numbers in every run.
struct Ranks {
    uint16_t texture;
    uint16_t raster;
    uint16_t pipeline;
};

std::vector<Ranks> MaterialRanks(const RpMaterialList& list) {
    std::vector<const void*> textures, rasters, pipelines;
    std::vector<Ranks> ranks(size_t(list.numMaterials));
    for (int32_t i = 0; i < list.numMaterials; ++i) {
        const RpMaterial* material = list.materials[i];
        const RwTexture* texture = RpWorldObjects().materialTexture(material);
        // Materials without a texture share the rank of the null raster.
        ranks[size_t(i)] = {Rank(textures, texture), Rank(rasters, texture ? texture->raster : nullptr),
                            Rank(pipelines, RpWorldObjects().materialPipeline(material))};
    }
    return ranks;
}

// Reads `bytes` into `target`, counting them off `left`; false on a short chunk or read.
bool ReadBounded(RwStream* stream, void* target, uint64_t bytes, uint64_t& left) {
    if (bytes > left) {
        RwErrorRaise(0, RwErrStreamRead, "geometry arrays beyond their chunk");
        return false;
    }
    // Counted off even if the read below falls short; callers give up on false, so the count is
    // not used again.
    left -= bytes;
    // An empty array may have a null target, so the stream is not touched for it.
    if (bytes == 0)
        return true;
    // The cast loses nothing: left starts from a 32-bit chunk length, and bytes is no larger.
    if (RwStreamRead(stream, target, uint32_t(bytes)) != bytes) {
        RwErrorRaise(0, RwErrStreamRead, "geometry arrays");
        return false;
    }
    return true;
}

// Puts the word together byte by byte, so the bytes need no alignment: 10 00 02 00 gives
// 0x00020010.
uint32_t LittleWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Triangles travel as two 32-bit words whose 16-bit halves are swapped.
bool ReadTriangles(RwStream* stream, RpGeometry* geometry, uint64_t& left) {
    const size_t count = size_t(geometry->numTriangles);
    // The raw words are read straight into the triangle array, then converted one by one in place.
    if (!ReadBounded(stream, geometry->triangles, uint64_t(count) * sizeof(RpTriangle), left))
        return false;
    for (size_t i = 0; i < count; ++i) {
        uint8_t raw[8];
        // Copied out first, because the assignments below overwrite the same 8 bytes.
        std::memcpy(raw, &geometry->triangles[i], sizeof(raw));
        const uint32_t first = LittleWord(raw);
        const uint32_t second = LittleWord(raw + 4);
        RpTriangle& triangle = geometry->triangles[i];
        // Bytes 02 00 01 00 05 00 03 00 give the words 0x00010002 and 0x00030005, hence the
        // vertices 1, 2, 3 and material 5.
        triangle.vertIndex[0] = uint16_t(first >> 16);
        triangle.vertIndex[1] = uint16_t(first);
        triangle.vertIndex[2] = uint16_t(second >> 16);
        // A stored 0xFFFF becomes -1, no material. The index cannot be checked yet, since the
        // material list follows later in the stream; MaterialIndicesValid does it then.
        triangle.matIndex = int16_t(uint16_t(second));
        for (uint16_t vertex : triangle.vertIndex)
            if (vertex >= geometry->numVertices) {
                RwErrorRaise(0, RwErrBadValue, "triangle vertex %u of %d", vertex, geometry->numVertices);
                return false;
            }
    }
    return true;
}

bool MaterialIndicesValid(const RpGeometry* geometry) {
    // A native geometry has a triangle count but no triangle array to walk.
    if (IsNative(geometry))
        return true;
    for (int32_t i = 0; i < geometry->numTriangles; ++i) {
        const int32_t index = geometry->triangles[i].matIndex;
        // -1 is allowed and means no material.
        if (index < -1 || index >= geometry->matList.numMaterials) {
            RwErrorRaise(0, RwErrBadValue, "triangle material %d of %d", index, geometry->matList.numMaterials);
            return false;
        }
    }
    return true;
}

// Needs a geometry that already holds count targets, with their array pointers set. A target whose
// record announces no arrays keeps the zeros that RpGeometryAddMorphTargets gave it.
bool ReadMorphTargets(RwStream* stream, RpGeometry* geometry, int32_t count, uint64_t& left) {
    const uint64_t arrayBytes = uint64_t(geometry->numVertices) * sizeof(RwV3d);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[MorphRecordBytes];
        if (!ReadBounded(stream, record, sizeof(record), left))
            return false;
        RpMorphTarget& target = geometry->morphTarget[i];
        std::memcpy(&target.boundingSphere, record, sizeof(RwSphere));
        const bool positions = LittleWord(record + 16) != 0;
        const bool normals = LittleWord(record + 20) != 0;
        // Without this test the arrays would be read through null pointers, as a native target has
        // none.
        if ((positions || normals) && IsNative(geometry)) {
            RwErrorRaise(0, RwErrBadValue, "a native geometry's morph target announces arrays");
            return false;
        }
        // The block has no room for normals unless the format asked for them.
        if (normals && !(geometry->flags & rpGEOMETRYNORMALS)) {
            RwErrorRaise(0, RwErrBadValue, "morph target normals on a geometry without normals");
            return false;
        }
        // One read covers both arrays, because a target's normals lie directly behind its
        // positions.
        if (positions && normals) {
            if (!ReadBounded(stream, target.verts, 2 * arrayBytes, left))
                return false;
        } else if (positions) {
            if (!ReadBounded(stream, target.verts, arrayBytes, left))
                return false;
        } else if (normals && !ReadBounded(stream, target.normals, arrayBytes, left)) {
            return false;
        }
    }
    return true;
}

// What the struct chunk's counts need at least, checked before anything is allocated.
bool CountsFit(uint32_t format, int32_t triangles, int32_t vertices, int32_t morphs, int32_t sets,
               uint64_t left) {
    // Triangles of a plain geometry without vertices would index vertices that do not exist.
    const bool trianglesWithoutVertices = !(format & rpGEOMETRYNATIVE) && triangles > 0 && vertices == 0;
    // Counts above 0x7FFFFFFF in the stream arrive here as negative numbers.
    if (triangles < 0 || vertices < 0 || morphs < 0 || sets > RpGeometryMaxTexCoordSets || trianglesWithoutVertices) {
        RwErrorRaise(0, RwErrBadValue, "geometry counts %d triangles %d vertices %d morph targets %d sets",
                     triangles, vertices, morphs, sets);
        return false;
    }
    // Summed in 64 bits, so large counts do not wrap. Two morph targets, 100 prelit vertices with
    // one set and 50 triangles need 48 + 12 * 100 + 8 * 50 = 1648 bytes.
    uint64_t needed = uint64_t(morphs) * MorphRecordBytes;
    if (!(format & rpGEOMETRYNATIVE)) {
        const uint64_t perVertex = ((format & rpGEOMETRYPRELIT) ? 4u : 0u) + 8u * uint64_t(sets);
        needed += perVertex * uint64_t(vertices) + 8u * uint64_t(triangles);
    }
    if (needed > left) {
        RwErrorRaise(0, RwErrStreamRead, "geometry counts beyond their chunk");
        return false;
    }
    // Bytes per vertex and target in memory: 12 for positions, 24 with normals.
    const uint64_t arrays = (format & rpGEOMETRYNATIVE) ? 0 : ((format & rpGEOMETRYNORMALS) ? 24u : 12u);
    // 100 targets of 10000 vertices with normals take 24000000 bytes. That is over the free
    // 16777216, so at least 3611392 bytes must be left to read.
    if (uint64_t(morphs) * uint64_t(vertices) * arrays > FreeMorphTargetBytes + 2 * left) {
        RwErrorRaise(0, RwErrBadValue, "%d morph targets of %d vertices", morphs, vertices);
        return false;
    }
    return true;
}

// The geometry still has its single reference, so this frees it with everything read so far. The
// null answer lets callers return the call directly.
RpGeometry* ReadFailed(RpGeometry* geometry) {
    RpGeometryDestroy(geometry);
    return nullptr;
}

}  // namespace

RwPluginRegistry* RpGeometryRegistry() {
    return &g_registry;
}

RpGeometry* RpGeometryCreate(int32_t numVerts, int32_t numTriangles, uint32_t format) {
    if (numVerts < 0 || numTriangles < 0)
        return nullptr;
    if (numVerts >= MaxVertices) {
        RwErrorRaise(RpPluginIdWorld, ErrVertexCount, "%d vertices", numVerts);
        return nullptr;
    }
    const int32_t sets = TexCoordSets(format);
    if (sets > RpGeometryMaxTexCoordSets) {
        RwErrorRaise(0, RwErrBadValue, "%d texture-coordinate sets", sets);
        return nullptr;
    }
    uint32_t stored = format & StoredFormatBits;
    // Sets the textured flags from the count, so the two agree: one set gives the first flag, two
    // or more the second, none neither.
    if (sets == 1)
        stored |= rpGEOMETRYTEXTURED;
    else if (sets > 1)
        stored |= rpGEOMETRYTEXTURED2;
    const bool native = stored & rpGEOMETRYNATIVE;
    // Starts with the record and the plugins' data. 100 prelit vertices with two sets and 50
    // triangles add 400 + 1600 + 400 = 2400 bytes.
    size_t size = size_t(g_registry.size);
    if (!native)
        size += ((stored & rpGEOMETRYPRELIT) ? 4 : 0) * size_t(numVerts) + 8 * size_t(sets) * size_t(numVerts) +
                8 * size_t(numTriangles);
    auto* geometry = static_cast<RpGeometry*>(RwMalloc(size, GeometryHint));
    if (!geometry) {
        RwErrorRaise(0, RwErrNoMemory, "geometry of %zu bytes", size);
        return nullptr;
    }
    // Only the record and the plugin data are cleared; colours and texture coordinates are left
    // for the caller to fill.
    std::memset(geometry, 0, size_t(g_registry.size));
    geometry->object = {RpObjectKindGeometry, 0, 0, 0, nullptr};
    geometry->flags = stored;
    geometry->refCount = 1;
    geometry->numTriangles = numTriangles;
    geometry->numVertices = numVerts;
    geometry->numTexCoordSets = sets;
    RpMaterialListInitialize(&geometry->matList);
    if (!native) {
        // Hands out the tail in the order colours, coordinate sets, triangles, and has to match
        // the sum above. Arrays without elements keep a null pointer, which other code tests.
        uint8_t* data = reinterpret_cast<uint8_t*>(geometry) + g_registry.size;
        if ((stored & rpGEOMETRYPRELIT) && numVerts) {
            geometry->preLitLum = reinterpret_cast<RwRGBA*>(data);
            data += 4 * size_t(numVerts);
        }
        if (numVerts)
            for (int32_t i = 0; i < sets; ++i) {
                geometry->texCoords[i] = reinterpret_cast<RwTexCoords*>(data);
                data += 8 * size_t(numVerts);
            }
        if (numTriangles) {
            geometry->triangles = reinterpret_cast<RpTriangle*>(data);
            // Triangles start without a material, and RpGeometryUnlock leaves such triangles out
            // of the mesh.
            for (int32_t i = 0; i < numTriangles; ++i)
                geometry->triangles[i] = {{0, 0, 0}, -1};
        }
    }
    // Needs flags and numVertices, which decide the size of a target, so it comes after them. On
    // failure the parts are freed by hand: RpGeometryDestroy would run the plugins' destructors
    // before their constructors have run.
    if (RpGeometryAddMorphTargets(geometry, 1) < 0) {
        RpMaterialListDestroy(&geometry->matList);
        RwFree(geometry);
        return nullptr;
    }
    // Comes last, so that plugin constructors find the arrays and the first morph target in place.
    RwPluginRegistryInitObject(&g_registry, geometry);
    return geometry;
}

RpGeometry* RpGeometryCreateEmpty(float radius) {
    RpGeometry* geometry = RpGeometryCreate(0, 0, 0);
    if (geometry)
        geometry->morphTarget[0].boundingSphere = {{0, 0, 0}, radius};
    return geometry;
}

// Answers the index of the first new target, or -1 with the geometry's own fields unchanged. The
// new targets' arrays are zeros.
int32_t RpGeometryAddMorphTargets(RpGeometry* geometry, int32_t count) {
    const int32_t old = geometry->numMorphTargets;
    const size_t perTarget = MorphTargetBytes(geometry);
    const size_t size = size_t(old + count) * perTarget;
    void* block = geometry->morphTarget ? RwRealloc(geometry->morphTarget, size, GeometryHint | RwHintReallocation)
                                        : RwMalloc(size, GeometryHint);
    if (!block) {
        RwErrorRaise(0, RwErrNoMemory, "%zu bytes of morph targets", size);
        return -1;
    }
    // Going from 1 to 3 targets of 100 vertices without normals, the 1200 bytes of old arrays move
    // up by two records, and the 2400 bytes behind them are cleared. The ranges can overlap, hence
    // memmove.
    auto* bytes = static_cast<uint8_t*>(block);
    const size_t arrays = perTarget - sizeof(RpMorphTarget);
    // Records stay in front: the old arrays move up by the new records.
    if (old && arrays)
        std::memmove(bytes + size_t(old + count) * sizeof(RpMorphTarget), bytes + size_t(old) * sizeof(RpMorphTarget),
                     size_t(old) * arrays);
    std::memset(bytes + size_t(old + count) * sizeof(RpMorphTarget) + size_t(old) * arrays, 0,
                size_t(count) * arrays);
    geometry->morphTarget = static_cast<RpMorphTarget*>(block);
    geometry->numMorphTargets = old + count;
    for (int32_t i = old; i < old + count; ++i)
        geometry->morphTarget[i] = {geometry, {{0, 0, 0}, 0}, nullptr, nullptr};
    // Sets the old targets' pointers too, since the block may have moved and the arrays have
    // shifted.
    PointMorphTargets(geometry);
    return old;
}

void RpGeometryAddRef(RpGeometry* geometry) {
    ++geometry->refCount;
}

// Drops one reference and frees the geometry with the last one. The answer is 1 in both cases, so
// it does not tell whether the geometry still exists.
RwBool RpGeometryDestroy(RpGeometry* geometry) {
    if (geometry->refCount > 1) {
        --geometry->refCount;
        return 1;
    }
    if (geometry->repEntry)
        RwResourcesFreeEntry(geometry->repEntry);
    // Held during the teardown: a destructor callback that calls RpGeometryDestroy on this
    // geometry then only lowers the count instead of starting the teardown again.
    ++geometry->refCount;
    geometry->lockedSinceLastInst = rpGEOMETRYLOCKALL;
    if (geometry->mesh) {
        RpMeshHeaderFree(geometry->mesh);
        geometry->mesh = nullptr;
    }
    // Runs before the morph targets and materials are freed, so plugin destructors can still read
    // them. The mesh is already gone by then.
    RwPluginRegistryDeinitObject(&g_registry, geometry);
    if (geometry->morphTarget)
        RwFree(geometry->morphTarget);
    RpMaterialListDestroy(&geometry->matList);
    --geometry->refCount;
    RwFree(geometry);
    return 1;
}

RpGeometry* RpGeometryLock(RpGeometry* geometry, uint32_t lockMode) {
    // Lock bits add up over several calls, and RpGeometryUnlock does not clear them.
    geometry->lockedSinceLastInst |= uint16_t(lockMode);
    // The mesh is built from the triangles and would be stale once they change. A null mesh is
    // also what makes RpGeometryUnlock build a new one.
    if ((lockMode & rpGEOMETRYLOCKPOLYGONS) && geometry->mesh) {
        RpMeshHeaderFree(geometry->mesh);
        geometry->mesh = nullptr;
    }
    return geometry;
}

RpGeometry* RpGeometryUnlock(RpGeometry* geometry) {
    // A lock without the polygon bit left the mesh in place, so there is nothing to build.
    if (geometry->mesh)
        return geometry;
    // A native geometry has a triangle count but no triangles to build from.
    RpBuildMesh* build = MeshBuildListCreate(geometry->triangles ? uint32_t(geometry->numTriangles) : 0u);
    if (!build)
        return nullptr;
    const RpMaterialList& list = geometry->matList;
    if (list.numMaterials > 0 && geometry->triangles) {
        // Worked out once per material, not for each triangle that uses it.
        const std::vector<Ranks> ranks = MaterialRanks(list);
        for (int32_t i = 0; i < geometry->numTriangles; ++i) {
            const RpTriangle& triangle = geometry->triangles[i];
            const int32_t index = triangle.matIndex;
            // Skips triangles without a material (-1), and keeps an index beyond the list from
            // reading past ranks and materials.
            if (index < 0 || index >= list.numMaterials)
                continue;
            const Ranks& rank = ranks[size_t(index)];
            if (!MeshBuildListAddTriangle(build, list.materials[index], triangle.vertIndex[0], triangle.vertIndex[1],
                                          triangle.vertIndex[2], uint16_t(index), rank.texture, rank.raster,
                                          rank.pipeline)) {
                EngineD3D9ReleaseBuffer(build);
                return nullptr;
            }
        }
    }
    // Also runs when no triangle was added, so an empty geometry gets a mesh header too. Only the
    // failing paths release the build list here; once the header is built, this function does not
    // touch the list again.
    RpMeshHeader* header = RpMeshHeaderBuild(build, geometry->flags);
    if (!header) {
        EngineD3D9ReleaseBuffer(build);
        return nullptr;
    }
    geometry->mesh = header;
    return geometry;
}

// Leaves an existing mesh as it is: for the change to show there, the polygons must be locked
// before and unlocked after. When the list cannot take the material, the answer is null and the
// triangle keeps its old index.
RpGeometry* RpGeometryTriangleSetMaterial(RpGeometry* geometry, RpTriangle* triangle, RpMaterial* material) {
    if (!material) {
        triangle->matIndex = -1;
        return geometry;
    }
    // Looks for the material first, so that one already listed is not added a second time.
    int32_t index = RpMaterialListIndexOf(&geometry->matList, material);
    if (index < 0)
        index = RpMaterialListAdd(&geometry->matList, material);
    if (index < 0)
        return nullptr;
    triangle->matIndex = int16_t(index);
    return geometry;
}

// Stops at the first callback that answers null, but returns the geometry all the same, so the
// caller cannot tell a full walk from a broken one.
RpGeometry* RpGeometryForAllMaterials(RpGeometry* geometry, RpMaterialCallBack callback, void* data) {
    for (int32_t i = 0; i < geometry->matList.numMaterials; ++i)
        if (!callback(geometry->matList.materials[i], data))
            break;
    return geometry;
}

int32_t RpGeometryRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                 RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    // The plugins' data lies inside the geometry's own block, sized from the registry at creation,
    // so plugins belong registered before the first geometry is made.
    return RwPluginRegistryAddPlugin(&g_registry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t RpGeometryRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                       RwPluginDataChunkWriteCallBack writeCB,
                                       RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RwPluginRegistrySetStreamCallbacks(&g_registry, pluginID, readCB, writeCB, getSizeCB);
}

// Expects the stream inside the geometry chunk, before its struct chunk. A failure after creation
// goes through ReadFailed, so the caller gets a complete geometry or null.
RpGeometry* RpGeometryStreamRead(RwStream* stream, uint32_t chunkLength) {
    uint32_t length = 0;
    uint32_t version = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, &version))
        return nullptr;
    uint8_t header[StructHeaderBytes];
    if (length < sizeof(header) || length > chunkLength ||
        RwStreamRead(stream, header, sizeof(header)) != sizeof(header)) {
        RwErrorRaise(0, RwErrStreamRead, "geometry struct of %u bytes", length);
        return nullptr;
    }
    // What remains of the struct chunk. The array reads below count it down, and what is left at
    // the end is skipped.
    uint64_t left = length - sizeof(header);
    const uint32_t format = LittleWord(header);
    const auto triangles = int32_t(LittleWord(header + 4));
    const auto vertices = int32_t(LittleWord(header + 8));
    const auto morphs = int32_t(LittleWord(header + 12));
    // The counts are measured against the bytes the stream holds, not only against what the chunk claims.
    if (!CountsFit(format, triangles, vertices, morphs, TexCoordSets(format),
                   std::min<uint64_t>(left, RwStreamBytesLeft(stream))))
        return nullptr;
    RpGeometry* geometry = RpGeometryCreate(vertices, triangles, format);
    if (!geometry)
        return nullptr;
    // RpGeometryCreate already made the first target, so a count of 3 adds 2. A count of 0 still
    // leaves that one.
    if (morphs > 1 && RpGeometryAddMorphTargets(geometry, morphs - 1) < 0)
        return ReadFailed(geometry);
    // Without vertices there is nothing to miss: CountsFit has refused triangles for a plain
    // geometry that has none.
    if (!IsNative(geometry) && vertices) {
        if (geometry->preLitLum && !ReadBounded(stream, geometry->preLitLum, 4 * uint64_t(vertices), left))
            return ReadFailed(geometry);
        for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
            if (!ReadBounded(stream, geometry->texCoords[i], 8 * uint64_t(vertices), left))
                return ReadFailed(geometry);
        if (!ReadTriangles(stream, geometry, left))
            return ReadFailed(geometry);
    }
    if (!ReadMorphTargets(stream, geometry, morphs, left))
        return ReadFailed(geometry);
    // Moves past surplus bytes, so that the search for the material list starts at the end of the
    // struct chunk.
    if (left && !RwStreamSkip(stream, uint32_t(left)))
        return ReadFailed(geometry);
    uint32_t listLength = 0;
    // The order matters: the material indices can be checked only once the list is there, and the
    // mesh is built last, from triangles and materials known to fit together.
    if (!RwStreamFindChunk(stream, RpChunkMaterialList, &listLength, &version) ||
        !RpMaterialListRead(stream, &geometry->matList, std::min(listLength, chunkLength)) ||
        !MaterialIndicesValid(geometry) ||
        !RwPluginRegistryReadDataChunks(&g_registry, stream, geometry) || !RpGeometryUnlock(geometry))
        return ReadFailed(geometry);
    return geometry;
}

// Fills owner with pointers into the geometry, not copies, so it must not outlive it. The mesh is
// the present one and is null while the polygons are locked.
bool RpGeometryMeshOwner(RpGeometry* geometry, RpMeshOwner* owner) {
    *owner = RpMeshOwner{geometry,         false,          IsNative(geometry),
                         &geometry->matList, geometry->mesh, &geometry->repEntry,
                         geometry->numMorphTargets, uint32_t(geometry->numVertices)};
    return true;
}

void* RpGeometryModuleOpen(void* instance, int32_t offset, int32_t) {
    // A later opening replaces the offset, while closing lowers only the count.
    g_moduleOffset = offset;
    ++g_moduleOpenings;
    return instance;
}

void* RpGeometryModuleClose(void* instance, int32_t, int32_t) {
    --g_moduleOpenings;
    return instance;
}
