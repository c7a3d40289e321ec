/*
 * Checks how a mesh header becomes a D3D9 instance record: primitive type, rebased 16-bit indices,
 * one mesh record per mesh, and the release of what the record holds. Fake materials and index
 * lists go through MakeHeader into RwD3D9CreateInstanceData, and the tests read back the mesh
 * records and the locked index buffer. The tests that go through Create share one object field for
 * the record, so it has to be null or point at a live record when TearDown runs. The free
 * functions for strips, ranges and comparisons are also tried alone, and the last test covers the
 * instance flags kept as plugin data.
 */
#include "MeshWorld.h"

#include "render/core/RpMeshHeader.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <vector>

namespace {

using namespace D3D9;
using RenderTest::AsMaterial;
using RenderTest::FakeMaterial;
using RenderTest::FakeMeshOwner;
using RenderTest::MakeHeader;
using RenderTest::World;

// Accepts the record without filling a vertex stream, which is enough for tests that look only at
// indices and mesh records.
RwBool Succeed(void*, RwD3D9InstanceData*, RwBool) {
    return 1;
}

// Returning 0 makes the creation fail, so the caller gets null and the object's field must stay
// null.
RwBool Fail(void*, RwD3D9InstanceData*, RwBool) {
    return 0;
}

class InstanceData : public RenderTest::MeshFixture {
protected:
    // Passes a null owner and the address of object.instanceData, the field TearDown frees from.
    // Null means the creation was refused; otherwise the entry is turned into the instance data
    // behind it.
    RwD3D9InstanceData* Create(RpMeshHeader* header, RwD3D9InstanceCallBack callback = Succeed,
                               int32_t kind = RpObjectKindAtomic) {
        RwResEntry* made = RwD3D9CreateInstanceData(&object, nullptr, kind, &object.instanceData, header, callback, 1);
        return made ? RwD3D9EntryInstanceData(made) : nullptr;
    }

    // Locking with offset and size 0 maps the whole buffer. The indices are copied out before
    // Unlock because the mapped pointer is not valid afterwards. The record needs an index buffer,
    // so this cannot be used for unindexed headers.
    std::vector<uint16_t> IndexBuffer(RwD3D9InstanceData* data) {
        void* locked = nullptr;
        EXPECT_EQ(data->indexBuffer->Lock(0, 0, &locked, 0), D3D_OK);
        const auto* indices = static_cast<const uint16_t*>(locked);
        std::vector<uint16_t> copy(indices, indices + data->totalIndices);
        data->indexBuffer->Unlock();
        return copy;
    }

    void TearDown() override {
        // Records in engine memory keep no owner reference: the owner clears its field.
        if (object.instanceData)
            RwResourcesFreeEntry(object.instanceData);
        object.instanceData = nullptr;
    }

    FakeMaterial a, b;
    FakeMeshOwner object;
};

// Every second strip triangle is drawn reversed, so the list writes it backwards: in 0 1 2 3 4 the
// middle triangle 1 2 3 becomes 3 2 1. Position counts even across dropped triangles: in 0 1 2 2 3
// 4 the triangle 2 3 4 stands at position 3, which is odd, and comes out as 4 3 2. The first
// vertex is subtracted from each index, so 5 6 7 with base 5 gives 0 1 2.
TEST_F(InstanceData, StripsBecomeListsWithoutDegenerateTriangles) {
    struct Row {
        std::vector<uint16_t> strip;
        uint32_t firstVertex;
        std::vector<uint16_t> list;
    };
    const Row rows[] = {
        {{0, 1, 2, 3, 4}, 0, {0, 1, 2, 3, 2, 1, 2, 3, 4}},
        {{0, 1, 2, 2, 3, 4}, 0, {0, 1, 2, 4, 3, 2}},
        {{5, 6, 7, 8}, 5, {0, 1, 2, 3, 2, 1}},
        {{0, 1}, 0, {}},
    };
    for (const Row& row : rows) {
        // A strip of n indices draws at most n - 2 triangles, so three times its length is room
        // enough. The returned index count then trims the vector for the comparison.
        std::vector<uint16_t> out(3 * row.strip.size());
        out.resize(RwD3D9StripToTriangleList(out.data(), row.strip.data(), uint32_t(row.strip.size()),
                                             row.firstVertex));
        EXPECT_EQ(out, row.list);
    }
}

TEST_F(InstanceData, TrianglesCompareByTheirSortedIndicesAndRangesSpanTheIndices) {
    // The first two rows hold the same three indices in another order and both sort to 1 3 5, so
    // they compare equal.
    const uint16_t t[][3] = {{5, 1, 3}, {3, 5, 1}, {0, 1, 2}, {0, 1, 3}};
    EXPECT_EQ(RwD3D9TriangleCompare(t[0], t[1]), 0);
    EXPECT_EQ(RwD3D9TriangleCompare(t[2], t[3]), -1);
    EXPECT_GT(RwD3D9TriangleCompare(t[0], t[2]), 0);
    const uint16_t indices[] = {7, 9, 8};
    uint32_t count = 99, first = 99;
    // The range runs from the smallest to the largest index: 7 to 9 gives first 7 and count 9 - 7
    // + 1 = 3. The later call with no indices must overwrite both results with 0 rather than leave
    // these values.
    RwD3D9IndexRange(indices, 3, &count, &first);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(count, 3u);
    RwD3D9IndexRange(indices, 0, &count, &first);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 0u);
    // The stream outweighs the offset: stream 0 at offset 12 sorts before stream 1 at offset 0.
    D3DVERTEXELEMENT9 e1{0, 12, D3DDECLTYPE_FLOAT3, 0, 0, 0}, e2{1, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0};
    EXPECT_LT(RwD3D9VertexElementCompare(&e1, &e2), 0);
}

// Each mesh is rebased to its own smallest index. The first one, less 3, becomes 3 2 1 and 0 1 2,
// and sorting the triangles puts 0 1 2 in front while the winding stays. Its vertices 3 to 6 give
// a count of 4.
TEST_F(InstanceData, IndexedListsAreRebasedSortedAndCounted) {
    RpMeshHeader* header =
        MakeHeader(RpMeshHeaderTriList, {{6, 5, 4, 3, 4, 5}, {10, 11, 12}}, {AsMaterial(a), AsMaterial(b)});
    RwD3D9InstanceData* data = Create(header);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->serialNumber, header->serialNum);
    EXPECT_EQ(data->primitiveType, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(data->totalIndices, 9u);
    EXPECT_EQ(IndexBuffer(data), (std::vector<uint16_t>{0, 1, 2, 3, 2, 1, 0, 1, 2}));
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    EXPECT_EQ(meshes[0].firstVertex, 3u);
    EXPECT_EQ(meshes[0].vertexCount, 4u);
    EXPECT_EQ(meshes[0].primitiveCount, 2u);
    // The second mesh follows the six indices of the first in the shared buffer.
    EXPECT_EQ(meshes[1].firstIndex, 6u);
    EXPECT_EQ(meshes[1].material, AsMaterial(b));
    RpMeshHeaderFree(header);
}

// The index values are all zero here because only their number matters: six vertices for the first
// mesh, so the second starts at vertex 6 and its three vertices draw one triangle.
TEST_F(InstanceData, UnindexedHeadersTakeConsecutiveRanges) {
    RpMeshHeader* header = MakeHeader(RpMeshHeaderTriList | RpMeshHeaderUnindexed, {{0, 0, 0, 0, 0, 0}, {0, 0, 0}},
                                      {AsMaterial(a), AsMaterial(b)});
    RwD3D9InstanceData* data = Create(header);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->indexBuffer, nullptr);
    const RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    EXPECT_EQ(meshes[0].firstVertex, 0u);
    EXPECT_EQ(meshes[1].firstVertex, 6u);
    EXPECT_EQ(meshes[1].vertexCount, 3u);
    EXPECT_EQ(meshes[1].indexCount, 0u);
    EXPECT_EQ(meshes[1].primitiveCount, 1u);
    RpMeshHeaderFree(header);
}

TEST_F(InstanceData, LongStripsBecomeListsAndShortOnesStayStrips) {
    // Nine indices span seven strip positions, four of them degenerate, which leaves 0 1 2, 1 2 3
    // and 4 5 6. As a list that is 3 * 3 = 9 indices.
    RpMeshHeader* header = MakeHeader(RpMeshHeaderTriStrip, {{0, 1, 2, 3, 3, 4, 4, 5, 6}}, {AsMaterial(a)});
    // The object claims fewer triangles than the strip draws: the strip's own size the buffer.
    object.triangles = 2;
    RwD3D9InstanceData* list = Create(header);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->primitiveType, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(list->totalIndices, 9u);
    EXPECT_EQ(RwD3D9InstanceDataMeshes(list)->primitiveCount, 3u);
    // The first record is released before the second Create is handed the same field; otherwise
    // TearDown could reach just one of the two.
    RwResourcesFreeEntry(object.instanceData);
    object.triangles = 3;
    RwD3D9InstanceData* strip = Create(header);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->primitiveType, uint32_t(D3DPT_TRIANGLESTRIP));
    // A strip counts its degenerate triangles too: 9 - 2 = 7.
    EXPECT_EQ(RwD3D9InstanceDataMeshes(strip)->primitiveCount, 7u);
    RpMeshHeaderFree(header);
}

TEST_F(InstanceData, ARefusedIndexBufferOrCallbackGivesNullAndNoRecord) {
    RpMeshHeader* header = MakeHeader(RpMeshHeaderTriList, {{0, 1, 2}}, {AsMaterial(a)});
    // Without a device no index buffer can be made. The pointer is put back at once because the
    // Fail case below has to get as far as the callback.
    IDirect3DDevice9* device = RwD3D9State().device;
    RwD3D9State().device = nullptr;
    EXPECT_EQ(Create(header), nullptr);
    RwD3D9State().device = device;
    EXPECT_EQ(object.instanceData, nullptr);
    EXPECT_EQ(Create(header, Fail), nullptr);
    EXPECT_EQ(object.instanceData, nullptr);
    RpMeshHeaderFree(header);
}

TEST_F(InstanceData, DestructionReturnsBuffersAndTellsTheDynamicGeometryList) {
    RpMeshHeader* header = MakeHeader(RpMeshHeaderTriList, {{0, 1, 2}}, {AsMaterial(a)});
    RwResEntry* entry = RwD3D9CreateInstanceData(&object, &object, RpObjectKindGeometry, &object.instanceData, header,
                                                 Succeed, 1);
    ASSERT_NE(entry, nullptr);
    entry->owner = &object;  // as the arena would record it
    RpGeometry* asGeometry = reinterpret_cast<RpGeometry*>(&object);
    RwD3D9AddDynamicGeometry(asGeometry);
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    // Stream 0 is filled by hand, since Succeed leaves the streams alone: three vertices of 20
    // bytes make the 60 bytes requested, and pooled marks the range as one to give back to the
    // pool.
    data->totalVertices = 3;
    ASSERT_TRUE(RwD3D9CreateVertexBuffer(20, 60, &data->streams[0].vertexBuffer, &data->streams[0].offset));
    data->streams[0].stride = 20;
    data->streams[0].pooled = 1;
    // This counts free regions, not bytes, so a returned range that joins its free neighbours adds
    // nothing to it.
    const uint32_t freeBefore = RwD3D9VertexPoolFreeRegionCount(20);
    RwResourcesFreeEntry(entry);
    // The entry is already freed, so the field is cleared to keep TearDown from freeing it again.
    object.instanceData = nullptr;
    EXPECT_LE(RwD3D9VertexPoolFreeRegionCount(20), freeBefore);
    EXPECT_FALSE(RwD3D9IsDynamicGeometry(asGeometry));  // stream 1 holds nothing and is not pooled
    RpMeshHeaderFree(header);
}

TEST_F(InstanceData, FlagsLiveOnGeometriesAndSectorsAndAreCopied) {
    EXPECT_EQ(RpD3D9InstanceFlagsOpenCount(), 1);
    for (RwPluginRegistry* registry : {&World().geometryRegistry, &World().sectorRegistry}) {
        // The two blocks start with different non-zero bytes, so a flag value of 0 after
        // construction shows that the constructor wrote it, and a match after the copy cannot come
        // from the fill.
        std::vector<uint8_t> first(size_t(registry->size), 0xAB), second(size_t(registry->size), 0xCD);
        ASSERT_NE(RwPluginRegistryInitObject(registry, first.data()), nullptr);
        ASSERT_NE(RwPluginRegistryInitObject(registry, second.data()), nullptr);
        const bool geometry = registry == &World().geometryRegistry;
        // Both pointers view the same block; the registry in use decides which of them is passed
        // on.
        auto* a = reinterpret_cast<RpGeometry*>(first.data());
        auto* sector = reinterpret_cast<RpWorldSector*>(first.data());
        EXPECT_EQ(geometry ? RpD3D9GeometryGetInstanceFlags(a) : RpD3D9WorldSectorGetInstanceFlags(sector), 0u);
        if (geometry)
            RpD3D9GeometrySetInstanceFlags(a, RwD3D9InstanceFlagTangents | 0x2);
        else
            RpD3D9WorldSectorSetInstanceFlags(sector, RwD3D9InstanceFlagTangents | 0x2);
        RwPluginRegistryCopyObject(registry, second.data(), first.data());
        EXPECT_EQ(geometry ? RpD3D9GeometryGetInstanceFlags(reinterpret_cast<RpGeometry*>(second.data()))
                           : RpD3D9WorldSectorGetInstanceFlags(reinterpret_cast<RpWorldSector*>(second.data())),
                  RwD3D9InstanceFlagTangents | 0x2);
        RwPluginRegistryDeinitObject(registry, first.data());
        RwPluginRegistryDeinitObject(registry, second.data());
    }
}

}  // namespace
