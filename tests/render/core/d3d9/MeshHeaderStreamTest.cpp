/*
 * Checks how mesh headers are stored in a stream and rebuilt from it, comparing the bytes word by
 * word with hand-written lists. Write and Read both go through an owner view made from the
 * fixture's fake owner, so a test changes the owner's fields first and calls them afterwards. The
 * owner decides whether indices are stored and which vertex and material numbers are valid. A last
 * test covers the mapping between mesh flags and primitive kinds.
 */
#include "MeshWorld.h"
#include "../StandInServices.h"

#include "render/core/RpMeshHeader.h"

#include <cstring>
#include <vector>

namespace {

using RenderTest::AsMaterial;
using RenderTest::FakeMaterial;
using RenderTest::FakeMeshOwner;
using RenderTest::MakeHeader;
using RenderTest::MemoryReader;
using RenderTest::MemoryWriter;

class MeshHeaderStream : public RenderTest::MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        list = {AsMaterial(a), AsMaterial(b)};
        // Points into the vector's storage, so list must not grow or be reassigned after this.
        owner.materials = {list.data(), 2, 2};
        owner.numVertices = 8;
        // The fake owner is native by default, and a native owner's header is stored without
        // indices.
        owner.native = false;
    }

    std::vector<uint8_t> Write(const RpMeshHeader* header) {
        const RpMeshOwner view = owner.Owner();
        MemoryWriter writer;
        EXPECT_EQ(RpMeshHeaderStreamWrite(header, &view, writer.Stream(), &owner.materials), writer.Stream());
        return writer.Finish();
    }

    // The default length sets no practical limit, so only the bytes themselves end the read; tests
    // of the chunk limit pass their own.
    RpMeshHeader* Read(std::vector<uint8_t> bytes, uint32_t length = UINT32_MAX) {
        const RpMeshOwner view = owner.Owner();
        MemoryReader reader(bytes);
        return RpMeshHeaderStreamRead(reader.Stream(), &view, &owner.materials, length);
    }

    static std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }

    FakeMaterial a, b;
    std::vector<RpMaterial*> list;
    FakeMeshOwner owner;
};

TEST_F(MeshHeaderStream, WrittenHeadersReadBackWithTheirIndicesAndMaterials) {
    RpMeshHeader* header = MakeHeader(RpMeshHeaderTriStrip, {{0, 1, 2, 3}, {4, 5, 7}}, list);
    const std::vector<uint8_t> bytes = Write(header);
    const RpMeshOwner view = owner.Owner();
    EXPECT_EQ(bytes.size(), uint32_t(RpMeshHeaderStreamSize(header, &view)));
    // Flags, mesh count and total come first, then per mesh its index count, material position and
    // indices. The second mesh is 3, 1, 4, 5, 7. Indices take 32 bits here but 16 in memory, so 14
    // words make 56 bytes.
    EXPECT_EQ(bytes, Words({1, 2, 7, 4, 0, 0, 1, 2, 3, 3, 1, 4, 5, 7}));
    RpMeshHeader* read = Read(bytes, uint32_t(bytes.size()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->flags, RpMeshHeaderTriStrip);
    EXPECT_EQ(read->totalIndicesInMesh, 7u);
    // The serial number is not among the stored words, so the header read back gets one of its
    // own.
    EXPECT_NE(read->serialNum, header->serialNum);
    const RpMesh* meshes = RpMeshHeaderGetMeshes(read);
    EXPECT_EQ(meshes[1].material, AsMaterial(b));
    EXPECT_EQ(std::vector<uint16_t>(meshes[1].indices, meshes[1].indices + 3), (std::vector<uint16_t>{4, 5, 7}));
    RpMeshHeaderFree(read);
    RpMeshHeaderFree(header);
}

TEST_F(MeshHeaderStream, NativeOwnersCarryNoIndices) {
    owner.native = true;
    // The materials are swapped so that a reader handing them out in list order would fail the
    // check on the first mesh.
    RpMeshHeader* header = MakeHeader(RpMeshHeaderTriList, {{0, 1, 2}, {3, 4, 5}}, {list[1], list[0]});
    const std::vector<uint8_t> bytes = Write(header);
    EXPECT_EQ(bytes.size(), 12u + 8 * 2);
    RpMeshHeader* read = Read(bytes);
    ASSERT_NE(read, nullptr);
    const RpMesh* meshes = RpMeshHeaderGetMeshes(read);
    EXPECT_EQ(meshes[0].numIndices, 3u);
    EXPECT_EQ(meshes[0].indices, meshes[1].indices);
    EXPECT_EQ(meshes[0].material, AsMaterial(b));
    RpMeshHeaderFree(read);
    RpMeshHeaderFree(header);
}

TEST_F(MeshHeaderStream, BadHeadersAreRefused) {
    struct Row {
        const char* what;
        std::vector<uint32_t> words;
    };
    // Valid indices end at 7 because the owner has 8 vertices. In the last row 0x40000000 indices
    // of 4 bytes come to 2^32, which would wrap to 0 in 32-bit arithmetic.
    const Row rows[] = {
        {"short", {0, 1, 3, 3, 0, 0, 1}},
        {"material outside the list", {0, 1, 3, 3, 2, 0, 1, 2}},
        {"index beyond the vertices", {0, 1, 3, 3, 0, 0, 1, 8}},
        {"meshes beyond the total", {0, 2, 3, 3, 0, 0, 1, 2, 1, 0, 3}},
        {"total beyond the meshes", {0, 1, 4, 3, 0, 0, 1, 2}},
        {"mesh count over 16 bits", {0, 0x10000, 0}},
        {"total beyond the chunk", {0, 1, 0x40000000, 0x40000000, 0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Read(Words(row.words)), nullptr) << row.what;
    // These eight words take 32 bytes: 12 of header, 8 for the mesh and 12 of indices. A limit of
    // 20 ends just before the indices.
    EXPECT_EQ(Read(Words({0, 1, 3, 3, 0, 0, 1, 2}), 20), nullptr) << "longer than its chunk";
    RpMeshHeader* good = Read(Words({0, 1, 3, 3, 0, 0, 1, 2}), 32);
    EXPECT_NE(good, nullptr);
    RpMeshHeaderFree(good);
}

TEST_F(MeshHeaderStream, ModuleMapsPrimitiveKinds) {
    struct Row {
        uint32_t flags, primitive;
    };
    // Bits above the kind are ignored, as 0x101 gives the same as 1, while two kind bits together,
    // as in 3, give 0.
    for (Row row : {Row{0, 3}, Row{1, 4}, Row{2, 5}, Row{4, 1}, Row{8, 2}, Row{16, 6}, Row{0x101, 4}, Row{3, 0}}) {
        RpMeshHeader header{row.flags, 0, 0, 0, 0};
        EXPECT_EQ(RpMeshHeaderGetPrimitiveType(&header), row.primitive) << row.flags;
    }
    ASSERT_NE(RpMeshModuleGet(), nullptr);
    EXPECT_EQ(RpMeshModuleGet()->primitiveToFlags[5], 2);
}

}  // namespace
