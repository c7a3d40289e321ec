/*
 * Checks the collision trees that the asset tool stores in models. Descriptions are parsed,
 * written to bytes and read back as clumps, and the tree found on the geometry is compared with
 * one built here from the same vertices and triangles. Other tests change bytes inside the stored
 * tree and look at what the reader keeps, and compare line queries with and without a tree. All of
 * them run on a fixture that holds the started engine and supplies textures without files.
 */
#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/collision/RpCollision.h"
#include "render/world/collision/RpCollisionBuild.h"
#include "render/world/collision/RpCollisionQuery.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "support/TempDir.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/CollisionStep.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTools::CModelDescription;

const fs::path CrateSource = fs::path(QN_TEST_MODEL_SOURCES) / "Crate.txt";

// Uses EXPECT because ASSERT needs a function that returns void. After a failed parse the test is
// marked as failed but goes on with whatever the parser left in the model.
CModelDescription ParsedText(const std::string& text) {
    CModelDescription model;
    std::string error;
    EXPECT_TRUE(QNTools::ParseModelDescription(text, model, error)) << error;
    return model;
}

// Lets a clump be freed when a test leaves early through an ASSERT. The engine is a member of the
// fixture, so it outlives the pointers held in a test's body.
struct SClumpDeleter {
    void operator()(RpClump* clump) const { RpClumpDestroy(clump); }
};
using ClumpPtr = std::unique_ptr<RpClump, SClumpDeleter>;

// For trees built by the tests. A tree obtained from a geometry belongs to that geometry and is
// held as a plain pointer, since freeing it here would free it twice.
struct SDataDeleter {
    void operator()(RpCollisionData* data) const { RpCollisionDataDestroy(data); }
};
using DataPtr = std::unique_ptr<RpCollisionData, SDataDeleter>;

// Gives an empty pointer when the bytes hold no clump chunk or the clump cannot be read. The
// damage tests rely on this to tell a refused model from a loaded one.
ClumpPtr CollisionClump(const std::string& bytes) {
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    uint32_t length = 0;
    RpClump* clump =
        RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
    RwStreamClose(stream, nullptr);
    return ClumpPtr(clump);
}

// Starts from a zeroed error, so fields that the engine does not fill read as 0. Tests also call
// it and drop the result, to take away an earlier error before the next load.
RwError CollisionError() {
    RwError error{};
    RwErrorGet(&error);
    return error;
}

// The callback stores the atomic and returns it through the comma operator, which keeps the walk
// going. With several atomics the last one wins; with none the result is null.
RpAtomic* OnlyAtomic(RpClump* clump) {
    RpAtomic* found = nullptr;
    RpClumpForAllAtomics(
        clump, [](RpAtomic* atomic, void* data) { return *static_cast<RpAtomic**>(data) = atomic, atomic; }, &found);
    return found;
}

// The tree built here from the description's own vertices and triangles.
DataPtr TreeOfDescription(const CModelDescription::Geometry& geometry) {
    std::vector<RwV3d> vertices;
    for (const CModelDescription::Vertex& vertex : geometry.vertices)
        vertices.push_back({vertex.position[0], vertex.position[1], vertex.position[2]});
    // The elements are value-initialised and only the corner indices are filled in, so the other
    // fields stay zero. The order of the triangles must match the description's, because the
    // tree's map refers to them by index.
    std::vector<RpTriangle> triangles(geometry.triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
        for (int corner = 0; corner < 3; ++corner)
            triangles[i].vertIndex[corner] = geometry.triangles[i].vertices[size_t(corner)];
    // The leaf size has to be the tool's own constant: another size would split the triangles
    // differently and the comparison would fail.
    return DataPtr(RpCollisionDataBuild(vertices.data(), triangles.data(), int32_t(triangles.size()),
                                        QNTools::CollisionLeafSize));
}

// Compares bit for bit, with no tolerance for floats, since both trees should come from the same
// builder and the same input. An ASSERT here leaves only this helper, so a caller that goes on to
// use `read` must check it again.
void ExpectSameTree(const RpCollisionData* read, const RpCollisionData* built) {
    ASSERT_NE(read, nullptr);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(read->flags, built->flags);
    EXPECT_EQ(std::memcmp(&read->boundingBox, &built->boundingBox, sizeof(RwBBox)), 0);
    ASSERT_EQ(read->numTriangles, built->numTriangles);
    ASSERT_EQ(read->numSplits, built->numSplits);
    // A tree whose triangles all fit in one leaf may have no splits, and then there is nothing to
    // compare.
    if (built->numSplits > 0)
        EXPECT_EQ(std::memcmp(read->splits, built->splits, sizeof(RpCollisionSplit) * built->numSplits), 0);
    // Both trees must agree on having a map before its entries are read, or memcmp could be given
    // a null pointer.
    ASSERT_EQ(read->triangleMap != nullptr, built->triangleMap != nullptr);
    if (built->triangleMap)
        EXPECT_EQ(std::memcmp(read->triangleMap, built->triangleMap, sizeof(uint16_t) * built->numTriangles), 0);
}

// Copies the bytes because `at` may be unaligned. The value comes out in the host's byte order,
// and at + 4 must not go beyond the end.
uint32_t LoadU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// Where the written tree's fields start: after the plug-in's chunk header, its
// version word, the 0x2C chunk's header and its struct chunk's header.
size_t TreeOffset(const std::string& bytes) {
    // From the match, the plug-in's header takes bytes 0 to 11, the version word 12 to 15, the
    // 0x2C chunk's header 16 to 27 and the struct's header 28 to 39, so the fields start at 40. A
    // real result is therefore never 0, which leaves 0 free to mean that no tree was found.
    for (size_t at = 0; at + 40 <= bytes.size(); ++at)
        if (LoadU32(bytes, at) == RpPluginIdCollision && LoadU32(bytes, at + 12) == RwLibraryVersion &&
            LoadU32(bytes, at + 16) == 0x2C)
            return at + 40;
    return 0;
}

// Offsets inside the tree: flags, two corners, two counts, then 16 bytes a split and the map.
constexpr size_t SplitsAt = 36;

// The triangles a line meets, in index order.
std::set<int32_t> LineHits(RpAtomic* atomic, const RwLine& line) {
    RpIntersection query{};
    query.t.line = line;
    query.type = rpINTERSECTLINE;
    std::set<int32_t> hits;
    // The callback returns the intersection so that the query goes on past the first hit.
    // Collecting into a set makes the result independent of the order in which triangles are
    // visited, so a walk through the tree can be compared with a test of every triangle.
    RpCollisionAtomicForAllIntersections(
        atomic, &query,
        [](RpIntersection* intersection, RpCollisionTriangle* triangle, float, void* data) {
            static_cast<std::set<int32_t>*>(data)->insert(triangle->index);
            return intersection;
        },
        &hits);
    return hits;
}

// Lines through the crate from every side, off its faces' diagonals.
const RwLine CrateLines[] = {
    {{0.13f, 0.71f, -2}, {0.13f, 0.71f, 2}},  {{0.13f, 0.71f, 2}, {0.13f, 0.71f, -2}},
    {{-2, 0.29f, 0.17f}, {2, 0.29f, 0.17f}},  {{2, 0.29f, 0.17f}, {-2, 0.29f, 0.17f}},
    {{0.21f, -1, -0.33f}, {0.21f, 2, -0.33f}}, {{0.21f, 2, -0.33f}, {0.21f, -1, -0.33f}},
};

class CollisionTree : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Started());
        // Makes a texture with the right name and no raster, so models with textured materials
        // load without any image files.
        RwTextureSetReadCallBack([](const char* name, const char*) {
            RwTexture* texture = RwTextureCreate(nullptr);
            if (texture)
                RwTextureSetName(texture, name);
            return texture;
        });
    }

    // Gives an empty string after a failed write, having already marked the test as failed.
    static std::string Written(const CModelDescription& model) {
        std::string error;
        std::string bytes = QNTools::WriteModel(model, error);
        EXPECT_FALSE(bytes.empty()) << error;
        return bytes;
    }

    // Created before SetUp and destroyed after the test's body, so every clump or tree held by a
    // test is freed while the engine still exists.
    QNTools::CAssetEngine engine;
};

// Runs the tool as two separate processes, then writes the model once more in this process. All
// three results must be the same bytes, so nothing that varies between runs may get into the
// output.
TEST_F(CollisionTree, TheCrateIsWrittenWithTheSameTreeAndBytesOnEveryRun) {
    QNTest::TempDir dir;
    for (const char* name : {"first.dff", "second.dff"}) {
        // The paths are quoted because they may contain spaces.
        const std::string command = std::string("\"") + QN_TEST_ASSETC + "\" \"" + CrateSource.string() + "\" \"" +
                                    (dir.Path() / name).string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::string first = QNTest::ReadFile(dir.Path() / "first.dff");
    ASSERT_NE(TreeOffset(first), 0u) << "no collision tree written";
    EXPECT_EQ(QNTest::ReadFile(dir.Path() / "second.dff"), first);
    const CModelDescription model = ParsedText(QNTest::ReadFile(CrateSource));
    EXPECT_EQ(Written(model), first);

    ClumpPtr clump = CollisionClump(first);
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = OnlyAtomic(clump.get());
    ASSERT_NE(atomic, nullptr);
    const RpCollisionData* read = RpCollisionGeometryGetData(atomic->geometry);
    const DataPtr built = TreeOfDescription(model.geometries.at(0));
    ExpectSameTree(read, built.get());
    // Asserted again because the null check inside ExpectSameTree does not stop this test.
    ASSERT_NE(read, nullptr);
    // Twelve triangles in leaves of four: a root split and one below each side, and a map.
    EXPECT_EQ(read->numSplits, 3);
    EXPECT_NE(read->triangleMap, nullptr);
    EXPECT_TRUE(RpCollisionDataValidate(read, atomic->geometry->numTriangles, nullptr));
}

TEST_F(CollisionTree, OnlyGeometriesThatAskGetATree) {
    const std::string text = "frame Root\nmaterial M\n"
                             "geometry Plain\nbox Plain M 1 1 1\n"
                             "geometry Solid collision\nbox Solid M 1 2 3 centre 0 4 0\n"
                             "atomic Root Plain\natomic Root Solid\n";
    const CModelDescription model = ParsedText(text);
    ASSERT_EQ(model.geometries.size(), 2u);
    EXPECT_FALSE(model.geometries[0].collision);
    EXPECT_TRUE(model.geometries[1].collision);
    ClumpPtr clump = CollisionClump(Written(model));
    ASSERT_NE(clump, nullptr);
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        clump.get(),
        [](RpAtomic* atomic, void* data) {
            return static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic), atomic;
        },
        &atomics);
    ASSERT_EQ(atomics.size(), 2u);
    // Counted rather than tied to a position, so the order in which the clump visits its atomics
    // does not matter. The tree found must also equal the one built for Solid, whose box differs
    // from Plain's.
    int withTree = 0;
    for (RpAtomic* atomic : atomics)
        if (const RpCollisionData* data = RpCollisionGeometryGetData(atomic->geometry)) {
            ++withTree;
            // The temporary pointer lives until the end of the full expression, so the tree it
            // owns is still there during the call.
            ExpectSameTree(data, TreeOfDescription(model.geometries[1]).get());
        }
    EXPECT_EQ(withTree, 1);
}

// There are two stages of refusal: the empty geometry parses and fails only when written, with its
// name in the error, while an extra word after "collision" is already refused by the parser.
TEST_F(CollisionTree, AGeometryWithoutTrianglesCannotHaveATree) {
    const CModelDescription model = ParsedText("frame Root\ngeometry Empty collision\natomic Root Empty\n");
    std::string error;
    EXPECT_TRUE(QNTools::WriteModel(model, error).empty());
    EXPECT_NE(error.find("\"Empty\""), std::string::npos) << error;
    std::string parseError;
    CModelDescription ignored;
    EXPECT_FALSE(QNTools::ParseModelDescription("frame Root\ngeometry G collision 2\natomic Root G\n", ignored,
                                                parseError));
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(parseError.rfind("line 2:", 0), 0u) << parseError;
}

// A change to the written tree's bytes that breaks one of the reader's checks.
struct SDamage {
    const char* name;
    size_t offset;  // from the start of the tree's fields
    std::vector<uint8_t> bytes;
};

// Found by GoogleTest through the argument's type, so a failing case is shown by its name instead
// of a dump of its bytes.
void PrintTo(const SDamage& damage, std::ostream* out) {
    *out << damage.name;
}

// The crate's tree: split 0 has splits 1 and 2 as children, each of those two
// leaves of three triangles; the map follows the three splits.
const SDamage Damages[] = {
    {"split index out of range", SplitsAt + 2, {0x40, 0x00}},
    {"split reached twice", SplitsAt + 8 + 2, {0x01, 0x00}},
    {"split axis out of range", SplitsAt, {0x0C}},
    {"leaf range beyond the triangles", SplitsAt + 16 + 2, {0x0B, 0x00}},
    {"leaf of too many triangles", SplitsAt + 16 + 1, {0x0E}},
    {"map entry beyond the triangles", SplitsAt + 3 * 16, {0x0C, 0x00}},
};

// Pairs the engine fixture with one damage for each test. A split takes 16 bytes, so splits 0, 1
// and 2 start at 36, 52 and 68 and the map at 84. Each split has two 8-byte sides with an index at
// byte 2. Setting the index at 36 + 8 + 2 to 1 makes both sides of split 0 lead to split 1;
// setting the one at 52 + 2 to 11 makes a leaf of three triangles run to 14, beyond the crate's
// 12.
class DamagedCrateTree : public CollisionTree, public testing::WithParamInterface<SDamage> {};

TEST_P(DamagedCrateTree, LoadsWithoutTheTreeAndQueriesTestEveryTriangle) {
    const std::string good = Written(ParsedText(QNTest::ReadFile(CrateSource)));
    const size_t tree = TreeOffset(good);
    ASSERT_NE(tree, 0u);
    std::string damaged = good;
    const SDamage& damage = GetParam();
    ASSERT_LE(tree + damage.offset + damage.bytes.size(), damaged.size());
    std::memcpy(damaged.data() + tree + damage.offset, damage.bytes.data(), damage.bytes.size());
    // A patch equal to the bytes already there would test nothing, for example after a change in
    // how the tree is built.
    ASSERT_NE(damaged, good);

    // Drops an error left by earlier work, so that the one read after the load comes from the
    // load.
    CollisionError();
    ClumpPtr clump = CollisionClump(damaged);
    ASSERT_NE(clump, nullptr) << "the model must load";
    const RwError error = CollisionError();
    EXPECT_EQ(error.pluginID, RpPluginIdCollision);
    EXPECT_EQ(error.errorCode, RpCollisionErrBadTree);
    RpAtomic* atomic = OnlyAtomic(clump.get());
    ASSERT_NE(atomic, nullptr);
    // Only the tree is given up: the geometry keeps its twelve triangles, and queries then have to
    // test each of them.
    EXPECT_EQ(RpCollisionGeometryGetData(atomic->geometry), nullptr);
    EXPECT_EQ(atomic->geometry->numTriangles, 12);

    ClumpPtr intact = CollisionClump(good);
    ASSERT_NE(intact, nullptr);
    RpAtomic* withTree = OnlyAtomic(intact.get());
    ASSERT_NE(RpCollisionGeometryGetData(withTree->geometry), nullptr);
    size_t hits = 0;
    for (const RwLine& line : CrateLines) {
        const std::set<int32_t> found = LineHits(atomic, line);
        hits += found.size();
        EXPECT_EQ(found, LineHits(withTree, line));
    }
    // Without this, the comparisons above would also pass if both queries found nothing on every
    // line.
    EXPECT_GE(hits, 4u);
}

INSTANTIATE_TEST_SUITE_P(Checks, DamagedCrateTree, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<SDamage>& info) {
                             std::string name = info.param.name;
                             // Test names take no spaces, so "split index out of range" becomes
                             // "split_index_out_of_range". The cast is there because isalnum is
                             // undefined for negative char values.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Any byte of the tree changed: the model either fails to read or loads with
// a tree that passes the checks or with none (the address sanitizer watches).
TEST_F(CollisionTree, EveryChangedTreeByteLoadsSafely) {
    const std::string good = Written(ParsedText(QNTest::ReadFile(CrateSource)));
    const size_t tree = TreeOffset(good);
    ASSERT_NE(tree, 0u);
    int loaded = 0;
    // Starts 24 bytes before the fields, at the 0x2C chunk's header, and ends after the map: 36
    // bytes of fields, 3 * 16 of splits and 12 two-byte entries, 108 in all. That makes 132 bytes
    // with three masks each, or 396 loads.
    for (size_t at = tree - 24; at < tree + SplitsAt + 3 * 16 + 24; ++at)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::string damaged = good;
            // XOR with a mask that is not zero changes the byte whatever it was: 0x01 flips the
            // lowest bit, 0x80 the highest and 0xFF all eight.
            damaged[at] = char(damaged[at] ^ mask);
            ClumpPtr clump = CollisionClump(damaged);
            CollisionError();
            if (!clump)
                continue;
            ++loaded;
            RpAtomic* atomic = OnlyAtomic(clump.get());
            ASSERT_NE(atomic, nullptr);
            if (const RpCollisionData* data = RpCollisionGeometryGetData(atomic->geometry)) {
                EXPECT_TRUE(RpCollisionDataValidate(data, atomic->geometry->numTriangles, nullptr)) << at;
            }
            // The hits are not compared, because a changed tree can pass the checks and still lead
            // to other triangles. The queries are run so that the sanitizer sees every tree that
            // was kept being walked.
            for (const RwLine& line : CrateLines)
                LineHits(atomic, line);
        }
    EXPECT_GT(loaded, 0);
}

// Lines from above the field down through it and low across it, from a fixed seed.
std::vector<RwLine> FieldLines(int count) {
    // A small generator of its own, because the standard distributions may give different numbers
    // from one library to another. The unsigned arithmetic wraps by definition.
    uint32_t state = 140;
    auto next = [&state](float low, float high) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, which a float holds exactly, divided by 2^24 give a fraction from 0 up
        // to but not including 1.
        return low + (high - low) * float(state >> 8) / float(1u << 24);
    };
    std::vector<RwLine> lines;
    for (int i = 0; i < count; ++i) {
        // Values inside braces are evaluated from left to right, so the order of the draws is
        // fixed. Changing that order changes every line that follows.
        const RwV3d start{next(-2, 30), next(0.1f, 3), next(-2, 30)};
        const float x = next(-2, 30);
        // Odd lines end at -1 and so come down from a start between 0.1 and 3; even lines end
        // within that same band and pass low across the field.
        const float y = i % 2 ? -1.0f : next(0.1f, 3);
        const RwV3d end{x, y, next(-2, 30)};
        lines.push_back({start, end});
    }
    return lines;
}

TEST_F(CollisionTree, TheTenThousandTriangleFieldGetsAValidTreeThatFindsWhatEveryTriangleFinds) {
    const CModelDescription model = ParsedText(QNTest::ReadFile(fs::path(QN_TEST_MODEL_FIXTURES) / "Field.txt"));
    ASSERT_EQ(model.geometries.at(0).triangles.size(), 10000u);
    const std::string bytes = Written(model);
    ClumpPtr withTree = CollisionClump(bytes);
    ClumpPtr without = CollisionClump(bytes);
    ASSERT_TRUE(withTree && without);
    RpAtomic* fast = OnlyAtomic(withTree.get());
    RpAtomic* slow = OnlyAtomic(without.get());
    const RpCollisionData* data = RpCollisionGeometryGetData(fast->geometry);
    ExpectSameTree(data, TreeOfDescription(model.geometries[0]).get());
    const char* reason = nullptr;
    EXPECT_TRUE(RpCollisionDataValidate(data, 10000, &reason)) << reason;
    // Takes the tree off the second copy, which otherwise comes from the same bytes, so its
    // queries test all 10000 triangles and serve as the reference.
    ASSERT_TRUE(RpCollisionGeometrySetData(slow->geometry, nullptr));

    int hitting = 0;
    for (const RwLine& line : FieldLines(300)) {
        const std::set<int32_t> hits = LineHits(fast, line);
        hitting += !hits.empty();
        ASSERT_EQ(hits, LineHits(slow, line));
    }
    // More than a third of the 300 lines must hit something, so the equality is not met mainly by
    // empty sets.
    EXPECT_GT(hitting, 100);
}

}  // namespace
