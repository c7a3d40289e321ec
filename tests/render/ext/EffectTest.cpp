/*
 * Runs effect objects over a recording Direct3D 9 device and checks which technique they select,
 * which flags they report and which states reach the device. Each test compiles an effect file
 * from the test data, gives it the fixture's option set and state manager, and then changes
 * options, loses or resets the device, or draws. Results are read from the effect itself, from the
 * engine's state caches or from the device's log. Tests that look at the device flush the cached
 * states first, so that pending writes are counted too.
 */
#include "RecordingEngine.h"

#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/Effect.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/EffectStateManager.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace D3D9;
using namespace D3DX9;
using QNRw::CEffect;

std::string ReadEffect(const char* name) {
    return QNTest::ReadFile(QNTest::TestDataDir() / "render" / "ext" / "effects" / name);
}

class Effect : public RenderExtTest::RecordingEngine {
protected:
    // The effects were handed both the manager and the options, so they are destroyed before
    // either is released. Left to the member destructors they would go after this body, when both
    // Release calls have already run.
    ~Effect() override {
        effects[0].reset();
        effects[1].reset();
        manager->Release();
        options->Release();
    }

    // Nothing here releases the result; Load and the tests pass it straight to CEffect::Init. A
    // compile error records a test failure but does not stop the test, and the caller then gets
    // null.
    ID3DXEffect* Compile(const char* name) {
        const std::string text = ReadEffect(name);
        ID3DXEffect* effect = nullptr;
        EXPECT_EQ(D3DXCreateEffect(RwD3D9GetDevice(), text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr,
                                   &effect, nullptr),
                  S_OK)
            << name;
        return effect;
    }

    // As the effect manager builds one: name, options, Init, state manager.
    CEffect& Load(const char* name, int slot = 0) {
        // Loading into an occupied slot destroys the effect that was there, so references from an
        // earlier Load of the same slot dangle. Tests that need two effects at once use slots 0
        // and 1.
        effects[slot] = std::make_unique<CEffect>(nullptr);
        effects[slot]->SetName(name);
        effects[slot]->SetOptions(options);
        effects[slot]->SetStateManager(manager);
        effects[slot]->Init(Compile(name));
        return *effects[slot];
    }

    // The name points into the D3DX effect's own memory, so it is compared at once and not kept
    // across a new Init.
    const char* CurrentTechnique(const CEffect& effect) {
        D3DXTECHNIQUE_DESC desc;
        effect.GetD3DXEffect()->GetTechniqueDesc(effect.GetD3DXEffect()->GetCurrentTechnique(), &desc);
        return desc.Name;
    }

    QNRw::IEffectOptions* options = QNRw::CreateEffectOptions();
    QNRw::CEffectStateManagerEx* manager =
        static_cast<QNRw::CEffectStateManagerEx*>(QNRw::CreateEffectStateManager(1));
    std::unique_ptr<CEffect> effects[2];
};

TEST_F(Effect, AFileWhoseFirstTechniqueIsNopLoadsButNeverBegins) {
    CEffect& effect = Load("Nop.fx");
    ASSERT_NE(effect.GetD3DXEffect(), nullptr);
    EXPECT_FALSE(effect.GetFlags() & CEffect::FlagUsable);
    // States left pending by Load are sent and the log is emptied, so what follows can come from
    // Begin alone. The second flush below would bring out any state Begin had merely cached.
    RwD3D9FlushStates();
    Device().Log().Clear();
    EXPECT_FALSE(effect.Begin());
    EXPECT_EQ(manager->SaveCounter(), 0);
    RwD3D9FlushStates();
    EXPECT_TRUE(Device().Log().Entries().empty()) << Device().Log().ToText();
}

TEST_F(Effect, ReadsItsPropertiesAndTheParametersTheTechniqueUses) {
    CEffect& effect = Load("Options.fx");
    const uint32_t flags = effect.GetFlags();
    EXPECT_TRUE(flags & CEffect::FlagUsable);
    EXPECT_TRUE(flags & CEffect::FlagIsUnit);
    EXPECT_TRUE(flags & CEffect::FlagSaveStates);
    EXPECT_FALSE(flags & CEffect::FlagSaveStates2);
    EXPECT_TRUE(flags & CEffect::FlagUsesWorld);
    EXPECT_FALSE(flags & CEffect::FlagUsesLuminance);
    EXPECT_EQ(effect.GetPriority(), 3);
    EXPECT_STREQ(effect.GetFallbackEffectName(), "Plain");
    EXPECT_EQ(effect.GetFFPEffectName(), nullptr);
    // The second argument is the value returned when the parameter does not exist. Passing false
    // here and true for "Missing" makes each expected true prove a different path: one read from
    // the effect, one taken from the default.
    EXPECT_TRUE(effect.GetBoolParameter("EffectProperty_IsUnit", false));
    EXPECT_TRUE(effect.GetBoolParameter("Missing", true));
    // The mask has one bit per option index. It equals a single bit here, so the effect depends on
    // "NoPixelShader" and on no other option.
    EXPECT_EQ(effect.GetOptionMask(), 1u << options->GetOptionIndex("NoPixelShader"));
}

TEST_F(Effect, TheTechniqueFollowsTheOptionItsAnnotationsName) {
    CEffect& effect = Load("Options.fx");
    EXPECT_STREQ(CurrentTechnique(effect), "Shaded");
    EXPECT_FALSE(effect.GetFlags() & CEffect::FlagFallback);
    options->ModifyOption("NoPixelShader", 1);
    effect.ReselectIfOptionsChanged();
    EXPECT_STREQ(CurrentTechnique(effect), "FallbackFixed");
    EXPECT_TRUE(effect.GetFlags() & CEffect::FlagFallback);
    // The usage flags describe the selected technique, not the whole file, so FlagUsesWorld goes
    // away when the fallback replaces "Shaded".
    EXPECT_FALSE(effect.GetFlags() & CEffect::FlagUsesWorld);
    options->ModifyOption("NoPixelShader", 0);
    effect.ReselectIfOptionsChanged();
    EXPECT_STREQ(CurrentTechnique(effect), "Shaded");
}

TEST_F(Effect, AnOptionNoAnnotationNamesCausesNoReselection) {
    CEffect& effect = Load("Options.fx");
    RwD3D9SetRenderStateCached(D3DRS_LIGHTING, 1);  // a selection would put the known state back
    options->ModifyOption("Bloom", 1);
    effect.ReselectIfOptionsChanged();
    uint32_t lighting = 0;
    RwD3D9GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 1u);
    // The render state still holds the 1 written above, so reading 0 after this change proves that
    // a selection ran this time.
    options->ModifyOption("NoPixelShader", 1);
    effect.ReselectIfOptionsChanged();
    RwD3D9GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 0u);
}

TEST_F(Effect, ALossDuringSelectionLeavesItPendingUntilTheReset) {
    // The device is lost before Load because Init already makes the first selection. Losing it
    // afterwards would find a technique in place.
    Device().LoseDevice(100);
    CEffect& effect = Load("Options.fx");
    EXPECT_TRUE(effect.GetFlags() & CEffect::FlagSelectionPending);
    EXPECT_FALSE(effect.Begin());
    EXPECT_EQ(manager->SaveCounter(), 0);
}

TEST_F(Effect, AResetSelectsWhatTheLossPrevented) {
    CEffect& effect = Load("Options.fx");
    effect.OnDeviceLost();
    // Asked twice while lost, without and with a changed option: neither call may select. The
    // changed option is not forgotten, because the reset below selects by the current options and
    // arrives at the fallback.
    effect.ReselectIfOptionsChanged();
    options->ModifyOption("NoPixelShader", 1);
    effect.ReselectIfOptionsChanged();
    EXPECT_TRUE(effect.GetFlags() & CEffect::FlagSelectionPending);
    EXPECT_FALSE(effect.GetFlags() & CEffect::FlagUsable);
    effect.OnDeviceReset();
    EXPECT_FALSE(effect.GetFlags() & (CEffect::FlagSelectionPending | CEffect::FlagDeviceLost));
    EXPECT_STREQ(CurrentTechnique(effect), "FallbackFixed");
}

TEST_F(Effect, TheSameFloatSetTwiceIsSentOnce) {
    CEffect& effect = Load("Drawn.fx");
    QNRw::CEffectFloatParam scale(1.0f);
    scale.LookupBySemantic(&effect, "luminance");
    ASSERT_NE(scale.handle, nullptr);
    EXPECT_TRUE(scale.Set(&effect, 2.0f));
    // This writes past the parameter object, which still remembers 2. The next Set compares with
    // that remembered value and sends nothing, so the effect keeps 5.
    effect.GetD3DXEffect()->SetFloat(scale.handle, 5.0f);
    EXPECT_FALSE(scale.Set(&effect, 2.0f));
    float sent = 0.0f;
    effect.GetD3DXEffect()->GetFloat(scale.handle, &sent);
    EXPECT_EQ(sent, 5.0f);
    // Without an effect nothing can be sent, so Set reports false even for a new value.
    EXPECT_FALSE(scale.Set(nullptr, 3.0f));
}

TEST_F(Effect, AParameterHandleIsLookedUpAgainForAnotherEffectAndAfterInit) {
    CEffect& first = Load("Drawn.fx");
    CEffect& second = Load("Drawn.fx", 1);
    // Caches one looked-up handle together with the serial of the effect it came from. Resolve
    // looks the name up again when the serials differ.
    QNRw::CEffectParamHandle view;
    const D3DXHANDLE inFirst = view.Resolve(&first, "View");
    ASSERT_NE(inFirst, nullptr);
    EXPECT_EQ(view.serial, first.GetSerial());
    const D3DXHANDLE inSecond = view.Resolve(&second, "View");
    EXPECT_NE(inSecond, inFirst);
    EXPECT_EQ(view.serial, second.GetSerial());
    const uint32_t before = second.GetSerial();
    // A second Init on the same object gives it a new serial. That is what makes the cached handle
    // stale, although the effect's address has not changed.
    second.Init(Compile("Drawn.fx"));
    EXPECT_NE(second.GetSerial(), before);
    EXPECT_NE(view.Resolve(&second, "View"), inSecond);
    EXPECT_EQ(view.Resolve(nullptr, "View"), nullptr);
    EXPECT_EQ(view.serial, 0u);
    D3DXMATRIX matrix{};
    EXPECT_TRUE(view.SetMatrix(&first, "View", &matrix));
    EXPECT_TRUE(view.SetMatrix(&first, "Missing", &matrix)) << "the same serial keeps the handle";
    // The cache compares serials and not names, so one object must serve one parameter name. Clear
    // drops the handle, and the same call now really searches for "Missing" and fails.
    view.Clear();
    EXPECT_FALSE(view.SetMatrix(&first, "Missing", &matrix));
}

// Every state the engine caches, and the device's copy of it.
struct Snapshot {
    // The bounds are one past the highest Direct3D 9 enum values: 209 for render states, 32 for
    // texture stage states and 13 for sampler states.
    uint32_t render[210];
    uint32_t stage[8][33];
    uint32_t sampler[8][14];
    D3DMATRIX view, projection, texture1;

    // Flushes first, so the device has caught up with the caches when the values are read. The
    // zeroed start makes an entry that a getter leaves unwritten compare equal in both snapshots.
    static Snapshot Take() {
        RwD3D9FlushStates();
        Snapshot s{};
        for (uint32_t i = 0; i < 210; ++i)
            RwD3D9GetRenderStateCached(i, &s.render[i]);
        for (uint32_t stage = 0; stage < 8; ++stage) {
            for (uint32_t type = 0; type < 33; ++type)
                RwD3D9GetTextureStageStateCached(stage, type, &s.stage[stage][type]);
            for (uint32_t type = 0; type < 14; ++type)
                RwD3D9GetSamplerStateCached(stage, type, &s.sampler[stage][type]);
        }
        RwD3D9GetTransformCached(D3DTS_VIEW, &s.view);
        RwD3D9GetTransformCached(D3DTS_PROJECTION, &s.projection);
        RwD3D9GetTransformCached(D3DTS_TEXTURE0 + 1, &s.texture1);
        return s;
    }
};

TEST_F(Effect, DrawingBetweenBeginAndEndLeavesEveryStateAsItWas) {
    CEffect& effect = Load("Drawn.fx");
    ASSERT_TRUE(effect.GetFlags() & CEffect::FlagUsable);
    // A diagonal of 7 is unlikely to match the transforms already in place, so one that End failed
    // to restore would show up in the comparison.
    D3DXMATRIX view{};
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 7.0f;
    effect.GetD3DXEffect()->SetMatrix(effect.GetD3DXEffect()->GetParameterByName(nullptr, "View"), &view);
    effect.GetD3DXEffect()->SetMatrix(effect.GetD3DXEffect()->GetParameterByName(nullptr, "Projection"), &view);

    const Snapshot before = Snapshot::Take();
    ASSERT_TRUE(effect.Begin());
    EXPECT_EQ(effect.GetPassCount(), 2u);
    // Starts at the opposite of the expected value, so the 0 must come from the cache. It is there
    // right after Begin, before any BeginPass call.
    uint32_t zEnable = 1;
    RwD3D9GetRenderStateCached(D3DRS_ZENABLE, &zEnable);
    EXPECT_EQ(zEnable, 0u) << "the pass's states went through the manager";
    effect.BeginPass(1);
    EXPECT_EQ(effect.GetCurrentPass(), 1);
    effect.End();
    EXPECT_EQ(effect.GetCurrentPass(), -1);
    const Snapshot after = Snapshot::Take();

    for (uint32_t i = 0; i < 210; ++i)
        EXPECT_EQ(after.render[i], before.render[i]) << "render state " << i;
    for (uint32_t stage = 0; stage < 8; ++stage) {
        for (uint32_t type = 0; type < 33; ++type)
            EXPECT_EQ(after.stage[stage][type], before.stage[stage][type]) << stage << " " << type;
        for (uint32_t type = 0; type < 14; ++type)
            EXPECT_EQ(after.sampler[stage][type], before.sampler[stage][type]) << stage << " " << type;
    }
    EXPECT_EQ(std::memcmp(&after.view, &before.view, sizeof before.view), 0);
    EXPECT_EQ(std::memcmp(&after.projection, &before.projection, sizeof before.view), 0);
    EXPECT_EQ(std::memcmp(&after.texture1, &before.texture1, sizeof before.view), 0);
    // The device holds what the caches hold.
    for (uint32_t i : {D3DRS_ZENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_LIGHTING}) {
        // Asks the device directly instead of the cache, and compares with the values from before
        // Begin.
        DWORD value = 0;
        Device().GetRenderState(D3DRENDERSTATETYPE(i), &value);
        EXPECT_EQ(value, before.render[i]) << "device render state " << i;
    }
    EXPECT_EQ(RwD3D9GetRaster(0), nullptr);
    // Back at zero, the saves made by Begin have been matched by End.
    EXPECT_EQ(manager->SaveCounter(), 0);
}

}  // namespace
