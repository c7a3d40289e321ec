/*
 * Drives the serf logic of a computer player in a small test world and checks which orders the
 * serfs get. A fixture test places resources, buildings and serfs, calls Update on a serf's record
 * or on the village, and compares the lists that event handlers have filled meanwhile. Nothing
 * here steps the world: the tests themselves set whether serfs are idle, the current turn, and the
 * attachment that marks a serf as at work. The last two tests need no world and check the cycle of
 * resource kinds on a bare CVillage.
 */
#include "ai/EntityComponents.h"
#include "ai/EntityDynamic.h"
#include "ai/EntityKinds.h"
#include "ai/FindResource.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The serfs of a computer player: construction, repair and extraction.
namespace {

// Builds 40 rows of 40 characters, '#' round the edge and '.' inside. One character is one cell of
// 100 world units, and the tests place everything between cells 5 and 36, clear of the edge.
std::vector<std::string> Map() {
    std::vector<std::string> rows(40, "#" + std::string(38, '.') + "#");
    rows.front() = std::string(40, '#');
    rows.back() = std::string(40, '#');
    return rows;
}

// Notes the orders a serf gets: "work <building> <slot>" or "extract <resource>".
class COrders : public EGL::IEventHandler {
public:
    explicit COrders(std::vector<std::string>& orders) : m_orders(orders) {}
    void Handle(QN::CEvent* event) override {
        // The cast depends on the event type, because the two orders arrive as different event
        // classes and static_cast checks nothing. Register this handler only for the two events
        // that Serf() uses: any other type would fall into the extract branch.
        if (event->GetEventType() == 0x14003) {
            auto* work = static_cast<GGL::CEventEntityIndex*>(event);
            // Only the building is noted, so orders to two slots of the same building read the
            // same.
            m_orders.push_back("work " + std::to_string(work->GetEntityID()));
        } else {
            m_orders.push_back("extract " + std::to_string(static_cast<EGL::CEvent1Entity*>(event)->GetEntityID()));
        }
    }

private:
    std::vector<std::string>& m_orders;
};

// Answers the serf's "can you work this resource" query: yes, except at the resources listed.
class CWorkPositions : public EGL::IEventHandler {
public:
    explicit CWorkPositions(const std::vector<uint32_t>& full) : m_full(full) {}
    void Handle(QN::CEvent* event) override {
        auto* query = static_cast<EGL::CEventEntityGetBool*>(event);
        query->SetValue(std::find(m_full.begin(), m_full.end(), query->GetEntityID()) == m_full.end());
    }

private:
    // A reference, not a copy: a test can change the list after the serf is created and the next
    // query already follows it.
    const std::vector<uint32_t>& m_full;
};

// Notes the turn of each buy-serf command and its player.
class CBuys : public EGL::IEventHandler {
public:
    explicit CBuys(std::vector<std::string>& buys) : m_buys(buys) {}
    void Handle(QN::CEvent* event) override {
        // Gives "turn:player", for example "42:1". The turn is the one the test has set in the
        // engine's game time.
        m_buys.push_back(std::to_string(EGL::CGLEGameLogic::GetCurrent()->GetGameTime().currentTurn) + ":" +
                         std::to_string(event->GetSender()));
    }

private:
    std::vector<std::string>& m_buys;
};

class SerfComponent : public testing::Test {
protected:
    // The order matters in places: the construction site type must exist before the farm that
    // stores its ID, and static IDs are resolved once the types have been added.
    void SetUp() override {
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        GGL::PublishEntityCategoryIDs(m_categories.get());
        m_world = std::make_unique<LogicTest::CAsciiWorld>(Map());
        GAI::CManager::GetInstance().Create();
        auto serf = std::make_unique<GGL::CGLDorvainProps>();
        serf->entityClass = GGL::CDorvain::ClassId;
        serf->accessCategory = 1;
        // Taken before the move, as the unique_ptr is empty afterwards. SetIdle writes through
        // this pointer later.
        m_serfProps = serf.get();
        m_serfType = m_world->AddType("PU_Serf", std::move(serf));
        // The order of the names is the index that Resource() takes: 0 stone, 1 sulfur, 2 iron, 3
        // clay.
        for (const char* name : {"XD_Stone1", "XD_Sulfur1", "XD_Iron1", "XD_Clay1"})
            m_resources.push_back(m_world->AddType(name, EntitiesTest::TestObjectProps()));
        auto site = EntitiesTest::TestBuildingProps();
        site->entityClass = GGL::CConstructionSite::ClassId;
        site->maxHealth = 100;
        m_siteType = m_world->AddType("ZB_ConstructionSite_Farm1", std::move(site));
        auto farm = EntitiesTest::TestBuildingProps();
        // Full health is 100, so a new farm needs no repair until a test lowers its health, and
        // SetHealth(100) makes it whole again.
        farm->maxHealth = 100;
        farm->constructionInfo.constructionSite = m_siteType;
        // Two slots, so one is still free when a single serf works here. The test of the kept
        // builder slot depends on that.
        farm->constructionInfo.builderSlots = {{{-300.0f, 0.0f}, 0.0f}, {{300.0f, 0.0f}, 0.0f}};
        m_farmType = m_world->AddType("PB_Farm1", std::move(farm));
        EGL::ResolveStaticIDs();
    }
    // The world goes explicitly here, while the lists its handlers refer to still exist. Left to
    // the destructor, members would go in reverse order, m_orders and m_noWorkPosition before
    // m_world.
    void TearDown() override {
        GAI::CManager::FreeInstance();
        m_world.reset();
        GGL::PublishEntityCategoryIDs(nullptr);
    }

    static GAI::CManager& Manager() { return GAI::CManager::GetInstance(); }
    // Serfs are idle while their task list is their type's idle list.
    void SetIdle(bool idle) { m_serfProps->idleTaskList = idle ? 0 : 0x7777; }
    // Creates a serf of player 1 at a cell, so 10 becomes 1000 world units. The handlers are
    // attached before the record exists, so no order given through the record can be missed.
    GAI::CEntityDynamic& Serf(float cellX, float cellY) {
        const uint32_t id = m_world->Create(m_serfType, {cellX * 100.0f, cellY * 100.0f}, 1);
        m_world->Entity(id)->AddEventHandler(0x14003, new COrders(m_orders));
        m_world->Entity(id)->AddEventHandler(0x10009, new COrders(m_orders));
        m_world->Entity(id)->AddEventHandler(0x1000A, new CWorkPositions(m_noWorkPosition));
        GAI::CEntityDynamic* record = Manager().CreateDynamicEntityRecord(id, 1);
        Manager().FindPlayer(1)->SetAiEnabled(true);
        return *record;
    }
    uint32_t Resource(int index, float cellX, float cellY) {
        return m_world->Create(m_resources[static_cast<size_t>(index)], {cellX * 100.0f, cellY * 100.0f}, 0);
    }
    // A finished farm with its static record.
    uint32_t Farm(float cellX, float cellY) {
        const uint32_t id = m_world->Create(m_farmType, {cellX * 100.0f, cellY * 100.0f}, 1);
        Manager().CreateStaticEntityRecord(id, 1);
        return id;
    }
    // Needs player 1 to be known to the manager, as the result of FindPlayer is used unchecked.
    // The tests create a serf first.
    GAI::CVillageComponentSerf& Village() { return Manager().FindPlayer(1)->GetVillage().GetSerf(); }
    // Hands over the list and leaves it empty, so each check sees only the orders given since the
    // one before.
    std::vector<std::string> TakeOrders() { return std::exchange(m_orders, {}); }
    static std::string Work(uint32_t id) { return "work " + std::to_string(id); }
    static std::string Extract(uint32_t id) { return "extract " + std::to_string(id); }

    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;
    // Points into the type shared by all serfs of the test: SetIdle therefore switches all of them
    // at once, not a single one.
    GGL::CGLDorvainProps* m_serfProps = nullptr;
    uint32_t m_serfType = 0;
    uint32_t m_siteType = 0;
    uint32_t m_farmType = 0;
    std::vector<uint32_t> m_resources;
    std::vector<std::string> m_orders;
    std::vector<uint32_t> m_noWorkPosition;
};

TEST_F(SerfComponent, FiveIdleSerfsTakeTheKindsOfTheCycleInTurn) {
    const uint32_t stone = Resource(0, 30.0f, 30.0f);
    // A second stone farther off, about 35 cells from the first serf against 28, so the expected
    // order also shows that the nearer one is chosen.
    Resource(0, 35.0f, 35.0f);
    const uint32_t sulfur = Resource(1, 5.0f, 30.0f);
    const uint32_t iron = Resource(2, 30.0f, 5.0f);
    const uint32_t clay = Resource(3, 20.0f, 25.0f);
    SetIdle(true);
    std::vector<GAI::CEntityDynamic*> serfs;
    for (int i = 0; i < 5; ++i)
        serfs.push_back(&Serf(10.0f + static_cast<float>(i), 10.0f));
    for (GAI::CEntityDynamic* serf : serfs)
        serf->Update();
    // No wood on this map: the fifth serf stays idle and tries again.
    EXPECT_EQ(TakeOrders(), (std::vector<std::string>{Extract(stone), Extract(sulfur), Extract(iron), Extract(clay)}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(serfs[static_cast<size_t>(i)]->GetSerf().GetState(), GAI::CEntityComponentSerf::StateExtracting);
    EXPECT_EQ(serfs[4]->GetSerf().GetState(), GAI::CEntityComponentSerf::StateIdle);
    // Five updates went once round the five kinds. The step advances even when no resource of the
    // kind is found, so it is back at 0.
    EXPECT_EQ(Village().GetResourceStep(), 0);
}

TEST_F(SerfComponent, AnExhaustedResourceMakesTheSerfIdleAndItTakesTheNextKind) {
    const uint32_t stone = Resource(0, 12.0f, 10.0f);
    const uint32_t sulfur = Resource(1, 30.0f, 30.0f);
    SetIdle(true);
    GAI::CEntityDynamic& serf = Serf(10.0f, 10.0f);
    serf.Update();
    EXPECT_EQ(TakeOrders(), std::vector<std::string>{Extract(stone)});
    SetIdle(false);  // at work: no new order
    serf.Update();
    EXPECT_TRUE(TakeOrders().empty());
    // The stone is removed while the serf counts as busy. Its next idle update takes sulfur, since
    // the first order already moved the cycle on by one step.
    m_world->Entity(stone)->Kill(false);
    SetIdle(true);
    serf.Update();
    EXPECT_EQ(TakeOrders(), std::vector<std::string>{Extract(sulfur)});
    EXPECT_EQ(serf.GetSerf().GetState(), GAI::CEntityComponentSerf::StateExtracting);
}

TEST_F(SerfComponent, AResourceWithElevenSerfsIsPassedOver) {
    const uint32_t full = Resource(0, 11.0f, 10.0f);
    const uint32_t next = Resource(0, 20.0f, 10.0f);
    for (int i = 0; i < 11; ++i) {
        // Plain objects stand in for serfs: what counts is the attachment to the resource, not the
        // type of the attached entity.
        const uint32_t other = m_world->Create(m_world->ObjectType(), {500.0f, 500.0f}, 0);
        EGL::AttachEntity(&m_world->Entity(other)->GetAttachable(), GGL::ATTACHMENT_SERF_RESOURCE, full, 0, 0);
    }
    EXPECT_EQ(GAI::CountExtractingSerfs(full), 11);
    // Position and radius are in cells, and a radius of 0 sets no limit: the free stone is found
    // 10 cells away. Radius 5 misses it, 11 reaches it.
    EXPECT_EQ(GAI::FindResource(10.0f, 10.0f, GAI::KindStone, 0.0f), next);
    EXPECT_EQ(GAI::FindResource(10.0f, 10.0f, GAI::KindStone, 5.0f), 0u) << "the free one lies beyond the radius";
    EXPECT_EQ(GAI::FindResource(10.0f, 10.0f, GAI::KindStone, 11.0f), next);
    // There is no iron on this map, and 0 is the answer for nothing found.
    EXPECT_EQ(GAI::FindResource(10.0f, 10.0f, GAI::KindIron, 0.0f), 0u);
}

TEST_F(SerfComponent, AResourceWithoutAFreeWorkPositionGetsNoSerf) {
    const uint32_t crowded = Resource(0, 11.0f, 10.0f);
    m_noWorkPosition.push_back(crowded);
    SetIdle(true);
    GAI::CEntityDynamic& serf = Serf(10.0f, 10.0f);
    // Without the check each cycle would order the serf to the stone, which sends it straight back idle.
    for (int turn = 0; turn < 5; ++turn) {
        // Each update tries one kind and moves on: stone is refused for lack of a position, the
        // other four kinds are not on the map. After five updates the step is at stone again.
        serf.Update();
        EXPECT_EQ(serf.GetSerf().GetState(), GAI::CEntityComponentSerf::StateIdle);
    }
    EXPECT_TRUE(TakeOrders().empty());
    m_noWorkPosition.clear();
    serf.Update();  // the cycle is back at stone
    EXPECT_EQ(TakeOrders(), std::vector<std::string>{Extract(crowded)});
}

TEST_F(SerfComponent, TheNearestBuildingThatNeedsWorkTakesTheSerf) {
    SetIdle(true);
    // Along the row y = 10 the damaged farm stands at cell 14 and the site at cell 24. A serf at
    // 10 has 4 cells to the farm and 14 to the site; one at 20 has 6 and 4.
    const uint32_t damaged = Farm(14.0f, 10.0f);
    m_world->Entity(damaged)->SetHealth(50);
    const uint32_t placed = GGL::CreateBuildingEntity({2400.0f, 1000.0f}, 0.0f, m_farmType, 1);
    ASSERT_NE(placed, 0u);
    // The site stands for the building under construction, which carries the record.
    GGL::CConstructionSite* site = GGL::CConstructionSite::FromEntity(m_world->Entity(placed));
    ASSERT_NE(site, nullptr);
    ASSERT_NE(site->GetBuilding(), nullptr);
    // The record belongs to the building, yet the order expected below names the site, because
    // that is the entity a serf works on.
    Manager().CreateStaticEntityRecord(site->GetBuilding()->GetID(), 1);
    Resource(0, 30.0f, 30.0f);

    // Constructing off: the damaged building is nearer anyway and is repaired.
    GAI::CEntityDynamic& first = Serf(10.0f, 10.0f);
    Village().EnableConstructing(false);
    first.Update();
    EXPECT_EQ(TakeOrders(), std::vector<std::string>{Work(damaged)});
    EXPECT_EQ(first.GetSerf().GetState(), GAI::CEntityComponentSerf::StateRepairing);

    // A serf nearer to the site goes to build it once constructing is on.
    GAI::CEntityDynamic& second = Serf(20.0f, 10.0f);
    // Only the nearest job is considered. As it is switched off, the serf turns neither to the
    // farm 6 cells away nor to the stone.
    second.Update();
    EXPECT_TRUE(TakeOrders().empty()) << "constructing is off and the site is nearest";
    EXPECT_EQ(second.GetSerf().GetState(), GAI::CEntityComponentSerf::StateIdle);
    Village().EnableConstructing(true);
    second.Update();
    EXPECT_EQ(TakeOrders(), std::vector<std::string>{Work(placed)});
    EXPECT_EQ(second.GetSerf().GetState(), GAI::CEntityComponentSerf::StateConstructing);

    // A working serf keeps its job until it is idle again; repair off leaves the damaged building.
    SetIdle(false);
    first.Update();
    EXPECT_TRUE(TakeOrders().empty());
    SetIdle(true);
    // Repairing was on without being enabled, as the first order shows. With both switches off the
    // serf does not fall back to extraction while a building nearby needs work.
    Village().EnableRepairing(false);
    Village().EnableConstructing(false);
    first.Update();
    EXPECT_TRUE(TakeOrders().empty()) << "neither repair nor extraction of the nearest job is allowed";
}

// A serf that reached its builder slot stands with its idle task list while
// it builds or repairs; sent on to a free slot it would leave its own each
// time, and a site with more slots than serfs never grew.
TEST_F(SerfComponent, ASerfAtItsBuilderSlotKeepsItWhileOtherSlotsAreFree) {
    SetIdle(true);
    const uint32_t placed = GGL::CreateBuildingEntity({2400.0f, 1000.0f}, 0.0f, m_farmType, 1);
    ASSERT_NE(placed, 0u);
    GGL::CConstructionSite* site = GGL::CConstructionSite::FromEntity(m_world->Entity(placed));
    ASSERT_TRUE(site && site->GetBuilding());
    Manager().CreateStaticEntityRecord(site->GetBuilding()->GetID(), 1);
    const uint32_t damaged = Farm(30.0f, 10.0f);
    m_world->Entity(damaged)->SetHealth(50);
    struct Case {
        float cellX;
        uint32_t work;
        GAI::CEntityComponentSerf::EState state;
    };
    // The site is at cell 24 and the damaged farm at 30. From 20 the site is nearer, 4 cells
    // against 10; from 36 the farm is, 6 against 12.
    const Case cases[] = {{20.0f, placed, GAI::CEntityComponentSerf::StateConstructing},
                          {36.0f, damaged, GAI::CEntityComponentSerf::StateRepairing}};
    for (const Case& c : cases) {
        GAI::CEntityDynamic& serf = Serf(c.cellX, 10.0f);
        Village().EnableConstructing(true);
        Village().EnableRepairing(true);
        serf.Update();
        EXPECT_EQ(TakeOrders(), std::vector<std::string>{Work(c.work)});
        EGL::CGLEAttachableBase& links = m_world->Entity(serf.GetEntityId())->GetAttachable();
        // Stands for the serf's arrival at its slot. The idle list stays set, so the attachment
        // alone must tell the logic that this serf is at work.
        EGL::AttachEntity(&links, GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE, c.work, 0, 0);
        for (int turn = 0; turn < 3; ++turn)
            serf.Update();
        EXPECT_TRUE(TakeOrders().empty()) << "at work on " << c.work;
        EXPECT_EQ(serf.GetSerf().GetState(), c.state);
        if (c.work == damaged) {
            // Healed by a script, the building keeps its serf: it is free for other work.
            m_world->Entity(damaged)->SetHealth(100);
            serf.Update();
            EXPECT_EQ(TakeOrders(), std::vector<std::string>{Work(placed)});
            // Damaged again, so that after the detachment below the farm is once more the nearest
            // work for this serf.
            m_world->Entity(damaged)->SetHealth(50);
        }
        // Let go by the building, it takes the nearest work again.
        links.DetachEntity(GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE, c.work, false);
        serf.Update();
        EXPECT_EQ(TakeOrders(), std::vector<std::string>{Work(c.work)});
    }
}

TEST_F(SerfComponent, AnExtractingSerfIsCalledToABuildingThatNeedsIt) {
    SetIdle(true);
    const uint32_t stone = Resource(0, 12.0f, 10.0f);
    GAI::CEntityDynamic& serf = Serf(10.0f, 10.0f);
    serf.Update();
    EXPECT_EQ(TakeOrders(), std::vector<std::string>{Extract(stone)});
    // Being busy does not protect an extraction job: the farm, about 14 cells away, takes the serf
    // from a stone 2 cells away. A busy serf that repairs gets no new order, as tested above.
    SetIdle(false);
    const uint32_t farm = Farm(20.0f, 20.0f);
    m_world->Entity(farm)->SetHealth(10);
    serf.Update();
    EXPECT_EQ(TakeOrders(), std::vector<std::string>{Work(farm)});
    EXPECT_EQ(serf.GetSerf().GetState(), GAI::CEntityComponentSerf::StateRepairing);
}

TEST_F(SerfComponent, TheVillageBuysOneSerfEveryTwoSecondsUpToItsLimit) {
    std::vector<std::string> buys;
    GGL::GetGameLogic()->AddEventHandler(0x11004, new CBuys(buys));
    for (int i = 0; i < 3; ++i)
        Serf(5.0f + static_cast<float>(i), 5.0f);
    GAI::CVillage& village = Manager().FindPlayer(1)->GetVillage();
    // Updates the village once per turn, with the end excluded: run(30, 75) covers turns 30 to 74.
    auto run = [&](uint32_t from, uint32_t to) {
        for (uint32_t turn = from; turn < to; ++turn) {
            m_world->Engine().GetGameTime().currentTurn = turn;
            village.Update();
        }
    };
    run(1, 30);
    EXPECT_TRUE(buys.empty()) << "limit 0 buys none";
    village.GetSerf().SetSerfLimit(5);
    run(30, 75);
    // The timer went on meanwhile: due about every 20 turns from turn 1.
    ASSERT_EQ(buys.size(), 2u);
    // std::stoi stops at the colon, so this reads the turn alone.
    const int first = std::stoi(buys[0]);
    const int second = std::stoi(buys[1]);
    EXPECT_GE(first, 41);
    EXPECT_LE(first, 43);
    EXPECT_GE(second - first, 20);
    EXPECT_LE(second - first, 21);
    EXPECT_EQ(buys[0].substr(buys[0].find(':')), ":1") << "for player 1";
    // The buy commands are only counted here, so the two missing serfs are added by hand: three
    // and two make the limit of 5.
    Serf(8.0f, 5.0f);
    Serf(9.0f, 5.0f);
    buys.clear();
    // These 45 turns hold at least two due times at 20 to 21 turns each, so an empty list can only
    // come from the limit.
    run(75, 120);
    EXPECT_TRUE(buys.empty()) << "five serfs: the limit is reached";
}

TEST(VillageSerfs, ResourceCyclesByFocus) {
    struct Case {
        int32_t focus;
        std::vector<int32_t> kinds;  // a round of the cycle and one more
    };
    const Case cases[] = {
        {0, {7, 5, 3, 10, 9, 7, 5, 3, 10, 9}},
        {1, {7, 7, 7}},
        {4, {3, 9, 7, 3, 5, 3, 10, 9, 3}},
        {5, {5, 9, 7, 5, 3, 5, 10, 9, 5}},
        {8, {7, 5, 9, 7, 3, 7, 10, 9, 7}},
        {9, {10, 9, 7, 9, 5, 9, 3, 10}},
        {11, {10, 9, 7, 10, 5, 10, 3, 9, 10}},
        {12, {7, 7}},
    };
    for (const Case& c : cases) {
        // A new village for each case, so that every cycle is read from step 0.
        GAI::CVillage village;
        GAI::CVillageComponentSerf& serfs = village.GetSerf();
        serfs.SetResourceFocus(c.focus);
        std::vector<int32_t> kinds;
        for (size_t i = 0; i < c.kinds.size(); ++i)
            kinds.push_back(serfs.NextResourceKind());
        EXPECT_EQ(kinds, c.kinds) << "focus " << c.focus;
    }
}

TEST(VillageSerfs, AFocusSwitchKeepsTheStepOrGivesTheDefaultBeyondTheCycle) {
    GAI::CVillage village;
    GAI::CVillageComponentSerf& serfs = village.GetSerf();
    serfs.NextResourceKind();
    serfs.NextResourceKind();
    // The step, now 2, is kept and indexes the new cycle: the third entry of 10, 9, 7, 9, 5, 9, 3
    // is 7.
    serfs.SetResourceFocus(9);
    EXPECT_EQ(serfs.NextResourceKind(), 7);  // the wood cycle at step 2
    EXPECT_EQ(serfs.GetResourceStep(), 3);
    // Four more calls use steps 3 to 6, the last of the seven, and the step wraps to 0.
    for (int i = 0; i < 4; ++i)
        serfs.NextResourceKind();
    EXPECT_EQ(serfs.GetResourceStep(), 0);
    serfs.SetResourceFocus(6);
    for (int i = 0; i < 7; ++i)
        serfs.NextResourceKind();
    serfs.SetResourceFocus(0);
    EXPECT_EQ(serfs.GetResourceStep(), 7);
    EXPECT_EQ(serfs.NextResourceKind(), 7);  // beyond the even cycle: its default
    EXPECT_EQ(serfs.GetResourceStep(), 0);
    serfs.SetResourceFocus(5);
    for (int i = 0; i < 7; ++i)
        serfs.NextResourceKind();
    // The step is 7 and this cycle has steps 0 to 6, so the default 7 comes back and the step
    // returns to 0. The check for step 7 further down relies on that reset: seven calls must start
    // from 0.
    serfs.SetResourceFocus(9);
    EXPECT_EQ(serfs.NextResourceKind(), 7) << "a step beyond the wood cycle";
    serfs.SetResourceFocus(5);
    for (int i = 0; i < 7; ++i)
        serfs.NextResourceKind();
    EXPECT_EQ(serfs.GetResourceStep(), 7);
    // Unlike a step beyond the end of a cycle, a focus without a cycle gives the default and
    // leaves the step alone.
    serfs.SetResourceFocus(2);
    EXPECT_EQ(serfs.NextResourceKind(), 7);
    EXPECT_EQ(serfs.GetResourceStep(), 7) << "no cycle: the step stays";
}

}  // namespace
