/*
 * Checks the cache of Direct3D 9 render, texture stage and sampler states by comparing what it
 * reports with what a recording device receives. Cached sets wait until RwD3D9FlushStates, which
 * sends the values that differ from those on the device, so most tests set, flush and then count
 * the logged calls. Device textures follow the same path, while binding a raster and the immediate
 * stage setter reach the device at once. The log is emptied after start-up so that the counts
 * begin at zero. Tests of the initial fog and dither states change the caps before the driver
 * starts instead.
 */
#include "DriverFixture.h"

#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

class StateCache : public DriverFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenAndStart());
        // Starting the driver makes device calls of its own, which would otherwise be counted in
        // the tests.
        Log().Clear();
    }

    // Asks the device and not the cache, so a value still waiting for a flush does not show here.
    DWORD DeviceRenderState(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        EXPECT_EQ(RwD3D9GetDevice()->GetRenderState(state, &value), D3D_OK);
        return value;
    }

    DWORD DeviceSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) {
        DWORD value = 0;
        EXPECT_EQ(RwD3D9GetDevice()->GetSamplerState(sampler, type, &value), D3D_OK);
        return value;
    }

    // Adds up the four kinds of call that a flush can make, for tests where none of them may
    // happen.
    uint64_t Sent() {
        return Log().CountOf(Call::SetRenderState) + Log().CountOf(Call::SetTextureStageState) +
               Log().CountOf(Call::SetSamplerState) + Log().CountOf(Call::SetTexture);
    }
};

// A sequence of sets of one render state before a flush, and what reaches the device.
struct SetsCase {
    const char* name;
    // Must not be empty, because the test takes the last value as the expected result.
    std::vector<uint32_t> values;
    uint64_t calls;
};

class StateCacheSets : public StateCache, public testing::WithParamInterface<SetsCase> {};

// Setting a state changes the cache alone; the flush compares the final value with the one the
// device has. Intermediate values are lost and a state is sent at most once per flush.
TEST_P(StateCacheSets, OnlyChangedValuesReachTheDeviceOnce) {
    // The default cull mode is 2 (clockwise).
    for (uint32_t value : GetParam().values)
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, value);
    EXPECT_EQ(Log().CountOf(Call::SetRenderState), 0u);
    RwD3D9FlushStates();
    EXPECT_EQ(Log().CountOf(Call::SetRenderState), GetParam().calls);
    uint32_t cached = 0;
    RwD3D9GetRenderStateCached(D3DRS_CULLMODE, &cached);
    EXPECT_EQ(cached, GetParam().values.back());
    EXPECT_EQ(DeviceRenderState(D3DRS_CULLMODE), GetParam().values.back());
    // A second flush has nothing queued.
    RwD3D9FlushStates();
    // The count is unchanged, so the first flush emptied the queue.
    EXPECT_EQ(Log().CountOf(Call::SetRenderState), GetParam().calls);
}

// Starting from 2, the sequence 1, 2 ends where it began and sends nothing, although the state was
// queued on the way. The sequence 1, 3, 1 ends on a new value and costs one call, not three.
INSTANTIATE_TEST_SUITE_P(Cases, StateCacheSets,
                         testing::Values(SetsCase{"SameValue", {2}, 0}, SetsCase{"NewAndBack", {1, 2}, 0},
                                         SetsCase{"ThreeTimes", {1, 3, 1}, 1}, SetsCase{"Once", {3}, 1}),
                         [](const testing::TestParamInfo<SetsCase>& info) { return std::string(info.param.name); });

// The three values are the ones in force after start-up, so no set is a change. The flushes on
// every hundredth pass make sure that repeated sets after a flush stay silent too.
TEST_F(StateCache, TenThousandRedundantSetsSendNothing) {
    for (int i = 0; i < 10000; ++i) {
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1);
        RwD3D9SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        RwD3D9SetSamplerStateCached(2, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        if (i % 100 == 0)
            RwD3D9FlushStates();
    }
    RwD3D9FlushStates();
    EXPECT_EQ(Sent(), 0u);
}

// The sets are made roughly in reverse of the order in which the flush should send them, so
// passing means that the flush sorts by kind.
TEST_F(StateCache, FlushSendsBindingsThenRenderStageAndSamplerStates) {
    RwD3D9SetSamplerStateCached(3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    RwD3D9SetTextureStageStateCached(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
    RwD3D9SetRenderStateCached(D3DRS_FOGENABLE, 1);
    RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 0);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(RwD3D9GetDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    RwD3D9SetDeviceTexture(texture, 4);
    // Emptied again so that the texture binding is the first entry the flush can leave in the log.
    Log().Clear();
    RwD3D9FlushStates();
    // Unbinds the texture before the test gives up its reference. Calls this makes would follow
    // those of the flush in the log.
    RwD3D9UnbindTextures();
    texture->Release();
    std::vector<Call> calls;
    for (const CallEntry& entry : Log().Entries())
        calls.push_back(entry.call);
    const std::vector<Call> expected = {Call::SetTexture, Call::SetRenderState, Call::SetRenderState,
                                        Call::SetTextureStageState, Call::SetSamplerState};
    // Keeps the first five calls, which belong to the flush, and cuts off whatever unbinding
    // added.
    calls.resize(expected.size());
    EXPECT_EQ(calls, expected);
    // Render states in the order of their first change.
    EXPECT_EQ(Log().Entries()[1].args[0], uint32_t(D3DRS_FOGENABLE));
    EXPECT_EQ(Log().Entries()[2].args[0], uint32_t(D3DRS_ZENABLE));
}

TEST_F(StateCache, RasterBindingsAreImmediateAndUnbindingIsDeferred) {
    // A raster without device storage.
    RwRaster* raster = RwRasterCreate(0, 0, 0, rwRASTERTYPETEXTURE);
    ASSERT_NE(raster, nullptr);
    // Binding a raster calls the device at once, without a flush, even though this one has no
    // texture to bind. Binding the same raster to the same stage again costs nothing.
    EXPECT_TRUE(RwD3D9SetRaster(raster, 1));
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 1u);
    EXPECT_EQ(RwD3D9GetRaster(1), raster);
    EXPECT_TRUE(RwD3D9SetRaster(raster, 1));
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 1u);
    // Unbinding clears the cached raster immediately but leaves the device call to the next flush.
    EXPECT_TRUE(RwD3D9SetRaster(nullptr, 1));
    EXPECT_EQ(RwD3D9GetRaster(1), nullptr);
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 1u);
    RwD3D9FlushStates();
    // The raster had no device texture yet, so the device already held none.
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 1u);
    RwRasterDestroy(raster);
}

// A texture given directly is queued, unlike a raster. Binding the same one again sends nothing,
// and binding null sends a second call that takes it off the device.
TEST_F(StateCache, DeviceTexturesBindAtTheNextFlush) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(RwD3D9GetDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    RwD3D9SetDeviceTexture(texture, 5);
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 0u);
    RwD3D9FlushStates();
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 1u);
    EXPECT_EQ(Recording().State().textures[5], texture);
    RwD3D9SetDeviceTexture(texture, 5);
    RwD3D9FlushStates();
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 1u);
    RwD3D9SetDeviceTexture(nullptr, 5);
    RwD3D9FlushStates();
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 2u);
    // Released after the flush that unbound it, so the device is no longer using the texture.
    texture->Release();
}

// The immediate setter sends its value and records it in the cache as well. Were the cache not
// updated, the cached set of the same value below would send it a second time at the flush.
TEST_F(StateCache, ImmediateStageStatesAreCachedAsSent) {
    RwD3D9SetTextureStageStateNow(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    EXPECT_EQ(Log().CountOf(Call::SetTextureStageState), 1u);
    uint32_t value = 0;
    RwD3D9GetTextureStageStateCached(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, uint32_t(D3DTOP_MODULATE));
    RwD3D9SetTextureStageStateCached(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    RwD3D9FlushStates();
    EXPECT_EQ(Log().CountOf(Call::SetTextureStageState), 1u);
}

// The value that one state of one texture stage should have right after the driver starts.
struct DefaultCase {
    const char* name;
    uint32_t stage;
    uint32_t type;
    uint32_t value;
};

class StageDefaults : public StateCache, public testing::WithParamInterface<DefaultCase> {};

// Cache and device are both checked. If they disagreed at the start, the cache would drop sets
// that the device still needs.
TEST_P(StageDefaults, StartWithTheDriversValues) {
    uint32_t value = 0;
    RwD3D9GetTextureStageStateCached(GetParam().stage, GetParam().type, &value);
    EXPECT_EQ(value, GetParam().value);
    DWORD device = 0;
    RwD3D9GetDevice()->GetTextureStageState(GetParam().stage, D3DTEXTURESTAGESTATETYPE(GetParam().type), &device);
    EXPECT_EQ(device, GetParam().value);
}

// Stage 0 selects its second argument, the diffuse colour, for an untextured start. This differs
// from Direct3D's own defaults, which modulate there, so the driver must have sent these values
// itself.
INSTANTIATE_TEST_SUITE_P(
    Stages, StageDefaults,
    testing::Values(DefaultCase{"Stage0ColourOp", 0, D3DTSS_COLOROP, D3DTOP_SELECTARG2},
                    DefaultCase{"Stage0ColourArg2", 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                    DefaultCase{"Stage0AlphaOp", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
                    DefaultCase{"Stage1ColourOp", 1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                    DefaultCase{"Stage7ColourArg1", 7, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                    DefaultCase{"Stage7ResultArg", 7, D3DTSS_RESULTARG, D3DTA_CURRENT}),
    [](const testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

// Render state 10, stage state 12 and sampler state 0 are numbers that Direct3D 9 does not define.
// Their cache entries have no default and hold a marker value in its place.
TEST_F(StateCache, StatesOutsideTheDefaultsHoldTheMarker) {
    uint32_t value = 0;
    RwD3D9GetRenderStateCached(10, &value);
    EXPECT_EQ(value, RwD3D9StateMarker);
    RwD3D9GetTextureStageStateCached(0, 12, &value);
    EXPECT_EQ(value, RwD3D9StateMarker);
    RwD3D9GetSamplerStateCached(0, 0, &value);
    EXPECT_EQ(value, RwD3D9StateMarker);
}

// Restoring treats the kinds of state differently. Render states such as the cull mode keep what
// was set, while stage and sampler states go back to the driver's values.
TEST_F(StateCache, RestoringDefaultsKeepsTheGamesRenderStates) {
    RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    RwD3D9SetRenderStateCached(10, 7);
    RwD3D9SetSamplerStateCached(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    RwD3D9SetSamplerStateCached(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    RwD3D9FlushStates();
    RwD3D9RestoreDefaultStates();
    EXPECT_EQ(DeviceRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_NONE));
    // Read from the device with no flush in between, so restoring sends the sampler defaults
    // itself.
    EXPECT_EQ(DeviceSamplerState(0, D3DSAMP_MINFILTER), uint32_t(D3DTEXF_POINT));
    EXPECT_EQ(DeviceSamplerState(0, D3DSAMP_MAGFILTER), uint32_t(D3DTEXF_POINT));
    uint32_t value = 0;
    RwD3D9GetTextureStageStateCached(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, uint32_t(D3DTOP_SELECTARG2));
    RwD3D9GetRenderStateCached(10, &value);
    // The 7 stored earlier is gone: a render state without a default returns to the marker even
    // though the cull mode was kept.
    EXPECT_EQ(value, RwD3D9StateMarker);
}

struct FilterCase {
    const char* name;
    // The low byte is the filter mode, bits 8 to 11 are the addressing for U and bits 12 to 15
    // that for V. The word 10 | 0x2400 means mode 10, U = 4 and V = 2.
    uint32_t word;
    DWORD filterCaps;
    uint32_t minFilter;
    uint32_t magFilter;
    uint32_t mipFilter;
    uint32_t addressU;
    uint32_t addressV;
};

class SamplerFiltering : public StateCache, public testing::WithParamInterface<FilterCase> {};

TEST_P(SamplerFiltering, FromTheFilterAndAddressingWord) {
    const FilterCase& row = GetParam();
    // Overwrites the running driver's caps in place, so the filtering call that follows sees this
    // row's value without a restart.
    const_cast<D3DCAPS9*>(RwD3D9GetCaps())->TextureFilterCaps = row.filterCaps;
    RwD3D9SetSamplerFiltering(row.word, 2);
    const auto cached = [](D3DSAMPLERSTATETYPE type) {
        uint32_t value = 0;
        RwD3D9GetSamplerStateCached(2, type, &value);
        return value;
    };
    EXPECT_EQ(cached(D3DSAMP_MINFILTER), row.minFilter);
    EXPECT_EQ(cached(D3DSAMP_MAGFILTER), row.magFilter);
    EXPECT_EQ(cached(D3DSAMP_MIPFILTER), row.mipFilter);
    EXPECT_EQ(cached(D3DSAMP_ADDRESSU), row.addressU);
    EXPECT_EQ(cached(D3DSAMP_ADDRESSV), row.addressV);
    // The anisotropy limit is 1 in all rows, including the modes that pick anisotropic filters.
    EXPECT_EQ(cached(D3DSAMP_MAXANISOTROPY), 1u);
    // The filtering call just fills the cache; the device has the new filter after this flush.
    RwD3D9FlushStates();
    EXPECT_EQ(DeviceSamplerState(2, D3DSAMP_MAGFILTER), row.magFilter);
}

constexpr DWORD Aniso = D3DPTFILTERCAPS_MAGFANISOTROPIC;

// Modes 1 to 6 alternate between point and linear, and each pair moves the mip filter on from none
// to point to linear. Modes 7, 10 and 12 ask for anisotropic filtering; the magnification filter
// drops to linear when the device lacks the cap, while the minification filter does not. An
// addressing value of 5 comes out as 0, as the rows for modes 0 and 1 show.
INSTANTIATE_TEST_SUITE_P(
    Modes, SamplerFiltering,
    testing::Values(FilterCase{"Mode12WithoutAnisotropicMag", 12 | 0x1100, 0, 3, 2, 2, 1, 1},
                    FilterCase{"Mode12WithAnisotropicMag", 12 | 0x1100, Aniso, 3, 3, 2, 1, 1},
                    FilterCase{"Mode7", 7 | 0x3300, 0, 3, 2, 0, 3, 3},
                    FilterCase{"Mode10", 10 | 0x2400, Aniso, 3, 3, 1, 4, 2},
                    FilterCase{"Mode0", 0 | 0x0500, 0, 0, 0, 0, 0, 0},
                    FilterCase{"Mode1", 1 | 0x5100, 0, 1, 1, 0, 1, 0},
                    FilterCase{"Mode2", 2 | 0x1200, 0, 2, 2, 0, 2, 1},
                    FilterCase{"Mode3", 3 | 0x1100, 0, 1, 1, 1, 1, 1},
                    FilterCase{"Mode4", 4 | 0x1100, 0, 2, 2, 1, 1, 1},
                    FilterCase{"Mode5", 5 | 0x1100, 0, 1, 1, 2, 1, 1},
                    FilterCase{"Mode6", 6 | 0x1100, 0, 2, 2, 2, 1, 1}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Raster caps offered by the device, with the fog modes and the dither setting that the driver
// should choose from them.
struct FogCase {
    const char* name;
    DWORD rasterCaps;
    uint32_t tableMode;
    uint32_t vertexMode;
    uint32_t dither;
};

// Derives from DriverFixture and not from StateCache, whose SetUp would start the driver before
// the test could change the caps.
class StateCacheInit : public DriverFixture, public testing::WithParamInterface<FogCase> {};

TEST_P(StateCacheInit, FogModeAndDitherFollowTheCaps) {
    // Replaces the raster caps outright, so the device offers just the bits named in the row.
    profile.caps.RasterCaps = GetParam().rasterCaps;
    ASSERT_TRUE(OpenAndStart());
    uint32_t value = 0;
    RwD3D9GetRenderStateCached(D3DRS_FOGTABLEMODE, &value);
    EXPECT_EQ(value, GetParam().tableMode);
    RwD3D9GetRenderStateCached(D3DRS_FOGVERTEXMODE, &value);
    EXPECT_EQ(value, GetParam().vertexMode);
    // Dither and vertex fog are also read from the device, which shows that the choices were sent
    // during start-up and are not merely waiting in the cache.
    DWORD device = 0;
    RwD3D9GetDevice()->GetRenderState(D3DRS_DITHERENABLE, &device);
    EXPECT_EQ(device, GetParam().dither);
    RwD3D9GetDevice()->GetRenderState(D3DRS_FOGVERTEXMODE, &device);
    EXPECT_EQ(device, GetParam().vertexMode);
}

// Table fog needs both the fog table and the W-fog cap; with either one missing, linear fog (3)
// moves to the vertex mode. At most one of the two modes is on in a row, and dithering follows its
// own cap.
INSTANTIATE_TEST_SUITE_P(
    Caps, StateCacheInit,
    testing::Values(FogCase{"TableAndWFog", D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG, 3, 0, 0},
                    FogCase{"TableOnly", D3DPRASTERCAPS_FOGTABLE, 0, 3, 0},
                    FogCase{"VertexFogAndDither", D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_DITHER, 0, 3, 1}),
    [](const testing::TestParamInfo<FogCase>& info) { return std::string(info.param.name); });

}  // namespace
