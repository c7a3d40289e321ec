/*
 * Checks the mesh-ordering and vertex-format helpers on plain arrays, without a device. Generated
 * index lists go through the face optimiser, whose result must be a complete reordering but not
 * one particular order, so a different ordering method could still pass. The vertex order and the
 * format sizes are compared with exact values instead, the sizes through a table of named cases.
 */
#include "platform/devices/d3dx9/D3DX9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using namespace D3DX9;

// Two triangles per cell of an n x n grid of quads.
std::vector<uint16_t> Grid(uint32_t n) {
    std::vector<uint16_t> indices;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            // A row has n + 1 vertices. For n = 12 the first cell has the corners 0, 1, 13 and 14
            // and gives the triangles 0, 1, 13 and 13, 1, 14.
            const uint16_t a = uint16_t(y * (n + 1) + x);
            const uint16_t b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + n + 1);
            const uint16_t d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    return indices;
}

// Sorts its own copy, after which entry i must be i. A repeat or a gap breaks that: {0, 0, 2}
// fails at index 1.
bool IsPermutation(std::vector<DWORD> values) {
    std::sort(values.begin(), values.end());
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != i)
            return false;
    return true;
}

TEST(D3DXMeshOrder, FacesComeBackAsAPermutation) {
    const std::vector<uint16_t> grid = Grid(12);
    const UINT faces = UINT(grid.size() / 3);
    std::vector<DWORD> order(faces);
    // The fourth argument selects the index width, 0 for 16 bits and 1 for 32.
    ASSERT_EQ(D3DXOptimizeFaces(grid.data(), faces, 13 * 13, 0, order.data()), D3D_OK);
    EXPECT_TRUE(IsPermutation(order));

    std::vector<uint32_t> wide(grid.begin(), grid.end());
    std::vector<DWORD> wideOrder(faces);
    ASSERT_EQ(D3DXOptimizeFaces(wide.data(), faces, 13 * 13, 1, wideOrder.data()), D3D_OK);
    EXPECT_EQ(wideOrder, order) << "16- and 32-bit indices order alike";
}

TEST(D3DXMeshOrder, VerticesFollowTheirFirstUseAndUnusedOnesEndTheList) {
    const std::vector<uint16_t> indices = {4, 2, 0, 0, 2, 5};
    // 99 is neither a vertex nor the mark for unused ones, so an entry left unwritten shows.
    std::vector<DWORD> remap(7, 99);
    // Entry i names the old vertex that moves to place i. The first uses run 4, 2, 0, 5; vertices
    // 1, 3 and 6 go unused and leave three marks at the end.
    ASSERT_EQ(D3DXOptimizeVertices(indices.data(), 2, 7, 0, remap.data()), D3D_OK);
    EXPECT_EQ(remap, (std::vector<DWORD>{4, 2, 0, 5, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(D3DXMeshOrder, IndicesOutsideTheVerticesAndNullArgumentsAreRefused) {
    const std::vector<uint16_t> indices = {0, 1, 3};
    std::vector<DWORD> out(4);
    // Index 3 is out of range for 3 vertices but in range for the 4 given in the null cases below,
    // so those can fail for the null pointer alone.
    EXPECT_EQ(D3DXOptimizeFaces(indices.data(), 1, 3, 0, out.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXOptimizeVertices(indices.data(), 1, 3, 0, out.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXOptimizeFaces(nullptr, 1, 4, 0, out.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXOptimizeVertices(indices.data(), 1, 4, 0, nullptr), D3DERR_INVALIDCALL);
}

TEST(D3DXMeshOrder, AVertexSharedByEveryFaceCostsNoMoreThanAnyOther) {
    // A fan of 60000 faces around vertex 0: each step looks at a bounded number of faces.
    std::vector<uint16_t> fan;
    // The rim runs up to 60001, which makes 60002 vertices with the centre and still fits 16 bits.
    for (uint16_t i = 1; i <= 60000; ++i)
        fan.insert(fan.end(), {0, i, uint16_t(i + 1)});
    std::vector<DWORD> order(60000);
    ASSERT_EQ(D3DXOptimizeFaces(fan.data(), 60000, 60002, 0, order.data()), D3D_OK);
    EXPECT_TRUE(IsPermutation(order));
}

}  // namespace

namespace {

struct SFvfSize {
    const char* name;
    D3D9::DWORD fvf;
    D3D9::UINT bytes;
};

class D3DXFVFVertexSize : public testing::TestWithParam<SFvfSize> {};

TEST_P(D3DXFVFVertexSize, CountsEveryElementOfTheFormat) {
    EXPECT_EQ(D3DX9::D3DXGetFVFVertexSize(GetParam().fvf), GetParam().bytes);
}

// Sizes add up by element: 0x252 is position 12, normal 12, colour 4 and two sets of two floats,
// 16, together 44. An invalid format gives 0.
INSTANTIATE_TEST_SUITE_P(
    Formats, D3DXFVFVertexSize,
    testing::Values(SFvfSize{"PositionNormalColourTwoSets", 0x252, 44}, SFvfSize{"PositionNormalColourOneSet", 0x152, 36},
                    SFvfSize{"PositionOnly", 0x002, 12}, SFvfSize{"Pretransformed", 0x004, 16},
                    SFvfSize{"PretransformedColourOneSet", 0x144, 28}, SFvfSize{"HomogeneousPosition", 0x4002, 16},
                    SFvfSize{"FiveBlendWeights", 0x00E, 32}, SFvfSize{"PointSizeAndSpecular", 0x0A2, 20},
                    SFvfSize{"ThreeComponentSet", 0x10102, 24}, SFvfSize{"OneComponentSecondSet", 0xC0202, 24},
                    SFvfSize{"NineSetsAreInvalid", 0x902, 0}, SFvfSize{"BadPositionBits", 0x4004, 0}),
    [](const testing::TestParamInfo<SFvfSize>& info) { return std::string(info.param.name); });

}  // namespace
