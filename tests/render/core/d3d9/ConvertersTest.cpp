/*
 * Checks how vertex data is packed into Direct3D 9 element types and read back, mostly by
 * comparing exact bytes. Vectors, weights, colours and bone indices go through the instancing
 * converters, and a second group of tests decodes the elements again within a tolerance. Further
 * tests cover the choice of a texture coordinate type from its bounds and the device caps, and the
 * tangents computed from a small mesh built by hand.
 */
#include "MeshWorld.h"

#include "render/core/RpMeshHeader.h"
#include "render/core/RwResources.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using Bytes = std::vector<uint8_t>;

class Converters : public RenderTest::MeshFixture {
protected:
    // Set in the constructor because the profile has to be complete before SetUp runs. Only the
    // two normalised 16-bit pair types are offered, which the texture coordinate test depends on.
    Converters() { profile.caps.DeclTypes = D3DDTCAPS_USHORT2N | D3DDTCAPS_SHORT2N; }

    template <typename Write>
    static Bytes Written(uint32_t type, Write&& write) {
        // Filled with 0xEE so that a byte the converter leaves out shows up in the comparison
        // instead of passing as a chance zero. The converter's return value must be the size of
        // one element.
        Bytes out(RwD3D9GetDeclTypeSize(type) + 4, 0xEE);
        EXPECT_EQ(write(out.data()), RwD3D9GetDeclTypeSize(type));
        out.resize(RwD3D9GetDeclTypeSize(type));
        return out;
    }

    static Bytes Floats(std::initializer_list<float> values) {
        Bytes out(values.size() * 4);
        std::memcpy(out.data(), std::data(values), out.size());
        return out;
    }
};

TEST_F(Converters, VectorsByType) {
    const RwV3d v{1.0f, 0.5f, 0.0f};
    struct Row {
        uint32_t type;
        Bytes bytes;
    };
    // A type with a fourth component gets 1 there in its own scale: 1.0, 255, 1 or 65535. Types
    // without normalisation store the rounded value itself, so 0.5 becomes 0 in UDEC3, while
    // USHORT4N turns it into 32767.5 and rounds to 32768, bytes 00 80.
    const Row rows[] = {
        {D3DDECLTYPE_FLOAT1, Floats({1.0f})},
        {D3DDECLTYPE_FLOAT3, Floats({1.0f, 0.5f, 0.0f})},
        {D3DDECLTYPE_FLOAT4, Floats({1.0f, 0.5f, 0.0f, 1.0f})},
        {D3DDECLTYPE_D3DCOLOR, {0, 128, 255, 255}},  // blue, green, red, alpha; 127.5 rounds to even
        {D3DDECLTYPE_UBYTE4, {1, 0, 0, 1}},          // 0.5 rounds to even 0
        {D3DDECLTYPE_SHORT4, {1, 0, 0, 0, 0, 0, 1, 0}},
        {D3DDECLTYPE_UBYTE4N, {255, 128, 0, 255}},
        {D3DDECLTYPE_SHORT2N, {0xFF, 0x7F, 0x00, 0x40}},  // 16383.5 rounds to 16384
        {D3DDECLTYPE_USHORT4N, {0xFF, 0xFF, 0x00, 0x80, 0, 0, 0xFF, 0xFF}},
        {D3DDECLTYPE_UDEC3, {1, 0, 0, 0}},
        {D3DDECLTYPE_DEC3N, {0xFF, 0x01, 0x04, 0x00}},  // 511 | 256 << 10
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Written(row.type, [&](uint8_t* d) { return RwD3D9InstanceVectors(row.type, d, &v, 1, 64); }),
                  row.bytes)
            << row.type;
    }
    // Values out of range wrap instead of being clamped: 2.0 * 255 is 510, or 0x1FE, and the low
    // byte is 254.
    const RwV3d big{2.0f, 0.0f, 0.0f};
    EXPECT_EQ(Written(D3DDECLTYPE_UBYTE4N,
                      [&](uint8_t* d) { return RwD3D9InstanceVectors(D3DDECLTYPE_UBYTE4N, d, &big, 1, 4); })[0],
              254);
    Bytes untouched(8, 0xEE);
    // With no vertices the element size is still returned, so a caller can advance its offset, and
    // nothing is written. The same holds below for FLOAT16_2, a type the converter does not write.
    EXPECT_EQ(RwD3D9InstanceVectors(D3DDECLTYPE_SHORT4N, untouched.data(), &v, 0, 8), 8u);
    EXPECT_EQ(untouched, Bytes(8, 0xEE));
    EXPECT_EQ(RwD3D9InstanceVectors(D3DDECLTYPE_FLOAT16_2, untouched.data(), &v, 1, 8), 4u);
    EXPECT_EQ(untouched, Bytes(8, 0xEE));
}

TEST_F(Converters, WeightsSumToTheFullScale) {
    struct Row {
        uint32_t type;
        float w[4];
        Bytes bytes;
    };
    // Rounding each weight alone could miss the full scale, so one of them takes the remainder.
    // Four times 0.25 in UBYTE4N gives 64 for the last three and 255 - 192 = 63 for the first.
    // That is also why the first weight in the USHORT4N row becomes 32767 although 0 went in. In
    // the DEC3N row the second weight takes the rest, 511 - 256 = 255. Float weights are stored as
    // they are.
    const Row rows[] = {
        {D3DDECLTYPE_UBYTE4N, {0.25f, 0.25f, 0.25f, 0.25f}, {63, 64, 64, 64}},
        {D3DDECLTYPE_UBYTE4N, {1.0f, 0.0f, 0.0f, 0.0f}, {255, 0, 0, 0}},
        {D3DDECLTYPE_D3DCOLOR, {0.5f, 0.5f, 0.0f, 0.0f}, {0, 128, 127, 0}},
        {D3DDECLTYPE_SHORT2N, {0.75f, 0.25f, 0.0f, 0.0f}, {0xFF, 0x5F, 0x00, 0x20}},  // 24575 and 8192
        {D3DDECLTYPE_USHORT4N, {0.0f, 0.5f, 0.0f, 0.0f}, {0xFF, 0x7F, 0x00, 0x80, 0, 0, 0, 0}},
        {D3DDECLTYPE_FLOAT2, {0.5f, 0.25f, 9.0f, 9.0f}, Floats({0.5f, 0.25f})},
        {D3DDECLTYPE_DEC3N, {0.5f, 0.5f, 0.0f, 0.0f}, {0x00, 0xFD, 0x03, 0x00}},  // 256 | 255 << 10
    };
    for (const Row& row : rows)
        EXPECT_EQ(Written(row.type, [&](uint8_t* d) { return RwD3D9InstanceWeights(row.type, d, row.w, 1, 16); }),
                  row.bytes)
            << row.type;
}

TEST_F(Converters, ColoursIndicesAndInterpolation) {
    const RwRGBA colours[] = {{10, 20, 30, 255}, {1, 2, 3, 128}};
    Bytes out(8);
    // The result tells whether a converted colour has an alpha below 255. One opaque colour gives
    // false, adding the second with alpha 128 gives true, and an empty range gives false.
    EXPECT_FALSE(RwD3D9InstanceColors(out.data(), colours, 1, 4));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{30, 20, 10, 255}));
    EXPECT_TRUE(RwD3D9InstanceColors(out.data(), colours, 2, 4));
    EXPECT_FALSE(RwD3D9InstanceColors(out.data(), colours, 0, 4));

    uint8_t remap[256];
    // A reversed table makes a skipped remap visible. Bones 0 to 3 become 255, 254, 253 and 252,
    // and D3DCOLOR stores them in the byte order third, second, first, fourth.
    for (int i = 0; i < 256; ++i)
        remap[i] = uint8_t(255 - i);
    const uint8_t bones[4] = {0, 1, 2, 3};
    EXPECT_EQ(Written(D3DDECLTYPE_D3DCOLOR,
                      [&](uint8_t* d) { return RwD3D9InstanceBlendIndices(D3DDECLTYPE_D3DCOLOR, d, bones, remap, 1, 4); }),
              (Bytes{253, 254, 255, 252}));
    EXPECT_EQ(Written(D3DDECLTYPE_SHORT2,
                      [&](uint8_t* d) { return RwD3D9InstanceBlendIndices(D3DDECLTYPE_SHORT2, d, bones, remap, 1, 4); }),
              (Bytes{255, 0, 254, 0}));

    const RwV3d from{0.0f, 1.0f, 0.0f}, to{1.0f, 0.0f, 0.0f};
    RwV3d decoded;
    Bytes element(16);
    // A quarter of the way from (0, 1, 0) to (1, 0, 0) is (0.25, 0.75, 0). At one half the packed
    // type rounds 127.5 up to 128.
    RwD3D9InstanceInterpolatedVectors(D3DDECLTYPE_FLOAT3, element.data(), &from, &to, 0.25f, 1, 16);
    RwD3D9DecodeVector(D3DDECLTYPE_FLOAT3, &decoded, element.data());
    EXPECT_FLOAT_EQ(decoded.x, 0.25f);
    EXPECT_FLOAT_EQ(decoded.y, 0.75f);
    RwD3D9InstanceInterpolatedVectors(D3DDECLTYPE_UBYTE4N, element.data(), &from, &to, 0.5f, 1, 16);
    EXPECT_EQ(Bytes(element.begin(), element.begin() + 4), (Bytes{128, 128, 0, 255}));
}

TEST_F(Converters, ElementsReadBack) {
    struct Row {
        uint32_t type;
        RwV3d in;
        // Zero for types that hold the row's values exactly, otherwise more than half a step: in
        // D3DCOLOR that is 0.5 / 255, about 0.00196, against 0.003.
        float tolerance;
    };
    const Row rows[] = {
        {D3DDECLTYPE_FLOAT3, {0.1f, -2.0f, 3.0f}, 0.0f},     {D3DDECLTYPE_D3DCOLOR, {0.2f, 0.4f, 1.0f}, 0.003f},
        {D3DDECLTYPE_SHORT4N, {-0.5f, 0.25f, 1.0f}, 1e-4f},  {D3DDECLTYPE_USHORT4N, {0.0f, 0.5f, 1.0f}, 1e-4f},
        {D3DDECLTYPE_DEC3N, {-1.0f, 0.5f, -0.25f}, 0.002f},  {D3DDECLTYPE_UDEC3, {3.0f, 1023.0f, 7.0f}, 0.0f},
        {D3DDECLTYPE_SHORT4, {-3.0f, 300.0f, 7.0f}, 0.0f},
    };
    for (const Row& row : rows) {
        Bytes element(16);
        RwD3D9InstanceVectors(row.type, element.data(), &row.in, 1, 16);
        RwV3d out;
        RwD3D9DecodeVector(row.type, &out, element.data());
        EXPECT_NEAR(out.x, row.in.x, row.tolerance) << row.type;
        EXPECT_NEAR(out.y, row.in.y, row.tolerance) << row.type;
        EXPECT_NEAR(out.z, row.in.z, row.tolerance) << row.type;
    }
    const uint16_t full[2] = {65535, 0};
    RwV2d uv;
    RwD3D9DecodeTexCoord(D3DDECLTYPE_USHORT2N, &uv, full);
    EXPECT_EQ(uv.x, 1.0f);
    EXPECT_EQ(uv.y, 0.0f);
}

TEST_F(Converters, TextureCoordinateTypesFollowTheBoundsAndTheDevice) {
    const RwV2d unit[] = {{0.0f, 0.5f}, {1.0f, 0.25f}};
    const RwV2d signedUnit[] = {{-1.0f, 0.5f}, {1.0f, 0.25f}};
    const RwV2d beyond[] = {{0.0f, 0.5f}, {1.5f, 0.25f}};
    EXPECT_EQ(RwD3D9FindTexCoordDeclType(unit, 2), uint32_t(D3DDECLTYPE_USHORT2N));
    EXPECT_EQ(RwD3D9FindTexCoordDeclType(signedUnit, 2), uint32_t(D3DDECLTYPE_SHORT2N));
    EXPECT_EQ(RwD3D9FindTexCoordDeclType(beyond, 2), uint32_t(D3DDECLTYPE_FLOAT2));
    // Without the 16-bit types, coordinates from 0 to 1 still fit D3DCOLOR, but negative ones have
    // no packed type left and fall back to floats.
    RwD3D9State().caps.DeclTypes = 0;
    EXPECT_EQ(RwD3D9FindTexCoordDeclType(unit, 2), uint32_t(D3DDECLTYPE_D3DCOLOR));
    EXPECT_EQ(RwD3D9FindTexCoordDeclType(signedUnit, 2), uint32_t(D3DDECLTYPE_FLOAT2));
    RwV2d low, high;
    // Bounds are taken per component, so low.x and high.y may come from different vertices.
    RwD3D9TexCoordBounds(signedUnit, 2, &low, &high);
    EXPECT_EQ(low.x, -1.0f);
    EXPECT_EQ(high.y, 0.5f);
}

class Tangents : public Converters {
protected:
    // One mesh over the given triangle-list indices, with an index buffer.
    std::vector<RwV3d> Compute(const std::vector<uint16_t>& indices, const std::vector<RwV3d>& positions,
                               const std::vector<RwV3d>& normals, const std::vector<RwV2d>& uv) {
        RenderTest::FakeMaterial material;
        RpMeshHeader* header = RenderTest::MakeHeader(RpMeshHeaderTriList, {indices}, {RenderTest::AsMaterial(material)});
        RenderTest::FakeMeshOwner owner;
        RwResEntry* entry =
            RwD3D9CreateInstanceData(&owner, nullptr, 1, &owner.instanceData, header, nullptr, 1);
        RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
        // The tangent code takes its vertex count from here and not from an argument, so it must
        // match the arrays passed in.
        data->totalVertices = uint32_t(positions.size());
        std::vector<RwV3d> out(positions.size());
        EXPECT_EQ(RwD3D9InstanceTangents(D3DDECLTYPE_FLOAT3, out.data(), positions.data(), normals.data(), nullptr,
                                         uv.data(), data, sizeof(RwV3d)),
                  12u);
        // The entry was created with the address of owner.instanceData, so it is freed while owner
        // is still in scope, and before the mesh header it was built from.
        RwResourcesFreeEntry(entry);
        RpMeshHeaderFree(header);
        return out;
    }
};

TEST_F(Tangents, FollowTheUDirectionAndWeldAtSharedPositions) {
    // Two quads side by side; vertices 2 and 4 lie on one spot with one normal.
    const std::vector<RwV3d> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}};
    const std::vector<RwV3d> normals(positions.size(), RwV3d{0, 0, 1});
    // U runs twice as fast over the first four vertices as over the last three, yet the expected
    // length is 1 throughout, so the tangents are normalised.
    const std::vector<RwV2d> uv = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 0}, {1, 1}};
    const std::vector<RwV3d> t = Compute({0, 1, 2, 0, 2, 3, 4, 5, 6}, positions, normals, uv);
    for (int v : {0, 1, 2, 3, 4, 5, 6}) {
        EXPECT_NEAR(t[v].x, 1.0f, 1e-3f) << v;
        EXPECT_NEAR(t[v].y, 0.0f, 1e-3f) << v;
    }
}

TEST_F(Tangents, CollinearCoordinatesLeaveAZeroTangent) {
    const std::vector<RwV3d> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<RwV3d> normals(3, RwV3d{0, 0, 1});
    // The three coordinates lie on one line, so the UV area 1 * 2 - 2 * 1 is 0 and no U direction
    // exists. The result has to be exactly zero, as dividing by that area would spread infinities
    // or NaNs.
    const std::vector<RwV2d> uv = {{0, 0}, {1, 1}, {2, 2}};
    for (const RwV3d& t : Compute({0, 1, 2}, positions, normals, uv)) {
        EXPECT_EQ(t.x, 0.0f);
        EXPECT_EQ(t.y, 0.0f);
        EXPECT_EQ(t.z, 0.0f);
    }
}

}  // namespace
