// The sky box: its set table after construction and reset, the script rows
// that fill it (through the table "Display"), the transition that switches
// the model only once the new set's blend begins, the render settings'
// clone-set signal and the refused set numbers.
#include "display/GlobalsBase.h"
#include "display/RenderSettings.h"
#include "display/SkyBox.h"
#include "display/scripting/DisplayLuaFunctions.h"

#include "core/IDManager.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

namespace {

using ED::CSkyBox;

// The id table, the reset signal and the render settings are shared by the tests here. A box built
// in a test body is destroyed before these members, so both signal sources still exist when it
// disconnects.
class SkyBoxTest : public testing::Test {
protected:
    SkyBoxTest() {
        // "Crate" takes an id first, so the sky model's id is not simply the first one handed out.
        m_ids.AddID("Crate", 0);
        m_sky = m_ids.AddID(CSkyBox::DefaultModelName, 0);
        m_storm = m_ids.AddID("StormSky", 0);
    }

    QN::IIDManager m_ids;
    uint32_t m_sky = 0;
    uint32_t m_storm = 0;
    QN::TSignal<bool> m_reset;
    ED::CRenderSettingsEx m_settings;
};

TEST_F(SkyBoxTest, StartsWithTheDefaultModelForSetZeroAndAnEmptySetOne) {
    CSkyBox box(&m_ids, &m_reset, &m_settings);
    EXPECT_EQ(box.GetDefaultModel(), m_sky);
    ASSERT_EQ(box.GetEntryCount(), 2u);
    EXPECT_EQ(box.GetEntry(0).modelId, m_sky);
    EXPECT_EQ(box.GetEntry(1).modelId, 0u);
    EXPECT_EQ(box.GetEntry(7).modelId, m_sky) << "past the end answers set 0";
    EXPECT_EQ(box.GetCurrentSet(), 0);
    EXPECT_EQ(box.GetCurrentModel(), m_sky);
}

TEST_F(SkyBoxTest, WithoutTheModelNameTheDefaultIsZero) {
    QN::IIDManager empty;
    CSkyBox box(&empty, nullptr, nullptr);
    EXPECT_EQ(box.GetDefaultModel(), 0u);
    // A missing id table gives the same answer as a table without the name: 0, which stands for no
    // model.
    CSkyBox none(nullptr, nullptr, nullptr);
    EXPECT_EQ(none.GetCurrentModel(), 0u);
}

TEST_F(SkyBoxTest, TheScriptRowsWriteAndCloneEntries) {
    ED::CGlobalsBase values;
    values.modelIds = &m_ids;
    // The script rows find the box through the display globals, so this object has to be alive
    // while the script runs, with the id table set before it is built.
    ED::CGlobalsBaseEx globals(values);
    ASSERT_NE(globals.skyBox, nullptr);
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    ED::RegisterDisplayLuaFunctions(L);
    // Cloning into set 6 grows the table to seven entries before set 5 is written. The rows with
    // negative numbers come last and must be ignored without a Lua error, since an error would
    // make the result non-zero.
    ASSERT_EQ(luaL_dostring(L, "Display.GfxSetSetSkyBox(2, 0.3, 0.6)\n"
                               "Display.GfxSetSetSkyBox(3, 0, 1, 'StormSky')\n"
                               "Display.GfxSetSetSkyBox(4, 0, 1, 'NoSuchModel')\n"
                               "Display.GfxSetCloneSkyBox(6, 3)\n"
                               "Display.GfxSetCloneSkyBox(5, 40)\n"
                               "Display.GfxSetSetSkyBox(-1, 0, 1, 'StormSky')\n"
                               "Display.GfxSetCloneSkyBox(-1, 3)\n"
                               "Display.GfxSetCloneSkyBox(1, -3)\n"),
              0);
    EScr::CloseLuaState(L);
    const CSkyBox& box = *globals.skyBox;
    ASSERT_EQ(box.GetEntryCount(), 7u);
    EXPECT_EQ(box.GetEntry(2).modelId, m_sky) << "no name: the default model";
    EXPECT_FLOAT_EQ(box.GetEntry(2).blendBegin, 0.3f);
    EXPECT_FLOAT_EQ(box.GetEntry(2).blendEnd, 0.6f);
    EXPECT_EQ(box.GetEntry(3).modelId, m_storm);
    EXPECT_EQ(box.GetEntry(4).modelId, 0u) << "a name without an id";
    EXPECT_EQ(box.GetEntry(5).modelId, m_sky) << "a source past the end copies set 0";
    EXPECT_EQ(box.GetEntry(6).modelId, m_storm);
    EXPECT_EQ(box.GetEntry(1).modelId, 0u) << "negative sets change nothing";
}

TEST_F(SkyBoxTest, TheRowsDoNothingWithoutTheDisplay) {
    // The rows can only be tested without a display if the globals of an earlier test have
    // unregistered themselves.
    ASSERT_EQ(ED::GetDisplayGlobals(), nullptr);
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    ED::RegisterDisplayLuaFunctions(L);
    EXPECT_EQ(luaL_dostring(L, "Display.GfxSetSetSkyBox(2, 0.3, 0.6)\nDisplay.GfxSetCloneSkyBox(1, 0)\n"), 0);
    EScr::CloseLuaState(L);
}

TEST_F(SkyBoxTest, SetsAboveTheLimitAreRefused) {
    CSkyBox box(&m_ids, nullptr, nullptr);
    box.SetSet(CSkyBox::MaxGfxSet + 1, 0.0f, 1.0f, nullptr);
    box.CloneSet(uint32_t(CSkyBox::MaxGfxSet + 1), 0u);
    // The largest 32-bit number is tried as well, because adding one to it for a table size would
    // wrap to 0.
    box.CloneSet(0xFFFFFFFFu, 0u);
    EXPECT_EQ(box.GetEntryCount(), 2u);
    // The limit itself is a valid set, so the table grows to one entry more than its number,
    // counting set 0.
    box.SetSet(CSkyBox::MaxGfxSet, 0.0f, 1.0f, "StormSky");
    EXPECT_EQ(box.GetEntryCount(), size_t(CSkyBox::MaxGfxSet) + 1);
}

struct STransitionCase {
    const char* name;
    int32_t newSet, oldSet;
    float progress;
    // Set 1 begins its blend at 0.5: progress 0.49 still shows set 0, while exactly 0.5 switches.
    int32_t set;  // the current set after the transition
};

class SkyBoxTransition : public SkyBoxTest, public testing::WithParamInterface<STransitionCase> {};

TEST_P(SkyBoxTransition, TheOldSetStaysUntilTheNewSetsBlendBegins) {
    const STransitionCase& c = GetParam();
    CSkyBox box(&m_ids, &m_reset, &m_settings);
    // Only set 1 gets a late start. Going back to set 0 therefore switches at once, even at
    // progress 0.
    box.SetSet(1, 0.5f, 0.9f, "StormSky");
    // The render settings hand the transition on through their signal.
    m_settings.GetTransitionSignal().Raise(ED::CGfxSetTransitionStatus{c.newSet, c.oldSet, 0, 10, c.progress});
    EXPECT_EQ(box.GetCurrentSet(), c.set);
    EXPECT_EQ(box.GetCurrentModel(), c.set == 1 ? m_storm : m_sky);
}

INSTANTIATE_TEST_SUITE_P(
    Progress, SkyBoxTransition,
    testing::Values(STransitionCase{"Start", 1, 0, 0.0f, 0}, STransitionCase{"BeforeBegin", 1, 0, 0.49f, 0},
                    STransitionCase{"AtBegin", 1, 0, 0.5f, 1}, STransitionCase{"Done", 1, 0, 1.0f, 1},
                    STransitionCase{"Back", 0, 1, 0.1f, 0}, STransitionCase{"BackEarly", 0, 1, 0.0f, 0}),
    [](const testing::TestParamInfo<STransitionCase>& info) { return std::string(info.param.name); });

TEST_F(SkyBoxTest, AnEmptyEntryShowsTheDefaultModel) {
    CSkyBox box(&m_ids, nullptr, &m_settings);
    // Old and new set are the same here, which makes set 1 current although its entry has model 0.
    // The number is kept and only the model falls back.
    m_settings.GetTransitionSignal().Raise(ED::CGfxSetTransitionStatus{1, 1, 0, 0, 0.0f});
    EXPECT_EQ(box.GetCurrentSet(), 1);
    EXPECT_EQ(box.GetCurrentModel(), m_sky);
}

TEST_F(SkyBoxTest, TheCloneSignalCopiesAndTheResetSignalRestores) {
    {
        // The inner scope ends the box's life while both signal sources live on, so the slot
        // counts can be read after its destructor.
        CSkyBox box(&m_ids, &m_reset, &m_settings);
        box.SetSet(1, 0.0f, 0.0f, "StormSky");
        // The target comes first: set 3 becomes a copy of set 1, and the table grows to hold it.
        m_settings.GetCloneSetSignal().Raise(3u, 1u);
        EXPECT_EQ(box.GetEntry(3).modelId, m_storm);
        m_settings.GetTransitionSignal().Raise(ED::CGfxSetTransitionStatus{3, 3, 0, 0, 0.0f});
        EXPECT_EQ(box.GetCurrentSet(), 3);
        // Set 3 is current and vanishes with the reset, so the current set must return to 0
        // together with the table.
        m_reset.Raise(true);
        EXPECT_EQ(box.GetCurrentSet(), 0);
        ASSERT_EQ(box.GetEntryCount(), 2u);
        EXPECT_EQ(box.GetEntry(1).modelId, 0u);
    }
    // A slot left behind would call into a destroyed box at the next signal.
    EXPECT_EQ(m_reset.GetSlotCount(), 0u);
    EXPECT_EQ(m_settings.GetCloneSetSignal().GetSlotCount(), 0u);
    EXPECT_EQ(m_settings.GetTransitionSignal().GetSlotCount(), 0u);
}

}  // namespace
