/*
 * Takes the driver through the loss of its Direct3D device, found either by begin scene or by
 * present, and checks the order of release, reset and restore. Two callbacks store the length of
 * the device's call log in a shared global, which places them among the logged calls. The argument
 * of LoseDevice is the number of tries for which the device stays lost before it can be reset. A
 * reset that fails leaves the restore undone until a later try succeeds.
 */
#include "DriverFixture.h"

#include "render/core/d3d9/RwD3D9StateCache.h"

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

// Where in the device's call log each callback ran.
struct CallBackLog {
    // Points into the log of the current test's device, so SetUp has to set it before either
    // callback can run.
    CCallLog* log = nullptr;
    std::vector<size_t> releases;
    std::vector<size_t> restores;
};

// Global because the driver's callbacks take no argument that could carry it.
CallBackLog g_callBacks;

// The stored length is also the index of the next call to be logged. With five entries, 0 to 4, it
// stores 5, and entries[5] is the call that directly follows the callback.
void OnRelease() {
    g_callBacks.releases.push_back(g_callBacks.log->Entries().size());
}

void OnRestore() {
    g_callBacks.restores.push_back(g_callBacks.log->Entries().size());
}

class DeviceLoss : public DriverFixture {
protected:
    // The global record outlives a test and is emptied here. The callbacks go in after the start,
    // and the base fixture's destructor takes them out again.
    void SetUp() override {
        ASSERT_TRUE(OpenAndStart());
        g_callBacks = CallBackLog{};
        g_callBacks.log = &Log();
        RwD3D9SetDeviceReleaseCallBack(OnRelease);
        RwD3D9SetDeviceRestoreCallBack(OnRestore);
        Log().Clear();
    }

    // A call that is not found gives the size of the log, which is past every valid position, so
    // an EXPECT_LT on the result fails when the call is missing.
    size_t IndexOf(Call call, size_t from = 0) {
        const std::vector<CallEntry>& entries = Log().Entries();
        for (size_t i = from; i < entries.size(); ++i) {
            if (entries[i].call == call)
                return i;
        }
        return entries.size();
    }
};

TEST_F(DeviceLoss, CallBacksAreInstalledAndRead) {
    EXPECT_EQ(RwD3D9GetDeviceReleaseCallBack(), OnRelease);
    EXPECT_EQ(RwD3D9GetDeviceRestoreCallBack(), OnRestore);
}

TEST_F(DeviceLoss, BeginSceneReleasesResetsAndRestoresInOrder) {
    // Culling off differs from Direct3D's default of D3DCULL_CCW, so finding it after the reset
    // shows that the driver wrote it back.
    RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    RwD3D9FlushStates();
    // With 0 the device is lost but can be reset at the first try.
    Recording().LoseDevice(0);
    Log().Clear();
    ASSERT_TRUE(RwD3D9BeginScene());
    ASSERT_EQ(g_callBacks.releases.size(), 1u);
    ASSERT_EQ(g_callBacks.restores.size(), 1u);
    const size_t released = g_callBacks.releases[0];
    const size_t restored = g_callBacks.restores[0];
    const std::vector<CallEntry>& entries = Log().Entries();
    // Release steps, the release callback, Reset, the restore steps, the restore callback.
    EXPECT_EQ(IndexOf(Call::TestCooperativeLevel), 0u);
    EXPECT_LT(IndexOf(Call::SetStreamSource), released);
    EXPECT_LT(IndexOf(Call::SetVertexShader), released);
    // The render targets go back to the defaults through their caches, which
    // know that the device holds them still: no call.
    ASSERT_LT(released, entries.size());
    // The entry at this position is the first call after the release callback, so nothing may
    // reach the device between the callback and Reset.
    EXPECT_EQ(entries[released].call, Call::Reset);
    EXPECT_EQ(entries[released].result, D3D_OK);
    EXPECT_LT(IndexOf(Call::SetRenderState, released), restored);
    EXPECT_LT(IndexOf(Call::SetSamplerState, released), restored);
    EXPECT_EQ(Log().CountOf(Call::Reset), 1u);
    ASSERT_LT(restored, entries.size());
    // Likewise the scene is opened directly after the restore callback, once all restore steps are
    // done.
    EXPECT_EQ(entries[restored].call, Call::BeginScene);
    // The game's render state is back on the new device.
    DWORD cull = 0;
    RwD3D9GetDevice()->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, uint32_t(D3DCULL_NONE));
    // A scene is open now; the next begin scene opens none.
    EXPECT_TRUE(RwD3D9BeginScene());
    EXPECT_EQ(Log().CountOf(Call::BeginScene), 1u);
}

TEST_F(DeviceLoss, ALostDeviceWaitsUntilItCanBeReset) {
    Recording().LoseDevice(2);
    EXPECT_FALSE(RwD3D9BeginScene());
    EXPECT_FALSE(RwD3D9BeginScene());
    EXPECT_EQ(Log().CountOf(Call::Reset), 0u);
    // While the device cannot be reset, nothing is released, and the callback stays silent.
    EXPECT_TRUE(g_callBacks.releases.empty());
    EXPECT_TRUE(RwD3D9BeginScene());
    EXPECT_EQ(Log().CountOf(Call::Reset), 1u);
    EXPECT_EQ(g_callBacks.releases.size(), 1u);
    EXPECT_EQ(g_callBacks.restores.size(), 1u);
}

TEST_F(DeviceLoss, ARefusedResetIsRetriedAtTheNextBeginScene) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Direct3D refuses a reset while a resource in D3DPOOL_DEFAULT is alive, so this buffer makes
    // Reset fail until it is released.
    ASSERT_EQ(RwD3D9GetDevice()->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    Recording().LoseDevice(0);
    EXPECT_FALSE(RwD3D9BeginScene());
    // Windowed, an invalid call is tried once more with the desktop's format.
    EXPECT_EQ(Log().CountOf(Call::Reset), 2u);
    EXPECT_EQ(g_callBacks.releases.size(), 1u);
    EXPECT_TRUE(g_callBacks.restores.empty());
    EXPECT_FALSE(RwD3D9BeginScene());
    // The release steps run again at each retry with no restore in between. A release callback
    // must therefore stand being called repeatedly: here three releases meet one restore.
    EXPECT_EQ(g_callBacks.releases.size(), 2u);
    EXPECT_TRUE(g_callBacks.restores.empty());
    buffer->Release();
    EXPECT_TRUE(RwD3D9BeginScene());
    EXPECT_EQ(g_callBacks.releases.size(), 3u);
    EXPECT_EQ(g_callBacks.restores.size(), 1u);
}

TEST_F(DeviceLoss, RetraceSwitchResetsOnlyWhenTheIntervalChanges) {
    // The device starts with the immediate interval, so the first flag of 1 already needs a reset.
    // The repeats at indices 1 and 3 need none, and the changes at 2 and 4 bring the total to 3.
    const int32_t flags[] = {1, 1, 0, 0, 1};
    const uint64_t resets[] = {1, 1, 2, 2, 3};
    for (size_t i = 0; i < std::size(flags); ++i) {
        EXPECT_TRUE(RwD3D9BeginScene());
        EXPECT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, flags[i])) << i;
        EXPECT_EQ(Log().CountOf(Call::Reset), resets[i]) << i;
    }
    // A pass that resets the device still ends its scene and presents, so both counts match the
    // five passes.
    EXPECT_EQ(Log().CountOf(Call::Present), 5u);
    EXPECT_EQ(Log().CountOf(Call::EndScene), 5u);
    EXPECT_EQ(g_callBacks.restores.size(), 3u);
}

TEST_F(DeviceLoss, PresentOnALostDeviceResetsWhenItCan) {
    // No scene is opened in this test, so the loss is met by present alone.
    Recording().LoseDevice(1);
    // Lost: present fails and nothing is reset.
    EXPECT_FALSE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));
    EXPECT_EQ(Log().CountOf(Call::Reset), 0u);
    // Ready for a reset: present fails, the reset works.
    EXPECT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));
    EXPECT_EQ(Log().CountOf(Call::Reset), 1u);
    EXPECT_EQ(g_callBacks.restores.size(), 1u);
    EXPECT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));
    EXPECT_EQ(Log().CountOf(Call::Reset), 1u);
}

// Release and restore also work as a pair on a device that was never lost, with no Reset between
// them. Both callbacks run, and the default surfaces are available again afterwards.
TEST_F(DeviceLoss, VideoMemoryHalvesCanBeCalledDirectly) {
    EXPECT_TRUE(RwD3D9ReleaseVideoMemory());
    EXPECT_EQ(Log().CountOf(Call::SetTexture), 8u);
    EXPECT_EQ(Log().CountOf(Call::SetIndices), 1u);
    // Through the caches: the device still holds its default targets.
    EXPECT_EQ(Log().CountOf(Call::SetRenderTarget), 0u);
    EXPECT_TRUE(RwD3D9RestoreVideoMemory());
    EXPECT_EQ(g_callBacks.releases.size(), 1u);
    EXPECT_EQ(g_callBacks.restores.size(), 1u);
    EXPECT_NE(RwD3D9GetDefaultRenderTarget(), nullptr);
    EXPECT_NE(RwD3D9GetDefaultDepthStencil(), nullptr);
}

}  // namespace
