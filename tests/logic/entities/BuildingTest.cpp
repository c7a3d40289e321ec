#include "BuildingTestSupport.h"
#include "EntitiesTestSupport.h"
#include "support/TempDir.h"

#include "core/Event.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cmath>
#include <filesystem>
#include <limits>

// The building entity: construction and its completion, repair, exploration,
// its queries and its destruction.
namespace EntitiesTest {

namespace {

using EGL::C2DVector;
using GGL::CBuilding;

// Creation flag for a building that starts as a site with progress 0; creating with flags 0 gives
// a finished one.
constexpr uint32_t UnderConstruction = 2;

// Gives each test its own world and one building type, m_type, and remembers the id of the
// building made last.
class Buildings : public BuildingWorld {
protected:
    void SetUp() override {
        BuildingWorld::SetUp();
        m_world->NewBuildingType(m_type);
    }
    // The counter is attached after creation, so it sees only later completions. A building made
    // with flags 0 completes while it is being created, which m_completeEvents therefore misses;
    // tests of that case look at the Lua count instead.
    CBuilding& Make(uint32_t flags, C2DVector at = {3000.0f, 3000.0f}) {
        m_id = m_world->Create(m_type, at, flags);
        EXPECT_NE(m_id, 0u);
        CBuilding& building = m_world->Building(m_id);
        building.AddEventHandler(GGL::BuildingEvents::ConstructionComplete, new CEventCounter(m_completeEvents));
        return building;
    }

    uint32_t m_type = 0;
    uint32_t m_id = 0;
    int m_completeEvents = 0;
};

// A new site has 200 health, the site factor 0.2 times the maximum of 1000. Going past 1.0 clamps
// the stored value and triggers completion, seen in four places: the script callback, the event,
// the services and the registration flag.
TEST_F(Buildings, ProgressAboveOneStoresOneAndCompletesOnce) {
    CBuilding& building = Make(UnderConstruction);
    EXPECT_FLOAT_EQ(building.GetConstructionProgress(), 0.0f);
    EXPECT_FALSE(building.IsConstructionFinished());
    EXPECT_EQ(building.GetHealth(), 200);
    EXPECT_EQ(m_world->Completed(), 0);

    building.SetConstructionProgress(1.5f);
    EXPECT_FLOAT_EQ(building.GetConstructionProgress(), 1.0f);
    EXPECT_EQ(m_world->Completed(), 1);
    EXPECT_EQ(m_completeEvents, 1);
    EXPECT_EQ(m_world->services.entered, 1);
    EXPECT_TRUE(building.isRegistered);

    // Storing 1.0 again completes nothing: no second callback, motivation or registration.
    building.SetConstructionProgress(1.0f);
    EXPECT_EQ(m_world->Completed(), 1);
    EXPECT_EQ(m_completeEvents, 1);
    EXPECT_EQ(m_world->services.entered, 1);
}

// The rows run on the same building, so progress may also fall again, from 0.25 to 0. NaN has a
// row of its own because it fails every ordered comparison and could slip through a clamp; it must
// be stored as 0. The value 0.999 shows that nothing is rounded up to completion.
TEST_F(Buildings, ProgressIsClampedToZeroAndOne) {
    CBuilding& building = Make(UnderConstruction);
    const float rows[][2] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                             {0.999f, 0.999f}};
    for (const auto& row : rows) {
        building.SetConstructionProgress(row[0]);
        EXPECT_FLOAT_EQ(building.GetConstructionProgress(), row[1]) << row[0];
    }
    EXPECT_EQ(m_world->Completed(), 0);
    EXPECT_EQ(m_completeEvents, 0);
}

// With flags 0 the completion happens inside Create, so the callback count is already 1 before the
// test touches the building. Setting progress to 1.0 afterwards must not count it again.
TEST_F(Buildings, ABuildingMadeFinishedCompletesInCreateBehaviors) {
    CBuilding& building = Make(0);
    EXPECT_TRUE(building.IsConstructionFinished());
    EXPECT_EQ(building.GetHealth(), 1000);
    EXPECT_EQ(m_world->Completed(), 1);
    EXPECT_EQ(m_world->services.entered, 1);
    EXPECT_EQ(building.GetTaskState(), 0);
    building.SetConstructionProgress(1.0f);
    EXPECT_EQ(m_world->Completed(), 1);
}

// Completion keeps the damage as an absolute amount and not as a share: 200 - 30 = 170 as a site
// becomes 1000 - 30 = 970 when finished, where scaling 170 / 200 would give 850.
TEST_F(Buildings, DamageTakenAsASiteCarriesOver) {
    CBuilding& building = Make(UnderConstruction);
    building.Hurt(30);
    EXPECT_EQ(building.GetHealth(), 170);
    building.SetConstructionProgress(1.0f);
    EXPECT_EQ(building.GetHealth(), 1000 - 30);
}

// This type finishes like others and is still entered with the services, but the script is not
// told. The exception hangs on the type, which the world helper registers under id 2.
TEST_F(Buildings, TheGenericMineCompletesWithoutTheCallback) {
    GGL::CGLBuildingProps& mine = m_world->NewBuildingType(m_type);
    (void)mine;
    // Type 2 is "PB_GenericMine": give it building props.
    auto props = std::make_unique<GGL::CGLBuildingProps>();
    props->entityClass = CBuilding::ClassId;
    props->maxHealth = 500;
    m_world->props->SetProps(2, std::move(props));
    const uint32_t id = m_world->Create(2, {2000.0f, 2000.0f});
    EXPECT_TRUE(m_world->Building(id).IsConstructionFinished());
    EXPECT_EQ(m_world->Completed(), 0);
    EXPECT_EQ(m_world->services.entered, 1);
}

// An initial limit of 0 means that none is given, so 4 and 0 start at 4, while 4 and 2 start at 2.
TEST_F(Buildings, WorkerLimitStartsAtInitialMaxWorkersOrMaxWorkers) {
    struct Row {
        int32_t maxWorkers;
        int32_t initial;
        int32_t expected;
    };
    for (const Row& row : {Row{4, 0, 4}, Row{4, 2, 2}}) {
        uint32_t type = 0;
        GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
        props.maxWorkers = row.maxWorkers;
        props.initialMaxWorkers = row.initial;
        // The position depends on the row, x = 1000 for the first and 4000 for the second, which
        // keeps the two buildings apart.
        const uint32_t id = m_world->Create(type, {1000.0f + 1500.0f * static_cast<float>(row.initial), 1000.0f});
        EXPECT_EQ(m_world->Building(id).maxNumWorkers, row.expected);
    }
}

// Health 500 of 1000 gives a repair progress of 0.5 to start from. Without serfs it stays there
// for all 20 turns; with three attached serfs the gain must be three times the gain of one, so
// each serf adds the same amount.
TEST_F(Buildings, RepairGoesWithTheNumberOfSerfs) {
    const uint32_t serfType = 1;
    auto repairAfter = [&](int serfs) {
        CBuilding& building = Make(0);
        for (int i = 0; i < serfs; ++i) {
            const uint32_t serf = m_world->Create(serfType, {500.0f + 100.0f * static_cast<float>(i), 500.0f});
            EGL::AttachEntity(&EGL::GetEntityByID(serf)->GetAttachable(), GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE,
                              building.GetID(), 0, 0);
        }
        building.SetHealth(500);
        m_world->Ticks(20);
        // Read before Kill, since the building must not be used once it has been killed.
        const float progress = building.repairProgress;
        building.Kill(false);
        m_world->Ticks(1);
        return progress;
    };
    const float none = repairAfter(0);
    const float one = repairAfter(1);
    const float three = repairAfter(3);
    EXPECT_FLOAT_EQ(none, 0.5f);
    EXPECT_GT(one, 0.5f);
    EXPECT_NEAR(three - 0.5f, 3.0f * (one - 0.5f), 1e-5f);
}

// The type explores 20. A site gets 20 * 0.5 = 10 whatever the weather. A finished building gets
// the full 20 in weather 1, 20 * 0.75 = 15 in weather 2 and 20 * 0.25 = 5 in weather 3.
TEST_F(Buildings, ExplorationOfAnUnfinishedBuildingIgnoresTheWeather) {
    CBuilding& site = Make(UnderConstruction, {2000.0f, 2000.0f});
    CBuilding& done = Make(0, {4000.0f, 4000.0f});
    struct Row {
        int32_t weather;
        float finished;
    };
    for (const Row& row : {Row{1, 20.0f}, Row{2, 15.0f}, Row{3, 5.0f}}) {
        m_world->services.weather = row.weather;
        EXPECT_FLOAT_EQ(site.GetExplorationValue(), 10.0f) << row.weather;
        EXPECT_FLOAT_EQ(done.GetExplorationValue(), row.finished) << row.weather;
    }
    // The modifier from the services multiplies the result: 20 * 2 = 40.
    m_world->services.modifier = 2.0f;
    m_world->services.weather = 1;
    EXPECT_FLOAT_EQ(done.GetExplorationValue(), 40.0f);
}

// The limit is 0.3 * 1000 = 300 and is exclusive: 299 is below it, 300 is not. A building under
// the limit also stops counting as idle.
TEST_F(Buildings, ClosedHealthIsAFractionOfMaxHealth) {
    CBuilding& building = Make(0);
    EXPECT_TRUE(building.IsBelowClosedHealth(299));
    EXPECT_FALSE(building.IsBelowClosedHealth(300));
    EXPECT_TRUE(building.IsIdle());
    building.SetHealth(100);
    EXPECT_FALSE(building.IsIdle());

    uint32_t type = 0;
    // With a maximum health of 0 there is no meaningful fraction, and the answer has to be false
    // even for health 0.
    m_world->NewBuildingType(type).maxHealth = 0;
    const uint32_t empty = m_world->Create(type, {1000.0f, 1000.0f});
    EXPECT_FALSE(m_world->Building(empty).IsBelowClosedHealth(0));
}

// The notice belongs to crossing the limit of 300, not to being under it. Health 400 sends
// nothing, 200 sends one notice to each of the three linked units, and the further drop to 100
// sends no more.
TEST_F(Buildings, FallingBelowClosedHealthTellsResidentsEatersAndWorkers) {
    CBuilding& building = Make(0);
    int notices = 0;
    for (uint32_t type : {static_cast<uint32_t>(GGL::ATTACHMENT_WORKER_RESIDENCE),
                          static_cast<uint32_t>(GGL::ATTACHMENT_WORKER_FARM),
                          static_cast<uint32_t>(GGL::ATTACHMENT_WORKER_WORKPLACE)}) {
        const uint32_t unit = m_world->Create(m_world->UnitType(), {500.0f, 500.0f});
        EGL::GetEntityByID(unit)->AddEventHandler(GGL::WorkerEvents::BuildingNotice, new CEventCounter(notices));
        EGL::AttachEntity(&EGL::GetEntityByID(unit)->GetAttachable(), type, building.GetID(), 0, 0);
    }
    building.SetHealth(400);
    EXPECT_EQ(notices, 0);
    building.SetHealth(200);
    EXPECT_EQ(notices, 3);
    building.SetHealth(100);
    EXPECT_EQ(notices, 3);
}

// Each query is an event that the building fills in, so the answer is read from the event object
// after the dispatch.
TEST_F(Buildings, AnswersItsQueries) {
    CBuilding& building = Make(0);
    EGL::CEventGetValueBool hurt(GGL::KindQueries::CanBeHurt);
    building.DispatchEvent(hurt);
    EXPECT_TRUE(hurt.GetValue());
    EGL::CEventGetValueBool convertible(GGL::BuildingEvents::Convertible);
    building.DispatchEvent(convertible);
    EXPECT_TRUE(convertible.GetValue());
    EGL::CEventGetValueInt armorClass(GGL::BattleEvents::ArmorClass);
    building.DispatchEvent(armorClass);
    EXPECT_EQ(armorClass.GetValue(), 5);
    m_world->services.modifier = 1.5f;
    // Changes the properties of the type itself, which the building only points to. Armor 3 times
    // the modifier 1.5 is 4.5, and the integer answer drops the fraction to give 4.
    const_cast<GGL::CGLBuildingProps*>(building.GetProps())->armorAmount = 3;
    EGL::CEventGetValueInt armor(GGL::BattleEvents::Armor);
    building.DispatchEvent(armor);
    EXPECT_EQ(armor.GetValue(), 4);
    EGL::CEventGetValueBool military(GGL::KindQueries::IsMilitaryBuilding);
    building.DispatchEvent(military);
    EXPECT_FALSE(military.GetValue());

    // Three turns are played first, so that the stored attack turn is 3 and can be told from a
    // turn of 0.
    m_world->Ticks(3);
    EGL::CEvent1Entity attacked(GGL::BattleEvents::AttackedBy, 0);
    building.DispatchEvent(attacked);
    EXPECT_EQ(building.latestAttackTurn, 3);
    QN::CEvent alarmOn(GGL::BattleEvents::AlarmOn);
    building.DispatchEvent(alarmOn);
    EXPECT_TRUE(building.workerAlarmModeActive);
    QN::CEvent alarmOff(GGL::BattleEvents::AlarmOff);
    building.DispatchEvent(alarmOff);
    EXPECT_FALSE(building.workerAlarmModeActive);

    // Same type, but owned by player 0: such a building reports that it cannot be hurt.
    const uint32_t neutral = m_world->Create(m_type, {1000.0f, 5000.0f}, 0, 0);
    EGL::CEventGetValueBool neutralHurt(GGL::KindQueries::CanBeHurt);
    m_world->Building(neutral).DispatchEvent(neutralHurt);
    EXPECT_FALSE(neutralHurt.GetValue());
}

// Listens to the global event poster and counts removal announcements only, since other events may
// be posted in the same time.
class CPostCounter : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        if (event.GetEventType() == GGL::FeedbackEvents::EntityRemoved)
            ++destroyed;
    }
    int destroyed = 0;
};

// OnDestroyed does the announcing and the bookkeeping but does not free the entity, so the
// building can still be read after it: it is in the dying state, unregistered, and its research is
// cancelled.
TEST_F(Buildings, OnDestroyedAnnouncesAndLeavesTheBookkeeping) {
    CBuilding& building = Make(0);
    CPostCounter posts;
    EGL::CGlobalEventPoster::GetInstance().AddListener(&posts);
    building.OnDestroyed();
    // The poster is global and the counter lives on the stack, so it has to be removed before the
    // test ends.
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&posts);
    EXPECT_EQ(posts.destroyed, 1);
    EXPECT_TRUE(building.IsDestroyedBuilding());
    EXPECT_EQ(building.GetEntityState(), EGL::CGLEEntity::StateDying);
    EXPECT_EQ(m_world->services.researchCancelled, 1);
    EXPECT_EQ(m_world->services.left, 1);
    EXPECT_FALSE(building.isRegistered);
}

// Here only the health is set; the building notices it in its own turn, so one tick is needed
// before the check.
TEST_F(Buildings, HealthZeroMarksTheBuildingDestroyedInItsTurn) {
    CBuilding& building = Make(0);
    building.SetHealth(0);
    m_world->Ticks(1);
    EXPECT_TRUE(building.IsDestroyedBuilding());
}

// Kill without a prior OnDestroyed must still clean up. Bit 4 marks blocked cells, and a cell is
// 100 units wide: the building at 3000 stands on cell 30, and cell 27 lies 300 units away but
// still inside its block. The linked upgrade site must disappear together with the building.
TEST_F(Buildings, DestroyClearsTheBuildBlockAndKillsTheUpgradeSite) {
    CBuilding& building = Make(0);
    const uint32_t site = m_world->Create(m_world->ObjectType(), {1000.0f, 1000.0f});
    EGL::AttachEntity(&building.GetAttachable(), GGL::ATTACHMENT_BUILDING_UPGRADE_SITE, site, 0, 0);
    EXPECT_NE(m_world->Cell(30, 30) & 4, 0);
    EXPECT_NE(m_world->Cell(27, 27) & 4, 0);
    building.Kill(false);
    EXPECT_EQ(m_world->Cell(30, 30) & 4, 0);
    EXPECT_EQ(m_world->Cell(27, 27) & 4, 0);
    EXPECT_EQ(m_world->services.left, 1);
    EXPECT_EQ(EGL::GetEntityByID(site), nullptr);
}

// Grid points are 100 units apart and each axis rounds to the nearest: 3049 goes down to 3000 and
// 2951 goes up to 3000.
TEST_F(Buildings, AnOffGridPositionSnapsToTheNearestGridPoint) {
    CBuilding& building = Make(0, {3049.0f, 2951.0f});
    EXPECT_FLOAT_EQ(building.GetPosition().x, 3000.0f);
    EXPECT_FLOAT_EQ(building.GetPosition().y, 3000.0f);
}

// Creating the building on top of an entity of its buildOn type links the two, and hideBase takes
// the base out of the regions. When the building is destroyed, the unit linked to it as a
// workplace is put outside, while the one linked to it as a village center is removed.
TEST_F(Buildings, ABuildOnBuildingMovesItsUnitsOutWhenDestroyed) {
    const uint32_t baseType = m_world->ObjectType();
    uint32_t mineType = 0;
    GGL::CGLBuildingProps& mine = m_world->NewBuildingType(mineType);
    mine.buildOn.push_back(baseType);
    mine.hideBase = true;
    const uint32_t base = m_world->Create(baseType, {3000.0f, 3000.0f});
    const uint32_t mineId = m_world->Create(mineType, {3000.0f, 3000.0f});
    CBuilding& building = m_world->Building(mineId);
    EXPECT_EQ(building.GetAttachedTo(GGL::ATTACHMENT_BUILDING_BASE), base);
    EXPECT_FALSE(EGL::GetEntityByID(base)->IsFiledInRegions());

    const uint32_t unitType = m_world->UnitType();
    const uint32_t worker = m_world->Create(unitType, {3000.0f, 3000.0f});
    const uint32_t villager = m_world->Create(unitType, {3000.0f, 3000.0f});
    // Both units count as inside the building; what happens to each is decided by the second link
    // added below.
    for (uint32_t id : {worker, villager})
        EGL::AttachEntity(&EGL::GetEntityByID(id)->GetAttachable(), GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING, mineId,
                          0, 0);
    EGL::AttachEntity(&EGL::GetEntityByID(worker)->GetAttachable(), GGL::ATTACHMENT_WORKER_WORKPLACE, mineId, 0, 0);
    EGL::AttachEntity(&EGL::GetEntityByID(villager)->GetAttachable(), GGL::ATTACHMENT_WORKER_VILLAGE_CENTER, mineId,
                      0, 0);
    int dismissed = 0;
    int removed = 0;
    EGL::GetEntityByID(worker)->AddEventHandler(GGL::WorkerEvents::WorkplaceLost, new CEventCounter(dismissed));
    building.AddEventHandler(GGL::BuildingEvents::WorkerRemoved, new CEventCounter(removed));

    building.OnDestroyed();
    EXPECT_EQ(EGL::GetEntityByID(villager), nullptr);
    EGL::CGLEEntity* out = EGL::GetEntityByID(worker);
    ASSERT_NE(out, nullptr);
    // The worker stood at the center of the block, so it must have been moved to a free position,
    // and no link to the building may remain.
    EXPECT_FALSE(m_world->world->GetLandscape()->IsPositionBlocked(out->GetPosition(), 1));
    EXPECT_TRUE(out->GetAttachable().LinksToEntities().empty());
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(removed, 1);

    // The base comes back into the regions with Kill; until then the building still exists.
    building.Kill(false);
    EXPECT_TRUE(EGL::GetEntityByID(base)->IsFiledInRegions());
}

// Slot 2 is filled before slot 0, yet the records must come out in index order, each index
// followed by its serf. Comparing positions in the text checks the order of the elements, which
// comparing values read back would not show.
TEST_F(Buildings, TheSlotsAreSavedAsIndexAndSerfRecords) {
    CBuilding& building = Make(0);
    building.slots.slots[2] = 17;
    building.slots.slots[0] = 9;
    const std::string xml = WriteXml(building);
    const size_t progress = xml.find("<ConstructionProgress>");
    const size_t first = xml.find("<Index>0</Index>");
    const size_t second = xml.find("<Index>2</Index>");
    ASSERT_NE(first, std::string::npos) << xml;
    ASSERT_NE(second, std::string::npos) << xml;
    EXPECT_LT(progress, first);
    EXPECT_LT(first, xml.find("<SerfID>9</SerfID>"));
    EXPECT_LT(xml.find("<SerfID>9</SerfID>"), second);
    EXPECT_LT(second, xml.find("<SerfID>17</SerfID>"));
    EXPECT_LT(xml.find("<ApproachPosition>"), xml.find("<IsActive>"));
    EXPECT_LT(xml.find("<OvertimeRechargeTime>"), xml.find("<Slots>"));
}

}  // namespace

}  // namespace EntitiesTest

namespace EntitiesTest {

namespace {

// Places, damages, repairs and destroys buildings among units; the checksum of every turn.
std::vector<uint32_t> RunBuildingWorld(int reloadTurn = -1) {
    QNTest::TempDir dir;
    CBuildingWorld world;
    uint32_t type = 0;
    world.NewBuildingType(type).constructionInfo.builderSlots.push_back({{-400.0f, 0.0f}, 0.0f});
    const uint32_t unitType = world.UnitType();
    // Four rows of five units, 50 apart in x and 60 in y, placed where the first building will
    // stand.
    for (int i = 0; i < 20; ++i)
        world.Create(unitType, {2500.0f + 50.0f * static_cast<float>(i % 5), 2500.0f + 60.0f * static_cast<float>(i / 5)});
    std::vector<uint32_t> sums;
    std::vector<uint32_t> buildings;
    for (int turn = 0; turn < 30; ++turn) {
        // A building is added on turns 0, 5, 10 and so on up to 25, each 750 units to the right of
        // the last. Those of turns 0, 10 and 20 start as sites, the others finished.
        if (turn % 5 == 0)
            buildings.push_back(world.Create(type, {2600.0f + 150.0f * static_cast<float>(turn), 2700.0f},
                                             turn % 10 == 0 ? 2u : 0u, 1, 0.5f * static_cast<float>(turn % 3)));
        // True on turns 3, 10, 17 and 24, and hits the building placed last.
        if (turn % 7 == 3 && !buildings.empty()) {
            GGL::CBuilding& building = world.Building(buildings.back());
            building.Hurt(200);
            building.GetAttackPosition(false);
        }
        // The first id stays in the list after this, but later turns use only the last one, so the
        // removed building is not looked up again.
        if (turn == 20) {
            world.Building(buildings.front()).OnDestroyed();
            world.Building(buildings.front()).Kill(false);
        }
        // The reload comes before the tick, so the checksum of this turn is already computed from
        // the loaded world. Buildings are kept as ids and not as pointers, because the old objects
        // are gone after it.
        if (turn == reloadTurn) {
            const std::filesystem::path folder = dir.Path() / "Save";
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(world.SaveAndReload(folder.string().c_str()));
        }
        world.Ticks(1);
        uint32_t sum = 0;
        world.world->ComputeChecksum(sum);
        sums.push_back(sum);
    }
    return sums;
}

// Both runs use the same input, so a difference would come from something outside the world state,
// such as leftovers of the first run or the order of addresses.
TEST(BuildingChecksums, PlacingAndDestroyingBuildingsTwiceGivesEqualChecksums) {
    const std::vector<uint32_t> first = RunBuildingWorld();
    const std::vector<uint32_t> second = RunBuildingWorld();
    EXPECT_EQ(first, second);
}

// Turn 17 is also a turn with damage, so the save holds a building that was hit just before. All
// 30 checksums must agree, those before the reload as well as those after it.
TEST(BuildingChecksums, SavingMidRunAndLoadingGoesOnAlike) {
    EXPECT_EQ(RunBuildingWorld(), RunBuildingWorld(17));
}

}  // namespace

}  // namespace EntitiesTest
