/*
 * Checks player-built bridges and the neutral bridge that several players may build at once.
 * Bridge types are set up as properties, registered in a small simulated world and turned into
 * entities; the checks then read grid cells, water levels, models and links back from that world.
 * Positions are in world units with 100 to a grid cell, so a bridge at (3000, 3000) is centred on
 * cell (30, 30). The neutral bridge is reached through events sent to its entity, and its
 * behaviour has to be asked for again after a reload.
 */
#include "EntitiesTestSupport.h"
#include "UnitMakerWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/buildings/BridgeEntity.h"
#include "logic/entities/buildings/BridgeProperties.h"
#include "logic/entities/buildings/NeutralBridgeBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

namespace EntitiesTest {

namespace {

using EGL::C2DVector;

// The entries of models go to constructionModel0, 1 and 2 in that order, and 0 stands for a model
// that is not set. An expected value of 0 means that no construction model is shown.
struct ModelCase {
    uint32_t models[3];
    float progress;
    uint32_t expected;
};

class ConstructionModel : public testing::TestWithParam<ModelCase> {};

// The models set without a gap, counted from the first, share the progress from 0 up to 1 equally.
// One model covers the whole span, two change at 0.5, and three change at one third and two
// thirds.
TEST_P(ConstructionModel, SwitchesByTheNumberOfModelsSet) {
    const ModelCase& row = GetParam();
    GGL::CBridgeProperties props;
    props.constructionModel0 = row.models[0];
    props.constructionModel1 = row.models[1];
    props.constructionModel2 = row.models[2];
    EXPECT_EQ(props.ConstructionModelFor(row.progress), row.expected) << row.progress;
}

// With {10, 20, 30}, 0.33 is still below one third and gives 10, 0.34 gives 20, 0.66 is below two
// thirds and gives 20, and 0.67 gives 30. A gap ends the count, so {10, 0, 30} acts like a single
// model even at 0.9, and {0, 20, 30} shows nothing. Progress 1.0 and negative progress both give
// 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConstructionModel,
    testing::Values(ModelCase{{10, 0, 0}, 0.0f, 10}, ModelCase{{10, 0, 0}, 0.99f, 10}, ModelCase{{10, 0, 30}, 0.9f, 10},
                    ModelCase{{10, 20, 0}, 0.49f, 10}, ModelCase{{10, 20, 0}, 0.5f, 20},
                    ModelCase{{10, 20, 0}, 0.99f, 20}, ModelCase{{10, 20, 30}, 0.33f, 10},
                    ModelCase{{10, 20, 30}, 0.34f, 20}, ModelCase{{10, 20, 30}, 0.66f, 20},
                    ModelCase{{10, 20, 30}, 0.67f, 30}, ModelCase{{10, 20, 30}, 1.0f, 0},
                    ModelCase{{10, 20, 30}, -0.1f, 0}, ModelCase{{0, 20, 30}, 0.5f, 0}));

// One read fills both the general building field MaxHealth and the bridge's own fields. The text
// names no construction model, so constructionModel0 has to keep its default of 0.
TEST(BridgeProps, ReadAreasHeightAndModelsAfterTheBuildingsFields) {
    GGL::CBridgeProperties props;
    // Blocked1 becomes the low corner of the area and Blocked2 the high one; each BridgeArea
    // element adds one rectangle to the list.
    ASSERT_TRUE(ReadXml("<root><MaxHealth>500</MaxHealth><BridgeArea><Blocked1><X>-100</X><Y>-300</Y></Blocked1>"
                        "<Blocked2><X>100</X><Y>300</Y></Blocked2></BridgeArea><Height>250</Height></root>",
                        props));
    EXPECT_EQ(props.maxHealth, 500);
    ASSERT_EQ(props.bridgeArea.size(), 1u);
    EXPECT_EQ(props.bridgeArea[0].low.y, -300.0f);
    EXPECT_EQ(props.bridgeArea[0].high.x, 100.0f);
    EXPECT_EQ(props.height, 250u);
    EXPECT_EQ(props.constructionModel0, 0u);
}

// A bridge type over the area (-100, -300) .. (100, 300) with three models
// and a deck 250 high; animals (access category 2) and objects (5).
class Bridges : public testing::Test {
protected:
    // The types are registered and the river is blocked before a test creates its first bridge, so
    // a bridge finds unwalkable cells below it and the tests can see whether it opens them. The
    // blocked rectangle equals the bridge area.
    void SetUp() override {
        auto bridge = std::make_unique<GGL::CBridgeProperties>();
        bridge->entityClass = GGL::CBridgeEntity::ClassId;
        bridge->accessCategory = 3;
        bridge->maxHealth = 1000;
        bridge->bridgeArea.push_back({{-100.0f, -300.0f}, {100.0f, 300.0f}});
        bridge->height = 250;
        bridge->constructionModel0 = 11;
        bridge->constructionModel1 = 12;
        bridge->constructionModel2 = 13;
        m_bridgeType = w.AddType("PB_TestBridge", std::move(bridge));
        auto animal = std::make_unique<EGL::CGLEEntityProps>();
        animal->accessCategory = 2;
        m_animalType = w.AddType("XA_TestAnimal", std::move(animal));
        auto object = std::make_unique<EGL::CGLEEntityProps>();
        object->accessCategory = 5;
        m_objectType = w.AddType("XD_TestObject", std::move(object));
        // The river: the cells under the bridge cannot be walked.
        Landscape().SetBlockingRect({3000.0f, 3000.0f}, {-100.0f, -300.0f}, {100.0f, 300.0f}, 0.0f, 1);
    }

    EGL::CGLELandscape& Landscape() { return *w.world->GetLandscape(); }
    // Returns the raw flags of a cell, which the tests mask: 1 is blocked for walking, 2 is a
    // bridge cell.
    uint8_t Cell(int32_t x, int32_t y) { return Landscape().GetGrid().Get(x, y); }
    // The cast result is dereferenced at once, so the id must belong to a bridge that still
    // exists. After a reload the bridge has to be looked up again by id, since an old reference
    // points into the former world.
    GGL::CBridgeEntity& Bridge(uint32_t id) { return *dynamic_cast<GGL::CBridgeEntity*>(w.Entity(id)); }
    // Flag 2 creates the bridge as a building site, flag 0 as a finished one. Every bridge is put
    // at the same place, so two of them in one test overlap.
    uint32_t NewBridge(bool finished) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_bridgeType;
        creator.position = {3000.0f, 3000.0f};
        creator.playerId = 1;
        creator.flags = finished ? 0 : 2;
        return w.world->CreateEntity(creator, true);
    }

    CUnitMakerWorld w;
    uint32_t m_bridgeType = 0;
    uint32_t m_animalType = 0;
    uint32_t m_objectType = 0;
};

// A bridge stores its real progress and picks its model from it, but reports 1.0 to whoever asks
// while it is being built. The stored number is revealed once the task state is the destroyed one.
TEST_F(Bridges, ABridgeBeingBuiltShowsItsModelsAndReportsItselfComplete) {
    const uint32_t id = NewBridge(false);
    GGL::CBridgeEntity& bridge = Bridge(id);
    // With models 11, 12 and 13 the changes lie at one third and two thirds: 0.1 gives 11, 0.4
    // gives 12, 0.7 gives 13, and the completed bridge has no construction model.
    for (const auto& [progress, model] : {std::pair{0.1f, 11u}, {0.4f, 12u}, {0.7f, 13u}, {1.0f, 0u}}) {
        bridge.SetConstructionProgress(progress);
        EXPECT_EQ(bridge.GetModel(), model) << progress;
        EXPECT_EQ(bridge.GetConstructionProgress(), 1.0f) << progress;
    }
    bridge.SetConstructionProgress(0.4f);
    bridge.SetTaskState(GGL::CBuilding::DestroyedTaskState);
    EXPECT_FLOAT_EQ(bridge.GetConstructionProgress(), 0.4f);
    // In the destroyed state a progress of 0.2 no longer selects model 11; the model stays 0.
    bridge.SetConstructionProgress(0.2f);
    EXPECT_EQ(bridge.GetModel(), 0u);
    // A bridge answers with its own x of 3000 although the question came from far away at x = 100.
    EXPECT_EQ(bridge.GetFreePositionNear({100.0f, 100.0f}).x, 3000.0f);
}

// Progress alone does not reopen the cells here; UpdateBlocking is called after each change to
// carry the state over to the grid.
TEST_F(Bridges, OnlyAFinishedBridgeOpensItsAreaAsBridgeCells) {
    const uint32_t id = NewBridge(false);
    GGL::CBridgeEntity& bridge = Bridge(id);
    bridge.SetConstructionProgress(0.4f);
    bridge.UpdateBlocking();
    // Masking with 3 looks at both flags together: 1 means blocked and not yet a bridge.
    EXPECT_EQ(Cell(30, 30) & 3, 1);
    bridge.SetConstructionProgress(1.0f);
    bridge.UpdateBlocking();
    // The area reaches from 3000 - 300 to 3000 + 300 in y, which is cells 27 to 33. The value 2
    // shows that the bridge flag is set and the river's blocking is gone.
    for (int32_t y = 27; y <= 33; ++y)
        EXPECT_EQ(Cell(30, y) & 3, 2) << y;
    EXPECT_EQ(Cell(30, 35) & 2, 0);
}

// Water is kept on a coarser grid than the cells. The numbers fit four cells to one water cell:
// the area's cells 29 to 31 in x fall into water cell 7, and 27 to 33 in y into 6 to 8. One more
// on each side gives the raised block of 6 to 8 by 5 to 9.
TEST_F(Bridges, TheWaterUnderTheAreaAndAroundIsRaisedToTheDeck) {
    const EGL::CGLETerrainLowRes& water = Landscape().GetTerrainLowRes();
    // Has to be read before the bridge is created, because creating it raises the water.
    const uint16_t before = water.GetWaterLevel(7, 7);
    // The deck is measured from the terrain height at the bridge's centre plus the type's height
    // of 250.
    const int deck = Landscape().GetTerrainHiRes().GetHeight(30, 30) + 250;
    NewBridge(true);
    for (const auto& [x, y] : {std::pair{6, 5}, {7, 7}, {8, 9}})
        EXPECT_EQ(water.GetWaterLevel(x, y), deck) << x << "," << y;
    // These four lie one water cell beyond each side of the raised block and must keep their old
    // level.
    for (const auto& [x, y] : {std::pair{5, 7}, {9, 7}, {7, 4}, {7, 10}})
        EXPECT_EQ(water.GetWaterLevel(x, y), before) << x << "," << y;
}

// Killing the bridge clears its cells at once, without a tick, and takes along the entity linked
// to it as its base.
TEST_F(Bridges, DestructionTakesTheBridgeCellsAndTheBase) {
    const uint32_t id = NewBridge(true);
    const uint32_t base = w.Create(m_objectType, {3000.0f, 3000.0f}, 0);
    // The link runs from the bridge to the base, which is how the dying bridge finds it.
    EGL::AttachEntity(&Bridge(id).GetAttachable(), GGL::ATTACHMENT_BUILDING_BASE.GetID(), base, 0, 0);
    ASSERT_EQ(Cell(30, 30) & 2, 2);
    w.Entity(id)->Kill(false);
    EXPECT_EQ(Cell(30, 30) & 2, 0);
    // Both outcomes count: the base may already be gone, or still be there and marked as
    // destroyed.
    EXPECT_TRUE(w.Entity(base) == nullptr || w.Entity(base)->IsDestroyed());
}

// The bridge covers x 2900 to 3100 and y 2700 to 3300. The animal, the hawk and the object stand
// inside it, while the last animal at x = 3500 is off it and must survive for that reason alone.
TEST_F(Bridges, AtHealthZeroAnimalsOnItDieButAHerosHawkAndObjectsStay) {
    const uint32_t id = NewBridge(true);
    const uint32_t animal = w.Create(m_animalType, {3000.0f, 3250.0f}, 0);
    const uint32_t hawk = w.Create(m_animalType, {3050.0f, 2800.0f}, 1);
    const uint32_t hero = w.Create(m_objectType, {1000.0f, 1000.0f}, 1);
    const uint32_t object = w.Create(m_objectType, {3000.0f, 2900.0f}, 0);
    const uint32_t away = w.Create(m_animalType, {3500.0f, 3000.0f}, 0);
    // The hawk has the same type as the animal that dies. It is the target of a link from its
    // hero, who stands far away at (1000, 1000).
    EGL::AttachEntity(&w.Entity(hero)->GetAttachable(), GGL::ATTACHMENT_HERO_HAWK.GetID(), hawk, 0, 0);
    QN::CEvent healthZero(0x2000A);
    w.Entity(id)->DispatchEvent(healthZero);
    // The tick gives the world the chance to remove what was killed, so the lookups below can
    // expect a null pointer for the animal.
    w.Ticks(1);
    EXPECT_EQ(w.Entity(animal), nullptr);
    EXPECT_NE(w.Entity(hawk), nullptr);
    EXPECT_NE(w.Entity(object), nullptr);
    EXPECT_NE(w.Entity(away), nullptr);
}

// Saves a finished bridge and one at half progress. Equal checksums show that the state was
// restored, and the casts show that the entities came back as bridges and not as plain buildings.
TEST_F(Bridges, ABridgeComesBackFromASaveAsABridge) {
    const uint32_t finished = NewBridge(true);
    const uint32_t built = NewBridge(false);
    Bridge(built).SetConstructionProgress(0.5f);
    const uint32_t before = w.Checksum();
    ASSERT_TRUE(w.SaveAndReload());
    EXPECT_EQ(w.Checksum(), before);
    ASSERT_NE(dynamic_cast<GGL::CBridgeEntity*>(w.Entity(finished)), nullptr);
    ASSERT_NE(dynamic_cast<GGL::CBridgeEntity*>(w.Entity(built)), nullptr);
    // Both bridges share this place; the flag is owed to the finished one, since a bridge being
    // built does not open its cells.
    EXPECT_EQ(Cell(30, 30) & 2, 2);
    EXPECT_EQ(Bridge(built).GetModel(), 12u);
    EXPECT_EQ(Bridge(built).GetConstructionProgress(), 1.0f);
    // The reported progress is 1.0 for any bridge being built and so says nothing about the save.
    // The destroyed state uncovers the stored 0.5.
    Bridge(built).SetTaskState(GGL::CBuilding::DestroyedTaskState);
    EXPECT_FLOAT_EQ(Bridge(built).GetConstructionProgress(), 0.5f);
}

// A neutral bridge at (3000, 3000) with two builder places per shore:
// shore A (-100, -500) and (100, -500), shore B the same turned half round.
class NeutralBridge : public testing::Test {
protected:
    // The type lists builder places for shore A alone; the behaviour derives shore B by turning
    // them half round, so (100, -500) becomes (-100, 500). The behaviour has to be added before
    // the type is moved into the world.
    void SetUp() override {
        auto type = std::make_unique<EGL::CGLEEntityProps>();
        type->accessCategory = 5;
        auto behavior = std::make_unique<GGL::CNeutralBridgeBehaviorProperties>();
        behavior->behaviorClass = GGL::CNeutralBridgeBehavior::ClassId;
        behavior->constructionInfo.builderSlots = {{{-100.0f, -500.0f}, 0.0f}, {{100.0f, -500.0f}, 0.0f}};
        type->AddBehaviorProps(std::move(behavior));
        m_bridge = w.Create(w.AddType("XD_TestNeutralBridge", std::move(type)), {3000.0f, 3000.0f}, 0);
        auto unit = std::make_unique<EGL::CGLEEntityProps>();
        unit->accessCategory = 1;
        m_unitType = w.AddType("PU_TestBuilder", std::move(unit));
    }

    // The behaviour answers the event by writing its own pointer into it. That pointer is
    // dereferenced without a check and is valid only for the present world, so call this again
    // after SaveAndReload.
    GGL::CNeutralBridgeBehavior& Behavior() {
        EGL::CEventGetValue<GGL::CNeutralBridgeBehavior*, 1150290935> ask(0x13027);
        w.Entity(m_bridge)->DispatchEvent(ask);
        return *ask.GetValue();
    }
    // Sends one building step. The value is an amount to add to the player's progress, not the new
    // total.
    void Progress(uint32_t player, float value) {
        GGL::CEventBridgeProgress step(0x13026, player, value);
        w.Entity(m_bridge)->DispatchEvent(step);
    }
    // The event starts with -1, and the bridge overwrites it with the answer. A result of 0
    // therefore proves that the bridge did reply.
    float AskProgress(uint32_t player) {
        GGL::CEventBridgeProgress ask(0x13028, player, -1.0f);
        w.Entity(m_bridge)->DispatchEvent(ask);
        return ask.progress;
    }
    // A bridge that was removed and one that is still present but marked as destroyed both count
    // as gone.
    bool BridgeAlive() { return w.Entity(m_bridge) && !w.Entity(m_bridge)->IsDestroyed(); }
    // Follows the builder's own link to the bridge it approaches; 0 means there is none.
    uint32_t LinkOf(uint32_t builder) {
        return EGL::GetFirst(w.Entity(builder)->GetAttachable().LinksToEntities(),
                             GGL::ATTACHMENT_APPROACHING_BUILDER_BRIDGE.GetID());
    }

    CUnitMakerWorld w;
    uint32_t m_bridge = 0;
    uint32_t m_unitType = 0;
};

TEST_F(NeutralBridge, PlayersBuildApartAndTheFirstToFinishEndsIt) {
    Progress(1, 0.6f);
    Progress(2, 0.3f);
    Progress(2, 0.0f);
    Progress(2, -0.5f);
    EXPECT_FLOAT_EQ(AskProgress(1), 0.6f);
    EXPECT_FLOAT_EQ(AskProgress(2), 0.3f);
    EXPECT_EQ(AskProgress(3), 0.0f);
    // Ids that are no player build nothing and read 0.
    for (uint32_t player : {0u, 9u, 0xFFFFFFFFu}) {
        // 0.9 would be plain to see if it were stored. 9 is one more than the highest player used
        // in this fixture, and 0xFFFFFFFF covers a number far out of range.
        Progress(player, 0.9f);
        EXPECT_EQ(AskProgress(player), 0.0f) << player;
    }
    // Asking player 1 again shows that the refused ids did not write into another player's
    // progress.
    EXPECT_FLOAT_EQ(AskProgress(1), 0.6f);
    Progress(2, 0.7f);
    EXPECT_FALSE(BridgeAlive());
}

// Place 1 of shore A is (3000 + 100, 3000 - 500) = (3100, 2500), and turned half round it is
// (2900, 3500) on shore B.
TEST_F(NeutralBridge, PlacesAreOnBothShoresAndFoundNearestFree) {
    GGL::CNeutralBridgeBehavior& bridge = Behavior();
    const C2DVector a1 = bridge.GetShoreSlotPosition(1, GGL::CNeutralBridgeBehavior::ShoreA);
    const C2DVector b1 = bridge.GetShoreSlotPosition(1, GGL::CNeutralBridgeBehavior::ShoreB);
    EXPECT_FLOAT_EQ(a1.x, 3100.0f);
    EXPECT_FLOAT_EQ(a1.y, 2500.0f);
    // The turned place goes through a rotation, so a small rounding error is allowed.
    EXPECT_NEAR(b1.x, 2900.0f, 1e-3f);
    EXPECT_NEAR(b1.y, 3500.0f, 1e-3f);
    // Seen from x = 3200, place 1 at x = 3100 is nearest on shore A. The half turn swaps the
    // sides, so on shore B the nearest is place 0.
    EXPECT_EQ(bridge.FindFreeSlot({3200.0f, 2000.0f}, GGL::CNeutralBridgeBehavior::ShoreA), 1);
    EXPECT_EQ(bridge.FindFreeSlot({3200.0f, 4000.0f}, GGL::CNeutralBridgeBehavior::ShoreB), 0);
    const uint32_t first = w.Create(m_unitType, {3000.0f, 2000.0f});
    const uint32_t second = w.Create(m_unitType, {3000.0f, 2000.0f});
    const uint32_t third = w.Create(m_unitType, {3000.0f, 2000.0f});
    // Attaching does two things that must agree: it enters the builder under the place number and
    // links the builder to the bridge.
    bridge.AttachBuilder(first, 1, GGL::CNeutralBridgeBehavior::ShoreA);
    EXPECT_EQ(LinkOf(first), m_bridge);
    EXPECT_EQ(bridge.FindFreeSlot({3200.0f, 2000.0f}, GGL::CNeutralBridgeBehavior::ShoreA), 0);
    bridge.AttachBuilder(second, 0, GGL::CNeutralBridgeBehavior::ShoreA);
    // With both places taken the answer is -1, so a caller has to check for it before using the
    // number as an index.
    EXPECT_EQ(bridge.FindFreeSlot({3200.0f, 2000.0f}, GGL::CNeutralBridgeBehavior::ShoreA), -1);
    // 0 and 1 are occupied, 2 and -1 do not exist. A refused builder must get neither a place nor
    // a link, and must not push out the one already there.
    for (int32_t index : {0, 1, 2, -1})
        bridge.AttachBuilder(third, index, GGL::CNeutralBridgeBehavior::ShoreA);
    // Neither 0 nor 999999 names an entity here, so shore B has to stay empty.
    bridge.AttachBuilder(0, 0, GGL::CNeutralBridgeBehavior::ShoreB);
    bridge.AttachBuilder(999999, 0, GGL::CNeutralBridgeBehavior::ShoreB);
    EXPECT_EQ(LinkOf(third), 0u);
    EXPECT_EQ(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreA),
              (std::map<int32_t, uint32_t>{{0, second}, {1, first}}));
    EXPECT_TRUE(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreB).empty());
}

// One builder holds a place on each shore. Each leaving event frees a single place and drops a
// single link, with shore A looked at first, so two events are needed to free the builder
// entirely.
TEST_F(NeutralBridge, ALeavingBuilderIsFreedOnShoreABeforeShoreB) {
    GGL::CNeutralBridgeBehavior& bridge = Behavior();
    const uint32_t builder = w.Create(m_unitType, {3000.0f, 2000.0f});
    bridge.AttachBuilder(builder, 1, GGL::CNeutralBridgeBehavior::ShoreA);
    bridge.AttachBuilder(builder, 0, GGL::CNeutralBridgeBehavior::ShoreB);
    EGL::CEvent1Entity left(0x1600E, builder);
    w.Entity(m_bridge)->DispatchEvent(left);
    EXPECT_TRUE(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreA).empty());
    EXPECT_EQ(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreB).size(), 1u);
    EXPECT_EQ(LinkOf(builder), m_bridge);  // the second link stays
    w.Entity(m_bridge)->DispatchEvent(left);
    EXPECT_TRUE(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreB).empty());
    EXPECT_EQ(LinkOf(builder), 0u);
    // A builder that dies tells the bridge, which frees its place.
    const uint32_t other = w.Create(m_unitType, {3000.0f, 2000.0f});
    bridge.AttachBuilder(other, 0, GGL::CNeutralBridgeBehavior::ShoreA);
    // No tick follows, so the place must already be freed while Kill runs.
    w.Entity(other)->Kill(false);
    EXPECT_TRUE(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreA).empty());
}

// The second argument is an output that receives the length of the path. A point at y = 1500 is
// closer to shore A at y = 2500, and one at y = 4500 is closer to shore B at y = 3500.
TEST_F(NeutralBridge, TheNearestShoreIsTheOneWithTheShorterPath) {
    GGL::CNeutralBridgeBehavior& bridge = Behavior();
    float length = 0.0f;
    EXPECT_EQ(bridge.GetNearestShore({3000.0f, 1500.0f}, length), GGL::CNeutralBridgeBehavior::ShoreA);
    EXPECT_GT(length, 0.0f);
    EXPECT_EQ(bridge.GetNearestShore({3000.0f, 4500.0f}, length), GGL::CNeutralBridgeBehavior::ShoreB);
}

// Leaves progress for two players and one builder on each shore, then compares the world before
// and after the reload.
TEST_F(NeutralBridge, ProgressAndPlacesSurviveASaveWithTheStraightRunsChecksums) {
    const uint32_t builders[] = {w.Create(m_unitType, {3000.0f, 2000.0f}), w.Create(m_unitType, {3000.0f, 2100.0f})};
    Behavior().AttachBuilder(builders[0], 1, GGL::CNeutralBridgeBehavior::ShoreA);
    Behavior().AttachBuilder(builders[1], 0, GGL::CNeutralBridgeBehavior::ShoreB);
    Progress(3, 0.25f);
    Progress(8, 0.5f);
    w.Ticks(2);
    const uint32_t before = w.Checksum();
    ASSERT_TRUE(w.SaveAndReload());
    EXPECT_EQ(w.Checksum(), before);
    GGL::CNeutralBridgeBehavior& bridge = Behavior();
    // Exact comparison works because 0.25 and 0.5 have exact float values.
    EXPECT_EQ(bridge.GetProgress(3), 0.25f);
    EXPECT_EQ(bridge.GetProgress(8), 0.5f);
    EXPECT_EQ(bridge.GetProgress(1), 0.0f);
    EXPECT_EQ(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreA),
              (std::map<int32_t, uint32_t>{{1, builders[0]}}));
    EXPECT_EQ(bridge.GetShoreSlots(GGL::CNeutralBridgeBehavior::ShoreB),
              (std::map<int32_t, uint32_t>{{0, builders[1]}}));
    // 0.5 from before the save plus 0.5 now makes 1.0, so the restored progress also counts
    // towards finishing.
    Progress(8, 0.5f);
    EXPECT_FALSE(BridgeAlive());
}

}  // namespace

}  // namespace EntitiesTest
