// The script table "Display": its records in the table's order, every row
// harmless without the display, the rows that reach the game display, and
// the classes the display registers with the class factory.
#include "DisplayTestFolder.h"
#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/DisplayLogic.h"
#include "display/GameDisplay.h"
#include "display/GlobalEffects.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/LandscapeRegions.h"
#include "display/VisibleEntityManager.h"
#include "display/scripting/DisplayLuaFunctions.h"
#include "logic/game/GLGameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The table's rows in order.
const char* const TableOrder[] = {
    "SetUserOptionRenderOcclusionEffect",
    "SetUserOptionRenderShadowMapSize",
    "SetUserOptionRenderTerrainQuality",
    "SetProgramOptionRenderIceReflections",
    "SetProgramOptionRenderOcclusionEffect",
    "SetProgramOptionRenderShadows",
    "SynchronizerSetNumberOfFrames",
    "InitializePlayerColors",
    "SetPlayerColorMapping",
    "GfxSetCloneSkyBox",
    "GfxSetSetSkyBox",
    "DbgSetModelTerrainColorPortions",
    "GfxSetCloneLightParams",
    "GfxSetSetLightParams",
    "SetRenderDecals",
    "SetRenderDecalsAtomics",
    "SetRenderDecalsDoodads",
    "SetRenderDecalsShadows",
    "SetRenderDecalsSelections",
    "SetRenderEffects",
    "SetRenderFogOfWar",
    "SetRenderLandscape",
    "SetRenderLandscapeFogOfWar",
    "SetRenderLandscapeTerrain",
    "SetRenderLandscapeTerrainLayers1",
    "SetRenderLandscapeTerrainLayers2",
    "SetRenderLandscapeTerrainLayers3",
    "SetRenderLandscapeWater",
    "SetRenderObjects",
    "SetRenderObjectsNonAlpha",
    "SetRenderObjectsAlphaBlendPass",
    "SetRenderObjectsAlphaTestPass",
    "SetRenderParticles",
    "SetRenderSky",
    "SetRenderFog",
    "SetRenderInvisibleObjects",
    "SetRenderLandscapeDebugInfo",
    "SetRenderUpdateMorphAnim",
    "SetRenderUpdateParticles",
    "SetRenderUseGfxSets",
    "SetRenderUseOrnamentalItemsSystem",
    "SetRenderShadows",
    "SetRenderTerrain",
    "SetRenderWater",
    "SetFarClipPlaneMinAndMax",
    "SetFogColor",
    "SetFogStartAndEnd",
    "SetIceStatusIsCalculateFromSnowStatus",
    "SetIceStatusCalculationCoefficients",
    "SetSnowStatus",
    "SetSnowStatusVelocity",
    "SetIceStatus",
    "SetSkyBoxZOffset",
    "GfxSetCloneFogParams",
    "GfxSetCloneSnowStatus",
    "GfxSetSetFogParams",
    "GfxSetSetSnowStatus",
    "DbgSetCalcVisibilityBits",
    "DbgShadowMapGetLightBBox",
    "GetDistanceToCamera",
    "LoadAllModels",
    "ReloadAllTerrainTextures",
    "ReloadEffect",
    "ShadowsSetMethod",
    "SetGammaRamp",
    "GfxSetCloneRainEffectStatus",
    "GfxSetSetRainEffectStatus",
    "GfxSetCloneSnowEffectStatus",
    "GfxSetSetSnowEffectStatus",
    "DbgDumpLoopCounters",
    "SetDaylightFP",
    "SetGlobalLightAmbient",
    "SetGlobalLightDiffuse",
    "SetGlobalLightDirection",
    "DbgDestroyAllOrnamentalItemsRegions",
    "SetEffectOption",
    "ModifySharedBoolEffectParameterByName",
    "DbgSetDepthBias32",
};

// Entries are linked with the newest in front, so the names are collected and reversed before the
// comparison. A new row has to be added to TableOrder at the same position, which also gives it a
// RowWithoutDisplay test.
TEST(DisplayTableRecords, TheListRunsInTheReverseOfTheTablesOrderWithoutTablesOrDescriptions) {
    std::vector<std::string> names;
    for (const EScr::CLuaFunctionEntry* entry = ED::GetDisplayLuaFunctionList(); entry; entry = entry->next) {
        names.emplace_back(entry->name);
        // An entry carries no table name of its own, and its description is an empty string, not
        // null, so code that prints it needs no check.
        EXPECT_EQ(entry->table, nullptr) << entry->name;
        EXPECT_STREQ(entry->description, "") << entry->name;
        EXPECT_NE(entry->function, nullptr) << entry->name;
    }
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>(std::begin(TableOrder), std::end(TableOrder)));
}

TEST(DisplayTableRecords, ANullStateIsIgnored) {
    // No expectation is needed: the test passes if the call returns without touching the null
    // state.
    ED::RegisterDisplayLuaFunctions(nullptr);
}

// A script state with the table installed.
class CScript {
public:
    CScript() : L(EScr::CreateLuaState(nullptr, false)) { ED::RegisterDisplayLuaFunctions(L); }
    ~CScript() { EScr::CloseLuaState(L); }
    // The destructor closes the state, so a copy would close it a second time.
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Runs the text; false (with the message in `error`) when it raised an error. The results stay on the stack.
    bool Run(const std::string& text) {
        // Clears what the last run left behind, so that Results counts the values of this run
        // alone.
        lua_settop(L, 0);
        if (lua_dostring(L, text.c_str()) == 0)
            return true;
        // The error value lies on top of the stack. It need not be text, in which case a fixed
        // word takes its place, as building a std::string from a null pointer is not allowed.
        error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error";
        return false;
    }
    int Results() { return lua_gettop(L); }

    EScr::CLuaState* L;
    std::string error;
};

// One test for each name in TableOrder, run while neither the display globals nor a game display
// exists.
class RowWithoutDisplay : public testing::TestWithParam<const char*> {};

TEST_P(RowWithoutDisplay, ChangesNothingAndRaisesNoError) {
    // Checks the precondition first: if an earlier test had left a display behind, the rows would
    // reach it and the results below would mean nothing.
    ASSERT_EQ(ED::GetDisplayGlobals(), nullptr);
    ASSERT_EQ(GD::GetDisplay(), nullptr);
    // These values exist without a display, and the C++ setter for the depth bias works without
    // one too. Saving them shows whether a script row writes them although there is no display.
    const bool visibilityBits = ED::GetCalcVisibilityBits();
    float bias[2];
    ED::GetDepthBias32(bias[0], bias[1]);
    CScript script;
    // The leading "return" hands the row's results back to the script state, where they can be
    // counted.
    const std::string call = std::string("return Display.") + GetParam();
    // The argument lists cover a call with nothing, a negative number, more numbers than a row is
    // likely to need, a text in first place, and a text that looks like a path leading out of its
    // folder. Each row gets each list, whatever types it expects, and must not raise an error.
    for (const char* arguments : {"()", "(-1)", "(3, 2, 1, 0.5, 1, 1, 1, 1, 1, 1, 1, 1)",
                                  "('Default', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", "('../x', -1, 0.5)"}) {
        ASSERT_TRUE(script.Run(call + arguments)) << arguments << ": " << script.error;
        // This is the one row that answers something: it returns a single 0 for each argument
        // list, so scripts can calculate with the result even without a display. The other rows
        // return no value at all.
        if (std::strcmp(GetParam(), "GetDistanceToCamera") == 0) {
            ASSERT_EQ(script.Results(), 1) << arguments;
            EXPECT_TRUE(lua_isnumber(script.L, 1));
            EXPECT_EQ(lua_tonumber(script.L, 1), 0.0) << arguments;
        } else {
            EXPECT_EQ(script.Results(), 0) << arguments;
        }
    }
    // Compared once after the four calls, so a change made by one of them shows up here unless a
    // later call undid it. The bias is compared exactly, since it should not have been touched.
    EXPECT_EQ(ED::GetCalcVisibilityBits(), visibilityBits);
    float after[2];
    ED::GetDepthBias32(after[0], after[1]);
    EXPECT_EQ(after[0], bias[0]);
    EXPECT_EQ(after[1], bias[1]);
}

// The row names consist of letters and digits, so they can serve directly as test names.
INSTANTIATE_TEST_SUITE_P(DisplayTable, RowWithoutDisplay, testing::ValuesIn(TableOrder),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

struct SClassCase {
    const char* name;
    uint32_t id;
};

class DisplayClass : public testing::TestWithParam<SClassCase> {};

// Checks the registration in three directions: from name to id, from id to name, and from id to a
// new object. A class whose name is registered but which has no way to create an object fails in
// the last part.
TEST_P(DisplayClass, IsRegisteredUnderItsNameWithItsId) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    EXPECT_EQ(factory->GetIdentifierByName(GetParam().name), GetParam().id);
    const char* name = factory->GetClassName(GetParam().id);
    // Has to stop the test, as the comparison below would read through a null name.
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, GetParam().name);
    QN::IObject* made = factory->CreateObject(GetParam().id);
    EXPECT_NE(made, nullptr);
    // The factory hands the new object to the caller, so the test frees it. If creation failed,
    // deleting a null pointer does nothing, so the check above need not stop the test.
    delete made;
}

// Pairs each class name with a fixed id. The ids are written out instead of computed from the
// names, so a change in how ids are formed or registered shows up here.
INSTANTIATE_TEST_SUITE_P(
    DisplayTable, DisplayClass,
    testing::Values(SClassCase{"GD::CBuildingEffectsProps", 0xFC5B7F67},
                    SClassCase{"GD::CAlphaBlendingBehavior", 0xBDB4C703},
                    SClassCase{"GD::CLimitedAttachmentBannerBehaviorProps", 0x156D5E5D},
                    SClassCase{"GD::CLimitedAttachmentBannerBehavior", 0x1DE7EFFD},
                    SClassCase{"GD::CEffectSnowProps", 0x3101C3A3}, SClassCase{"GD::CEffectSnow", 0xE6F4B223},
                    SClassCase{"GD::CDisplayEffectRainProps", 0x2C96B613},
                    SClassCase{"GD::CDisplayEffectRain", 0x8D16CD43},
                    SClassCase{"GD::CDisplayEffectLightning", 0x72C52353},
                    SClassCase{"GD::CDisplayDorvain", 0xF0AB0013},
                    SClassCase{"GD::CCamouflageBehaviorProps", 0x15CB25AD},
                    SClassCase{"GD::CCamouflageBehavior", 0x26C048ED},
                    SClassCase{"GD::CBuildingBehaviorProps", 0x2A2142BD},
                    SClassCase{"GD::CBuildingBehavior", 0x076786DD},
                    SClassCase{"ED::CDisplayStaticEntity", 0x00814643},
                    SClassCase{"ED::CDisplayStaticWithHierarchy", 0x3D31B843},
                    SClassCase{"ED::CEffectParticleSystemProps", 0x124ACAED},
                    SClassCase{"ED::CEffectParticleSystem", 0x22C757DD},
                    SClassCase{"ED::CDisplayWaterfall", 0x338010F3},
                    SClassCase{"ED::CUVAnimBehavior", 0x257D793D},
                    SClassCase{"ED::CPermanentUVAnimBehavior", 0x162356CD},
                    SClassCase{"ED::CParticleEffectSwitchBehavior", 0xD6E2E097},
                    SClassCase{"ED::CParticleEffectAttachmentBehavior", 0x2DB43D17},
                    SClassCase{"ED::CHAnimEffectProps", 0x8D2B3BE7}, SClassCase{"ED::CHAnimEffect", 0x11E11B07},
                    SClassCase{"ED::CFlyingEffectProps", 0xFEB81B27}, SClassCase{"ED::CFlyingEffect", 0xFCD5C1E7},
                    SClassCase{"ED::CDisplayBuilding", 0x63AC07D4},
                    SClassCase{"ED::CWaterfallAnimationBehaviorProps", 0x38F70CA3},
                    SClassCase{"ED::CDisplayBehaviorWaterfallAnimation", 0x29B4B323},
                    SClassCase{"ED::CDisplayBehaviorMovement", 0x166A8A03},
                    SClassCase{"ED::CDisplayBehaviorBuildingAnimation", 0x72DD7A54},
                    SClassCase{"ED::CDisplayBehaviorAnimationNoBlending", 0x1304C08D},
                    SClassCase{"ED::CDisplayBehaviorAnimation", 0xB79FC943}),
    [](const testing::TestParamInfo<SClassCase>& info) {
        // Skips the four characters of "GD::" or "ED::", because colons are not allowed in test
        // names. A class from a namespace with a name of another length would need a different
        // offset.
        return std::string(info.param.name + 4);
    });

using GD::SGfxSetEffectStatus;

// A game display over empty configuration files and a script state with the table.
class DisplayTable : public DisplayTest::ConfigFolder {
protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        // The init data holds plain pointers, so the id managers have to outlive the display. They
        // are fixture members for that reason and go after TearDown has already reset the display.
        m_init.modelIds = m_models.get();
        m_init.animationIds = m_animations.get();
        // The script state is made without a display; a test that needs one calls MakeDisplay, so
        // rows can also be run before there is any.
        L = EScr::CreateLuaState(nullptr, false);
        ED::RegisterDisplayLuaFunctions(L);
    }
    void TearDown() override {
        // The state is closed first, so no script can run while the display goes. The
        // configuration folder follows last, after the display that was made over it.
        EScr::CloseLuaState(L);
        m_display.reset();
        ConfigFolder::TearDown();
    }

    // Mounts the configuration folder before the display is created, so that its files can be
    // found. Calling this in the test instead of in SetUp leaves room for steps that have to come
    // before the display.
    GD::CDDisplay& MakeDisplay() {
        Mount();
        m_display.reset(static_cast<GD::CDDisplay*>(GD::CreateDisplay(m_init)));
        return *m_display;
    }

    // A failing assert leaves this helper but not the calling test, which carries on with its own
    // checks. The Lua message is printed with the failure.
    void Run(const char* script) { ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1); }

    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animations{QN::CIDManagerEx::Create()};
    GD::SDisplayInitData m_init;
    std::unique_ptr<GD::CDDisplay> m_display;
    EScr::CLuaState* L = nullptr;
};

struct SWeatherRows {
    const char* name;
    const char* set;
    const char* clone;
    // Pointers to the getters let one test body serve both effects: `effect` is the one the rows
    // should change, `other` the one that must stay as it was.
    GD::CGlobalEffect* (GD::CGlobalEffects::*effect)() const;
    GD::CGlobalEffect* (GD::CGlobalEffects::*other)() const;
};

class WeatherRows : public DisplayTable, public testing::WithParamInterface<SWeatherRows> {};

TEST_P(WeatherRows, SetAndCloneReachTheirEffectOnlyAndIgnoreNegativeSets) {
    const SWeatherRows& rows = GetParam();
    GD::CDDisplay& display = MakeDisplay();
    // The display keeps both effects until TearDown, so these references show each later change
    // made by the scripts.
    const GD::CGlobalEffect& effect = *(display.GetGlobalEffects()->*rows.effect)();
    const GD::CGlobalEffect& other = *(display.GetGlobalEffects()->*rows.other)();
    const std::string set = std::string("Display.") + rows.set;
    const std::string clone = std::string("Display.") + rows.clone;
    // The set row takes the index and three values; the clone row takes the target first and then
    // the source, so (5, 2) copies entry 2 to entry 5. The calls with a negative index, whether
    // target or source, must change nothing.
    Run((set + "(2, 0.25, 0.75, 1)\n" + set + "(-1, 9, 9, 9)\n" + clone + "(5, 2)\n" + clone + "(-1, 2)\n" + clone +
         "(1, -1)\n")
            .c_str());
    // Writing entry 5 grows the table to 6 entries, 0 to 5, although just entry 2 had been set
    // before. The count is asserted because the lines below read entries up to 5.
    ASSERT_EQ(effect.GetStatusCount(), 6u);
    EXPECT_EQ(effect.GetStatus(2), (SGfxSetEffectStatus{{0.25f, 0.75f, 1.0f}}));
    EXPECT_EQ(effect.GetStatus(5), effect.GetStatus(2));
    // Entry 1 was the target of the clone from -1 and still has the starting values, as does entry
    // 0, which was created on the way when the table grew.
    EXPECT_EQ(effect.GetStatus(1), SGfxSetEffectStatus{});
    EXPECT_EQ(effect.GetStatus(0), SGfxSetEffectStatus{});
    // The other effect has no entries, so the rows did not write to both.
    EXPECT_EQ(other.GetStatusCount(), 0u);

    // A source beyond the table copies entry 0.
    Run((set + "(0, 0.5, 0.5, 0.5)\n" + clone + "(3, 40)\n").c_str());
    EXPECT_EQ(effect.GetStatus(3), (SGfxSetEffectStatus{{0.5f, 0.5f, 0.5f}}));
}

TEST_P(WeatherRows, WithoutAGameDisplayTheyDoNothingAndRaiseNoError) {
    const SWeatherRows& rows = GetParam();
    // These calls come before there is a display. The display is made afterwards, and its count of
    // 0 shows that the calls were dropped and not kept for later.
    Run((std::string("Display.") + rows.set + "(2, 0.25, 0.75, 1)\nDisplay." + rows.clone + "(5, 2)\n").c_str());
    GD::CDDisplay& display = MakeDisplay();
    EXPECT_EQ((display.GetGlobalEffects()->*rows.effect)()->GetStatusCount(), 0u);
}

// The two cases mirror each other: rain is checked against snow and snow against rain, so rows
// wired to the wrong effect fail in both.
INSTANTIATE_TEST_SUITE_P(
    DisplayTable, WeatherRows,
    testing::Values(SWeatherRows{"Rain", "GfxSetSetRainEffectStatus", "GfxSetCloneRainEffectStatus",
                                 &GD::CGlobalEffects::GetRain, &GD::CGlobalEffects::GetSnow},
                    SWeatherRows{"Snow", "GfxSetSetSnowEffectStatus", "GfxSetCloneSnowEffectStatus",
                                 &GD::CGlobalEffects::GetSnow, &GD::CGlobalEffects::GetRain}),
    [](const testing::TestParamInfo<SWeatherRows>& info) { return std::string(info.param.name); });

// The rows that reach the game display itself.
TEST_F(DisplayTable, GetDistanceToCameraAnswersZeroForAnEntityWithoutADisplayObject) {
    MakeDisplay();
    // First round: a display exists but no game logic is attached. The row still has to return a
    // number, so the type is checked before the value.
    ASSERT_EQ(luaL_dostring(L, "return Display.GetDistanceToCamera(65541)"), 0);
    ASSERT_TRUE(lua_isnumber(L, -1));
    EXPECT_EQ(lua_tonumber(L, -1), 0.0);
    // Removes the first answer, so that the second round reads its own result from the top of the
    // stack.
    lua_settop(L, 0);

    LogicTest::CAsciiWorld world({"######", "#....#", "######"});
    m_display->AttachGameLogic(&world.Logic());
    // Confirms that attaching created the logic globals; without them the second call would merely
    // repeat the first round.
    ASSERT_NE(ED::GetLogicGlobals(), nullptr);
    ASSERT_EQ(luaL_dostring(L, "return Display.GetDistanceToCamera(65541)"), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 0.0);
    // The world is local to the test while the display lives until TearDown, so the display lets
    // go of it before it is destroyed.
    m_display->AttachGameLogic(nullptr);
}

// Counts DestroyAll calls; shows nothing.
class CCountingVisibleEntities final : public ED::IVisibleEntityManager {
public:
    // The one thing this manager records. The other overrides are empty or answer that there is
    // nothing, so they have no influence on the count.
    int destroyAllCalls = 0;

    void Release() override {}
    void Update(int32_t, float, ED::CVisibleRegionGrid&) override {}
    void RenderOrnamentalItems(ED::CVisibleRegionGrid&) override {}
    ED::CEntity* GetEntity(uint32_t) override { return nullptr; }
    bool GetEntityPosition(uint32_t, float&, float&) override { return false; }
    void RetintChangedRegions() override {}
    void DestroyAll() override { ++destroyAllCalls; }
};

TEST_F(DisplayTable, DbgDestroyAllOrnamentalItemsRegionsEmptiesTheVisibleEntityManager) {
    MakeDisplay();
    Run("Display.DbgDestroyAllOrnamentalItemsRegions()");  // no logic globals: nothing
    LogicTest::CAsciiWorld world({"######", "#....#", "######"});
    m_display->AttachGameLogic(&world.Logic());
    // The manager that belongs to the globals is kept aside, so that it can be put back once the
    // count is read.
    ED::IVisibleEntityManager* own = ED::GetLogicGlobals()->visibleEntities;
    CCountingVisibleEntities counting;
    ED::GetLogicGlobals()->visibleEntities = &counting;
    Run("Display.DbgDestroyAllOrnamentalItemsRegions()");
    // Exactly one call arrives: the script run before the world was attached had no manager to
    // reach and is not made up for later.
    EXPECT_EQ(counting.destroyAllCalls, 1);
    // Has to happen before the detach: `counting` lives on the stack, and the globals should be
    // taken down with the manager they were created with.
    ED::GetLogicGlobals()->visibleEntities = own;
    m_display->AttachGameLogic(nullptr);
}

TEST_F(DisplayTable, LoadAllModelsAsksForEveryNamedModel) {
    MakeDisplay();
    // The name is added after the display was made, into the same manager the display got through
    // its init data, so the row has to look through the names at the time of the call.
    m_models->AddID("Crate", 0);
    Run("Display.LoadAllModels()\nDisplay.ReloadAllTerrainTextures()");
    // There is no model behind the name, so loading fails, and the log line naming "Crate" is the
    // proof that it was asked for. A failed load is logged and does not raise a script error,
    // since Run would have reported one.
    EXPECT_NE(LogText().find("Model \"Crate\" not loaded"), std::string::npos);
}

}  // namespace
