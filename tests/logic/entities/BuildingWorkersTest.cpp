/*
 * Checks how a building deals with the workers linked to it, how it runs research, and which good
 * a thief gets from it. The workplace attachment is the shared state: AddWorker makes it, a
 * lowered worker limit breaks it, and overtime reaches workers through it by events. Departure
 * turns follow the world's random sequence, while the overtime recharge counts down as turns pass.
 * Research is kept in two places that must agree, the building's current technology and the
 * player's technology states.
 */
#include "GameBuildingWorld.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyStates.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <vector>

// A building's workers, departures, overtime and research.
namespace EntitiesTest {

namespace {

// The unnamed namespace keeps this class apart from the one of the same name in the upgrade tests.
// The counter is held by reference, so it has to outlive the events it counts.
class CCounter : public EGL::IEventHandler {
public:
    explicit CCounter(int& count) : m_count(count) {}
    void Handle(QN::CEvent*) override { ++m_count; }

private:
    int& m_count;
};

// Records the building a dismissal names (0 when the event names none).
class CDismissals : public EGL::IEventHandler {
public:
    explicit CDismissals(std::vector<uint32_t>& buildings) : m_buildings(buildings) {}
    void Handle(QN::CEvent* event) override {
        // An event of another type gives a null cast. It is still recorded, so a dismissal without
        // a building shows up as a wrong entry and not as a missing one.
        const auto* named = dynamic_cast<const EGL::CEvent1Entity*>(event);
        m_buildings.push_back(named ? named->GetEntityID() : 0);
    }

private:
    std::vector<uint32_t>& m_buildings;
};

class Workers : public GameBuildings {
protected:
    void SetUp() override {
        GameBuildings::SetUp();
        GGL::CGLBuildingProps& props = NewBuildingType(m_type);
        props.maxWorkers = 4;
        m_unit = UnitType();
    }
    uint32_t Worker(int player = 1) { return Create(m_unit, {1500.0f, 1500.0f}, 0, player); }
    static uint32_t Workplace(uint32_t worker) {
        return EGL::GetFirst(EGL::GetEntityByID(worker)->GetAttachable().LinksToEntities(),
                             GGL::ATTACHMENT_WORKER_WORKPLACE);
    }

    uint32_t m_type = 0;
    uint32_t m_unit = 0;
};

TEST_F(Workers, ThreeDeparturesInOneTurnAreSpacedByTenToTwelveTurns) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    m_world->GetGameTime().currentTurn = 1000;
    // Seeded after the building is made, so that random numbers drawn during creation cannot shift
    // the sequence.
    m_world->SetRandomSeed(12345);
    uint32_t seed = 12345;
    // Repeats the world's random step beside it: the seed advances, and its upper 16 bits modulo 3
    // give 0 to 2 on top of 10. For seed 12345 the upper halves are 30576, 13401 and 10443, all
    // divisible by 3, so the turns come out as 1001, 1011 and 1021.
    auto spacing = [&seed] {
        seed = seed * 0x6C078965u + 1u;
        return 10 + static_cast<int32_t>((seed >> 16) % 3);
    };
    // Drops the first number, so the expected spacings start with the second one of the sequence.
    // The first departure is simply the turn after the current one.
    spacing();
    EXPECT_EQ(building.ScheduleDeparture(), 1001);
    int32_t expected = 1001;
    for (int i = 0; i < 2; ++i) {
        const int32_t r = spacing();
        EXPECT_GE(r, 10);
        EXPECT_LE(r, 12);
        expected += r;
        EXPECT_EQ(building.ScheduleDeparture(), expected);
    }
    EXPECT_EQ(building.mostRecentDepartureTurn, expected);
}

TEST_F(Workers, OvertimeWaitsForItsRechargeToCountDownInStepsOfAHundred) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    const uint32_t worker = Worker();
    ASSERT_EQ(building.AddWorker(worker), 0);
    int told = 0;
    EGL::GetEntityByID(worker)->AddEventHandler(0x1300B, new CCounter(told));
    building.StartOvertime();
    EXPECT_TRUE(building.isOvertimeActive);
    EXPECT_EQ(told, 1);
    building.StopOvertime();
    EXPECT_FALSE(building.isOvertimeActive);
    EXPECT_EQ(building.GetOvertimeRechargeTime(), 60000);

    // Replaces the 60000 set by the stop, to reach the end in a few turns. A turn takes off 100:
    // 250, 150, 50, -50, and then 0. The start in the last round meets -50 and is still refused,
    // so a negative rest blocks overtime just as a positive one does.
    building.overtimeRechargeTime = 250;
    for (int32_t left : {150, 50, -50, 0}) {
        building.StartOvertime();
        EXPECT_FALSE(building.isOvertimeActive) << left;
        Ticks(1);
        EXPECT_EQ(building.GetOvertimeRechargeTime(), left);
    }
    building.StartOvertime();
    EXPECT_TRUE(building.isOvertimeActive);
    EXPECT_EQ(told, 2);
}

TEST_F(Workers, TheWorkerLimitChangesOnlyWithinTheTypeAndDismissesTheFirstWorkers) {
    struct Row {
        int32_t limit;
        int32_t expectedLimit;
        size_t remaining;
    };
    // The type allows 0 to 4 workers. -1 and 5 fall outside and leave the limit at 4, and 0 is a
    // valid limit that empties the building.
    const Row rows[] = {{4, 4, 4}, {-1, 4, 4}, {5, 4, 4}, {2, 2, 2}, {0, 0, 0}};
    for (const Row& row : rows) {
        GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
        ASSERT_EQ(building.maxNumWorkers, 4);
        std::vector<uint32_t> workers;
        std::vector<uint32_t> dismissals;
        for (int i = 0; i < 4; ++i) {
            workers.push_back(Worker());
            ASSERT_EQ(building.AddWorker(workers.back()), 0);
            EGL::GetEntityByID(workers.back())
                ->AddEventHandler(GGL::WorkerEvents::WorkplaceLost, new CDismissals(dismissals));
        }
        building.SetCurrentMaxNumWorkers(row.limit);
        EXPECT_EQ(building.maxNumWorkers, row.expectedLimit) << row.limit;
        // Those who joined first go first, so the rest is the tail of the list in its old order.
        // With limit 2, workers 0 and 1 are dismissed while 2 and 3 stay.
        const std::vector<uint32_t> left = building.GetAttachedEntities(GGL::ATTACHMENT_WORKER_WORKPLACE);
        EXPECT_EQ(left, std::vector<uint32_t>(workers.end() - static_cast<long>(row.remaining), workers.end()))
            << row.limit;
        // Each dismissed worker is told which building let it go, as the worker's handler expects.
        EXPECT_EQ(dismissals, std::vector<uint32_t>(4 - row.remaining, building.GetID())) << row.limit;
        for (size_t i = 0; i < 4 - row.remaining; ++i)
            EXPECT_EQ(Workplace(workers[i]), 0u) << row.limit;
        // The next row builds at the same position, so this row's building and workers are removed
        // and a turn passes first.
        building.Kill(false);
        for (uint32_t worker : workers)
            EGL::GetEntityByID(worker)->Kill(false);
        Ticks(1);
    }
}

TEST_F(Workers, AddingAWorkerAnswersWhyItWasNotTaken) {
    const uint32_t first = Create(m_type, {3000.0f, 3000.0f});
    const uint32_t second = Create(m_type, {4500.0f, 3000.0f});
    const uint32_t worker = Worker();
    int added = 0;
    Building(second).AddEventHandler(GGL::BuildingEvents::WorkerAdded, new CCounter(added));
    ASSERT_EQ(Building(first).AddWorker(worker), 0);
    // A worker who has a workplace keeps it, and the answer is the id of that building.
    EXPECT_EQ(Building(second).AddWorker(worker), static_cast<int32_t>(first));
    EXPECT_EQ(Workplace(worker), first);
    EXPECT_TRUE(Building(second).GetAttachedEntities(GGL::ATTACHMENT_WORKER_WORKPLACE).empty());
    EXPECT_EQ(added, 0);
    // No entity has this id. The answer is 0 as for a worker taken in, so 0 alone does not prove
    // that a link was made; the count of 1 below shows that no event was raised here.
    EXPECT_EQ(Building(second).AddWorker(0xFFFFF), 0);

    // Written straight to the field, which is enough as the building has no workers to dismiss
    // yet. The next worker fills the single place, and the one after gets 1, the answer for a full
    // building.
    Building(second).maxNumWorkers = 1;
    ASSERT_EQ(Building(second).AddWorker(Worker()), 0);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(Building(second).AddWorker(Worker()), 1);
}

TEST_F(Workers, TheFreeWorkTaskListIsTheFirstPairNoWorkerRuns) {
    GGL::CGLBuildingProps& props = *const_cast<GGL::CGLBuildingProps*>(GGL::GetBuildingPropsOfType(m_type));
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    EXPECT_EQ(building.GetFreeWorkTaskList(), 0u);
    // The building is already made, yet the next call sees the new pairs, so they are looked up in
    // the type when asked for. Before this the empty list answered 0.
    props.workTaskList = {{11, 12}, {21, 22}};
    EXPECT_EQ(building.GetFreeWorkTaskList(), 11u);
    const uint32_t worker = Worker();
    // Being attached does not use up a pair. This worker runs neither list, so the first pair
    // stays on offer.
    ASSERT_EQ(building.AddWorker(worker), 0);
    EXPECT_EQ(building.GetFreeWorkTaskList(), 11u);
}

TEST_F(Workers, ResearchStartsWhenResearchableAndCancelsWhileInResearch) {
    GGL::CBuilding& building = Building(Create(m_type, {3000.0f, 3000.0f}));
    GGL::CTechnologyStates& states = Player(1).technologyStates;
    ASSERT_EQ(states.GetState(1), GGL::CTechnologyStates::StateResearchable);
    building.StartResearch(1);
    EXPECT_EQ(building.currentTechnology, 1u);
    EXPECT_EQ(states.GetState(1), GGL::CTechnologyStates::StateInResearch);
    EXPECT_EQ(building.GetTechnologyInResearch(), 1u);
    building.StartResearch(1);  // in research already: nothing
    building.CancelResearch();
    EXPECT_EQ(building.currentTechnology, 0u);
    EXPECT_EQ(states.GetState(1), GGL::CTechnologyStates::StateResearchable);
    EXPECT_EQ(building.GetTechnologyInResearch(), 0u);

    // A finished technology is refused like one in research: a start needs the researchable state,
    // and the building's current technology stays 0.
    states.SetState(1, GGL::CTechnologyStates::StateResearched);
    building.StartResearch(1);
    EXPECT_EQ(building.currentTechnology, 0u);
}

// Answers the storage queries of thieves: holds goods, and which.
class CStorageStub : public EGL::IEventHandler {
public:
    // The casts are unchecked, so the stub may be added just for the two ids used below: 0x1800C,
    // whose event takes a bool, and 0x1301E, whose event takes an int. The 7 is the good the
    // storage names.
    void Handle(QN::CEvent* event) override {
        if (event->GetEventType() == 0x1800C)
            static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true);
        else
            static_cast<EGL::CEventGetValueInt*>(event)->SetValue(7);
    }
};

// The good is picked by what the building supplies or stores, and the owner's stock then decides
// its form: with 5 in stock the good itself, with none its raw good, as 5 becomes 6 and 7 becomes
// 8. A supplier category counts just together with the workplace category, while a storage needs
// neither. With two supplied goods either answer passes.
TEST_F(Workers, AThiefTakesASuppliedOrStoredGoodElseGoldEachOrItsRawGood) {
    struct Row {
        const char* name;
        std::vector<uint32_t> categories;
        bool storage;
        int32_t stockedGood;  // the owner holds 5 of it; 0: nothing
        std::vector<uint32_t> expected;  // any of them
    };
    const uint32_t workplace = GGL::CategoryWorkplace.GetID();
    const Row rows[] = {
        {"gold", {}, false, 1, {1}},
        {"raw gold", {}, false, 0, {2}},
        {"stone", {workplace, GGL::CategoryStoneSupplier.GetID()}, false, 5, {5}},
        {"raw stone", {workplace, GGL::CategoryStoneSupplier.GetID()}, false, 0, {6}},
        {"clay or wood", {workplace, GGL::CategoryClaySupplier.GetID(), GGL::CategoryWoodSupplier.GetID()}, false, 0,
         {12, 14}},
        {"supplier without workplace", {GGL::CategoryStoneSupplier.GetID()}, false, 1, {1}},
        {"stored iron", {workplace}, true, 7, {7}},
        {"stored raw iron", {}, true, 0, {8}},
    };
    for (const Row& row : rows) {
        uint32_t type = 0;
        // A new type for each row, because the categories have to be set before the first building
        // of a type is made.
        NewBuildingType(type).categories = row.categories;
        GGL::CBuilding& building = Building(Create(type, {3000.0f, 3000.0f}));
        if (row.storage) {
            building.AddEventHandler(0x1800C, new CStorageStub);
            building.AddEventHandler(0x1301E, new CStorageStub);
        }
        // Clears the stock of the row before, which could otherwise turn an expected raw good into
        // the good itself.
        Player(1).resources = GGL::CResourceRecord();
        if (row.stockedGood != 0)
            Player(1).resources.Set(row.stockedGood, 5.0f);
        const uint32_t good = building.GetGoodToSteal();
        EXPECT_NE(std::find(row.expected.begin(), row.expected.end(), good), row.expected.end())
            << row.name << ": " << good;
        building.Kill(false);
        Ticks(1);
    }
}

}  // namespace

}  // namespace EntitiesTest
