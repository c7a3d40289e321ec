/*
 * Checks how loose triangles with materials and sort ranks become a mesh header with one mesh per
 * material, as triangle lists (flags 0) or strips (flags 1). Triangles are collected in a build
 * list, and RpMeshHeaderBuild sorts and groups them. Since a strip may cover its triangles in more
 * than one valid way, the tests mostly compare the sets of triangles drawn, with winding, instead
 * of exact indices. The comparison, spreading and list growth are also tested alone.
 */
#include "MeshWorld.h"

#include "render/core/RpMeshBuild.h"
#include "render/core/RpMeshHeader.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace {

using RenderTest::AsMaterial;
using RenderTest::FakeMaterial;
using Triangle = std::array<uint16_t, 3>;

class MeshBuild : public RenderTest::MeshFixture {
protected:
    // One triangle with the arguments MeshBuildListAddTriangle takes for it. The ranks are given
    // by hand, so a test can choose the sort order freely.
    struct Entry {
        Triangle vertices;
        RpMaterial* material;
        uint16_t materialIndex, textureRank, rasterRank, pipelineRank;
    };

    // Starts from a list with capacity 0, so adding the first triangle already has to grow it. The
    // caller gets the header and releases it with RpMeshHeaderFree.
    static RpMeshHeader* Build(const std::vector<Entry>& entries, uint32_t flags) {
        RpBuildMesh* list = MeshBuildListCreate(0);
        EXPECT_NE(list, nullptr);
        for (const Entry& e : entries)
            EXPECT_NE(MeshBuildListAddTriangle(list, e.material, e.vertices[0], e.vertices[1], e.vertices[2],
                                               e.materialIndex, e.textureRank, e.rasterRank, e.pipelineRank),
                      nullptr);
        RpMeshHeader* header = RpMeshHeaderBuild(list, flags);
        EXPECT_NE(header, nullptr);
        return header;
    }

    // Copies the indices, so the result outlives the header.
    static std::vector<uint16_t> Indices(const RpMesh& mesh) {
        return {mesh.indices, mesh.indices + mesh.numIndices};
    }

    // A triangle turned so that its smallest index comes first, keeping its winding.
    static Triangle Canonical(Triangle t) {
        // Only rotates, so a reversed triangle stays different: 2 0 1 becomes 0 1 2, but 2 1 0
        // becomes 0 2 1. The comparisons are strict, so equal indices such as 3 3 3 stop the loop
        // at once.
        while (t[0] > t[1] || t[0] > t[2])
            t = {t[1], t[2], t[0]};
        return t;
    }

    // The triangles a strip draws, each in the winding it is drawn with.
    static std::multiset<Triangle> StripTriangles(const std::vector<uint16_t>& strip) {
        std::multiset<Triangle> triangles;
        // Written as k + 2 < size so that a strip shorter than two indices does not wrap the
        // unsigned size.
        for (size_t k = 0; k + 2 < strip.size(); ++k) {
            // Odd positions are drawn reversed, so their first two indices are swapped: 0 1 2 3
            // gives 0 1 2 and 2 1 3. The multiset keeps duplicates, which lets a triangle drawn
            // twice show up in a comparison.
            Triangle t = k % 2 == 0 ? Triangle{strip[k], strip[k + 1], strip[k + 2]}
                                    : Triangle{strip[k + 1], strip[k], strip[k + 2]};
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
                triangles.insert(Canonical(t));
        }
        return triangles;
    }

    FakeMaterial plain, other;
};

TEST_F(MeshBuild, NoTrianglesGiveTheSharedEmptyHeader) {
    // The capacity of 4 reserves room but adds no triangle, so the list still counts as empty.
    RpBuildMesh* list = MeshBuildListCreate(4);
    ASSERT_NE(list, nullptr);
    RpMeshHeader* header = RpMeshHeaderBuild(list, 1);
    EXPECT_EQ(header, RpMeshHeaderGetEmpty());
    EXPECT_EQ(header->numMeshes, 0);
    // Freeing the shared header succeeds but must leave it usable. Its flags also stay 0 although
    // the build asked for 1, since one header serves each empty build.
    EXPECT_TRUE(RpMeshHeaderFree(header));
    EXPECT_EQ(RpMeshHeaderGetEmpty()->flags, 0u);
    EXPECT_EQ(RpMeshHeaderBuild(nullptr, 0), nullptr);
}

// The translucent material has raster rank 0 like a and c, yet ends up behind d with rank 1,
// because opacity is compared first. The triangles of a and d are not adjacent in the input and
// still give one mesh each.
TEST_F(MeshBuild, MaterialsSharingARasterAreAdjacentAndTranslucentOnesComeLast) {
    FakeMaterial first, translucent, sameRaster, otherRaster;
    translucent.colour.alpha = 200;
    RpMaterial* a = AsMaterial(first);
    RpMaterial* b = AsMaterial(translucent);
    RpMaterial* c = AsMaterial(sameRaster);
    RpMaterial* d = AsMaterial(otherRaster);
    // Material index, texture rank, raster rank, pipeline rank: a and c share raster 0.
    const std::vector<Entry> entries = {
        {{0, 1, 2}, b, 1, 1, 0, 0}, {{3, 4, 5}, d, 3, 3, 1, 0}, {{6, 7, 8}, a, 0, 0, 0, 0},
        {{9, 10, 11}, c, 2, 2, 0, 0}, {{12, 13, 14}, a, 0, 0, 0, 0}, {{15, 16, 17}, d, 3, 3, 1, 0},
    };
    for (uint32_t flags : {0u, 1u}) {
        RpMeshHeader* header = Build(entries, flags);
        ASSERT_NE(header, nullptr);
        ASSERT_EQ(header->numMeshes, 4);
        const RpMesh* meshes = RpMeshHeaderGetMeshes(header);
        EXPECT_EQ(meshes[0].material, a) << flags;
        EXPECT_EQ(meshes[1].material, c) << flags;
        EXPECT_EQ(meshes[2].material, d) << flags;
        EXPECT_EQ(meshes[3].material, b) << flags;
        EXPECT_EQ(header->flags, flags);
        RpMeshHeaderFree(header);
    }
}

TEST_F(MeshBuild, TriangleCompareOrdersOpaqueFirstThenRasterPipelineTextureAndIndex) {
    FakeMaterial translucent;
    translucent.colour.alpha = 254;
    // The four numbers are material index, texture rank, raster rank and pipeline rank. With 5
    // everywhere, each row can lie above or below the base in a chosen field while the earlier
    // keys tie.
    RpBuildMeshTriangle base{{0, 1, 2}, AsMaterial(plain), 5, 5, 5, 5};
    struct Row {
        RpBuildMeshTriangle b;
        bool baseFirst;
    };
    const Row rows[] = {
        {{{0, 1, 2}, AsMaterial(translucent), 0, 0, 0, 0}, true},
        {{{0, 1, 2}, AsMaterial(other), 9, 9, 6, 0}, true},   // raster outweighs everything after it
        {{{0, 1, 2}, AsMaterial(other), 0, 0, 4, 9}, false},
        {{{0, 1, 2}, AsMaterial(other), 0, 9, 5, 4}, false},  // pipeline before texture
        {{{0, 1, 2}, AsMaterial(other), 0, 6, 5, 5}, true},
        {{{0, 1, 2}, AsMaterial(other), 6, 5, 5, 5}, true},
    };
    for (const Row& row : rows) {
        // Compared in both directions, because a sort needs the two answers to agree.
        EXPECT_EQ(MeshTriangleCompare(&base, &row.b) < 0, row.baseFirst);
        EXPECT_EQ(MeshTriangleCompare(&row.b, &base) > 0, row.baseFirst);
    }
    // Two triangles of one material compare equal even when their material indices differ, 5
    // against 0 here.
    RpBuildMeshTriangle same = base;
    same.materialIndex = 0;
    EXPECT_EQ(MeshTriangleCompare(&base, &same), 0);
}

// The second row can be drawn as 0 1 2 3, because position 1 is reversed and gives 2 1 3. In the
// third row both triangles run along edge 1-2 in the same direction, so one strip cannot continue
// into the other without flipping it.
TEST_F(MeshBuild, StripEdgeCases) {
    RpMaterial* m = AsMaterial(plain);
    struct Row {
        std::vector<Triangle> triangles;
        std::vector<uint16_t> strip;  // empty: checked by the triangles it draws only
    };
    const Row rows[] = {
        {{{4, 5, 6}}, {4, 5, 6}},
        // Opposite winding across edge 1-2: one strip of four.
        {{{0, 1, 2}, {2, 1, 3}}, {}},
        // Same winding: not neighbours, two strips joined by degenerate triangles.
        {{{0, 1, 2}, {1, 2, 3}}, {}},
    };
    for (const Row& row : rows) {
        std::vector<Entry> entries;
        for (const Triangle& t : row.triangles)
            entries.push_back({t, m, 0, 0, 0, 0});
        RpMeshHeader* header = Build(entries, 1);
        ASSERT_EQ(header->numMeshes, 1);
        const std::vector<uint16_t> strip = Indices(RpMeshHeaderGetMeshes(header)[0]);
        if (!row.strip.empty()) {
            EXPECT_EQ(strip, row.strip);
        }
        // Also covers the rows with no exact strip: whatever the order, the strip has to draw
        // these triangles and no others.
        std::multiset<Triangle> expected;
        for (const Triangle& t : row.triangles)
            expected.insert(Canonical(t));
        EXPECT_EQ(StripTriangles(strip), expected);
        EXPECT_EQ(header->totalIndicesInMesh, strip.size());
        RpMeshHeaderFree(header);
    }
    // The table leaves the lengths open, so they are checked here: four indices for true
    // neighbours, and more than 3 + 3 = 6 where joining indices are needed.
    RpMeshHeader* shared = Build({{{0, 1, 2}, m, 0, 0, 0, 0}, {{2, 1, 3}, m, 0, 0, 0, 0}}, 1);
    EXPECT_EQ(RpMeshHeaderGetMeshes(shared)[0].numIndices, 4u);
    RpMeshHeaderFree(shared);
    RpMeshHeader* apart = Build({{{0, 1, 2}, m, 0, 0, 0, 0}, {{1, 2, 3}, m, 0, 0, 0, 0}}, 1);
    EXPECT_GT(RpMeshHeaderGetMeshes(apart)[0].numIndices, 6u);
    RpMeshHeaderFree(apart);
}

// Triangle 2 3 4 shares vertex 2 with the first one, so 5 6 7 moves ahead of it. The mesh points
// into the vector, so the reordering happens in place and is visible there.
TEST_F(MeshBuild, SpreadingPutsTrianglesSharingNoVertexFirst) {
    std::vector<uint16_t> indices = {0, 1, 2, 2, 3, 4, 5, 6, 7};
    RpMesh mesh{indices.data(), 9, AsMaterial(plain)};
    EXPECT_EQ(MeshSpreadTriangles(&mesh, nullptr, nullptr), &mesh);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 5, 6, 7, 2, 3, 4}));
}

TEST_F(MeshBuild, GridsAreCoveredExactlyWithTheirWindingAndTheSameOnEveryRun) {
    // A grid of 12 x 12 quads in two materials, consistently wound.
    std::vector<Entry> entries;
    // Twelve quads need 13 vertices along a side. The quad at the origin gives 0 13 1 and 1 13 14,
    // which cross their shared edge in opposite directions and so can be neighbours in a strip.
    const uint16_t side = 13;
    for (uint16_t y = 0; y < 12; ++y)
        for (uint16_t x = 0; x < 12; ++x) {
            const uint16_t v = uint16_t(y * side + x);
            // The left and right halves get different materials, so the build must give two meshes
            // of 144 triangles each.
            RpMaterial* m = (x < 6) ? AsMaterial(plain) : AsMaterial(other);
            const uint16_t index = x < 6 ? 0 : 1;
            entries.push_back({{v, uint16_t(v + side), uint16_t(v + 1)}, m, index, index, 0, 0});
            entries.push_back({{uint16_t(v + 1), uint16_t(v + side), uint16_t(v + side + 1)}, m, index, index, 0, 0});
        }
    for (uint32_t flags : {0u, 1u}) {
        RpMeshHeader* first = Build(entries, flags);
        // The same input is built twice: the indices must match one for one, while the serial
        // numbers must differ.
        RpMeshHeader* second = Build(entries, flags);
        ASSERT_EQ(first->numMeshes, 2);
        for (int m = 0; m < 2; ++m) {
            const RpMesh& mesh = RpMeshHeaderGetMeshes(first)[m];
            std::multiset<Triangle> expected, drawn;
            // The expected triangles are chosen by the mesh's material, so the check does not rely
            // on which half comes first.
            for (const Entry& e : entries)
                if (e.material == mesh.material)
                    expected.insert(Canonical(e.vertices));
            const std::vector<uint16_t> indices = Indices(mesh);
            if (flags == 1) {
                drawn = StripTriangles(indices);
            } else {
                ASSERT_EQ(indices.size() % 3, 0u);
                for (size_t k = 0; k < indices.size(); k += 3)
                    drawn.insert(Canonical({indices[k], indices[k + 1], indices[k + 2]}));
                // The first two triangles of a spread list share no vertex.
                std::set<uint16_t> firstSix(indices.begin(), indices.begin() + 6);
                EXPECT_EQ(firstSix.size(), 6u);
            }
            EXPECT_EQ(drawn, expected) << "flags " << flags << " mesh " << m;
            EXPECT_EQ(indices, Indices(RpMeshHeaderGetMeshes(second)[m]));
        }
        EXPECT_NE(first->serialNum, second->serialNum);
        RpMeshHeaderFree(first);
        RpMeshHeaderFree(second);
    }
}

// The input mixes two degenerate triangles, a triangle given twice and its reverse. Strip building
// must cope with edges shared by more than two triangles; the exact strip is left open and only a
// lower bound of nine indices is checked.
TEST_F(MeshBuild, DegenerateAndRepeatedTrianglesStillBuild) {
    RpMaterial* m = AsMaterial(plain);
    const std::vector<Entry> entries = {{{0, 0, 1}, m, 0, 0, 0, 0}, {{0, 1, 2}, m, 0, 0, 0, 0},
                                        {{2, 1, 0}, m, 0, 0, 0, 0}, {{0, 1, 2}, m, 0, 0, 0, 0},
                                        {{3, 3, 3}, m, 0, 0, 0, 0}};
    RpMeshHeader* header = Build(entries, 1);
    ASSERT_NE(header, nullptr);
    EXPECT_GE(RpMeshHeaderGetMeshes(header)[0].numIndices, 9u);
    RpMeshHeaderFree(header);
}

TEST_F(MeshBuild, ListsGrowOneEntryAtATime) {
    // Three triangles go into a list made for one. A final capacity of 3 shows growth by single
    // entries, where doubling would have ended at 4, and each call must return the same list.
    RpBuildMesh* list = MeshBuildListCreate(1);
    ASSERT_NE(list, nullptr);
    for (uint16_t i = 0; i < 3; ++i)
        ASSERT_EQ(MeshBuildListAddTriangle(list, AsMaterial(plain), i, uint16_t(i + 1), uint16_t(i + 2), 0, 0, 0, 0),
                  list);
    EXPECT_EQ(list->capacity, 3u);
    EXPECT_EQ(list->count, 3u);
    // This list never goes to RpMeshHeaderBuild, so the test releases it itself.
    EXPECT_TRUE(EngineD3D9ReleaseBuffer(list));
}

}  // namespace
