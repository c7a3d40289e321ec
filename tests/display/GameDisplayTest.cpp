/*
 * Checks the life of the game display: it reads its files and publishes global singletons when
 * made, takes a game logic and gives it back, and clears those singletons when it goes. The
 * fixture writes a folder of configuration files, which a test may change before Make mounts it
 * and constructs the display. An ASCII map supplies a real logic where one is needed, and
 * stack-built frames, clumps and a camera replace the engine's for the distance queries. The last
 * tests cover the weather handler's account of a blend between two graphics sets.
 */
#include "display/GameDisplay.h"

#include "AnimationLengthsFixture.h"
#include "DisplayTestFolder.h"
#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/DisplayBase.h"
#include "display/DisplayIds.h"
#include "display/GameGlobals.h"
#include "display/GlobalEffects.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Entity.h"
#include "display/Model.h"
#include "display/ResourceManager.h"
#include "display/VisibleEntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/TerrainDisplay.h"
#include "logic/world/AsciiWorld.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpClump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class GameDisplay : public DisplayTest::ConfigFolder {
protected:
    // XD_Rubble and PU_Serf_Walk are the first names in their tables and get id 1, which the tests
    // use directly. The effects file sets nothing but the destruction model, so all other building
    // values seen by the tests are defaults.
    void SetUp() override {
        ConfigFolder::SetUp();
        m_models->AddID("XD_Rubble", 0);
        m_animations->AddID("PU_Serf_Walk", 0);
        m_init.modelIds = m_models.get();
        m_init.animationIds = m_animations.get();
        // Only passed on, never read here: any address marks it.
        m_init.buildingBannersProps = reinterpret_cast<const QN::IIDGroups*>(&m_word11);
        Set("BuildingEffects.xml", "<root><DestroyEffect>XD_Rubble</DestroyEffect></root>");
        Set("../Graphics/Animations/PU_Serf_Walk.anm", DisplayTest::AnimationFile(0.8f));
    }

    // Files have to be set or removed before this call; what is written later comes too late for
    // the constructor.
    std::unique_ptr<GD::CDDisplay> Make() {
        Mount();
        return std::unique_ptr<GD::CDDisplay>(static_cast<GD::CDDisplay*>(GD::CreateDisplay(m_init)));
    }

    static std::vector<std::string> Map() {
        return {"##########", "#........#", "#........#", "##########"};
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animations{QN::CIDManagerEx::Create()};
    GD::SDisplayInitData m_init;
    int m_word11 = 0;
};

TEST_F(GameDisplay, ConstructionReadsTheFilesAndPublishesTheSingletons) {
    auto display = Make();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GD::GetDisplay(), display.get());
    ASSERT_NE(ED::GetDisplayGlobals(), nullptr);
    EXPECT_EQ(ED::GetDisplayGlobals()->modelIds, m_models.get());
    EXPECT_NE(ED::GetDisplayGlobals()->displayProps, nullptr);
    EXPECT_NE(ED::GetDisplayGlobals()->modelsProps, nullptr);
    ASSERT_NE(GD::GetGameGlobals(), nullptr);
    EXPECT_EQ(GD::GetGameGlobals()->GetEntitiesDisplayView(), &m_word11);
    // Rubble is the only destruction effect in the file, so the pick has one possible outcome.
    EXPECT_EQ(display->PickDestroyModel(), 1u);
    // Not in the file written by SetUp, so this is the default.
    EXPECT_FLOAT_EQ(display->GetHealthNoDamage(), 0.5f);
    // The 0.8 seconds come from the animation file written in SetUp. Id 2 in the next check has no
    // animation and gives 0 instead of failing.
    EXPECT_FLOAT_EQ(display->GetAnimationDuration(1), 0.8f);
    EXPECT_FLOAT_EQ(display->GetAnimationLength(2), 0.0f);
    EXPECT_FALSE(display->WantsExtraRenderSwitches());
    display.reset();
    EXPECT_EQ(GD::GetDisplay(), nullptr);
    EXPECT_EQ(ED::GetDisplayGlobals(), nullptr);
    EXPECT_EQ(GD::GetGameGlobals(), nullptr);
}

struct CMissingCase {
    const char* name;
    const char* file;
    const char* contents;  // null: the file is missing
};

// Takes over the complete, valid folder of GameDisplay and spoils a single file per case, so a
// throw can be put down to that file.
class GameDisplayFaults : public GameDisplay, public testing::WithParamInterface<CMissingCase> {};

TEST_P(GameDisplayFaults, AMissingOrMalformedFileThrowsAndLeavesNothing) {
    const CMissingCase& c = GetParam();
    if (c.contents)
        Set(c.file, c.contents);
    else
        Remove(c.file);
    // When a constructor throws, the destructor of that object does not run. Whatever was
    // published up to then has to be withdrawn on the way out, which the three checks below
    // confirm.
    EXPECT_THROW(Make(), QN::CException);
    EXPECT_EQ(GD::GetDisplay(), nullptr);
    EXPECT_EQ(ED::GetDisplayGlobals(), nullptr);
    EXPECT_EQ(GD::GetGameGlobals(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameDisplayFaults,
    testing::Values(CMissingCase{"DisplayMissing", "Display.xml", nullptr},
                    CMissingCase{"ModelsMalformed", "Models.xml", "<root><Model id=\"A\"></root>"},
                    CMissingCase{"BuildingEffectsMissing", "BuildingEffects.xml", nullptr},
                    CMissingCase{"BuildingEffectsMalformed", "BuildingEffects.xml", "<root><DamageEffect>"}),
    [](const testing::TestParamInfo<CMissingCase>& info) { return std::string(info.param.name); });

TEST_F(GameDisplay, UpdateAndRenderDoNothingWhileNoLogicIsAttached) {
    auto display = Make();
    display->Update(3, 0.3f, 1.0);
    display->Render(1.0f);
    display->MakeStatisticsSummary();
    EXPECT_EQ(display->GetStatisticsText(), "");
    EXPECT_EQ(display->GetDisplayLogic(), nullptr);
    EXPECT_FALSE(display->IsAttached());
}

// The second attach happens without a detach in between, so it has to replace the first display
// logic by itself. Everything published for the logic is then checked once, and must be gone after
// attaching null.
TEST_F(GameDisplay, AttachingTwiceThenDetachingLeavesNothingBehind) {
    auto display = Make();
    LogicTest::CAsciiWorld world(Map());
    display->AttachGameLogic(&world.Logic());
    ED::IDisplayLogic* first = display->GetDisplayLogic();
    ASSERT_NE(first, nullptr);
    display->AttachGameLogic(&world.Logic());
    ASSERT_NE(display->GetDisplayLogic(), nullptr);
    EXPECT_TRUE(display->IsAttached());
    EXPECT_EQ(display->GetWeatherSource(), world.Logic().GetWeatherHandler());
    ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->engineLogic, &world.Engine());
    EXPECT_NE(logic->entitiesDisplay, nullptr);
    EXPECT_NE(logic->effectsDisplay, nullptr);
    EXPECT_EQ(logic->landscape, world.Engine().GetLandscape());
    ASSERT_NE(logic->terrain, nullptr);
    EXPECT_EQ(logic->terrain, world.Engine().GetTerrainDisplay());
    EXPECT_FALSE(logic->terrain->GetBlocking().IsEmpty());
    EXPECT_FALSE(logic->terrain->GetVertexColors().IsEmpty());
    EXPECT_NE(logic->regionInfo, nullptr);
    EXPECT_EQ(logic->clumps.capacity(), 256u);
    uint32_t width = 0, height = 0;
    display->GetWorldSize(width, height);
    // The terrain has one more vertex than it has cells along each side, so the world size is the
    // vertex count less one.
    EXPECT_EQ(width + 1, world.Engine().GetTerrainHiRes()->GetSizeX());
    EXPECT_EQ(height + 1, world.Engine().GetTerrainHiRes()->GetSizeY());
    display->Update(1, 0.1f, 0.5);
    display->Render(0.5f);
    display->AttachGameLogic(nullptr);
    EXPECT_FALSE(display->IsAttached());
    EXPECT_EQ(display->GetWeatherSource(), nullptr);
    EXPECT_EQ(display->GetDisplayLogic(), nullptr);
    EXPECT_EQ(ED::GetLogicGlobals(), nullptr);
}

TEST_F(GameDisplay, DestroyingWhileAttachedDetachesFirst) {
    auto display = Make();
    LogicTest::CAsciiWorld world(Map());
    display->AttachGameLogic(&world.Logic());
    // Destroys the display while the world is still alive; left to the end of the scope, the world
    // would go first.
    display.reset();
    EXPECT_EQ(ED::GetLogicGlobals(), nullptr);
    EXPECT_EQ(GD::GetDisplay(), nullptr);
}

TEST_F(GameDisplay, ResetGfxSetsMakesTheGlobalEffectsAnew) {
    auto display = Make();
    // Gives the rain one entry so that the count of 0 afterwards means something. The effects are
    // fetched again from the display after the reset, as the old object has been replaced.
    display->GetGlobalEffects()->GetRain()->SetStatus(3, {{1.0f, 2.0f, 3.0f}});
    display->ResetGfxSets(false);
    EXPECT_EQ(display->GetGlobalEffects()->GetRain()->GetStatusCount(), 0u);
}

TEST_F(GameDisplay, TheCameraQueriesAnswerZeroWithoutACamera) {
    auto display = Make();
    // The values are set to 1 before each query, so a query that left its arguments untouched
    // would give a sum of 3 and fail.
    float x = 1, y = 1, z = 1;
    display->GetCameraPosition(x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);
    x = y = z = 1;
    display->GetCameraUp(x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);
    x = y = z = 1;
    display->GetCameraAt(x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);
    x = y = z = 1;
    display->GetCameraTarget(x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(display->GetDistanceToCamera(17), 0.0f);
    display->LoadAllModels();
}

// A display entity at a frame of the test's, or without a model.
class CFakeEntity final : public ED::CEntity {
public:
    // Sets the id directly instead of taking it from a logic entity; BindLogic does nothing, so no
    // logic is needed.
    CFakeEntity(uint32_t id, RpClump* model) {
        m_entityId = id;
        SetModelInstance(model, nullptr);
    }
    // The test's clump is no engine object.
    ~CFakeEntity() override { DropModelInstance(); }
    void BindLogic(EGL::IEntityDisplay*) override {}
};

// Shows the entities it was given, by id.
class CFakeVisibleEntities final : public ED::IVisibleEntityManager {
public:
    std::vector<CFakeEntity*> entities;

    void Release() override {}
    void Update(int32_t, float, ED::CVisibleRegionGrid&) override {}
    void RenderOrnamentalItems(ED::CVisibleRegionGrid&) override {}
    // Compares the whole id, serial included: 0x20005 does not find the entity 0x10005 although
    // the lower half is the same.
    ED::CEntity* GetEntity(uint32_t id) override {
        for (CFakeEntity* entity : entities)
            if (entity->GetEntityID() == id)
                return entity;
        return nullptr;
    }
    bool GetEntityPosition(uint32_t, float&, float&) override { return false; }
    void RetintChangedRegions() override {}
    void DestroyAll() override {}
};

// A frame whose world matrix sits at the point; the caller makes it its own root (no engine needed).
RwFrame FrameAt(float x, float y, float z) {
    // The frame is returned by value, so it cannot point root at itself here: the pointer could be
    // left aiming at the local. The caller sets it once the frame has its final address.
    RwFrame frame{};
    frame.ltm.pos = {x, y, z};
    return frame;
}

TEST_F(GameDisplay, TheDistanceToCameraIsFromTheCameraToTheEntitysModel) {
    auto display = Make();
    LogicTest::CAsciiWorld world(Map());
    display->AttachGameLogic(&world.Logic());
    ASSERT_NE(ED::GetLogicGlobals(), nullptr);
    // The two points differ by 3, 4 and 12, and the root of 9 + 16 + 144 is 13.
    RwFrame cameraFrame = FrameAt(100.0f, 200.0f, 300.0f);
    RwFrame modelFrame = FrameAt(103.0f, 204.0f, 312.0f);
    cameraFrame.root = &cameraFrame;
    modelFrame.root = &modelFrame;
    RwCamera camera{};
    camera.object.object.parent = &cameraFrame;
    RpClump model{};
    model.object.parent = &modelFrame;
    // Declared after the clump and the frames, so the entities are destroyed first and let go of
    // the model while it still exists.
    CFakeEntity withModel(0x10005, &model), withoutModel(0x10006, nullptr);
    CFakeVisibleEntities shown;
    shown.entities = {&withModel, &withoutModel};

    // Without the visible entities nothing has a display object.
    display->SetDisplayCamera(&camera);
    EXPECT_EQ(display->GetDistanceToCamera(0x10005), 0.0f);
    ED::GetLogicGlobals()->visibleEntities = &shown;
    EXPECT_FLOAT_EQ(display->GetDistanceToCamera(0x10005), 13.0f);
    EXPECT_EQ(display->GetDistanceToCamera(0x20005), 0.0f);  // another serial: not shown
    EXPECT_EQ(display->GetDistanceToCamera(0x10006), 0.0f);  // no model
    display->SetDisplayCamera(nullptr);
    EXPECT_EQ(display->GetDistanceToCamera(0x10005), 0.0f);
    // The manager is a local of this test, so the globals must drop it before the display takes
    // its logic apart.
    ED::GetLogicGlobals()->visibleEntities = nullptr;
    display->AttachGameLogic(nullptr);
    EXPECT_EQ(display->GetDistanceToCamera(0x10005), 0.0f);
}

// Makes only the resource manager, over the globals' model ids.
class CResourceMaker final : public ED::IDisplayServiceMaker {
public:
    // Called for each service in turn; every other one is left unmade, so the display in this test
    // has a resource manager and nothing else.
    void Make(ED::EDisplayService service, ED::CGlobalsBaseEx& globals) override {
        if (service == ED::EDisplayService::ResourceManager)
            globals.resourceManager = new ED::CResourceManager(globals);
    }
    // Clears the pointer as well, so the globals do not keep the address of a deleted manager.
    void Destroy(ED::EDisplayService service, ED::CGlobalsBaseEx& globals) override {
        if (service == ED::EDisplayService::ResourceManager) {
            delete globals.resourceManager;
            globals.resourceManager = nullptr;
        }
    }
};

TEST_F(GameDisplay, LoadAllModelsLoadsEveryNamedModelNotInTheCache) {
    Mount();
    // Declared before the display, which still needs it to destroy the service it made.
    CResourceMaker maker;
    auto display = std::make_unique<GD::CDDisplay>(m_init, maker);
    ED::CResourceManager* resources = ED::GetDisplayGlobals()->resourceManager;
    ASSERT_NE(resources, nullptr);
    // XD_Rubble (1) is in the cache; ids 3 and 4 stay unused; two names come after the cache was sized.
    EXPECT_EQ(resources->GetModelCache().size(), 2u);
    // An empty model is enough to mark id 1 as cached. Its address is kept to show that loading
    // neither replaces nor reloads it.
    resources->GetModelCache()[1] = std::make_unique<ED::CModel>(nullptr);
    const ED::CModel* kept = resources->GetModelCache()[1].get();
    m_models->AddID("Crate", 2);
    m_models->AddID("..\\Outside", 5);
    m_models->AddID("Barrel", 6);
    display->LoadAllModels();
    const std::string log = LogText();
    // The cache had places for ids 0 and 1; the highest id is now 6, so it must have grown to 7.
    // The gap at 3 and 4 has no names and stays empty without a message.
    ASSERT_EQ(resources->GetModelCache().size(), 7u);
    EXPECT_EQ(resources->GetModelCache()[1].get(), kept);
    EXPECT_EQ(log.find("XD_Rubble.dff"), std::string::npos) << log;
    // Each named one is asked for and stays empty: these came after "Models.xml" and have no entry.
    EXPECT_NE(log.find("Model \"Crate\" not loaded: it has no entry"), std::string::npos) << log;
    EXPECT_NE(log.find("Model \"Barrel\" not loaded: it has no entry"), std::string::npos) << log;
    EXPECT_NE(log.find("Model \"..\\Outside\" not loaded: the name is not a file name."), std::string::npos) << log;
    for (uint32_t id = 2; id < 7; ++id)
        EXPECT_EQ(resources->GetModelCache()[id], nullptr) << id;
}

TEST(WeatherGfxSetTransition, WithoutABlendBothSetsAreTheCurrentOne) {
    GGL::CWeatherHandler weather;
    // Filled with nines so that the zeros below must have been written by the call.
    GGL::SGfxSetTransition transition{9, 9, 9, 9};
    weather.GetGfxSetTransition(transition);
    EXPECT_EQ(transition.oldSet, 0);
    EXPECT_EQ(transition.newSet, 0);
    EXPECT_EQ(transition.startTurn, 0);
    EXPECT_EQ(transition.duration, 0);
    weather.AddElement(GGL::WeatherStateRain, 100, true, 0, 2, 0);
    weather.GetGfxSetTransition(transition);
    EXPECT_EQ(transition.oldSet, 2);
    EXPECT_EQ(transition.newSet, 2);
}

TEST(WeatherGfxSetTransition, ABlendInProgressGivesBothSetsItsStartAndLength) {
    GGL::CWeatherHandler weather;
    weather.AddElement(GGL::WeatherStateDry, 10, true, 0, 1, 0);
    // The fifth arguments, 1 and 3, are the sets expected back, and the final 20 is the length of
    // the blend.
    weather.AddElement(GGL::WeatherStateSnow, 10, true, 5, 3, 20);
    bool seen = false;
    // The turn in which the blend begins is left open; the loop stops at the first tick that shows
    // two different sets. Should none appear in 20 ticks, the checks inside never run, so seen is
    // tested at the end.
    for (int turn = 0; turn < 20 && !seen; ++turn) {
        weather.Tick();
        GGL::SGfxSetTransition transition;
        weather.GetGfxSetTransition(transition);
        if (transition.oldSet != transition.newSet) {
            seen = true;
            EXPECT_EQ(transition.oldSet, 1);
            EXPECT_EQ(transition.newSet, 3);
            EXPECT_EQ(transition.duration, 20);
        }
    }
    EXPECT_TRUE(seen);
}

}  // namespace
