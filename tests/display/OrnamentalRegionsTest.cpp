// The visible-entity manager hands the ornamental entities of the visible
// regions to the display globals' ornamental items while their system is
// on: a region is built when first seen and again when the logic's change
// count of it moves, list B then leaves the ornamental entities out, and
// the collection gives the service one instance per entity. Also the game's
// own ornamental effect and models.
#include "ModelTestEngine.h"

#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/DisplayStaticEntity.h"
#include "display/GlobalsLogic.h"
#include "display/ResourceManager.h"
#include "display/RenderSettings.h"
#include "display/RenderStatistics.h"
#include "display/VisibleEntityManager.h"
#include "display/VisibleRegionGrid.h"
#include "display/ornamental/OrnamentalItems.h"
#include "logic/engine/GLEEntitiesDisplay.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The world's entity view, keeping the masks it was asked with.
class CMaskedEntities final : public EGL::IEntitiesDisplay {
public:
    // Notes the mask, then lets the real view answer, so the manager works on real entities while
    // the tests can compare which queries an update made and in what order.
    std::unique_ptr<EGL::IEntityDisplayIterator> CreateRegionIterator(int32_t x, int32_t y, uint32_t mask,
                                                                      uint32_t flags) override {
        masks.push_back(mask);
        return m_world.CreateRegionIterator(x, y, mask, flags);
    }
    std::unique_ptr<EGL::IGLEEntityIDIterator> CreateAreaIterator(float x1, float y1, float x2, float y2,
                                                                  uint32_t flags) override {
        return m_world.CreateAreaIterator(x1, y1, x2, y2, flags);
    }
    EGL::IEntityDisplay* GetEntityDisplay(uint32_t id) override { return m_world.GetEntityDisplay(id); }

    std::vector<uint32_t> masks;

private:
    EGL::CGLEEntitiesDisplay m_world;
};

// A square map of side rows, each side characters long, walled with '#' along its edge and open
// inside. OpenMap(96) leaves cells 1 to 94 open in both directions, so the low cells the tests use
// (5 to 22, and 50) are clear of the wall.
std::vector<std::string> OpenMap(int side) {
    std::vector<std::string> rows(size_t(side), std::string(size_t(side), '.'));
    for (int i = 0; i < side; ++i) {
        rows.front()[size_t(i)] = rows.back()[size_t(i)] = '#';
        rows[size_t(i)].front() = rows[size_t(i)].back() = '#';
    }
    return rows;
}

const char* const Box = "frame F\nmaterial M\ngeometry G normals uvsets 1\nbox G M 10 10 20 centre 0 0 20\natomic F G\n";

// Sets up one ornamental entity type, the grass, from its model through its display properties to
// the display globals. A test places entities first, then either calls MakeManager and drives the
// visible-entity manager directly, or creates a whole display logic that brings its own.
class OrnamentalRegions : public DisplayTest::ModelEngine {
protected:
    void SetUp() override {
        // The capabilities have to be in the profile before StartEngine, since they decide whether
        // the effects run with shaders or with the fixed function. The assertion after the start
        // stops the test early if the shader path was not taken.
        ModelLoadingTest::Profile().caps.VertexShaderVersion = 0xFFFE0101;
        ModelLoadingTest::Profile().caps.PixelShaderVersion = 0xFFFF0101;
        ModelLoadingTest::Profile().caps.MaxVertexShaderConst = 256;
        StartEngine();
        ASSERT_FALSE(QNRw::GetEngine()->effects->UsesFixedFunction());
        SetModels("<root><Model id=\"Grass\"><OrnamentalItem>true</OrnamentalItem>"
                  "<OrnamentalItemEffect>OrnamentalItem</OrnamentalItemEffect></Model>"
                  "<Model id=\"XD_Plant1\"/><Model id=\"XD_Pebble1\"/></root>");
        WriteModel("Grass", Box);
        dir.WriteFile("data/Config/Logic.xml", "<root/>");
        world = std::make_unique<LogicTest::CAsciiWorld>(OpenMap(96));
        auto props = EntitiesTest::TestObjectProps();
        // Bit 6 is 0x40, the mask of the query the tests expect whenever the ornamental entities
        // of a region are gathered.
        props->accessCategory = 6;
        grassType = world->AddType("XD_TestGrass", std::move(props));
        grassProps.displayClass = ED::CDisplayStaticEntity::ClassId;
        grassProps.model = modelIds->GetIDByName("Grass");
        // The table is indexed by entity type, so it needs grassType + 1 entries to hold the grass
        // at its own index; all the lower types stay null. It stores a plain pointer to
        // grassProps, which therefore is a member and outlives the table.
        types.props.assign(grassType + 1, nullptr);
        types.props[grassType] = &grassProps;
        // The globals are filled before CGlobalsBaseEx is made from them on the next line.
        globals.entityTypeFlagsView = &types;
        display = std::make_unique<ED::CGlobalsBaseEx>(globals);
        ASSERT_NE(display->ornamentalItems, nullptr);
        // Both bits are off-switches: setting the first turns the fog of war off, while clearing
        // the second turns the ornamental system on.
        display->renderSettings->SetSwitchBits(ED::SwitchFogOfWarOff);
        display->renderSettings->ClearSwitchBits(ED::SwitchOrnamentalItemsSystemOff);
    }
    void TearDown() override {
        // The manager goes first, because its sources point to the world's region info and to the
        // display's settings and resource manager.
        manager.reset();
        world.reset();
        display.reset();
    }
    // Call this after the display and world exist, as the sources take plain pointers from both.
    // Only region (0, 0) is marked visible, so entities elsewhere on the map must not show up in
    // the results.
    void MakeManager() {
        ED::SVisibleEntitySources sources;
        sources.types = &types;
        sources.settings = display->renderSettings;
        sources.context.resources = display->resourceManager;
        sources.regionInfo = world->Engine().GetRegionInfo();
        manager = std::make_unique<ED::CVisibleEntityManager>(logic, std::move(sources));
        grid.Reset();
        grid.Mark(0, 0, {0, 0, 32, 32}, 0xFFFF);
    }
    // The instances the service collected of the grass's kind.
    size_t Collected() {
        // Each call collects anew: after a sixth entity the test expects 6 and not 5 + 6 = 11. The
        // size checks below make a missing or empty list count as 0 instead of being indexed.
        manager->RenderOrnamentalItems(grid);
        const ED::OrnamentalInstanceLists& lists = display->ornamentalItems->GetInstanceLists();
        return lists.size() > 1 && !lists[1].empty() ? lists[1][0].size() : 0;
    }

    std::unique_ptr<LogicTest::CAsciiWorld> world;
    uint32_t grassType = 0;
    ED::CDisplayEntityProps grassProps;
    GGlue::CEntitiesDisplayTable types;
    std::unique_ptr<ED::CGlobalsBaseEx> display;
    CMaskedEntities logic;
    ED::CVisibleRegionGrid grid;
    std::unique_ptr<ED::CVisibleEntityManager> manager;
};

TEST_F(OrnamentalRegions, TheVisibleRegionsOrnamentalEntitiesReachTheServiceAndARegionChangeRebuildsThem) {
    ASSERT_EQ(display->ornamentalItems->GetBatchCount(), 2u);
    // Cells (5, 5) to (9, 5), all inside the one region that MakeManager marks.
    for (int i = 0; i < 5; ++i)
        world->Create(grassType, LogicTest::CAsciiWorld::CellPoint(5 + i, 5), 0);
    world->Create(grassType, LogicTest::CAsciiWorld::CellPoint(50, 5), 0);  // another region
    MakeManager();
    manager->Update(1, 0.1f, grid);
    // 0x1E covers bits 1 to 4, 0x20 is bit 5 and 0x40 is bit 6. The grass is of category 6, so the
    // first two queries pass it over and the third, made when the region is built, finds it.
    EXPECT_EQ(logic.masks, (std::vector<uint32_t>{0x1E, 0x20, 0x40})) << "list B without the ornamental entities";
    EXPECT_EQ(manager->GetEntityCount(), 0u) << "no display entity for them";
    EXPECT_EQ(Collected(), 5u);

    manager->Update(2, 0.2f, grid);
    // Three queries from the first update and two from this one make five. The 0x40 query is the
    // one left out, as the region's change count stands still.
    EXPECT_EQ(logic.masks.size(), 5u) << "the region did not change: not built again";
    // Creating an entity in the visible region moves its change count, so the next update has to
    // ask with 0x40 again.
    world->Create(grassType, LogicTest::CAsciiWorld::CellPoint(12, 12), 0);
    manager->Update(3, 0.3f, grid);
    EXPECT_EQ(logic.masks.back(), 0x40u);
    EXPECT_EQ(Collected(), 6u);

    display->renderSettings->SetSwitchBits(ED::SwitchOrnamentalItemsSystemOff);
    manager->Update(4, 0.4f, grid);
    // The six grass entities of the visible region turn into ordinary display entities; the one at
    // cell (50, 5) is still not counted.
    EXPECT_EQ(manager->GetEntityCount(), 6u) << "the system off: shown as display entities";
}

// The instances the display logic's passes draw: constants from register 13, four an instance.
uint32_t InstancesDrawn() {
    // Adds up the registers of all matching uploads before dividing, so the split into batches
    // does not matter: seven instances take 28 registers, and 28 / 4 is 7. The log keeps growing,
    // so it has to be cleared before the frame that is to be measured.
    uint32_t registers = 0;
    for (const D3D9::CallEntry& entry : D3D9::RecordingDevice(RwD3D9GetDevice())->Log().Entries())
        if (entry.call == D3D9::Call::SetVertexShaderConstantF && entry.args[0] == ED::OrnamentalFirstRegister)
            registers += entry.args[1];
    return registers / 4;
}

TEST_F(OrnamentalRegions, TheDisplayLogicDrawsThemInItsPassesWhileTheSwitchIsOn) {
    for (int i = 0; i < 7; ++i)
        world->Create(grassType, LogicTest::CAsciiWorld::CellPoint(10 + 2 * i, 12), 0);
    // This local hides the fixture's recording view of the same name. The display logic has its
    // own visible-entity manager, so MakeManager is not used here, and the object is given back
    // with Release at the end.
    ED::IDisplayLogic* logic = ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()});
    ASSERT_NE(logic, nullptr);
    ED::CGlobalsLogicEx* logicGlobals = static_cast<ED::CDisplayLogic*>(logic)->GetLogicGlobals();
    ASSERT_NE(logicGlobals->visibleEntities, nullptr);
    // The camera 3000 above the region's middle, looking down.
    RwCamera* camera = display->cameraEx->GetEngineCamera();
    const RwV3d axis{1.0f, 0.0f, 0.0f};
    const RwV3d position{1600.0f, 1600.0f, 3000.0f};
    // The rotation comes first because rwCOMBINEREPLACE discards whatever the frame held; a
    // translation made earlier would be lost. The half turn about x points the camera's +z look
    // direction down, and the post-concatenated translation then moves it along the world's axes.
    RwFrameRotate(RwCameraGetFrame(camera), &axis, 180.0f, RwCombineReplace);
    RwFrameTranslate(RwCameraGetFrame(camera), &position, RwCombinePostConcat);
    const RwV2d window{1.0f, 1.0f};
    // A window of 1 sees as far to each side as the distance ahead. From 3000 up that is 1600 -
    // 3000 = -1400 to 1600 + 3000 = 4600 on the ground, which takes in the whole region.
    RwCameraSetViewWindow(camera, &window);
    // Plays one frame and returns the instances it drew. The visible entities are updated after
    // the logic, with the display's own grid, and the log is cleared just before Render so that
    // only the drawing calls are counted.
    const auto frame = [&](int32_t turn) {
        logic->Update(turn, 0.1f * float(turn), 0.1f * float(turn));
        logicGlobals->visibleEntities->Update(turn, 0.1f * float(turn), *display->visibleRegionGrid);
        D3D9::RecordingDevice(RwD3D9GetDevice())->Log().Clear();
        logic->Render(0.1f * float(turn), nullptr);
        return InstancesDrawn();
    };
    ED::CRenderStatistics& statistics = static_cast<ED::CDisplayLogic*>(logic)->GetStatistics();
    // A reference, so the later checks read the counter's current value without fetching it again.
    const uint32_t& batchDraws = statistics.counters[ED::CRenderStatistics::OrnamentalDraws];
    EXPECT_EQ(frame(1), 7u);
    // Each batch draw sets its copies' constants once: the statistics count those draws.
    uint32_t uploads = 0;
    for (const D3D9::CallEntry& entry : D3D9::RecordingDevice(RwD3D9GetDevice())->Log().Entries())
        uploads += entry.call == D3D9::Call::SetVertexShaderConstantF && entry.args[0] == ED::OrnamentalFirstRegister;
    EXPECT_GE(uploads, 1u);
    EXPECT_EQ(batchDraws, uploads);
    EXPECT_FALSE(display->ornamentalItems->IsActive()) << "cleared at the frame's end";
    display->renderSettings->SetSwitchBits(ED::SwitchOrnamentalItemsOff);
    EXPECT_EQ(frame(2), 0u);
    EXPECT_EQ(batchDraws, uploads) << "nothing drawn, nothing counted";
    // The summary shows them per frame.
    char perFrame[32];
    // The counter runs on over the frames, so the summary's figure is an average and not the last
    // frame's count. The expected text is put together before MakeSummary, from the same values
    // the summary starts with.
    std::snprintf(perFrame, sizeof perFrame, " OI: %.0f ", double(batchDraws) / double(statistics.frameCount));
    statistics.MakeSummary();
    EXPECT_NE(std::string(statistics.GetText()).find(perFrame), std::string::npos) << statistics.GetText();
    display->renderSettings->ClearSwitchBits(ED::SwitchOrnamentalItemsOff);
    EXPECT_EQ(frame(3), 7u);
    logic->Release();
}

TEST_F(OrnamentalRegions, TheGamesOrnamentalEffectIsUsableWithShadersAndItsModelsAreMadeFromTheirDescriptions) {
    QNRw::IEffects* effects = QNRw::GetEngine()->effects.get();
    const QNRw::CEffect* effect = effects->GetHandle("OrnamentalItem").Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->GetFlags() & QNRw::CEffect::FlagUsable);
    // The fallback passed is true, so the expected false has to come from the effect itself; a
    // missing parameter would fail here.
    EXPECT_FALSE(effect->GetBoolParameter("EffectProperty_IgnoreNormals", true));
    for (const char* name : {"XD_Plant1", "XD_Pebble1"}) {
        // SetUp has already registered both names, so only the model's file has to be written
        // before it can be loaded.
        WriteSampleModel(name);
        const auto model = Load(name);
        ASSERT_NE(model, nullptr) << name;
        EXPECT_NE(model->firstAtomic, nullptr) << name;
    }
}

}  // namespace
