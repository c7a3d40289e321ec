/*
 * Builds instanced vertex data for a fake source owner, writes it as a native data chunk and reads
 * it into a second owner. FillVertices is the callback that gives the source its buffers and
 * declaration, with byte patterns that can be recognised after the trip. Both owners share one
 * mesh header and one material list. Other tests damage or shorten a good chunk and expect the
 * read to fail with no instance data left on the target.
 */
#include "MeshWorld.h"
#include "../StandInServices.h"

#include "render/core/RpMeshHeader.h"
#include "render/core/RwError.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9NativeData.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using RenderTest::AsMaterial;
using RenderTest::FakeMaterial;
using RenderTest::FakeMeshOwner;
using RenderTest::MakeHeader;
using RenderTest::MemoryReader;
using RenderTest::MemoryWriter;

// Read by FillVertices, whose callback signature has no room for a test's options. SetUp clears it
// so one test's choice does not reach the next.
bool g_twoStreams = false;

// The buffer may be shared, so the lock starts at the offset the allocation returned. Different
// seeds, 1 and 3, keep the two streams' bytes apart.
bool FillStream(RwD3D9VertexStream& stream, uint32_t stride, uint32_t vertices, uint8_t seed) {
    stream.stride = stride;
    stream.pooled = 1;
    if (!RwD3D9CreateVertexBuffer(stride, stride * vertices, &stream.vertexBuffer, &stream.offset))
        return false;
    void* locked = nullptr;
    if (stream.vertexBuffer->Lock(stream.offset, stride * vertices, &locked, 0) != D3D_OK)
        return false;
    for (uint32_t i = 0; i < stride * vertices; ++i)
        static_cast<uint8_t*>(locked)[i] = uint8_t(i * 7 + seed);
    stream.vertexBuffer->Unlock();
    return true;
}

// Positions and colours in stream 0, texture coordinates in stream 1 when asked.
RwBool FillVertices(void* object, RwD3D9InstanceData* data, RwBool) {
    data->totalVertices = static_cast<FakeMeshOwner*>(object)->numVertices;
    if (!FillStream(data->streams[0], 16, data->totalVertices, 1))
        return 0;
    // Three floats take 12 bytes and the colour 4, which gives the stride of 16 used above.
    std::vector<D3DVERTEXELEMENT9> elements = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                               {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}};
    if (g_twoStreams) {
        if (!FillStream(data->streams[1], 8, data->totalVertices, 3))
            return 0;
        elements.push_back({1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0});
        data->useStreamOffsets = 1;  // the device takes stream offsets
    }
    elements.push_back(D3DDECL_END());
    RwD3D9MeshInstance* mesh = RwD3D9InstanceDataMeshes(data);
    // Turns the byte offset inside the shared buffer into vertices. With an offset of 160 and a
    // first vertex of 4, the base vertex is 160 / 16 + 4 = 14.
    for (uint32_t m = 0; m < data->numMeshes; ++m)
        mesh[m].baseVertex = data->streams[0].offset / 16 + mesh[m].firstVertex;
    return RwD3D9CreateVertexDeclarationCached(elements.data(), &data->vertexDeclaration);
}

class NativeData : public RenderTest::MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        g_twoStreams = false;
        list = {AsMaterial(a), AsMaterial(b)};
        header = MakeHeader(RpMeshHeaderTriList, {{0, 1, 2, 2, 1, 3}, {4, 5, 6}}, list);
        for (FakeMeshOwner* owner : {&source, &target}) {
            owner->materials = {list.data(), 2, 2};
            owner->numVertices = 7;
            owner->meshHeader = header;
        }
    }

    // Instance data goes first and the header last. Both owners point at the same header, so it is
    // freed once here and not per owner.
    void TearDown() override {
        for (FakeMeshOwner* owner : {&source, &target})
            Drop(*owner);
        RpMeshHeaderFree(header);
    }

    // Clearing the pointer lets a test drop an owner itself and TearDown pass over it later.
    static void Drop(FakeMeshOwner& owner) {
        if (owner.instanceData)
            RwResourcesFreeEntry(owner.instanceData);
        owner.instanceData = nullptr;
    }

    void Instance() {
        ASSERT_NE(RwD3D9CreateInstanceData(&source, nullptr, RpObjectKindAtomic, &source.instanceData, header,
                                           FillVertices, 1),
                  nullptr);
        // Native records belong to their owner like those read from a stream.
        source.instanceData->owner = &source;
    }

    static std::vector<uint8_t> Write(FakeMeshOwner& owner) {
        const RpMeshOwner view = owner.Owner();
        MemoryWriter writer;
        EXPECT_EQ(RwD3D9NativeDataWrite(writer.Stream(), &view), writer.Stream());
        return writer.Finish();
    }

    // The view is made anew for each call, so a kind or morph target count set by the test just
    // before takes effect.
    bool Read(FakeMeshOwner& owner, std::vector<uint8_t> bytes) {
        const RpMeshOwner view = owner.Owner();
        MemoryReader reader(bytes);
        return RwD3D9NativeDataRead(reader.Stream(), &view) != nullptr;
    }

    static void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
    }

    FakeMaterial a, b;
    std::vector<RpMaterial*> list;
    RpMeshHeader* header = nullptr;
    FakeMeshOwner source, target;
};

// Goes through one and two vertex streams, writing the target again to compare the whole chunk and
// not just the fields checked singly.
TEST_F(NativeData, WrittenDataReadsBackTheSameImageDeclarationIndicesAndVertices) {
    for (bool two : {false, true}) {
        g_twoStreams = two;
        Instance();
        const std::vector<uint8_t> written = Write(source);
        const RpMeshOwner view = source.Owner();
        EXPECT_EQ(written.size(), uint32_t(RwD3D9NativeDataSize(&view)));
        // Chunk header, platform, image size, image of 64 + 2 * 36 bytes, element count, elements
        // with their end marker, nine 16-bit indices, 32 bytes of stream records, and the
        // vertices. One stream gives 346 bytes, two give 410.
        EXPECT_EQ(written.size(), 12 + 4 + 4 + 136 + 4 + 8 * (two ? 4 : 3) + 2 * 9 + 32 + 7 * (two ? 24 : 16));
        // The next round instances the source again, so its entry must be gone by then.
        Drop(source);
        ASSERT_TRUE(Read(target, written)) << two;
        const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(target.instanceData);
        EXPECT_EQ(data->streams[0].pooled, 1);
        EXPECT_EQ(data->useStreamOffsets, two ? 1 : 0);
        EXPECT_EQ(RwD3D9InstanceDataMeshes(data)[1].material, AsMaterial(b));
        EXPECT_EQ(Write(target), written) << two;
        Drop(target);
    }
}

TEST_F(NativeData, GeometriesWithSeveralMorphTargetsReadIntoADynamicBuffer) {
    Instance();
    const std::vector<uint8_t> written = Write(source);
    target.morphTargets = 2;
    ASSERT_TRUE(Read(target, written));
    const RwD3D9InstanceData* data = RwD3D9EntryInstanceData(target.instanceData);
    EXPECT_EQ(data->streams[0].pooled, 0);
    EXPECT_EQ(data->streams[0].offset, 0u);
    void* locked = nullptr;
    ASSERT_EQ(data->streams[0].vertexBuffer->Lock(0, 16 * 7, &locked, 0), D3D_OK);
    // Byte 5 of the pattern with seed 1 is 5 * 7 + 1 = 36.
    EXPECT_EQ(static_cast<uint8_t*>(locked)[5], uint8_t(5 * 7 + 1));
    data->streams[0].vertexBuffer->Unlock();
    Drop(target);
    // World sectors always take pooled buffers.
    target.kind = RpObjectKindWorldSector;
    // The target still has two morph targets, so the pooled buffer here follows from its kind
    // alone.
    ASSERT_TRUE(Read(target, written));
    EXPECT_EQ(RwD3D9EntryInstanceData(target.instanceData)->streams[0].pooled, 1);
}

TEST_F(NativeData, OwnersThatAreNotNativeWriteNothing) {
    Instance();
    source.native = false;
    EXPECT_TRUE(Write(source).empty());
    const RpMeshOwner view = source.Owner();
    EXPECT_EQ(RwD3D9NativeDataSize(&view), 0);
}

TEST_F(NativeData, AnotherPlatformIsRefusedWithoutAnEngineError) {
    Instance();
    std::vector<uint8_t> bytes = Write(source);
    // Offset 12 is the first word after the chunk header, the platform number.
    Put32(bytes, 12, 8);
    RwError error;
    // Takes away any error still pending, so the second call sees only what the read left.
    RwErrorGet(&error);
    EXPECT_FALSE(Read(target, bytes));
    RwErrorGet(&error);
    EXPECT_EQ(error.errorCode, RwErrNoError);
}

TEST_F(NativeData, MalformedChunksFailLeavingNothingBehind) {
    Instance();
    const std::vector<uint8_t> good = Write(source);
    // Offsets in the one-stream chunk. The image begins at 12 + 4 + 4 = 20 and its first mesh at
    // 84. The 136 image bytes end at 156, where the element count stands, so elements start at
    // 160, indices at 184 and the stream records at 202.
    const size_t image = 20, mesh0 = image + 64, elements = 160, indices = elements + 24, stream0 = indices + 18;
    struct Row {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Most values lie just past a limit. 64 + 36 is the image size for one mesh where the chunk
    // has two; first index 9 follows the last of nine indices; three triangles need 9 indices
    // where the first mesh has 6. The word 0x0009 replaces two 16-bit indices, with 9 and 0.
    const Row rows[] = {
        {"image size of another mesh count", 16, 64 + 36},
        {"mesh count differs from the image size", image + 4, 3},
        {"too many elements", 156, 21},
        {"element of stream 2", elements, 2},
        {"element beyond the stride", elements + 8, 14},
        {"unknown element type", elements + 12, 0x30},
        {"stride 0", stream0 + 8, 0},
        {"first index beyond the indices", mesh0 + 28, 9},
        {"vertex range beyond the vertices", mesh0 + 24, 8},
        {"total indices beyond the meshes", image + 56, 10},
        {"material outside the list", mesh0 + 8, 5},
        {"index beyond the mesh's vertices", indices, 0x0009},
        {"more primitives than indices", mesh0 + 32, 3},
        {"no stream", stream0, 0},
        {"unknown primitive type", image + 12, 9},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes = good;
        if (row.at + 4 <= bytes.size())
            Put32(bytes, row.at, row.value);
        EXPECT_FALSE(Read(target, bytes)) << row.what;
        EXPECT_EQ(target.instanceData, nullptr) << row.what;
    }
    for (size_t length = 0; length < good.size(); length += 7) {
        std::vector<uint8_t> bytes = good;
        // The length field is lowered along with the data, to 93 for a cut at 105 bytes, so the
        // reader has to notice the missing content itself. It is patched before the resize because
        // the shortest cuts no longer contain that field.
        Put32(bytes, 4, uint32_t(length > 12 ? length - 12 : 0));
        bytes.resize(length);
        EXPECT_FALSE(Read(target, bytes)) << length;
        EXPECT_EQ(target.instanceData, nullptr);
    }
    // The same target still accepts the undamaged chunk after all the refusals.
    EXPECT_TRUE(Read(target, good));
}

}  // namespace
