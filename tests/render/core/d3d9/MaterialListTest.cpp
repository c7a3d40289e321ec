/*
 * Reads material lists from chunks built in memory and checks the slots, the reference counts and
 * the sizes of the allocations. In a list chunk -1 stands for a material that follows in the
 * stream, and another number names an earlier slot to share. Each filled slot holds one reference,
 * which destroying the list or failing to read it must give back.
 */
#include "GeometryWorld.h"
#include "../StandInServices.h"
#include "render/world/LargestRequest.h"

#include "render/core/RpMaterialList.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"

#include <cstring>
#include <vector>

namespace {

using RenderTest::CountedMaterial;
using RenderTest::MaterialListChunk;
using RenderTest::MemoryReader;

class MaterialList : public RenderTest::GeometryFixture {
protected:
    // Null means either that no material list chunk was found or that the read itself failed. The
    // bytes must start with a chunk header, as MaterialListChunk makes them.
    RpMaterialList* Read(std::vector<uint8_t> bytes) {
        MemoryReader reader(bytes);
        uint32_t length = 0;
        if (!RwStreamFindChunk(reader.Stream(), RpChunkMaterialList, &length, nullptr))
            return nullptr;
        return RpMaterialListRead(reader.Stream(), &list, length);
    }

    RpMaterialList list{nullptr, 0, 0};
};

// Three slots but two materials: slot 2 repeats slot 0, so the first material has two references.
// Looking it up gives 2, the last slot that holds it, not 0.
TEST_F(MaterialList, EarlierEntriesShareOneMaterial) {
    ASSERT_EQ(Read(MaterialListChunk({-1, -1, 0})), &list);
    ASSERT_EQ(list.numMaterials, 3);
    ASSERT_EQ(ReadMaterials().size(), 2u);
    CountedMaterial& first = ReadMaterials()[0];
    EXPECT_EQ(RpMaterialListMaterialAt(&list, 0), AsMaterial(first));
    EXPECT_EQ(RpMaterialListMaterialAt(&list, 2), AsMaterial(first));
    EXPECT_EQ(first.refs, 2);
    EXPECT_EQ(ReadMaterials()[1].refs, 1);
    EXPECT_EQ(ReadMaterials()[1].id, 2);
    EXPECT_EQ(RpMaterialListIndexOf(&list, AsMaterial(first)), 2);
    RpMaterialListDestroy(&list);
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(list.materials, nullptr);
}

TEST_F(MaterialList, FailedReadsLeaveNoReferences) {
    // A reference must point to a slot before its own: 1 in slot 1 names itself, 7 lies past the
    // end, and 0 in slot 0 has nothing before it.
    const std::vector<std::vector<int32_t>> rows = {{-1, 1}, {-1, -1, 7}, {0}};
    for (const auto& entries : rows) {
        ReadMaterials().clear();
        EXPECT_EQ(Read(MaterialListChunk(entries)), nullptr);
        EXPECT_EQ(list.numMaterials, 0);
        for (const CountedMaterial& material : ReadMaterials())
            EXPECT_EQ(material.refs, 0);
    }
    std::vector<uint8_t> huge = MaterialListChunk({});
    // Two 12-byte chunk headers come first, so the count starts at byte 24. Its low bytes now say
    // 65535 entries while the stream ends right after it.
    huge[24] = 0xFF;
    huge[25] = 0xFF;
    EXPECT_EQ(Read(huge), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrStreamRead);
}

TEST_F(MaterialList, ACountTheChunksClaimButTheStreamDoesNotHoldSizesNothing) {
    // A billion entries claimed by both chunk headers of a 28-byte list.
    std::vector<uint8_t> claims = MaterialListChunk({});
    // The entries would take 0x3FFFFFB0 * 4 = 0xFFFFFEC0 bytes, which fits the claimed length of
    // 0xFFFFFF00. Comparing the count with the chunk length would therefore let it pass; no
    // request may reach 1 MiB.
    const uint32_t claimed = 0xFFFFFF00u, count = 0x3FFFFFB0;
    std::memcpy(claims.data() + 4, &claimed, 4);
    std::memcpy(claims.data() + 16, &claimed, 4);
    std::memcpy(claims.data() + 24, &count, 4);
    WorldTest::LargestRequest largest;
    EXPECT_EQ(Read(claims), nullptr);
    EXPECT_EQ(TakeError().errorCode, RwErrStreamRead);
    EXPECT_LT(largest.Largest(), size_t(1) << 20);
}

TEST_F(MaterialList, AddGrowsByTwentyAndReserveToTheCount) {
    CountedMaterial material;
    RpMaterialListInitialize(&list);
    EXPECT_EQ(RpMaterialListAdd(&list, AsMaterial(material)), 0);
    EXPECT_EQ(list.space, 20);
    // One reference belongs to the test and one to the list, which is why destroying the list
    // leaves 1.
    EXPECT_EQ(material.refs, 2);
    // Reserving less than the present space does not shrink it, and 33 is taken exactly, not
    // rounded up to the next step of twenty.
    EXPECT_EQ(RpMaterialListReserve(&list, 5), &list);
    EXPECT_EQ(list.space, 20);
    EXPECT_EQ(RpMaterialListReserve(&list, 33), &list);
    EXPECT_EQ(list.space, 33);
    EXPECT_EQ(RpMaterialListIndexOf(&list, nullptr), -1);
    RpMaterialListDestroy(&list);
    EXPECT_EQ(material.refs, 1);
}

// No materials is a valid list, told apart from a failed read by the non-null result.
TEST_F(MaterialList, EmptyChunkGivesAnEmptyList) {
    EXPECT_EQ(Read(MaterialListChunk({})), &list);
    EXPECT_EQ(list.numMaterials, 0);
}

}  // namespace
