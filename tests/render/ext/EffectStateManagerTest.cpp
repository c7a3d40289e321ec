/*
 * Drives the effect state managers against a recording device and checks what they leave in the
 * engine's state cache. The saving manager passes a change to the cache and notes the earlier
 * value, and RestoreStates puts the noted values back and forgets them. Texture transforms are the
 * exception, being reset to the identity up to a mark. Tests that expect no device traffic flush
 * the cache and clear the log first, because cached changes reach the device on a flush. The last
 * tests cover reference counting and the plain manager, which goes straight to the device.
 */
#include "RecordingEngine.h"

#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/EffectStateManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace D3D9;
using namespace D3DX9;
using QNRw::CEffectStateManagerEx;

// Different factors make matrices that can be told apart, and a factor of 1 stands for the
// identity that a reset transform is compared with.
D3DMATRIX Scaled(float s) {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = s;
    return m;
}

bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads the engine's cache and not the device, so a test sees a change without flushing first.
uint32_t CachedRenderState(uint32_t state) {
    uint32_t value = 0;
    RwD3D9GetRenderStateCached(state, &value);
    return value;
}

D3DMATRIX CachedTransform(uint32_t state) {
    D3DMATRIX m;
    RwD3D9GetTransformCached(state, &m);
    return m;
}

class EffectStateManager : public RenderExtTest::RecordingEngine {
protected:
    // Creation gives one reference, and this gives it back. A test that takes more has to release
    // them itself.
    ~EffectStateManager() override { manager->Release(); }
    // The argument 1 selects the saving manager, which the cast relies on; 0 gives the plain
    // forwarding one.
    CEffectStateManagerEx* manager = static_cast<CEffectStateManagerEx*>(QNRw::CreateEffectStateManager(1));
};

TEST_F(EffectStateManager, ARenderStateSetThreeTimesIsRestoredToTheValueBeforeTheFirst) {
    RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1);
    manager->BeginStateSave();
    // The value saved must be the 1 from before the loop. A manager that noted the old value at
    // every change could put back 0 or 2 instead.
    for (DWORD value : {0u, 2u, 0u})
        EXPECT_EQ(manager->SetRenderState(D3DRS_ZENABLE, value), S_OK);
    EXPECT_EQ(CachedRenderState(D3DRS_ZENABLE), 0u);
    manager->RestoreStates();
    EXPECT_EQ(CachedRenderState(D3DRS_ZENABLE), 1u);
    // Recorded once: a second collection starts from the restored value.
    manager->SetRenderState(D3DRS_ZENABLE, 0);
    manager->RestoreStates();
    EXPECT_EQ(CachedRenderState(D3DRS_ZENABLE), 1u);
}

TEST_F(EffectStateManager, OnlyTheTextureTransformsUpToTheLastOneSetAreReset) {
    const D3DMATRIX scaled = Scaled(2.0f);
    RwD3D9SetTransformCached(D3DTS_TEXTURE0 + 1, &scaled);
    manager->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + 1), &scaled);
    // Stage 0 is set after stage 1, so the mark ends at D3DTS_TEXTURE0: it follows the latest
    // call, not the highest stage. The restore therefore resets stage 0 and leaves stage 1 scaled.
    manager->SetTransform(D3DTS_TEXTURE0, &scaled);
    EXPECT_EQ(manager->LastTextureTransform(), int32_t(D3DTS_TEXTURE0));
    manager->RestoreStates();
    EXPECT_TRUE(SameMatrix(CachedTransform(D3DTS_TEXTURE0), Scaled(1.0f)));
    EXPECT_TRUE(SameMatrix(CachedTransform(D3DTS_TEXTURE0 + 1), scaled));
    EXPECT_EQ(manager->LastTextureTransform(), -1);
}

TEST_F(EffectStateManager, ViewAndProjectionComeBackAsTheyWereCached) {
    const D3DMATRIX view = Scaled(3.0f), projection = Scaled(4.0f), other = Scaled(5.0f);
    RwD3D9SetTransformCached(D3DTS_VIEW, &view);
    RwD3D9SetTransformCached(D3DTS_PROJECTION, &projection);
    manager->SetTransform(D3DTS_VIEW, &other);
    // The second change must not replace the saved matrix: the restore has to bring back view, not
    // other.
    manager->SetTransform(D3DTS_VIEW, &projection);
    manager->SetTransform(D3DTS_PROJECTION, &other);
    EXPECT_TRUE(SameMatrix(CachedTransform(D3DTS_VIEW), projection));
    manager->RestoreStates();
    EXPECT_TRUE(SameMatrix(CachedTransform(D3DTS_VIEW), view));
    EXPECT_TRUE(SameMatrix(CachedTransform(D3DTS_PROJECTION), projection));
}

TEST_F(EffectStateManager, StageAndSamplerStatesAreRestoredAndTexturesUnbound) {
    RwD3D9SetTextureStageStateCached(1, D3DTSS_COLOROP, 4);
    RwD3D9SetSamplerStateCached(2, D3DSAMP_MAGFILTER, 1);
    manager->SetTextureStageState(1, D3DTSS_COLOROP, 7);
    manager->SetSamplerState(2, D3DSAMP_MAGFILTER, 2);
    manager->SetTexture(3, nullptr);
    // Binding a null texture does not raise the highest stage, so there is nothing to unbind
    // later.
    EXPECT_EQ(manager->HighestStage(), -1);
    manager->RestoreStates();
    uint32_t value = 0;
    RwD3D9GetTextureStageStateCached(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, 4u);
    RwD3D9GetSamplerStateCached(2, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, 1u);
}

TEST_F(EffectStateManager, ARestoreWithoutChangesChangesOnlyTheCounter) {
    // Flushing and clearing first keeps states still pending from earlier set-up out of the log,
    // so an entry below can come just from the save and restore.
    RwD3D9FlushStates();
    Device().Log().Clear();
    manager->BeginStateSave();
    EXPECT_EQ(manager->SaveCounter(), 1);
    manager->RestoreStates();
    RwD3D9FlushStates();
    EXPECT_EQ(manager->SaveCounter(), 0);
    EXPECT_TRUE(Device().Log().Entries().empty()) << Device().Log().ToText();
}

TEST_F(EffectStateManager, StatesOutsideTheTablesAreRefusedAndNotRecorded) {
    RwD3D9FlushStates();
    Device().Log().Clear();
    // The values sit just past a limit or well beyond it: Direct3D 9 render states end at 209,
    // sampler states at 13 and stage states at 32, and there are 8 texture stages. A refused call
    // must not be recorded either, or the restore would write to the device.
    EXPECT_EQ(manager->SetRenderState(D3DRENDERSTATETYPE(300), 1), E_FAIL);
    EXPECT_EQ(manager->SetRenderState(D3DRENDERSTATETYPE(210), 1), E_FAIL);
    EXPECT_EQ(manager->SetSamplerState(16, D3DSAMP_MAGFILTER, 1), E_FAIL);
    EXPECT_EQ(manager->SetSamplerState(8, D3DSAMP_MAGFILTER, 1), E_FAIL);  // beyond the engine's cache
    EXPECT_EQ(manager->SetSamplerState(0, D3DSAMPLERSTATETYPE(14), 1), E_FAIL);
    EXPECT_EQ(manager->SetTextureStageState(8, D3DTSS_COLOROP, 1), E_FAIL);
    EXPECT_EQ(manager->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(33), 1), E_FAIL);
    EXPECT_EQ(manager->SetTexture(8, nullptr), E_FAIL);
    manager->RestoreStates();
    RwD3D9FlushStates();
    EXPECT_TRUE(Device().Log().Entries().empty()) << Device().Log().ToText();
}

TEST_F(EffectStateManager, ReferencesFollowTheCountingRules) {
    // Starts as a non-null pointer, so the later null check proves that the failed query cleared
    // it.
    void* out = &out;
    EXPECT_EQ(manager->QueryInterface(IID_ID3DXEffectStateManager, nullptr), E_INVALIDARG);
    EXPECT_EQ(manager->QueryInterface(IID_ID3DXEffect, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(manager->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<ID3DXEffectStateManager*>(manager));
    // The fixture holds one reference and the successful query added a second, so this is the
    // third. Two releases leave the one that the fixture's destructor gives back.
    EXPECT_EQ(manager->AddRef(), 3u);
    EXPECT_EQ(manager->Release(), 2u);
    EXPECT_EQ(manager->Release(), 1u);
}

TEST_F(EffectStateManager, TheLastReleaseDestroysTheManagerOnce) {
    // Static because a local class cannot use the automatic variables of the function around it.
    // The count shows that Release through the interface pointer reaches the derived destructor.
    static int destroyed = 0;
    struct Probe : QNRw::CEffectStateManager {
        ~Probe() override { ++destroyed; }
    };
    QNRw::IEffectStateManager* probe = new Probe;
    EXPECT_EQ(probe->AddRef(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EffectStateManager, TheForwardingManagerSendsShaderConstantsAndNPatchesToTheDevice) {
    QNRw::IEffectStateManager* plain = QNRw::CreateEffectStateManager(0);
    const float constants[4] = {1, 2, 3, 4};
    EXPECT_EQ(plain->SetVertexShaderConstantF(0, constants, 1), S_OK);
    EXPECT_EQ(plain->SetNPatchMode(2.0f), S_OK);
    EXPECT_EQ(Device().GetNPatchMode(), 2.0f);
    // A negative level is refused, and the error has to come back to the caller.
    EXPECT_EQ(plain->SetNPatchMode(-1.0f), E_FAIL);
    plain->Release();
}

}  // namespace
