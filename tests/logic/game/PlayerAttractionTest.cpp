/*
 * Checks how one player's attraction handler collects taxes, pays leaders, draws workers to
 * buildings and finds them residences. A fake services object tells the handler what an entity is
 * and how many workers or settlers it takes, while small stubs answer the events sent to leaders
 * and residences. The fixture installs the fake and its own payday settings before a test and puts
 * the former ones back afterwards. A test registers entities with AddEntity, moves time on by
 * ticking the world and then calls Payday, AttractWorker or ReAttachAllWorkers itself, so the turn
 * on which a call happens is part of what is tested.
 */
#include "PlayerWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using GGL::CPlayerAttractionHandler;
using GGL::IAttractionEntityServices;

// Units are the world's entities; those named buildings are buildings.
class CFakeAttractionServices : public IAttractionEntityServices {
public:
    // The set alone decides, so an id has to be in it before the handler asks. The helpers below
    // insert the id first and call AddEntity afterwards.
    EKind GetKind(EGL::CGLEEntity& entity) override {
        return buildings.count(entity.GetID()) ? Building : PersonUnit;
    }
    // One entity at most gives room, 10 places; QueriesCountUnitsAndPaydayTime reads this back as
    // the capacity.
    int32_t GetAttractableDorvains(EGL::CGLEEntity& b) override { return b.GetID() == villageCenter ? 10 : 0; }
    // A type is reported just for ids with an entry in maxWorkers, so a village center or a
    // residence answers 0 and asks for no workers.
    uint32_t GetWorkerType(EGL::CGLEEntity& b) override { return maxWorkers.count(b.GetID()) ? workerType : 0; }
    int32_t GetMaxWorkers(EGL::CGLEEntity& b) override {
        auto it = maxWorkers.find(b.GetID());
        return it == maxWorkers.end() ? 0 : it->second;
    }
    // These fixed answers keep readiness, health and alarm from ever being the reason why a
    // building gets no worker.
    bool IsReadyForWorkers(EGL::CGLEEntity&) override { return true; }
    bool IsBelowClosedHealth(EGL::CGLEEntity&) override { return false; }
    bool IsWorkerAlarmModeActive(EGL::CGLEEntity&) override { return false; }
    EGL::C2DVector GetApproachPosition(EGL::CGLEEntity& b) override { return b.GetPosition(); }
    EGL::C2DVector GetDoorPosition(EGL::CGLEEntity& b) override { return b.GetPosition(); }
    void AddWorker(EGL::CGLEEntity&, uint32_t) override {}
    bool IsSerf(EGL::CGLEEntity&) override { return false; }
    // One slot for any type makes the population equal the head count: a worker and a leader give
    // 2.
    int32_t GetAttractionSlots(uint32_t) override { return 1; }

    std::set<uint32_t> buildings;
    uint32_t villageCenter = 0;
    uint32_t workerType = 0;
    std::map<uint32_t, int32_t> maxWorkers;
};

// Answers the leader query and the leader's upkeep.
struct CLeaderStub {
    float upkeep = 0.0f;
    // The payload class tells the two questions apart. A bool query gets true for 0x18004 alone, a
    // float query gets the upkeep, and another event is left unanswered.
    void OnEvent(QN::CEvent* event) {
        if (auto* yes = dynamic_cast<EGL::CEventGetValueBool*>(event))
            yes->SetValue(event->GetEventType() == 0x18004);
        else if (auto* costs = dynamic_cast<EGL::CEventGetValueFloat*>(event))
            costs->SetValue(upkeep);
    }
};

// Builds player 1 with two tax levels and gives access to the handler's shared properties. Tests
// may change those freely, since TearDown writes the saved copy back.
class PlayerAttraction : public QNTest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        m_previous = GGL::GetAttractionEntityServices();
        GGL::SetAttractionEntityServices(&m_services);
        GGL::CLogicProperties::STaxationLevel level;
        // Level 0 taxes 5 and level 1 taxes -5, both with a motivation change of 0.5. Tests pick
        // one by setting taxLevel to its index.
        for (auto [tax, change] : {std::pair{5, 0.5f}, std::pair{-5, 0.5f}}) {
            level.regularTax = tax;
            level.motivationChange = change;
            m_rules.taxationLevels.push_back(level);
        }
        m_status = m_players.CreatePlayerStatus(1);
        m_status->taxLevel = 0;
        m_handler = QN::CastByClassId<CPlayerAttractionHandler>(m_status->attractionHandler);
        ASSERT_NE(m_handler, nullptr);
        // GetProps hands out a const pointer, so the cast is what lets a test change the settings
        // the handler reads. The copy must be taken before the first change.
        m_props = const_cast<GGL::CPlayerAttractionProps*>(CPlayerAttractionHandler::GetProps());
        m_saved = *m_props;
        // In seconds: with turns of 100 ms this is 1200 turns, and the ban time of 30 below is 300
        // turns.
        m_props->paydayFrequency = 120;
        m_props->entityTypeBanTime = 30;
    }
    void TearDown() override {
        // Still null when SetUp stopped at the failed handler assertion; then nothing was saved
        // and nothing may be written back.
        if (m_props)
            *m_props = m_saved;
        GGL::SetAttractionEntityServices(m_previous);
        PlayerWorld::TearDown();
    }
    uint32_t Leader(float upkeep) {
        const uint32_t id = CreateOther(1);
        // The event handlers keep the stub's address. Holding stubs by pointer keeps that address
        // valid when the vector grows with a second leader.
        m_leaders.push_back(std::make_unique<CLeaderStub>());
        m_leaders.back()->upkeep = upkeep;
        // Both handlers go on before AddEntity, so the leader query can already be answered while
        // the entity is being registered.
        for (uint32_t eventId : {0x18004u, 0x1504Cu})
            EGL::GetEntityByID(id)->AddEventHandler(
                eventId, new EGL::TEventHandler<0, QN::CEvent, CLeaderStub>(m_leaders.back().get(), &CLeaderStub::OnEvent));
        EXPECT_TRUE(m_handler->AddEntity(id));
        return id;
    }
    // A work building for `most` workers with `employed` of them at work.
    uint32_t WorkBuilding(int32_t most, int employed, EGL::C2DVector at) {
        const uint32_t id = CreateOther(1);
        EGL::GetEntityByID(id)->SetPosition(at);
        m_services.buildings.insert(id);
        m_services.maxWorkers[id] = most;
        // These workers are attached straight to the building and not registered with the handler.
        // That is why employedWorkerArray later counts just the newly attracted ones.
        for (int i = 0; i < employed; ++i)
            EGL::AttachEntity(&EGL::GetEntityByID(CreateWorker(1, 1.0f))->GetAttachable(), 23, id, 0, 0);
        EXPECT_TRUE(m_handler->AddEntity(id));
        return id;
    }
    uint32_t VillageCenter() {
        const uint32_t id = CreateOther(1);
        m_services.buildings.insert(id);
        m_services.villageCenter = id;
        EXPECT_TRUE(m_handler->AddEntity(id));
        return id;
    }
    // Attachment type 23 is the link WorkBuilding makes from worker to building, so this counts
    // both the prepared workers and those the handler sent.
    int Employed(uint32_t building) {
        return static_cast<int>(EGL::Count(EGL::GetEntityByID(building)->GetAttachable().LinksFromEntities(), 23));
    }
    // Ticks to the next turn that is a multiple of 100 (the attraction period).
    void ToAttractionTurn() {
        // The loop ticks before it tests, so a call on turn 200 ends on turn 300 and never stays
        // where it is.
        do
            m_world->Tick(nullptr);
        while (Turn() % 100 != 0);
    }
    int32_t Turn() const { return static_cast<int32_t>(m_world->GetCurrentTurn()); }
    // Compares whole lines, so the text must match the log exactly, upper-case hex included.
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(m_feedback.lines.begin(), m_feedback.lines.end(), line));
    }

    CFakeAttractionServices m_services;
    IAttractionEntityServices* m_previous = nullptr;
    GGL::CPlayerStatus* m_status = nullptr;
    CPlayerAttractionHandler* m_handler = nullptr;
    GGL::CPlayerAttractionProps* m_props = nullptr;
    GGL::CPlayerAttractionProps m_saved;
    std::vector<std::unique_ptr<CLeaderStub>> m_leaders;
};

TEST_F(PlayerAttraction, PaydaysStartWithTheFirstWorkerAndComeEveryPeriod) {
    m_world->Tick(nullptr);
    // Without a worker there is nothing to start the period, and the call leaves paydays inactive.
    m_handler->Payday();
    EXPECT_FALSE(m_handler->paydayActive);
    ASSERT_TRUE(m_handler->AddEntity(CreateWorker(1, 1.0f)));
    EXPECT_EQ(m_handler->freeWorkerArray.size(), 1u);
    std::vector<int32_t> paydays;
    int32_t start = -1;
    // 2500 turns cover two periods of 1200 and leave 100 turns in which a third, wrongly early
    // payday would show.
    for (int turn = 0; turn < 2500; ++turn) {
        m_world->Tick(nullptr);
        // Read after the tick and before the call, so a difference can come from Payday alone.
        const float before = m_status->resources.Get(2);
        m_handler->Payday();
        if (start < 0 && m_handler->paydayActive)
            start = Turn();
        if (m_status->resources.Get(2) != before)
            paydays.push_back(Turn() - start);
    }
    EXPECT_EQ(m_handler->paydayFirstOccuraceGameTurn, start);
    // 120 seconds at ten turns a second are 1200 turns, counted from the turn that activated
    // paydays and not from turn 0.
    EXPECT_EQ(paydays, (std::vector<int32_t>{1200, 2400}));
    // One worker at a tax of 5 on two paydays: 2 * 5 = 10.
    EXPECT_EQ(m_status->resources.Get(2), 10.0f);
    EXPECT_EQ(Count("event 1300E"), 2);
    EXPECT_EQ(m_changes.size(), 2u);  // the tax level's motivation change each payday
}

TEST_F(PlayerAttraction, NegativeTaxGivesNothingButLeadersArePaidDownToTheReserve) {
    m_status->taxLevel = 1;  // regular tax -5
    m_props->playerMoneyDispo = 3;
    m_handler->AddEntity(CreateWorker(1, 1.0f));
    Leader(12.0f);
    Leader(8.0f);
    EXPECT_EQ(m_handler->GetLeaderCosts(), 20.0f);
    // Resources 1 and 2 together hold 15, less than the 20 owed. With a reserve of 3 the leaders
    // get 12, and 3 remain.
    m_status->resources.Set(1, 10.0f);
    m_status->resources.Set(2, 5.0f);
    m_handler->Payday();
    ASSERT_TRUE(m_handler->paydayActive);
    // No Payday call happens during these 1200 turns; the one call afterwards finds the period
    // elapsed and settles it.
    for (int turn = 0; turn < 1200; ++turn)
        m_world->Tick(nullptr);
    m_handler->Payday();
    EXPECT_EQ(m_status->resources.GetAmount(1, true), 3.0f);
    // Level 1 also carries a motivation change of 0.5, yet none is applied at a negative tax.
    EXPECT_TRUE(m_changes.empty());
    EXPECT_EQ(Count("event 1300E"), 1);
}

TEST_F(PlayerAttraction, OnlyTheFirstLeaverOfATypePostsAndTheTypeIsBanned) {
    const uint32_t a = CreateWorker(1, 1.0f);
    const uint32_t b = CreateWorker(1, 1.0f);
    m_handler->AddEntity(a);
    m_handler->AddEntity(b);
    // Both workers share a type, so the arrival of the second posts nothing new.
    EXPECT_EQ(Count("event 1300A"), 1);
    EXPECT_TRUE(m_handler->RemoveEntity(a, true));
    // The entity is no longer registered, so removing it again reports false and posts no second
    // event.
    EXPECT_FALSE(m_handler->RemoveEntity(a, true));
    EXPECT_TRUE(m_handler->RemoveEntity(b, true));
    EXPECT_EQ(Count("event 13009"), 1);
    EXPECT_EQ(m_handler->GetNumberOfWorkers(), 0);
    // The leaving time is kept per entity type as a turn number; a type that never left reads 0.
    EXPECT_EQ(m_handler->GetTimeEntityTypeLeft(m_worker), Turn());
    EXPECT_EQ(m_handler->GetTimeEntityTypeLeft(m_other), 0);
    EXPECT_TRUE(m_handler->entityInSystem.empty());
}

TEST_F(PlayerAttraction, QueriesCountUnitsAndPaydayTime) {
    m_handler->AddEntity(CreateWorker(1, 1.0f));
    Leader(1.0f);
    const uint32_t centre = CreateOther(1);
    m_services.buildings.insert(centre);
    m_services.villageCenter = centre;
    EXPECT_TRUE(m_handler->AddEntity(centre));
    // An id without an entity is refused instead of being stored.
    EXPECT_FALSE(m_handler->AddEntity(99999));
    EXPECT_EQ(m_handler->villageCenterArray, std::vector<uint32_t>{centre});
    EXPECT_EQ(m_handler->GetAttractionCapacity(), 10u);
    EXPECT_EQ(m_handler->GetPopulation(), 2u);
    EXPECT_EQ(m_handler->GetNumberOfSoldiers(), 1);
    // The worker and the leader count as units, the leader also as a soldier, and the village
    // center as neither.
    EXPECT_EQ(m_handler->GetNumberOfUnits(), 2);
    // The property is in seconds and the query answers in milliseconds: 120 * 1000.
    EXPECT_EQ(m_handler->GetPaydayFrequency(), 120000);
    // Before paydays are active the full period is reported.
    EXPECT_EQ(m_handler->GetPaydayTimeLeft(), 120000);
    // The one worker's tax of 5; the leader's upkeep of 1 is not taken off here.
    EXPECT_EQ(m_handler->GetPaydayCost(), 5);
    m_handler->Payday();
    for (int turn = 0; turn < 15; ++turn)
        m_world->Tick(nullptr);
    // 15 turns of 100 ms are 1500 ms.
    EXPECT_EQ(m_handler->GetPaydayTimeLeft(), 120000 - 1500);
    EXPECT_TRUE(m_handler->HasFreeAttraction());
}

TEST_F(PlayerAttraction, TheBuildingLackingMostIsServedFirstOneWorkerAPeriod) {
    m_services.workerType = m_worker;
    VillageCenter();
    // Priority is the missing share in percent: 1 of 2 places gives 50, and 2 of 3 in the next
    // building gives about 66.7.
    const uint32_t half = WorkBuilding(2, 1, {600.0f, 600.0f});   // priority 50
    const uint32_t third = WorkBuilding(3, 1, {900.0f, 900.0f});  // about 66.7
    ToAttractionTurn();
    m_handler->AttractWorker();
    EXPECT_EQ(Employed(third), 2);
    EXPECT_EQ(Employed(half), 1);
    EXPECT_EQ(m_handler->employedWorkerArray.size(), 1u);
    // One more tick leaves the multiple of 100, so the next call must send nobody.
    m_world->Tick(nullptr);
    m_handler->AttractWorker();  // not an attraction turn
    EXPECT_EQ(m_handler->employedWorkerArray.size(), 1u);
    ToAttractionTurn();
    m_handler->AttractWorker();  // equal priorities: the earlier building
    EXPECT_EQ(Employed(half), 2);
}

TEST_F(PlayerAttraction, ATypeThatLeftIsBannedForItsTime) {
    m_services.workerType = m_worker;
    VillageCenter();
    const uint32_t building = WorkBuilding(2, 0, {600.0f, 600.0f});
    for (int turn = 0; turn < 100; ++turn)
        m_world->Tick(nullptr);
    // Noted on turn 100. The assertion below confirms that the clock then stands on an attraction
    // turn, so the ban alone can explain the missing worker.
    m_handler->NoteEntityTypeLeft(m_worker);
    for (int turn = 0; turn < 200; ++turn)
        m_world->Tick(nullptr);
    ASSERT_EQ(Turn() % 100, 0);
    m_handler->AttractWorker();  // left 200 turns ago, banned for 300
    EXPECT_EQ(Employed(building), 0);
    // Now 300 turns have passed since the type left. The ban lasts 30 seconds, which is 300 turns,
    // so it is over at exactly that distance.
    ToAttractionTurn();
    m_handler->AttractWorker();
    EXPECT_EQ(Employed(building), 1);
}

TEST_F(PlayerAttraction, AComputerPlayerAttractsAtItsHeadquartersAPersonPlayerDoesNot) {
    m_services.workerType = m_worker;
    const uint32_t keep = CreateOther(1);
    m_services.buildings.insert(keep);
    // Put into the array directly, and no village center exists, so the headquarters is the one
    // place workers could come from.
    m_handler->headquarterArray.push_back(keep);
    const uint32_t building = WorkBuilding(1, 0, {600.0f, 600.0f});
    ToAttractionTurn();
    m_handler->AttractWorker();
    EXPECT_EQ(Employed(building), 0);
    m_handler->aiPlayerFlag = true;
    // The turn has not moved since the refused call, so the flag is the sole difference between
    // the two results.
    m_handler->AttractWorker();
    EXPECT_EQ(Employed(building), 1);
    EXPECT_TRUE(m_handler->HasFreeAttraction());
}

// Attraction and payday frequencies below 1 become 1, while the re-attach frequency is raised only
// to 0, a valid value. So -4, 120, 10 becomes 1, 120, 10.
TEST(PlayerAttractionProps, ZeroFrequenciesReadAsOneAndReAttachingEveryTurnStays) {
    // attraction, payday, re-attach before; the same after.
    const int32_t rows[][6] = {{0, 0, 0, 1, 1, 0}, {-4, 120, 10, 1, 120, 10}, {10, 120, -1, 10, 120, 0}};
    for (const auto& row : rows) {
        GGL::CPlayerAttractionProps props;
        props.attractionFrequency = row[0];
        props.paydayFrequency = row[1];
        props.reAttachWorkerFrequency = row[2];
        props.Sanitize();
        EXPECT_EQ(props.attractionFrequency, row[3]);
        EXPECT_EQ(props.paydayFrequency, row[4]);
        EXPECT_EQ(props.reAttachWorkerFrequency, row[5]);
    }
}

// Answers the residence queries with a fixed number of places and notes the requests.
struct CResidenceStub {
    int32_t places = 4;
    std::vector<uint32_t> requests;
    // Places are given for attachment type 22 and 0 for other types. An attachment request is
    // noted and not carried out, so a test sees who was sent without a real link.
    void OnEvent(QN::CEvent* event) {
        if (auto* query = dynamic_cast<GGL::CEventAttachmentTypeGetInteger*>(event))
            query->answer = query->attachmentType == 22 ? places : 0;
        else if (auto* request = dynamic_cast<GGL::CEventEntityAttachment*>(event))
            requests.push_back(request->entityId);
    }
};

TEST_F(PlayerAttraction, AResidenceBeyondTheDistanceIsNeverChosen) {
    m_props->maximumDistanceWorkerToResidence = 1000.0f;
    m_props->reAttachWorkerFrequency = 0;
    const uint32_t worker = CreateWorker(1, 1.0f);  // at (500, 500)
    // Sector 0 would be a second reason for refusing a residence, so the worker must stand in a
    // real sector for the distance to decide.
    ASSERT_NE(EGL::CGLEGameLogic::GetCurrent()->GetLandscape()->GetSectorAt({500.0f, 500.0f}), 0u);
    // Sized once and never grown, because the event handlers keep pointers to the elements.
    std::vector<CResidenceStub> stubs(2);
    std::vector<uint32_t> residences;
    // The worker stands at x 500, so the distances are 1500 and 700 against a limit of 1000.
    for (float x : {2000.0f, 1200.0f}) {  // far first, then near enough
        const uint32_t id = CreateOther(1);
        EGL::GetEntityByID(id)->SetPosition({x, 500.0f});
        m_services.buildings.insert(id);
        CResidenceStub& stub = stubs[residences.size()];
        for (uint32_t eventId : {0x1A007u, 0x1A008u, 0x1A002u})
            EGL::GetEntityByID(id)->AddEventHandler(
                eventId, new EGL::TEventHandler<0, QN::CEvent, CResidenceStub>(&stub, &CResidenceStub::OnEvent));
        residences.push_back(id);
    }
    ASSERT_TRUE(m_handler->AddEntity(residences[0]));
    ASSERT_TRUE(m_handler->AddEntity(worker));
    m_handler->ReAttachAllWorkers(true);
    EXPECT_TRUE(stubs[0].requests.empty());  // the only residence, but 1500 away
    EXPECT_EQ(m_handler->workersWithoutSleepPlace, 1);
    ASSERT_TRUE(m_handler->AddEntity(residences[1]));
    // 4 + 4: the residence out of the worker's reach still counts towards the player's limit.
    EXPECT_EQ(m_handler->GetSleepPlacesLimit(), 8);
    m_handler->ReAttachAllWorkers(true);
    EXPECT_TRUE(stubs[0].requests.empty());
    EXPECT_EQ(stubs[1].requests, std::vector<uint32_t>{worker});
}

TEST_F(PlayerAttraction, AResidenceInAnotherSectorIsNeverChosen) {
    // The residence is 1000 away, well within this limit, so the wall is left as the reason for
    // the refusal.
    m_props->maximumDistanceWorkerToResidence = 5000.0f;
    EGL::CGLELandscape& land = *m_world->GetLandscape();
    // Blocks column 10 over the map's height, between x 500 and x 1500, so no way leads round it.
    for (int32_t y = 0; y <= 32; ++y)
        land.SetCellBlocking(10, y, 1);
    // Sectors follow from the blocking, so they are rebuilt after the wall is complete and before
    // one is read.
    land.BuildTiling();
    const uint32_t worker = CreateWorker(1, 1.0f);  // at (500, 500), left of the wall
    ASSERT_NE(land.GetSectorAt({500.0f, 500.0f}), land.GetSectorAt({1500.0f, 500.0f}));
    CResidenceStub stub;
    const uint32_t residence = CreateOther(1);
    EGL::GetEntityByID(residence)->SetPosition({1500.0f, 500.0f});
    m_services.buildings.insert(residence);
    for (uint32_t eventId : {0x1A007u, 0x1A008u, 0x1A002u})
        EGL::GetEntityByID(residence)->AddEventHandler(
            eventId, new EGL::TEventHandler<0, QN::CEvent, CResidenceStub>(&stub, &CResidenceStub::OnEvent));
    ASSERT_TRUE(m_handler->AddEntity(residence));
    ASSERT_TRUE(m_handler->AddEntity(worker));
    m_handler->ReAttachAllWorkers(true);
    EXPECT_TRUE(stub.requests.empty());
    EXPECT_EQ(m_handler->workersWithoutSleepPlace, 1);
}

}  // namespace
