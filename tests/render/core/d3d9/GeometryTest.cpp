#include "GeometryWorld.h"
#include "../StandInServices.h"
#include "render/world/LargestRequest.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwError.h"
#include "render/core/RwResources.h"

#include <cstring>
#include <vector>

namespace {

using RenderTest::AppendValue;
using RenderTest::CountedMaterial;
using RenderTest::GeometryChunk;
using RenderTest::MemoryReader;

class Geometry : public RenderTest::GeometryFixture {
protected:
    // The reader gets the body without an outer geometry chunk header, with the body's size as its
    // length. The caller owns the result and must destroy it; null means the read was refused.
    RpGeometry* Read(const GeometryChunk& chunk) {
        std::vector<uint8_t> bytes = chunk.Bytes();
        MemoryReader reader(bytes);
        return RpGeometryStreamRead(reader.Stream(), uint32_t(bytes.size()));
    }

    // Three vertices, one triangle of material 0, positions with normals.
    static GeometryChunk OneTriangle() {
        GeometryChunk chunk;
        chunk.format = rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYTEXTURED;
        chunk.triangles = 1;
        chunk.vertices = 3;
        // Two floats per vertex, so vertex 2 gets u = 4/8 and v = 5/8.
        for (int i = 0; i < 6; ++i)
            AppendValue(chunk.arrays, float(i) / 8);
        // As little-endian 16-bit values this is 1, 0, 0, 2: vertex 1, vertex 0, material 0,
        // vertex 2. It starts at byte 24 of the arrays, an offset the malformed rows rely on.
        for (uint8_t byte : {1, 0, 0, 0, 0, 0, 2, 0})
            AppendValue(chunk.arrays, byte);
        // The morph target's bounding sphere: centre at the origin, radius 2.
        for (float value : {0.f, 0.f, 0.f, 2.f})
            AppendValue(chunk.arrays, value);
        // Two flags saying that positions and normals follow.
        AppendValue(chunk.arrays, int32_t(1));
        AppendValue(chunk.arrays, int32_t(1));
        // Nine floats of positions, then nine of normals, so the last position's z is 8 and the
        // last normal's z is 17.
        for (int i = 0; i < 18; ++i)
            AppendValue(chunk.arrays, float(i));
        chunk.materialEntries = {-1};
        return chunk;
    }
};

struct FormatRow {
    uint32_t format;
    int32_t sets;
    uint32_t stored;
};

// 100,000,000 triangles of 8 bytes are 800 MB, which fits inside the claimed length. Comparing the
// counts with that length would therefore not refuse them; the read has to fail on the missing
// data without first allocating for the claim. The limit checked is 1 MB for the largest single
// request.
TEST_F(Geometry, CountsTheChunksClaimButTheStreamDoesNotHoldSizeNothing) {
    GeometryChunk chunk = OneTriangle();
    chunk.triangles = 100000000;
    std::vector<uint8_t> bytes = chunk.Bytes();
    // The struct claims 4 GB, and so does its caller's chunk.
    const uint32_t claimed = 0xFFFFFF00u;
    // Offset 4 is the length field of the struct's chunk header, just behind the type.
    std::memcpy(bytes.data() + 4, &claimed, 4);
    MemoryReader reader(bytes);
    WorldTest::LargestRequest largest;
    EXPECT_EQ(RpGeometryStreamRead(reader.Stream(), UINT32_MAX), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrStreamRead);
    EXPECT_LT(largest.Largest(), size_t(1) << 20);
}

TEST_F(Geometry, FormatGivesTheSetCountAndTheStoredFlags) {
    // An explicit count in bits 16 and up wins over the texture flags: 0x10000 with 0x80 gives one
    // set, not two. The stored flags are then rebuilt from the count, 0x4 for one set and 0x80 for
    // more, and the count itself is not stored. Bit 0x100 is dropped, while the two high bits of
    // the last row are kept.
    const FormatRow rows[] = {
        {0x80, 2, 0x80},
        {0x30000, 3, 0x80},
        {0x4, 1, 0x4},
        {0x10000 | 0x80, 1, 0x4},
        {0x08 | 0x10 | 0x20 | 0x100, 0, 0x38},
        {0x01000000 | 0x02000000 | 0x2, 0, 0x03000002},
    };
    for (const FormatRow& row : rows) {
        RpGeometry* geometry = RpGeometryCreate(4, 2, row.format);
        ASSERT_NE(geometry, nullptr) << std::hex << row.format;
        EXPECT_EQ(geometry->numTexCoordSets, row.sets) << std::hex << row.format;
        EXPECT_EQ(geometry->flags, row.stored) << std::hex << row.format;
        const bool native = row.format & rpGEOMETRYNATIVE;
        // Slots past the set count must be null, and a native geometry has neither texture
        // coordinates nor triangles.
        for (int32_t i = 0; i < RpGeometryMaxTexCoordSets; ++i)
            EXPECT_EQ(geometry->texCoords[i] != nullptr, i < row.sets && !native);
        EXPECT_EQ(geometry->triangles != nullptr, !native);
        EXPECT_EQ(geometry->refCount, 1);
        EXPECT_EQ(geometry->numMorphTargets, 1);
        EXPECT_EQ(geometry->object.type, RpObjectKindGeometry);
        RpGeometryDestroy(geometry);
    }
}

TEST_F(Geometry, CountsOutOfRangeAreRefused) {
    // 65535 is the largest vertex count accepted, and one more is refused with an error.
    RpGeometry* largest = RpGeometryCreate(65535, 0, rpGEOMETRYPRELIT);
    ASSERT_NE(largest, nullptr);
    RpGeometryDestroy(largest);
    EXPECT_EQ(RpGeometryCreate(65536, 0, 0), nullptr);
    RwError error = TakeError();
    EXPECT_EQ(error.pluginID, RpPluginIdWorld);
    EXPECT_EQ(error.errorCode, 6u);
    EXPECT_EQ(RpGeometryCreate(-1, 0, 0), nullptr);
    EXPECT_EQ(RpGeometryCreate(0, -1, 0), nullptr);
    // The error for 65536 was already taken above, so this shows that negative counts return null
    // without raising one.
    EXPECT_EQ(TakeError().errorCode, RwErrNoError);
    EXPECT_EQ(RpGeometryCreate(3, 0, 9u << 16), nullptr);
}

TEST_F(Geometry, NewTrianglesHaveNoMaterial) {
    RpGeometry* geometry = RpGeometryCreate(3, 2, 0);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(geometry->triangles[i].matIndex, -1);
    RpGeometryDestroy(geometry);
}

TEST_F(Geometry, AddedMorphTargetsKeepTheArraysBeforeThem) {
    RpGeometry* geometry = RpGeometryCreate(2, 0, rpGEOMETRYNORMALS);
    geometry->morphTarget[0].verts[1] = {1, 2, 3};
    geometry->morphTarget[0].normals[1] = {0, 0, 1};
    geometry->morphTarget[0].boundingSphere = {{1, 1, 1}, 4};
    // The result is the index of the first new target: one existed, so the new ones are 1 and 2.
    EXPECT_EQ(RpGeometryAddMorphTargets(geometry, 2), 1);
    ASSERT_EQ(geometry->numMorphTargets, 3);
    // Fetched again through the geometry, because adding targets may move the block they live in.
    const RpMorphTarget& first = geometry->morphTarget[0];
    EXPECT_EQ(first.verts[1].y, 2);
    EXPECT_EQ(first.normals[1].z, 1);
    EXPECT_EQ(first.boundingSphere.radius, 4);
    for (int32_t i = 1; i < 3; ++i) {
        const RpMorphTarget& target = geometry->morphTarget[i];
        EXPECT_EQ(target.parentGeom, geometry);
        EXPECT_EQ(target.boundingSphere.radius, 0);
        // All targets share one run of vectors: with two vertices, each target's positions start
        // right behind the two normals of the target before it, and its own normals follow two
        // vectors later.
        EXPECT_EQ(target.verts, geometry->morphTarget[i - 1].normals + 2);
        EXPECT_EQ(target.normals, target.verts + 2);
        EXPECT_EQ(target.verts[1].x, 0);
    }
    RpGeometryDestroy(geometry);
}

TEST_F(Geometry, EmptyGeometryHasASphereOfTheRadius) {
    RpGeometry* geometry = RpGeometryCreateEmpty(2.5f);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->numVertices, 0);
    EXPECT_EQ(geometry->triangles, nullptr);
    EXPECT_EQ(geometry->morphTarget[0].boundingSphere.radius, 2.5f);
    // Unlocking builds a mesh header even with no triangles; it just holds zero meshes.
    ASSERT_EQ(RpGeometryUnlock(geometry), geometry);
    ASSERT_NE(geometry->mesh, nullptr);
    EXPECT_EQ(geometry->mesh->numMeshes, 0);
    RpGeometryDestroy(geometry);
}

TEST_F(Geometry, SecondDestroyFreesTheInstanceData) {
    // Static because the callback is a plain function pointer and cannot capture a local. It is
    // set to zero separately so that a repeated run in one process starts afresh.
    static int destroyed = 0;
    destroyed = 0;
    RpGeometry* geometry = RpGeometryCreate(3, 1, 0);
    ASSERT_NE(RwResourcesAllocateEntry(geometry, &geometry->repEntry, 16, [](RwResEntry*) { ++destroyed; }),
              nullptr);
    // The count is now 2, so the first destroy only drops it to 1 and must leave the instance data
    // alone.
    RpGeometryAddRef(geometry);
    EXPECT_TRUE(RpGeometryDestroy(geometry));
    EXPECT_EQ(geometry->refCount, 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(RpGeometryDestroy(geometry));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Geometry, MaterialsAreTakenOncePerDistinctMaterial) {
    CountedMaterial red, blue;
    red.colour = {255, 0, 0, 255};
    RpGeometry* geometry = RpGeometryCreate(4, 3, 0);
    const uint16_t vertices[3][3] = {{0, 1, 2}, {1, 2, 3}, {0, 2, 3}};
    for (int32_t i = 0; i < 3; ++i)
        std::memcpy(geometry->triangles[i].vertIndex, vertices[i], sizeof(vertices[i]));
    RpGeometryLock(geometry, rpGEOMETRYLOCKPOLYGONS);
    EXPECT_EQ(RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[0], AsMaterial(red)), geometry);
    EXPECT_EQ(RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[1], AsMaterial(blue)), geometry);
    EXPECT_EQ(RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[2], AsMaterial(red)), geometry);
    // Each material starts with the test's own reference. Red is used by two triangles but gains
    // only one more, and both of its triangles share index 0.
    EXPECT_EQ(red.refs, 2);
    EXPECT_EQ(blue.refs, 2);
    EXPECT_EQ(geometry->triangles[2].matIndex, 0);
    EXPECT_EQ(geometry->matList.space, 20);
    EXPECT_EQ(geometry->lockedSinceLastInst, rpGEOMETRYLOCKPOLYGONS);
    ASSERT_EQ(RpGeometryUnlock(geometry), geometry);
    ASSERT_NE(geometry->mesh, nullptr);
    EXPECT_EQ(geometry->mesh->numMeshes, 2);
    // Three triangles of three indices: six for red and three for blue.
    EXPECT_EQ(geometry->mesh->totalIndicesInMesh, 9u);

    // A vertex lock keeps the mesh, while a polygon lock discards it, since the triangles may
    // change. The lock flags add up across the unlock in between.
    RpGeometryLock(geometry, rpGEOMETRYLOCKVERTICES);
    EXPECT_NE(geometry->mesh, nullptr);
    RpGeometryLock(geometry, rpGEOMETRYLOCKPOLYGONS);
    EXPECT_EQ(geometry->mesh, nullptr);
    EXPECT_EQ(geometry->lockedSinceLastInst, rpGEOMETRYLOCKPOLYGONS | rpGEOMETRYLOCKVERTICES);
    RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[1], nullptr);
    EXPECT_EQ(geometry->triangles[1].matIndex, -1);
    ASSERT_EQ(RpGeometryUnlock(geometry), geometry);
    // A triangle without a material goes into no mesh, so only red's remains.
    EXPECT_EQ(geometry->mesh->numMeshes, 1);

    int visited = 0;
    // Returning null ends the walk early, yet the call still returns the geometry.
    auto stopAtFirst = [](RpMaterial*, void* data) -> RpMaterial* {
        ++*static_cast<int*>(data);
        return nullptr;
    };
    EXPECT_EQ(RpGeometryForAllMaterials(geometry, stopAtFirst, &visited), geometry);
    EXPECT_EQ(visited, 1);
    RpGeometryDestroy(geometry);
    // Only the test's own references are left, including for blue, which no triangle used any
    // more.
    EXPECT_EQ(red.refs, 1);
    EXPECT_EQ(blue.refs, 1);
}

TEST_F(Geometry, PluginDataLiesBehindTheFixedPart) {
    // The instance-flags plugin registers on every geometry.
    EXPECT_GT(RpGeometryRegistry()->size, RpGeometryRegistry()->baseSize);
    // Stream callbacks for an id that was never registered as a plugin are refused with -1.
    EXPECT_EQ(RpGeometryRegisterPluginStream(0xABCDEF, nullptr, nullptr, nullptr), -1);
}

TEST_F(Geometry, StreamReadSwapsTriangleHalvesAndReadsMorphTargets) {
    RpGeometry* geometry = Read(OneTriangle());
    ASSERT_NE(geometry, nullptr) << std::hex << TakeError().errorCode;
    const RpTriangle& triangle = geometry->triangles[0];
    EXPECT_EQ(triangle.vertIndex[0], 0);
    EXPECT_EQ(triangle.vertIndex[1], 1);
    EXPECT_EQ(triangle.vertIndex[2], 2);
    EXPECT_EQ(triangle.matIndex, 0);
    EXPECT_EQ(geometry->texCoords[0][2].v, 5.f / 8);
    EXPECT_EQ(geometry->morphTarget[0].boundingSphere.radius, 2);
    EXPECT_EQ(geometry->morphTarget[0].verts[2].z, 8);
    EXPECT_EQ(geometry->morphTarget[0].normals[2].z, 17);
    // The read leaves a finished mesh behind, with no unlock by the caller.
    ASSERT_NE(geometry->mesh, nullptr);
    EXPECT_EQ(geometry->mesh->numMeshes, 1);
    ASSERT_EQ(ReadMaterials().size(), 1u);
    // The geometry holds the only reference, so destroying it brings the count to 0.
    EXPECT_EQ(ReadMaterials()[0].refs, 1);
    RpGeometryDestroy(geometry);
    EXPECT_EQ(ReadMaterials()[0].refs, 0);
}

TEST_F(Geometry, MorphTargetsBeyondTheBlockLimitAreRefused) {
    // 400 empty morph records of 60,000 vertices would need 288 MB of positions.
    GeometryChunk chunk;
    chunk.vertices = 60000;
    chunk.morphTargets = 400;
    // Each record is 24 zero bytes: a 16-byte sphere and two flags saying no arrays follow. The
    // stream stays small while memory would be 400 * 60,000 * 12 bytes. Ten targets need 7.2 MB
    // and are accepted.
    chunk.arrays.resize(400 * 24);
    EXPECT_EQ(Read(chunk), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrBadValue);
    chunk.morphTargets = 10;
    chunk.arrays.resize(10 * 24);
    RpGeometry* geometry = Read(chunk);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->numMorphTargets, 10);
    RpGeometryDestroy(geometry);
}

TEST_F(Geometry, TriangleBytesGiveVerticesAndMaterialInMemoryOrder) {
    GeometryChunk chunk;
    chunk.triangles = 1;
    chunk.vertices = 3;
    // Reads as vertex 1, vertex 0, material 5, vertex 2. With format 0 no texture coordinates come
    // first, and six material entries make index 5 valid.
    for (uint8_t byte : {1, 0, 0, 0, 5, 0, 2, 0})
        AppendValue(chunk.arrays, byte);
    for (int i = 0; i < 6; ++i)
        AppendValue(chunk.arrays, int32_t(0));
    chunk.materialEntries = {-1, -1, -1, -1, -1, -1};
    RpGeometry* geometry = Read(chunk);
    ASSERT_NE(geometry, nullptr);
    const RpTriangle& triangle = geometry->triangles[0];
    EXPECT_EQ(triangle.vertIndex[0], 0);
    EXPECT_EQ(triangle.vertIndex[1], 1);
    EXPECT_EQ(triangle.vertIndex[2], 2);
    EXPECT_EQ(triangle.matIndex, 5);
    RpGeometryDestroy(geometry);
}

// One way to spoil the sample chunk, and the error the read must leave pending.
struct BadChunkRow {
    const char* name;
    void (*edit)(GeometryChunk& chunk);
    uint32_t error;
};

TEST_F(Geometry, MalformedChunksAreRefusedWithNothingLeft) {
    const BadChunkRow rows[] = {
        {"version 0x37003", [](GeometryChunk& c) { c.structVersion = 0x37003; }, RwErrBadVersion},
        {"nine sets", [](GeometryChunk& c) { c.format |= 9u << 16; }, RwErrBadValue},
        {"vertex beyond count",
         [](GeometryChunk& c) { c.arrays[24 + 6] = 3; },
         RwErrBadValue},
        {"material beyond list", [](GeometryChunk& c) { c.arrays[24 + 4] = 1; }, RwErrBadValue},
        {"material below -1",
         [](GeometryChunk& c) {
             c.arrays[24 + 4] = 0xFE;
             c.arrays[24 + 5] = 0xFF;
         },
         RwErrBadValue},
        {"counts beyond chunk", [](GeometryChunk& c) { c.vertices = 0x8000; }, RwErrStreamRead},
        {"negative morph targets", [](GeometryChunk& c) { c.morphTargets = -1; }, RwErrBadValue},
        {"native with arrays",
         [](GeometryChunk& c) {
             c.format |= rpGEOMETRYNATIVE;
             c.arrays.erase(c.arrays.begin(), c.arrays.begin() + 32);
         },
         RwErrBadValue},
        {"short arrays", [](GeometryChunk& c) { c.arrays.resize(c.arrays.size() - 4); }, RwErrStreamRead},
        {"material entry ahead", [](GeometryChunk& c) { c.materialEntries = {-1, 1}; }, RwErrNoError},
    };
    for (const BadChunkRow& row : rows) {
        GeometryChunk chunk = OneTriangle();
        row.edit(chunk);
        ReadMaterials().clear();
        EXPECT_EQ(Read(chunk), nullptr) << row.name;
        EXPECT_EQ(TakeError().errorCode, row.error) << row.name;
        for (const CountedMaterial& material : ReadMaterials())
            EXPECT_EQ(material.refs, 0) << row.name;
    }
}

}  // namespace
