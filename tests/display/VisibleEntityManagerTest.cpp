// The visible-entity manager over a logic world drawn in ASCII: regions of
// 32 x 32 cells filled once a turn, fog of war, ornamental detail, the sweep
// of regions out of sight, rebuilds, and the selection decals.
#include "ModelTestEngine.h"

#include "display/DisplayStaticEntity.h"
#include "display/Model.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/ResourceManager.h"
#include "display/SelectionDecalList.h"
#include "display/SelectionList.h"
#include "display/VisibleEntityManager.h"
#include "display/VisibleRegionGrid.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GLEEntitiesDisplay.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/interfaces/TerrainChangeRecord.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/world/AsciiWorld.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <algorithm>
#include <vector>

namespace {

using ED::CVisibleEntityManager;

// The world's entity view, counting the region queries by region.
class CCountingEntities final : public EGL::IEntitiesDisplay {
public:
    // Counts the query before passing it on unchanged, so a test can tell how often each region
    // was asked while the manager still gets the real entities.
    std::unique_ptr<EGL::IEntityDisplayIterator> CreateRegionIterator(int32_t x, int32_t y, uint32_t mask,
                                                                      uint32_t flags) override {
        ++queries[{x, y}];
        ++total;
        masks.push_back(mask);
        return m_world.CreateRegionIterator(x, y, mask, flags);
    }
    std::unique_ptr<EGL::IGLEEntityIDIterator> CreateAreaIterator(float x1, float y1, float x2, float y2,
                                                                  uint32_t flags) override {
        return m_world.CreateAreaIterator(x1, y1, x2, y2, flags);
    }
    EGL::IEntityDisplay* GetEntityDisplay(uint32_t id) override { return m_world.GetEntityDisplay(id); }

    std::map<std::pair<int32_t, int32_t>, int> queries;
    int total = 0;
    // The category mask of each region query in call order, which also shows the order in which
    // the two lists are asked for.
    std::vector<uint32_t> masks;

private:
    EGL::CGLEEntitiesDisplay m_world;
};

// Counts the decals it lays and where they are.
class CFakeDecals final : public ED::ISelectionDecalLayer {
public:
    struct SDecal final : ED::ISelectionDecal {
        // The constructor and destructor keep the owner's count in step, so `alive` is the number
        // of decals existing now, not the number ever laid. The layer must outlive its decals,
        // because the destructor writes to it.
        explicit SDecal(CFakeDecals& owner) : owner(owner) { ++owner.alive; }
        ~SDecal() override { --owner.alive; }
        void SetPosition(float x, float y) override {
            owner.x = x;
            owner.y = y;
        }
        CFakeDecals& owner;
    };
    // Keeps the position and half width on the layer itself; the first and last arguments are
    // ignored.
    std::unique_ptr<ED::ISelectionDecal> CreateSelectionDecal(uint32_t, float x, float y, float halfWidth,
                                                              float) override {
        this->x = x;
        this->y = y;
        radius = halfWidth;
        return std::make_unique<SDecal>(*this);
    }
    int alive = 0;
    // Last position and radius written by any decal. They are shared by all decals of the layer,
    // so they identify a decal only while a single one exists.
    float x = 0.0f, y = 0.0f, radius = 0.0f;
};

// Flat dry ground under a light of one grey level, vertex colours neutral.
class CGreyLight final : public ED::IEntityGround {
public:
    float GetTerrainHeight(float, float) const override { return 0.0f; }
    float GetWaterHeight(float, float) const override { return 0.0f; }
    // With the vertex colour fixed at 1, `grey` alone decides the tint taken from this ground.
    void GetTintSources(int32_t, int32_t, float vertex[3], float light[3]) const override {
        for (int i = 0; i < 3; ++i) {
            vertex[i] = 1.0f;
            light[i] = grey;
        }
    }
    // Tests change this after the manager is built; it holds a pointer to the ground, so the next
    // retint reads the new value.
    float grey = 1.0f;
};

// One geometry and one atomic, so the first atomic that Red reads is the whole model.
const char* const Box = "frame F\nmaterial M\ngeometry G\nbox G M 1 1 2 centre 0 0 2\natomic F G\n";

// A square map of open ground `side` cells across, walled at its border.
std::vector<std::string> OpenMap(int side) {
    std::vector<std::string> rows(size_t(side), std::string(size_t(side), '.'));
    // One index serves rows and columns because the map is square: pass i walls column i of the
    // top and bottom rows, then both ends of row i.
    for (int i = 0; i < side; ++i) {
        rows.front()[size_t(i)] = rows.back()[size_t(i)] = '#';
        rows[size_t(i)].front() = rows[size_t(i)].back() = '#';
    }
    return rows;
}

// World position of a cell. A cell is 100 units wide, which is why Explore divides by 100 to get
// back to cells.
EGL::C2DVector Cell(int x, int y) {
    return LogicTest::CAsciiWorld::CellPoint(x, y);
}

// Fixture whose steps build on each other: SetUp prepares engine and models, then a test calls
// MakeWorld, creates entities, and calls MakeManager, See and Frame. The manager works on pointers
// and callbacks into this fixture, so a test can change settings, options, ground or counters
// between frames and the manager sees it.
class VisibleEntities : public DisplayTest::ModelEngine {
protected:
    void SetUp() override {
        StartEngine();
        // The order gives the model numbers used below: Hut is 1 and Tower is 2. The radius of 150
        // is what the selection decal test expects back.
        SetModels("<root><Model id=\"Hut\"><SelectionRadius>150</SelectionRadius></Model><Model id=\"Tower\"/>"
                  "</root>");
        WriteModel("Hut", Box);
        WriteModel("Tower", Box);
        resources = std::make_unique<ED::CResourceManager>(globals);
    }
    // The manager goes first, since it displays entities of the world and refers to the fixture's
    // members.
    void TearDown() override {
        manager.reset();
        world.reset();
    }

    // The world of `side` cells, a walking unit type and an object type, both shown with the hut.
    void MakeWorld(int side) {
        // The model files strip "Data\\" from paths: the world's logic file is found beside the models.
        dir.WriteFile("data/Config/Logic.xml", "<root/>");
        // Built only after Logic.xml has been written, because the world looks for that file.
        world = std::make_unique<LogicTest::CAsciiWorld>(OpenMap(side));
        unitType = world->UnitType(GGL::CDorvainMovement::ClassId, 600.0f);
        objectType = world->ObjectType();
        // The table is indexed by entity type, so it needs one slot more than the larger of the
        // two numbers; the slots of other types stay null.
        types.props.assign(std::max(unitType, objectType) + 1, nullptr);
        for (ED::CDisplayEntityProps* props : {&unitProps, &objectProps}) {
            props->displayClass = ED::CDisplayStaticEntity::ClassId;
            props->model = 1;
        }
        // The table stores pointers to the fixture's props, so a test may still adjust a field
        // such as `renderInFoW` after MakeWorld.
        types.props[unitType] = &unitProps;
        types.props[objectType] = &objectProps;
    }
    void MakeManager() {
        ED::SVisibleEntitySources sources;
        sources.types = &types;
        sources.settings = &settings;
        sources.options = &options;
        sources.context.resources = resources.get();
        sources.context.ground = &ground;
        sources.heightChanges = &heightChanges;
        // A callback rather than a value: raising the fixture's counter later reaches the manager
        // without building it again.
        sources.lightChanges = [this] { return lightChanges; };
        // Yields null until Explore has run, so a test that depends on fog must call Explore
        // before its first frame.
        sources.exploration = [this]() -> const EGL::CPlayerExplorationHandler* { return exploration.get(); };
        manager = std::make_unique<CVisibleEntityManager>(logic, std::move(sources));
    }
    // The regions seen in this frame.
    void See(const std::vector<std::pair<int32_t, int32_t>>& regions) {
        // Starts from an empty grid, so a call replaces the earlier set and See({}) leaves nothing
        // in sight. The grid then stays as it is for any number of frames.
        grid.Reset();
        for (const auto& [x, y] : regions)
            grid.Mark(x, y, {0, 0, 32, 32}, 0xFFFF);
    }
    // Repeating a turn number stands for another frame drawn within the same logic turn; raising
    // it stands for a new turn. The time passed along is a tenth of the turn number.
    void Frame(int32_t turn) { manager->Update(turn, float(turn) * 0.1f, grid); }
    // The exploration of a map `side` cells across: seen now around `now`, explored around `before` as well.
    void Explore(int side, EGL::C2DVector before, EGL::C2DVector now) {
        exploration = std::make_unique<EGL::CPlayerExplorationHandler>(1, side, side);
        // The two circles are published one after the other, with the work area cleared in
        // between. The current map therefore keeps only the circle around `now`, while the seen
        // map keeps both. With centres at cells 40 and 26, cell 40 ends up seen before but not
        // seen now.
        for (EGL::C2DVector centre : {before, now}) {
            exploration->ResetWork();
            exploration->DrawCircles({{uint32_t(centre.x / 100), uint32_t(centre.y / 100), 6}}, 0, 1);
            exploration->Publish();
        }
    }
    // The red byte of the entity's first atomic.
    static int Red(ED::CEntity* entity) {
        // A missing entity or one without a model instance gives -1, the same value FogRow uses
        // for "not shown", so a test can compare without checking for null first.
        RpClump* clump = entity ? entity->GetModelInstance() : nullptr;
        int red = -1;
        if (clump)
            RpClumpForAllAtomics(
                clump,
                [](RpAtomic* atomic, void* data) -> RpAtomic* {
                    *static_cast<int*>(data) = QNRw::GetAtomicEffectData(atomic)->colour[0];
                    // Returning null ends the walk over the atomics, so a later one can't
                    // overwrite the first one's value.
                    return nullptr;
                },
                &red);
        return red;
    }

    std::unique_ptr<ED::CResourceManager> resources;
    CGreyLight ground;
    EGL::CChangeRecord heightChanges;
    // The tests only ever raise this counter; a changed value is what makes the next Update retint
    // everything.
    uint32_t lightChanges = 0;
    std::unique_ptr<LogicTest::CAsciiWorld> world;
    uint32_t unitType = 0;
    uint32_t objectType = 0;
    ED::CDisplayEntityProps unitProps;
    ED::CDisplayEntityProps objectProps;
    GGlue::CEntitiesDisplayTable types;
    ED::CRenderSettingsEx settings;
    ED::CRenderOptions options;
    std::unique_ptr<EGL::CPlayerExplorationHandler> exploration;
    CCountingEntities logic;
    ED::CVisibleRegionGrid grid;
    // Declared last so that, even without TearDown, it would be destroyed before the members it
    // points to.
    std::unique_ptr<CVisibleEntityManager> manager;
};

// The map is 96 cells wide, which makes three regions across. Cells 10, 40 and 70 fall into
// regions 0, 1 and 2, and only the first two are marked as seen.
TEST_F(VisibleEntities, EachSeenRegionIsAskedOnceATurnForBothListsAndOthersNever) {
    MakeWorld(96);
    settings.SetSwitchBits(ED::SwitchFogOfWarOff);
    const uint32_t unit = world->Create(unitType, Cell(10, 10));
    const uint32_t object = world->Create(objectType, Cell(40, 10));
    const uint32_t unseen = world->Create(objectType, Cell(70, 10));
    MakeManager();
    See({{0, 0}, {1, 0}});
    Frame(1);
    Frame(1);
    Frame(1);
    // Two regions times two lists makes four queries. The second and third frames add none because
    // the turn is still 1.
    EXPECT_EQ(logic.total, 4);
    EXPECT_EQ((logic.queries[{0, 0}]), 2);
    EXPECT_EQ((logic.queries[{1, 0}]), 2);
    EXPECT_EQ((logic.queries[{2, 0}]), 0);
    // List A takes categories 1-4, list B 5 and 6 while the ornamental-items system is off.
    EXPECT_EQ(logic.masks, (std::vector<uint32_t>{0x1E, 0x60, 0x1E, 0x60}));
    EXPECT_EQ(manager->GetEntityCount(), 2u);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    EXPECT_NE(manager->GetEntity(object), nullptr);
    EXPECT_EQ(manager->GetEntity(unseen), nullptr);
    EXPECT_EQ(manager->GetEntity(unit + 0x10000), nullptr);  // another serial in the same slot
    EXPECT_EQ(manager->GetFillTurn(0, 0), 1);
    // -1 means the region has not been filled, in contrast to region 0, which holds the turn of
    // its fill.
    EXPECT_EQ(manager->GetFillTurn(2, 0), -1);

    Frame(2);
    // The new turn asks both regions again, adding four to the four of turn 1.
    EXPECT_EQ(logic.total, 8);
    // Positions: the display entity's frame, else the logic's placement.
    float x = 0, y = 0;
    ASSERT_TRUE(manager->GetEntityPosition(unit, x, y));
    EXPECT_FLOAT_EQ(x, Cell(10, 10).x);
    EXPECT_FLOAT_EQ(y, Cell(10, 10).y);
    ASSERT_TRUE(manager->GetEntityPosition(unseen, x, y));
    EXPECT_FLOAT_EQ(x, Cell(70, 10).x);
    // An id that neither the manager nor the logic knows yields false.
    EXPECT_FALSE(manager->GetEntityPosition(0x7FFF1234, x, y));

    manager->DestroyAll();
    EXPECT_EQ(manager->GetEntityCount(), 0u);
    // DestroyAll also forgets when regions were filled, so they count as unfilled again.
    EXPECT_EQ(manager->GetFillTurn(0, 0), -1);
}

// One fog setup and the red byte expected once the unit stands in land that is explored but not
// currently seen.
struct FogRow {
    const char* name;
    bool renderInFoW;
    bool fogOff;
    int red;  // -1: not shown
};

class VisibleEntitiesInFog : public VisibleEntities, public testing::WithParamInterface<FogRow> {};

// The unit starts at cell 26 in region 0 and heads for cell 40 in region 1. Both regions stay
// marked in the grid, so whatever hides or dims the unit comes from the fog and not from the view.
TEST_P(VisibleEntitiesInFog, AUnitWalkingIntoExploredLandIsShownAtTheNextTurnAsItsTypeSays) {
    const FogRow& row = GetParam();
    MakeWorld(64);
    unitProps.renderInFoW = row.renderInFoW;
    if (row.fogOff)
        settings.SetSwitchBits(ED::SwitchFogOfWarOff);
    const uint32_t unit = world->Create(unitType, Cell(26, 10));
    // Seen around the start, explored only where it goes.
    Explore(64, Cell(40, 10), Cell(26, 10));
    ASSERT_EQ(exploration->GetCurrent().Get(40, 10), 0u);
    ASSERT_EQ(exploration->GetSeen().Get(40, 10), 1u);
    MakeManager();
    See({{0, 0}, {1, 0}});
    Frame(1);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    EXPECT_EQ(Red(manager->GetEntity(unit)), 255);

    world->Walk(unit, Cell(40, 10));
    int32_t turn = 1;
    // On into explored land, beyond what the unit sees itself.
    while (world->Entity(unit)->GetPosition().x < 3500.0f && turn < 300) {
        world->Ticks(1);
        Frame(++turn);
    }
    ASSERT_LT(turn, 300) << "the unit did not walk";
    EXPECT_EQ(Red(manager->GetEntity(unit)), row.red);
    // Whatever the fog does, the unit must have left the list of the region it came from. It
    // appears in region 1's list only if it is shown, so a hidden unit is in neither.
    EXPECT_EQ(manager->GetRegionEntities(0, 0).size(), 0u);
    EXPECT_EQ(manager->GetRegionEntities(1, 0).size(), row.red >= 0 ? 1u : 0u);
}

// With fog, `renderInFoW` chooses between half brightness (255 halved and cut down to 127) and no
// display entity at all. With fog switched off the type's setting no longer matters, as the last
// row shows by leaving it false.
INSTANTIATE_TEST_SUITE_P(Rows, VisibleEntitiesInFog,
                         testing::Values(FogRow{"RenderInFoWHalfBright", true, false, 127},
                                         FogRow{"OtherwiseGone", false, false, -1},
                                         FogRow{"WithoutFogFullBright", false, true, 255}),
                         [](const testing::TestParamInfo<FogRow>& info) { return info.param.name; });

TEST_F(VisibleEntities, OrnamentalDetailZeroHidesHighQualityOnlyTypesAndTogglingRebuildsAll) {
    MakeWorld(64);
    settings.SetSwitchBits(ED::SwitchFogOfWarOff);
    objectProps.highQualityOnly = true;
    const uint32_t unit = world->Create(unitType, Cell(10, 10));
    const uint32_t fine = world->Create(objectType, Cell(12, 10));
    MakeManager();
    See({{0, 0}});
    Frame(1);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    ASSERT_NE(manager->GetEntity(fine), nullptr);
    // A flag bit used as a probe: it is set on the display entity by hand, so an entity that was
    // destroyed and created again no longer carries it.
    constexpr uint32_t Marked = 0x100;
    manager->GetEntity(unit)->SetFlags(Marked);

    options.SetUserOption(ED::CRenderOptions::OrnamentalDetail, 0);
    // Still turn 1: a changed ornamental option takes effect in the next frame and does not wait
    // for a new turn.
    Frame(1);
    EXPECT_EQ(manager->GetEntity(fine), nullptr);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    EXPECT_EQ(manager->GetEntity(unit)->GetFlags() & Marked, 0u);  // made anew
    EXPECT_EQ(manager->GetEntityCount(), 1u);

    // The rebuilt entity lost the probe, so it has to be set again before the option is switched
    // back.
    manager->GetEntity(unit)->SetFlags(Marked);
    options.SetUserOption(ED::CRenderOptions::OrnamentalDetail, 1);
    Frame(1);
    EXPECT_NE(manager->GetEntity(fine), nullptr);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    EXPECT_EQ(manager->GetEntity(unit)->GetFlags() & Marked, 0u);
}

// Six objects, one in each of the six regions across a map of 192 cells, so the entity count
// equals the number of regions still kept.
TEST_F(VisibleEntities, ARegionOutOfSightKeepsItsEntities40FramesThenAtMostFourRegionsGoAFrame) {
    MakeWorld(192);
    settings.SetSwitchBits(ED::SwitchFogOfWarOff);
    std::vector<std::pair<int32_t, int32_t>> regions;
    for (int32_t x = 0; x < 6; ++x) {
        world->Create(objectType, Cell(x * 32 + 10, 10));
        regions.push_back({x, 0});
    }
    MakeManager();
    See(regions);
    Frame(1);
    ASSERT_EQ(manager->GetEntityCount(), 6u);
    See({});
    std::vector<size_t> counts;
    // Every frame repeats turn 1, which shows that a region's time out of sight is counted in
    // frames and not in turns.
    for (int frame = 1; frame <= 80; ++frame) {
        Frame(1);
        counts.push_back(manager->GetEntityCount());
    }
    // Indices 0 to 38 are frames 1 to 39, in which nothing may be dropped yet.
    for (int frame = 0; frame < 39; ++frame)
        EXPECT_EQ(counts[size_t(frame)], 6u) << "frame " << frame + 1;
    // Searches for the first drop instead of naming its frame, so the test leaves open exactly
    // when after frame 39 the sweep begins.
    const auto first = std::find_if(counts.begin(), counts.end(), [](size_t n) { return n < 6; });
    ASSERT_NE(first, counts.end());
    // Four of the six regions go in the first sweep, leaving 2; the last two go in the frame after
    // it.
    EXPECT_EQ(*first, 2u);
    EXPECT_EQ(*(first + 1), 0u);
    EXPECT_EQ(manager->GetFillTurn(0, 0), -1);
}

TEST_F(VisibleEntities, AChangedModelOverrideOrARebuildFlagMakesTheEntityAnewAtTheNextFill) {
    MakeWorld(64);
    settings.SetSwitchBits(ED::SwitchFogOfWarOff);
    const uint32_t unit = world->Create(unitType, Cell(10, 10));
    MakeManager();
    See({{0, 0}});
    Frame(1);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    EXPECT_EQ(manager->GetEntity(unit)->GetModel(), resources->GetModel(1));

    // Changes the logic entity only; it overrides the model 1 that the type's props name.
    world->Entity(unit)->SetModel(2);
    Frame(1);
    EXPECT_EQ(manager->GetEntity(unit)->GetModel(), resources->GetModel(1));  // not before the next turn
    Frame(2);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    // The display entity remembers the logic's model number it was made for, which now matches the
    // override.
    EXPECT_EQ(manager->GetEntity(unit)->GetLogicModel(), 2u);
    EXPECT_EQ(manager->GetEntity(unit)->GetModel(), resources->GetModel(2));

    constexpr uint32_t Marked = 0x100;
    // The probe goes in together with the rebuild flag, so its absence after turn 3 proves a new
    // entity and not merely a cleared rebuild flag.
    manager->GetEntity(unit)->SetFlags(ED::CEntity::FlagRebuild | Marked);
    Frame(3);
    ASSERT_NE(manager->GetEntity(unit), nullptr);
    EXPECT_EQ(manager->GetEntity(unit)->GetFlags() & Marked, 0u);
}

TEST_F(VisibleEntities, ASelectedEntityOutOfSightHasARecordAndGetsItsDecalWhenItsRegionIsSeen) {
    MakeWorld(64);
    settings.SetSwitchBits(ED::SwitchFogOfWarOff);
    const uint32_t unit = world->Create(unitType, Cell(40, 10));
    MakeManager();
    // Declared before the decal list, so it is destroyed after it; the decals still count
    // themselves out on the layer.
    CFakeDecals layer;
    ED::CSelectionList selection;
    ED::CSelectionDecalList decals(&layer);
    selection.Add(unit);
    // Adding the same id twice must leave one entry, or the unit would be handled twice.
    selection.Add(unit);
    EXPECT_EQ(selection.GetIds().size(), 1u);

    // The unit stands at cell 40, in region 1, so with only region 0 seen it has no display entity
    // to take a decal from.
    See({{0, 0}});
    Frame(1);
    decals.Update(selection, manager.get());
    ASSERT_NE(decals.Find(unit), nullptr);
    EXPECT_EQ(decals.Find(unit)->decal, nullptr);
    EXPECT_EQ(layer.alive, 0);

    See({{0, 0}, {1, 0}});
    Frame(2);
    decals.Update(selection, manager.get());
    ASSERT_NE(decals.Find(unit), nullptr);
    EXPECT_NE(decals.Find(unit)->decal, nullptr);
    EXPECT_EQ(layer.alive, 1);
    EXPECT_FLOAT_EQ(layer.x, Cell(40, 10).x);
    // The radius comes from the SelectionRadius of the Hut model, not from the box geometry.
    EXPECT_FLOAT_EQ(layer.radius, 150.0f);

    // Another frame moves the decal it has; a deselected entity loses record and decal.
    layer.x = 0.0f;
    // x was set to 0 by hand, so only a freshly written position can bring the right value back.
    // The count of 1 shows that no second decal was left beside the first.
    decals.Update(selection, manager.get());
    EXPECT_EQ(layer.alive, 1);
    EXPECT_FLOAT_EQ(layer.x, Cell(40, 10).x);
    selection.Clear();
    decals.Update(selection, manager.get());
    EXPECT_EQ(decals.Find(unit), nullptr);
    EXPECT_EQ(layer.alive, 0);
}

TEST_F(VisibleEntities, TheForcedRefreshAsksEveryFrameAndPlacesEveryEntityWhereTheLogicHasIt) {
    MakeWorld(64);
    settings.SetSwitchBits(ED::CRenderSettings::StartRecordSwitches);
    const uint32_t unit = world->Create(unitType, Cell(10, 10));
    MakeManager();
    See({{0, 0}});
    Frame(1);
    Frame(1);
    // One region with two lists asked in two frames makes 4, where a normal repeat of turn 1 would
    // have stopped at 2.
    EXPECT_EQ(logic.total, 4);
    // Moved directly in the logic, without a tick or a new turn, so only the refresh in the next
    // frame can carry the position over.
    world->Entity(unit)->SetPosition(Cell(12, 14));
    Frame(1);
    float x = 0, y = 0;
    ASSERT_TRUE(manager->GetEntityPosition(unit, x, y));
    EXPECT_FLOAT_EQ(x, Cell(12, 14).x);
    EXPECT_FLOAT_EQ(y, Cell(12, 14).y);
}

TEST_F(VisibleEntities, ChangedTerrainRetintsItsRegionsEntitiesAndAChangedLightRetintsAll) {
    MakeWorld(64);
    settings.SetSwitchBits(ED::SwitchFogOfWarOff);
    // Lets the ground's tint reach the model's colour in full. The red byte is then 255 times the
    // grey, cut down: 0.5 gives 127 and 0.25 gives 63.
    ED::SetTerrainColorPortions(*resources->GetModel(1), 1.0f, 0.0f);
    const uint32_t near = world->Create(unitType, Cell(10, 10));
    const uint32_t far = world->Create(unitType, Cell(40, 10));
    MakeManager();
    See({{0, 0}, {1, 0}});
    Frame(1);
    ASSERT_EQ(Red(manager->GetEntity(near)), 255);
    ASSERT_EQ(Red(manager->GetEntity(far)), 255);

    ground.grey = 0.5f;
    manager->RetintChangedRegions();  // no change recorded
    EXPECT_EQ(Red(manager->GetEntity(far)), 255);
    // Cell 40 lies in region 1, so only `far` is retinted, while `near` in region 0 keeps its old
    // 255.
    heightChanges.Mark(40, 10);
    manager->RetintChangedRegions();
    EXPECT_EQ(Red(manager->GetEntity(near)), 255);
    EXPECT_EQ(Red(manager->GetEntity(far)), 127);

    ground.grey = 0.25f;
    // A plain frame does not look at the ground's light again; without a raised counter both
    // entities keep the tint they had.
    Frame(1);
    EXPECT_EQ(Red(manager->GetEntity(near)), 255);
    ++lightChanges;
    Frame(1);
    // 63 and not 255 shows that the light counter also reaches the region whose terrain never
    // changed.
    EXPECT_EQ(Red(manager->GetEntity(near)), 63);
    EXPECT_EQ(Red(manager->GetEntity(far)), 63);
}

}  // namespace
