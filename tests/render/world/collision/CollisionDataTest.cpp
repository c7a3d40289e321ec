/*
 * Checks how collision data is written, read, validated and built, for geometries and for world
 * sectors. Most tests attach a tree to a geometry or feed hand-made legacy bytes to the stream
 * callback, then inspect the data found afterwards. Two kinds of failure are kept apart: a stream
 * that ends early fails the read, while a complete stream with a bad tree still loads and leaves
 * no collision data but a pending error. Because of that, tests that look at the error first call
 * TakeError to drop older ones. The sector test runs on its own engine instead of the shared
 * fixture.
 */
#include "../ModelBytes.h"
#include "CollisionEngine.h"

#include "render/core/RwError.h"
#include "render/world/collision/RpCollisionBuild.h"
#include "render/world/collision/RpCollisionStream.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpChunkWriters.h"
#include "render/world/sectors/RpWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using CollisionTest::CollisionFixture;
using WorldTest::ReadFrom;
using WorldTest::Word;
using WorldTest::Written;

std::string Real(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return Word(word);
}

// Copies the bytes, as the offset need not be aligned for a word. There is no range check: `at` +
// 4 must lie within the string, so callers assert the size first.
uint32_t WordAt(const std::string& bytes, size_t at) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// Triangles side by side along x, one unit apart.
std::vector<RwV3d> Row(int32_t count) {
    std::vector<RwV3d> corners;
    for (int32_t i = 0; i < count; ++i) {
        const auto x = float(i);
        // Triangle i covers x from i to i + 0.5, so neighbours never touch. Three new corners per
        // triangle is the layout the fixture's Geometry expects.
        corners.insert(corners.end(), {{x, 0, 0}, {x + 0.5f, 0, 0}, {x, 1, 0}});
    }
    return corners;
}

RwBBox Box() {
    // The maximum corner comes first in memory, the reverse of the order in the stream.
    return RwBBox{{10, 1, 0}, {0, 0, 0}};
}

// A tree of `depth` splits down its left side, one triangle per leaf.
RpCollisionData* Chain(int32_t depth) {
    // A binary tree with `depth` splits has `depth` + 1 leaves, and each leaf here holds one
    // triangle.
    RpCollisionData* data = RpCollisionDataCreate(uint16_t(depth + 1), uint16_t(depth), nullptr, 0);
    for (int32_t i = 0; i < depth; ++i) {
        RpCollisionSplit& split = data->splits[i];
        // A reference holds an axis byte, a count and an index; the marker count makes the index a
        // split, any other count makes it the first triangle. Chain(3) gives split 0 triangle 0
        // and split 1, split 1 triangle 1 and split 2, and split 2 triangles 3 and 2. The last
        // split has no successor, so its left side becomes the final leaf.
        split.leftNode = i + 1 < depth ? RpCollisionNodeRef{0, RpCollisionNodeIsSplit, uint16_t(i + 1)}
                                       : RpCollisionNodeRef{0, 1, uint16_t(depth)};
        split.rightNode = {0, 1, uint16_t(i)};
    }
    return data;
}

class CollisionData : public CollisionFixture {
protected:
    // The geometry written with its extension and read back; null when the read failed.
    RpGeometry* RoundTrip(const RpGeometry* geometry) {
        const std::string bytes =
            Written([geometry](RwStream* stream) { return RpGeometryStreamWrite(geometry, stream) != nullptr; });
        // The writer emits a whole chunk, so its header has to be found first and its length
        // passed on. A missing chunk ends as null, just like a failed read.
        RpGeometry* read = ReadFrom<RpGeometry>(bytes, [](RwStream* stream) -> RpGeometry* {
            uint32_t length = 0;
            return RwStreamFindChunk(stream, RpChunkGeometry, &length, nullptr) ? RpGeometryStreamRead(stream, length)
                                                                                : nullptr;
        });
        // Only a geometry that was really read joins the list, from which the fixture destroys it
        // at the end of the test.
        if (read)
            geometries.push_back(read);
        return read;
    }

    // The extension callback over `bytes`; the data it left on `geometry`.
    RwStream* ReadExtension(RpGeometry* geometry, const std::string& bytes) {
        // The stated length follows the string, so a cut string is consistently short.
        return ReadFrom<RwStream>(bytes, [&](RwStream* stream) {
            return RpCollisionGeometryStreamRead(stream, int32_t(bytes.size()), geometry, GeometryOffset(), 4);
        });
    }
};

TEST_F(CollisionData, TenTrianglesOneSplitAndAMapTakeAHundredBytesAndReadBackEqual) {
    RpGeometry* geometry = Geometry(Row(10));
    const RwBBox box = Box();
    RpCollisionData* data = RpCollisionDataCreate(10, 1, &box, rpCOLLISIONDATAHASMAP);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data->splits) % 16, 0u);
    // Left takes 5 triangles from entry 0, right takes 5 from entry 5, so the two leaves cover the
    // map exactly once.
    data->splits[0] = {{0, 5, 0}, 4.5f, {0, 5, 5}, 5.0f};
    // A reversed map differs from plain counting, so a reader that filled in 0 to 9 by itself
    // would be caught.
    for (uint16_t i = 0; i < 10; ++i)
        data->triangleMap[i] = uint16_t(9 - i);
    ASSERT_TRUE(RpCollisionGeometrySetData(geometry, data));

    EXPECT_EQ(RpCollisionStreamGetSize(geometry, GeometryOffset(), 4), 100);
    const std::string bytes = Written([geometry](RwStream* stream) {
        return RpCollisionStreamWrite(stream, 100, geometry, GeometryOffset(), 4) != nullptr;
    });
    // The 100 bytes are a version word (4), the outer chunk header (12) and 84 of content: an
    // inner header (12) and 72 of data. The data holds the box (24), one split (16) and ten 16-bit
    // map entries (20), and 12 bytes of other fields. An assertion, since the offsets below read
    // without a range check.
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(WordAt(bytes, 0), 0x37002u);
    EXPECT_EQ(WordAt(bytes, 4), RpCollisionChunk);
    EXPECT_EQ(WordAt(bytes, 8), 84u);
    EXPECT_EQ(WordAt(bytes, 16), RwChunkStruct);
    EXPECT_EQ(WordAt(bytes, 20), 72u);
    EXPECT_EQ(bytes.substr(32, 12), Real(0) + Real(0) + Real(0));  // minimum corner first
    EXPECT_EQ(bytes.substr(44, 4), Real(10));

    RpGeometry* read = RoundTrip(geometry);
    ASSERT_NE(read, nullptr);
    const RpCollisionData* back = RpCollisionGeometryGetData(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->flags, data->flags);
    EXPECT_EQ(std::memcmp(&back->boundingBox, &data->boundingBox, sizeof(RwBBox)), 0);
    EXPECT_EQ(back->numTriangles, 10);
    EXPECT_EQ(back->numSplits, 1);
    EXPECT_EQ(std::memcmp(back->splits, data->splits, sizeof(RpCollisionSplit)), 0);
    EXPECT_EQ(std::memcmp(back->triangleMap, data->triangleMap, 20), 0);
}

TEST_F(CollisionData, AGeometryWithoutDataWritesNothing) {
    RpGeometry* geometry = Geometry(Row(2));
    EXPECT_EQ(RpCollisionStreamGetSize(geometry, GeometryOffset(), 4), 0);
    RpGeometry* read = RoundTrip(geometry);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RpCollisionGeometryGetData(read), nullptr);
}

TEST_F(CollisionData, NoSplitsGiveANullSplitPointerAndARootLeafOfAllTriangles) {
    RpCollisionData* data = RpCollisionDataCreate(300, 0, nullptr, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->splits, nullptr);
    EXPECT_EQ(data->triangleMap, nullptr);
    const RpCollisionNodeRef root = RpCollisionDataRoot(data);
    // A leaf's count has 8 bits, so 300 wraps to 44 and 256 triangles would be lost.
    EXPECT_EQ(root.count, 300 & 0xFF);
    EXPECT_EQ(root.index, 0);
    // More than 255 triangles in the root leaf would lose some: such data is refused.
    EXPECT_FALSE(RpCollisionDataValidate(data, 300, nullptr));
    // This data was never attached to a geometry, so the test has to free it itself.
    RpCollisionDataDestroy(data);
}

TEST_F(CollisionData, ALegacyFirstWordOfOneSkipsOneWordBeforeTheMap) {
    RpGeometry* geometry = Geometry(Row(3));
    // The first word is the number of leaves, one more than the splits, so 1 means no tree. Map
    // entries take a whole word each in this format but 16 bits in memory: 0x10001 must come out
    // as 1.
    const std::string bytes = Word(1) + Word(3) + Word(0xDEADBEEF) + Word(2) + Word(0x10001) + Word(0);
    ASSERT_NE(ReadExtension(geometry, bytes), nullptr);
    const RpCollisionData* data = RpCollisionGeometryGetData(geometry);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->numSplits, 0);
    EXPECT_EQ(data->flags, rpCOLLISIONDATAHASMAP);
    EXPECT_EQ(data->triangleMap[0], 2);
    EXPECT_EQ(data->triangleMap[1], 1);
    EXPECT_EQ(data->triangleMap[2], 0);
    // The box comes from the first morph target's sphere.
    EXPECT_EQ(data->boundingBox.sup.x, 1000);
    // The fixture puts a sphere of radius 1000 at the origin of each morph target, which gives a
    // box from -1000 to 1000 on each axis.
    EXPECT_EQ(data->boundingBox.inf.z, -1000);
}

TEST_F(CollisionData, ALegacyTreeReadsItsLeavesDepthFirst) {
    RpGeometry* geometry = Geometry(Row(4));
    // Split 0 on y: left a split (1), right a leaf; split 1 on z: two leaves.
    const std::string split0 = Word(0x040200) + Word(0x00010000) + Real(2) + Real(1);
    const std::string split1 = Word(0x080000) + Word(0) + Real(3) + Real(0);
    // Each word has the count in its upper half and the first triangle in the lower: 0x20002 is 2
    // triangles from entry 2. Depth first means both leaves of split 1 come before the right leaf
    // of split 0, which is the last word.
    const std::string leaves = Word(0x10000) + Word(0x10001) + Word(0x20002);
    const std::string map = Word(0) + Word(1) + Word(2) + Word(3);
    // Three leaves for two splits, then four triangles, which the leaves share as 1 + 1 + 2.
    ASSERT_NE(ReadExtension(geometry, Word(3) + Word(4) + split0 + split1 + leaves + map), nullptr);
    const RpCollisionData* data = RpCollisionGeometryGetData(geometry);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->splits[0].leftNode.axisByte, 0x05);
    EXPECT_EQ(data->splits[0].leftNode.count, RpCollisionNodeIsSplit);
    EXPECT_EQ(RpCollisionSplitAxis(data->splits[0]), 1);
    EXPECT_EQ(data->splits[1].leftNode.count, 1);
    EXPECT_EQ(data->splits[1].rightNode.index, 1);
    EXPECT_EQ(data->splits[0].rightNode.count, 2);
    EXPECT_EQ(data->splits[0].rightNode.index, 2);
}

TEST_F(CollisionData, ALegacyLeafOf240DropsTheDataButTheModelLoads) {
    RpGeometry* geometry = Geometry(Row(3));
    const std::string split = Word(0) + Word(0) + Real(1) + Real(1);
    // The first leaf claims 240 triangles where there are 3. The leaves and the map are all
    // present, so the tree is the only thing to object to, not the length.
    const std::string bytes = Word(2) + Word(3) + split + Word(240u << 16) + Word(0x30000) + Word(0) + Word(1) +
                              Word(2);
    WorldTest::TakeError();
    // Not null although the tree is bad: the caller can go on loading the model, and learns of the
    // loss only through the pending error.
    EXPECT_NE(ReadExtension(geometry, bytes), nullptr);
    EXPECT_EQ(RpCollisionGeometryGetData(geometry), nullptr);
    const WorldTest::PendingError error = WorldTest::TakeError();
    EXPECT_EQ(error.pluginID, RpPluginIdCollision);
    EXPECT_EQ(error.code, RpCollisionErrBadTree);
}

TEST_F(CollisionData, AShortExtensionFailsTheRead) {
    RpGeometry* geometry = Geometry(Row(10));
    const RwBBox box = Box();
    RpCollisionData* data = RpCollisionDataCreate(10, 0, &box, rpCOLLISIONDATAHASMAP);
    ASSERT_TRUE(RpCollisionGeometrySetData(geometry, data));
    const std::string bytes = Written([geometry](RwStream* stream) {
        return RpCollisionStreamWrite(stream, 0, geometry, GeometryOffset(), 4) != nullptr;
    });
    RpGeometry* target = Geometry(Row(10));
    // The cuts fall inside the version word, the inner chunk header (bytes 16 to 27), the box (32
    // to 55) and the last map entry.
    for (size_t cut : {size_t(2), size_t(20), size_t(50), bytes.size() - 1})
        EXPECT_EQ(ReadExtension(target, bytes.substr(0, cut)), nullptr) << cut;
    // The same target took all four reads, so none of them may have left partial data behind.
    EXPECT_EQ(RpCollisionGeometryGetData(target), nullptr);
}

// Holds a function rather than a finished tree, because the parameter values are made before any
// fixture has started its engine.
struct DamagedTree {
    const char* name;
    RpCollisionData* (*make)();
};

class DroppedTrees : public CollisionData, public testing::WithParamInterface<DamagedTree> {};

// Each tree reaches the stream as written and is refused when read back.
TEST_P(DroppedTrees, TheModelLoadsWithoutCollisionDataAndALogLine) {
    // With 50 triangles the geometry is larger than the 41 of the deepest chain, so that case can
    // fail only by its depth. It also makes 50 the first map entry out of range and 51 the first
    // count too many.
    RpGeometry* geometry = Geometry(Row(50));
    // Attaching must succeed even for a damaged tree, otherwise it would never reach the stream
    // and the reader's check would not be tested.
    ASSERT_TRUE(RpCollisionGeometrySetData(geometry, GetParam().make()));
    WorldTest::TakeError();
    RpGeometry* read = RoundTrip(geometry);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RpCollisionGeometryGetData(read), nullptr);
    const WorldTest::PendingError error = WorldTest::TakeError();
    EXPECT_EQ(error.pluginID, RpPluginIdCollision);
    EXPECT_EQ(error.code, RpCollisionErrBadTree);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, DroppedTrees,
    testing::Values(
        DamagedTree{"FortyLevelsDeep", [] { return Chain(40); }},
        DamagedTree{"SplitIndexOutOfRange",
                    [] {
                        RpCollisionData* data = Chain(3);
                        // Chain(3) has splits 0 to 2 only.
                        data->splits[1].leftNode.index = 7;
                        return data;
                    }},
        DamagedTree{"SplitAxisOutOfRange",
                    [] {
                        RpCollisionData* data = Chain(3);
                        data->splits[2].leftNode.axisByte = 0x0C;
                        return data;
                    }},
        DamagedTree{"SplitReachedTwice",
                    [] {
                        RpCollisionData* data = Chain(3);
                        // Split 1 becomes its own left child. A walk that did not note visited
                        // splits would go round for ever.
                        data->splits[1].leftNode.index = 1;
                        return data;
                    }},
        DamagedTree{"SplitNeverReached",
                    [] {
                        RpCollisionData* data = Chain(3);
                        // Split 1 takes over triangles 2 and 3 as a leaf, the ones split 2 held.
                        // Every triangle is still covered once, so the orphaned split 2 is the
                        // only fault.
                        data->splits[1].leftNode = {0, 2, 2};
                        return data;
                    }},
        DamagedTree{"LeafBeyondTheTriangles",
                    [] {
                        RpCollisionData* data = Chain(3);
                        // Nine triangles fit the geometry but not the tree, which has four, so the
                        // limit has to be the tree's own count.
                        data->splits[0].rightNode = {0, 9, 0};
                        return data;
                    }},
        DamagedTree{"MapEntryBeyondTheGeometry",
                    [] {
                        RpCollisionData* data = RpCollisionDataCreate(2, 0, nullptr, rpCOLLISIONDATAHASMAP);
                        data->triangleMap[1] = 50;
                        return data;
                    }},
        DamagedTree{"MoreTrianglesThanTheGeometry", [] { return RpCollisionDataCreate(51, 0, nullptr, 0); }}),
    [](const testing::TestParamInfo<DamagedTree>& info) { return std::string(info.param.name); });

TEST_F(CollisionData, ABuiltTreeIsValidShallowAndTheSameOnEveryBuild) {
    std::vector<RwV3d> corners;
    // Lays the triangles out on a grid 50 wide and 20 high: number 120 stands at x 20, y 2. With
    // 1000 of them a single leaf cannot do, as its count ends at 255, so the build has to split.
    for (int32_t i = 0; i < 1000; ++i) {
        const auto x = float(i % 50);
        const auto y = float(i / 50);
        corners.insert(corners.end(), {{x, y, 0}, {x + 1, y, 0.5f}, {x, y + 1, 0.25f}});
    }
    RpGeometry* geometry = Geometry(corners);
    ASSERT_TRUE(RpCollisionGeometryBuildData(geometry));
    const RpCollisionData* data = RpCollisionGeometryGetData(geometry);
    const char* reason = nullptr;
    EXPECT_TRUE(RpCollisionDataValidate(data, geometry->numTriangles, &reason)) << reason;
    // The last column starts at x 49 and its triangles reach one further.
    EXPECT_EQ(data->boundingBox.sup.x, 50);
    EXPECT_EQ(data->boundingBox.inf.y, 0);
    // Compares whole written geometries, so any difference in splits, map or box shows up. It is
    // used for two separate builds and again for a copy read back.
    const auto bytes = [](const RpGeometry* g) {
        return Written([g](RwStream* stream) { return RpGeometryStreamWrite(g, stream) != nullptr; });
    };
    RpGeometry* again = Geometry(corners);
    ASSERT_TRUE(RpCollisionGeometryBuildData(again));
    EXPECT_EQ(bytes(geometry), bytes(again));
    RpGeometry* read = RoundTrip(geometry);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(bytes(read), bytes(geometry));
}

}  // namespace

namespace {

TEST(CollisionSectors, ASectorReadsLegacyDataInItsOwnBoxChecksItsPolygonsAndFreesItWithTheWorld) {
    WorldTest::TestEngine engine;
    // The return type is spelled out because && yields a bool, not the RwBool the callback is
    // declared to return.
    ASSERT_TRUE(engine.Start([]() -> RwBool { return RpWorldPluginAttach() && RpCollisionPluginAttach(); }));
    int32_t offset = -1;
    // Finds where the plug-in keeps its data in a sector. The -1 stays if it was never registered,
    // and the assertion below stops the test before that is used as an offset.
    for (const RwPluginRegistryEntry* entry = RpWorldSectorGetRegistry()->first; entry; entry = entry->next)
        if (entry->pluginID == RpPluginIdCollision)
            offset = entry->offset;
    ASSERT_GE(offset, 0);
    const RwBBox box = {{5, 6, 7}, {1, 2, 3}};
    RpWorld* world = RpWorldCreate(&box);
    RpWorldSector* sector = RpWorldSectorCreateLeaf(&box, 3, 2, 0);
    ASSERT_NE(sector, nullptr);
    RpWorldSetSectorTree(world, sector);
    const auto read = [sector, offset](const std::string& bytes) {
        return ReadFrom<RwStream>(bytes, [&](RwStream* stream) {
            return RpCollisionWorldSectorStreamRead(stream, int32_t(bytes.size()), sector, offset, 8);
        });
    };
    // One leaf, two triangles, the skipped word, then the map 1, 0.
    ASSERT_NE(read(Word(1) + Word(2) + Word(0) + Word(1) + Word(0)), nullptr);
    const RpCollisionData* data = RpCollisionWorldSectorGetData(sector);
    ASSERT_NE(data, nullptr);
    // Unlike a geometry, which derives its box from a sphere, a sector supplies its own box bit
    // for bit.
    EXPECT_EQ(std::memcmp(&data->boundingBox, &box, sizeof box), 0);
    EXPECT_EQ(data->triangleMap[0], 1);
    // A map entry at the sector's polygon count drops the data.
    ASSERT_NE(read(Word(1) + Word(2) + Word(0) + Word(2) + Word(0)), nullptr);
    // The good data of the first read is gone as well: a refused tree leaves the sector with none,
    // not with the old one.
    EXPECT_EQ(RpCollisionWorldSectorGetData(sector), nullptr);
    // Puts data back, so that the world is destroyed while its sector still holds some.
    ASSERT_NE(read(Word(1) + Word(2) + Word(0) + Word(1) + Word(0)), nullptr);
    WorldDestroy(world);
}

}  // namespace
