#include "DriverFixture.h"

#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <bit>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

void* Value(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

class RenderState : public DriverFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenAndStart());
        Log().Clear();
    }

    // Through the engine's device block, as game code reaches it.
    RwBool Set(int32_t code, void* value) { return g_rwEngineInstance->device.setRenderState(code, value); }
    RwBool Get(int32_t code, uint32_t& value) {
        value = 0xDEADBEEF;
        return g_rwEngineInstance->device.getRenderState(code, &value);
    }
    static uint32_t Cached(uint32_t state) {
        uint32_t value = 0;
        RwD3D9GetRenderStateCached(state, &value);
        return value;
    }
    static uint32_t CachedSampler(uint32_t type) {
        uint32_t value = 0;
        RwD3D9GetSamplerStateCached(0, type, &value);
        return value;
    }
};

// Codes that set one render state and read it back.
struct PlainCase {
    const char* name;
    int32_t code;
    uint32_t state;
    uint32_t value;
    uint32_t outOfRange;
    uint32_t outOfRangeAnswer;
};

class PlainRenderStates : public RenderState, public testing::WithParamInterface<PlainCase> {};

TEST_P(PlainRenderStates, SetQueuesAndGetReadsTheCache) {
    const PlainCase& row = GetParam();
    EXPECT_TRUE(Set(row.code, Value(row.value)));
    EXPECT_EQ(Cached(row.state), row.value);
    EXPECT_EQ(Log().CountOf(Call::SetRenderState), 0u);
    uint32_t value = 0;
    EXPECT_TRUE(Get(row.code, value));
    EXPECT_EQ(value, row.value);
    RwD3D9FlushStates();
    DWORD device = 0;
    RwD3D9GetDevice()->GetRenderState(D3DRENDERSTATETYPE(row.state), &device);
    EXPECT_EQ(device, row.value);
    RwD3D9SetRenderStateCached(row.state, row.outOfRange);
    EXPECT_TRUE(Get(row.code, value));
    EXPECT_EQ(value, row.outOfRangeAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PlainRenderStates,
    testing::Values(PlainCase{"ZTest", 6, D3DRS_ZENABLE, 0, 7, 7}, PlainCase{"ShadeMode", 7, D3DRS_SHADEMODE, 1, 3, 2},
                    PlainCase{"ZWrite", 8, D3DRS_ZWRITEENABLE, 0, 9, 9},
                    PlainCase{"SourceBlend", 10, D3DRS_SRCBLEND, 2, 12, 5},
                    PlainCase{"DestinationBlend", 11, D3DRS_DESTBLEND, 11, 12, 6},
                    PlainCase{"FogEnable", 14, D3DRS_FOGENABLE, 1, 2, 2},
                    PlainCase{"FogColour", 15, D3DRS_FOGCOLOR, 0xFF102030, 5, 5},
                    PlainCase{"CullMode", 20, D3DRS_CULLMODE, 3, 4, 1},
                    PlainCase{"StencilEnable", 21, D3DRS_STENCILENABLE, 1, 0, 0},
                    PlainCase{"StencilFail", 22, D3DRS_STENCILFAIL, 8, 9, 1},
                    PlainCase{"StencilZFail", 23, D3DRS_STENCILZFAIL, 2, 9, 1},
                    PlainCase{"StencilPass", 24, D3DRS_STENCILPASS, 3, 9, 1},
                    PlainCase{"StencilFunction", 25, D3DRS_STENCILFUNC, 4, 9, 8},
                    PlainCase{"StencilReference", 26, D3DRS_STENCILREF, 9, 1000, 1000},
                    PlainCase{"StencilMask", 27, D3DRS_STENCILMASK, 0xF0, 0, 0},
                    PlainCase{"StencilWriteMask", 28, D3DRS_STENCILWRITEMASK, 0x0F, 0, 0},
                    PlainCase{"AlphaReference", 30, D3DRS_ALPHAREF, 128, 300, 300}),
    [](const testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST_F(RenderState, AlphaTestFunctionAlwaysTurnsAlphaTestingOff) {
    const uint32_t functions[][2] = {{D3DCMP_ALWAYS, 0}, {D3DCMP_GREATER, 1}, {D3DCMP_NEVER, 1}, {D3DCMP_ALWAYS, 0}};
    for (const auto& row : functions) {
        EXPECT_TRUE(Set(29, Value(row[0])));
        EXPECT_EQ(Cached(D3DRS_ALPHAFUNC), row[0]);
        EXPECT_EQ(Cached(D3DRS_ALPHATESTENABLE), row[1]) << row[0];
    }
    uint32_t value = 0;
    RwD3D9SetRenderStateCached(D3DRS_ALPHAFUNC, 9);
    EXPECT_TRUE(Get(29, value));
    EXPECT_EQ(value, 8u);
}

struct FogCase {
    const char* name;
    DWORD rasterCaps;
    uint32_t type;
    uint32_t tableMode;
    uint32_t vertexMode;
};

class FogType : public DriverFixture, public testing::WithParamInterface<FogCase> {};

TEST_P(FogType, MapsOnTheModeTheCapsChoose) {
    const FogCase& row = GetParam();
    profile.caps.RasterCaps = row.rasterCaps;
    ASSERT_TRUE(OpenAndStart());
    EXPECT_TRUE(RwD3D9RenderStateSet(16, Value(row.type)));
    uint32_t table = 0;
    uint32_t vertex = 0;
    RwD3D9GetRenderStateCached(D3DRS_FOGTABLEMODE, &table);
    RwD3D9GetRenderStateCached(D3DRS_FOGVERTEXMODE, &vertex);
    EXPECT_EQ(table, row.tableMode);
    EXPECT_EQ(vertex, row.vertexMode);
    uint32_t type = 99;
    EXPECT_TRUE(RwD3D9RenderStateGet(16, &type));
    EXPECT_EQ(type, row.type);
}

constexpr DWORD TableFog = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;

INSTANTIATE_TEST_SUITE_P(
    Types, FogType,
    testing::Values(FogCase{"LinearTable", TableFog, 1, D3DFOG_LINEAR, D3DFOG_NONE},
                    FogCase{"LinearVertex", D3DPRASTERCAPS_FOGVERTEX, 1, D3DFOG_NONE, D3DFOG_LINEAR},
                    FogCase{"ExponentialTable", TableFog, 2, D3DFOG_EXP, D3DFOG_NONE},
                    FogCase{"ExponentialSquaredVertex", 0, 3, D3DFOG_NONE, D3DFOG_EXP2},
                    FogCase{"NoneTable", TableFog, 0, D3DFOG_NONE, D3DFOG_NONE}),
    [](const testing::TestParamInfo<FogCase>& info) { return std::string(info.param.name); });

TEST_F(RenderState, AFogModeAboveThreeReadsAsNoFog) {
    RwD3D9SetRenderStateCached(D3DRS_FOGVERTEXMODE, 4);
    uint32_t type = 0;
    EXPECT_TRUE(Get(16, type));
    EXPECT_EQ(type, 0u);
}

TEST_F(RenderState, FogDensityTakesTheFloatsBits) {
    float density = 0.25f;
    EXPECT_TRUE(Set(17, &density));
    EXPECT_EQ(Cached(D3DRS_FOGDENSITY), std::bit_cast<uint32_t>(0.25f));
    uint32_t value = 0;
    EXPECT_TRUE(Get(17, value));
    EXPECT_EQ(value, std::bit_cast<uint32_t>(0.25f));
    EXPECT_FALSE(Set(17, nullptr));
}

TEST_F(RenderState, VertexAlphaSetsNothingAndReadsTheBlendState) {
    EXPECT_TRUE(Set(12, Value(1)));
    RwD3D9FlushStates();
    EXPECT_EQ(Log().CountOf(Call::SetRenderState), 0u);
    uint32_t value = 0;
    EXPECT_TRUE(Get(12, value));
    EXPECT_EQ(value, 0u);
    RwD3D9SetRenderStateCached(D3DRS_ALPHABLENDENABLE, 1);
    EXPECT_TRUE(Get(12, value));
    EXPECT_EQ(value, 1u);
}

TEST_F(RenderState, TextureFilterSetsSamplerZeroAndReadsAsZero) {
    const_cast<D3DCAPS9*>(RwD3D9GetCaps())->TextureFilterCaps = 0;
    EXPECT_TRUE(Set(9, Value(12)));
    // No capability test here: the magnification filter is anisotropic too.
    EXPECT_EQ(CachedSampler(D3DSAMP_MINFILTER), uint32_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(CachedSampler(D3DSAMP_MAGFILTER), uint32_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(CachedSampler(D3DSAMP_MIPFILTER), uint32_t(D3DTEXF_LINEAR));
    EXPECT_EQ(CachedSampler(D3DSAMP_MAXANISOTROPY), 1u);
    uint32_t value = 7;
    EXPECT_TRUE(Get(9, value));
    EXPECT_EQ(value, 0u);
}

struct AddressCase {
    const char* name;
    int32_t code;
    uint32_t mode;
    uint32_t addressU;
    uint32_t addressV;
};

class TextureAddressing : public RenderState, public testing::WithParamInterface<AddressCase> {};

TEST_P(TextureAddressing, SetsSamplerZeroAndReadsAsZero) {
    EXPECT_TRUE(Set(GetParam().code, Value(GetParam().mode)));
    EXPECT_EQ(CachedSampler(D3DSAMP_ADDRESSU), GetParam().addressU);
    EXPECT_EQ(CachedSampler(D3DSAMP_ADDRESSV), GetParam().addressV);
    uint32_t value = 7;
    EXPECT_FALSE(Get(GetParam().code, value));
    EXPECT_EQ(value, 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, TextureAddressing,
                         testing::Values(AddressCase{"Both", 2, 3, 3, 3}, AddressCase{"U", 3, 2, 2, 1},
                                         AddressCase{"V", 4, 4, 1, 4}, AddressCase{"Five", 2, 5, 0, 0}),
                         [](const testing::TestParamInfo<AddressCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RenderState, BorderColourAndRaster) {
    EXPECT_TRUE(Set(13, Value(0xFF00FF00)));
    uint32_t value = 0;
    EXPECT_TRUE(Get(13, value));
    EXPECT_EQ(value, 0xFF00FF00u);
    RwRaster* raster = RwRasterCreate(0, 0, 0, rwRASTERTYPETEXTURE);
    ASSERT_NE(raster, nullptr);
    EXPECT_TRUE(Set(1, raster));
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 1u);
    RwRaster* bound = nullptr;
    EXPECT_TRUE(RwD3D9RenderStateGet(1, &bound));
    EXPECT_EQ(bound, raster);
    RwRasterDestroy(raster);
}

TEST_F(RenderState, UnhandledCodesAnswerZero) {
    uint32_t value = 0;
    for (int32_t code : {0, 18, 19, 31, -1, 1000}) {
        EXPECT_FALSE(Set(code, Value(1))) << code;
        EXPECT_FALSE(Get(code, value)) << code;
    }
    EXPECT_TRUE(Set(5, Value(1)));
    EXPECT_FALSE(Set(5, Value(0)));
    EXPECT_FALSE(Get(5, value));
    RwD3D9FlushStates();
    EXPECT_EQ(Log().CountOf(Call::SetRenderState), 0u);
}

}  // namespace
