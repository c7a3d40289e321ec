/*
 * Puts a serf through orders, single tasks and whole turns in a small game, then checks its links,
 * counters, posted event lines and stocks. The fixture builds a fresh CSerfWorld for each test.
 * Many cases send an order and then force one task or one run of the state handlers, so no turns
 * pass and the serf stays where it was created. Counters start at zero when attached, so they have
 * to be in place before the step they watch. Tests that swap a global object put the earlier one
 * back before they end.
 */
#include "SerfTestSupport.h"

#include "core/Event.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/Players.h"
#include "logic/entities/AgentHandle.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/TreeBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>

// The serf: extraction and the search for the next pile, trees turned into
// piles, building jobs, the call to arms and its queries.
namespace EntitiesTest {

namespace {

using EGL::C2DVector;
using GGL::CSerfBehavior;

// Numbers for CSerfWorld::Task, which executes the one task on the spot, without the walks and
// waits a task list would put before it.
constexpr int TaskGoToResource = 106;
constexpr int TaskTurnToResource = 107;
constexpr int TaskWaitExtractionDelay = 108;
constexpr int TaskExtractResource = 109;
constexpr int TaskTurnToConstructionSite = 92;
constexpr int TaskTurnIntoBattleSerf = 131;

class Serfs : public testing::Test {
protected:
    // The reset comes first because make_unique would otherwise build the new world while the old
    // one lives, and the old destructor would then clear the ID tables, file system and finder
    // factory just installed. Ids and references from the earlier world are void afterwards.
    void Make(float searchRadius = 0.0f) {
        m_world.reset();
        m_world = std::make_unique<CSerfWorld>(searchRadius);
    }
    void SetUp() override { Make(); }
    void TearDown() override { m_world.reset(); }

    // The go-to list starts within the call, so its first task has already run on return.
    void Work(uint32_t serf, uint32_t resource) {
        EGL::CEvent1Entity order(GGL::ResourceEvents::WorkResource, resource);
        m_world->Send(serf, order);
    }
    // Asks without giving an order. The answer comes back inside the event object, so the query
    // has to be a named variable.
    bool CanWork(uint32_t serf, uint32_t resource) {
        EGL::CEventEntityGetBool query(GGL::ResourceEvents::CanWork, resource);
        m_world->Send(serf, query);
        return query.GetValue();
    }
    // Gives 0 when the serf holds no pile.
    uint32_t Pile(uint32_t serf) { return m_world->AttachedTo(serf, GGL::ATTACHMENT_SERF_RESOURCE); }
    // Searching backwards from position 0 can match at the start of a line alone, so an equal
    // number further along is not counted.
    int Posted(const std::string& prefix) {
        return static_cast<int>(std::count_if(m_world->posted.lines.begin(), m_world->posted.lines.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    std::unique_ptr<CSerfWorld> m_world;
};

// Stone yields up to 5 per extraction, but this pile holds 3, so 3 is credited and the pile
// disappears. Measured from the serf, near then lies 1500 away and far 3000, while the pile at
// 5000, 5000 is about 5657 away, outside the radius of 3000.
TEST_F(Serfs, ExtractionTakesWhatIsLeftAndTheSerfMovesOnToTheNearestFreePile) {
    Make(3000.0f);
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    const uint32_t pile = m_world->Pile(CSerfWorld::Stone, {1500.0f, 1000.0f}, 3);
    // Created before near, so a search that took the first pile it met would fail the test.
    const uint32_t far = m_world->Pile(CSerfWorld::Stone, {4000.0f, 1000.0f}, 10);
    const uint32_t near = m_world->Pile(CSerfWorld::Stone, {2500.0f, 1000.0f}, 10);
    m_world->Pile(CSerfWorld::Stone, {5000.0f, 5000.0f}, 10);
    int& gone = m_world->Count(serf, GGL::ResourceEvents::PileGone);
    int& idle = m_world->Count(serf, GGL::UnitEvents::GoIdle);
    Work(serf, pile);
    ASSERT_EQ(Pile(serf), pile);

    m_world->Task(serf, TaskExtractResource);
    EXPECT_FLOAT_EQ(m_world->Stock(1, CSerfWorld::GoodStone), 3.0f);
    // Player 1, good 6, amount 3, and the blank that the script callback appends.
    EXPECT_EQ(m_world->Gained(), "1:6:3 ");
    EXPECT_EQ(Posted("13001"), 1);
    EXPECT_EQ(m_world->posted.lines.back(), "13001 1 " + std::to_string(pile) + " 6 3");
    EXPECT_EQ(EGL::GetEntityByID(pile), nullptr);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(idle, 1);
    // The extraction does not search itself. It leaves the serf in the search state with the good
    // remembered, and the state handler looks for a pile on its next run.
    EXPECT_EQ(EGL::GetEntityByID(serf)->GetTaskState(), CSerfBehavior::SearchState);
    EXPECT_EQ(m_world->Behavior(serf).lastResourceType, CSerfWorld::GoodStone);

    // Takes the place of the next turn. A successful search clears the remembered good and posts
    // no 23003 line.
    m_world->RunStates(serf);
    EXPECT_EQ(Pile(serf), near);
    EXPECT_NE(Pile(serf), far);
    EXPECT_EQ(m_world->Behavior(serf).lastResourceType, 0);
    EXPECT_EQ(Posted("23003"), 0);
}

// A free pile stands 200 beyond the first, so staying shows that radius 0 means no search. The one
// walk order belongs to Work; a second would mean that the serf had set off again.
TEST_F(Serfs, WithoutSearchRadiusTheSerfStaysAndFeedbackSixIsPosted) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    const uint32_t pile = m_world->Pile(CSerfWorld::Stone, {1500.0f, 1000.0f}, 2);
    m_world->Pile(CSerfWorld::Stone, {1700.0f, 1000.0f}, 10);
    int& walkOrders = m_world->Count(serf, GGL::MovementEvents::WalkOrder);
    Work(serf, pile);
    m_world->Task(serf, TaskExtractResource);
    m_world->RunStates(serf);
    EXPECT_EQ(Pile(serf), 0u);
    EXPECT_EQ(walkOrders, 1);
    EXPECT_EQ(m_world->posted.lines.back(), "23003 1 " + std::to_string(serf) + " 6 0");
}

// StoneNoInfo gives the same good as Stone but has no entry in extractionInfo. CanWork refuses it,
// yet a direct order is still carried out: the serf takes a work position, waits 0 and extracts 0.
TEST_F(Serfs, APileTypeWithoutRecordWaitsNothingAndYieldsNothing) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    const uint32_t pile = m_world->Pile(CSerfWorld::StoneNoInfo, {1500.0f, 1000.0f}, 4);
    const uint32_t recorded = m_world->Pile(CSerfWorld::Stone, {3000.0f, 1000.0f}, 4);
    EXPECT_FALSE(CanWork(serf, pile));
    EXPECT_TRUE(CanWork(serf, recorded));
    Work(serf, pile);
    EXPECT_EQ(m_world->Behavior(serf).resourceSlot, 0.0f) << "task 106 chose the work position";

    // Keeps the delay of each StartWaiting event in milliseconds. The cast relies on the event
    // being sent as a CEventValueInt, as CTestWaitBehavior::OnWait does too.
    struct CWaitRecorder final : EGL::IEventHandler {
        void Handle(QN::CEvent* event) override {
            waits.push_back(static_cast<EGL::CEventValueInt*>(event)->GetValue());
        }
        std::vector<int> waits;
    };
    auto* recorder = new CWaitRecorder;
    EGL::GetEntityByID(serf)->AddEventHandler(GGL::UnitEvents::StartWaiting, recorder);
    m_world->Task(serf, TaskWaitExtractionDelay);
    m_world->Task(serf, TaskExtractResource);
    // Nothing is taken or credited, but the script callback and the feedback event still go out
    // with amount 0.
    EXPECT_EQ(m_world->PileOf(pile)->GetAmount(), 4);
    EXPECT_EQ(m_world->Stock(1, CSerfWorld::GoodStone), 0.0f);
    EXPECT_EQ(m_world->Gained(), "1:6:0 ");
    EXPECT_EQ(m_world->posted.lines.back(), "13001 1 " + std::to_string(pile) + " 6 0");

    // Stone has a delay of 1.5 seconds, hence 1500 after the 0 of the pile without a record.
    Work(serf, recorded);
    m_world->Task(serf, TaskWaitExtractionDelay);
    EXPECT_EQ(recorder->waits, (std::vector<int>{0, 1500}));
}

TEST_F(Serfs, FaultsLeaveNothingHalfDone) {
    // A serf of a player who is not there credits nobody and takes nothing.
    m_world->world->GetPlayers()->RemovePlayer(2);
    // Player 2 is gone before this serf is created, so its player cannot be looked up. The pile
    // keeps its 4 units and serves the worker further down.
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f}, 2);
    const uint32_t pile = m_world->Pile(CSerfWorld::Stone, {1500.0f, 1000.0f}, 4);
    Work(serf, pile);
    m_world->Task(serf, TaskExtractResource);
    EXPECT_EQ(m_world->PileOf(pile)->GetAmount(), 4);
    EXPECT_EQ(m_world->Gained(), "");
    EXPECT_EQ(Posted("13001"), 0);

    // A pile without work positions: the serf goes idle and cannot work it.
    const uint32_t worker = m_world->Create(CSerfWorld::Serf, {1000.0f, 3000.0f});
    // Pointless does have an extraction record, so the refusal comes from its missing work
    // positions.
    const uint32_t pointless = m_world->Pile(CSerfWorld::Pointless, {1500.0f, 3000.0f}, 4);
    EXPECT_FALSE(CanWork(worker, pointless));
    int& idle = m_world->Count(worker, GGL::UnitEvents::GoIdle);
    Work(worker, pointless);
    EXPECT_EQ(idle, 1) << "task 106 of the started list";
    // A slot of -1 means that no work position was chosen; 0 is already a real one.
    EXPECT_EQ(m_world->Behavior(worker).resourceSlot, -1.0f);
    EXPECT_EQ(Pile(worker), 0u) << "an idle serf holds no pile";
    m_world->Task(worker, TaskGoToResource);
    EXPECT_EQ(idle, 1) << "without a pile the task does nothing";

    // No free work position: no work either, and the serf that tried is free for the next order.
    CSerfWorld::noFreeSlot = true;
    EXPECT_FALSE(CanWork(worker, pile));
    Work(worker, pile);
    EXPECT_EQ(Pile(worker), 0u);
    // The flag is static and the finder reads it at each request, so later orders would fail as
    // well if it stayed set.
    CSerfWorld::noFreeSlot = false;
    Work(worker, pile);
    EXPECT_EQ(Pile(worker), pile) << "the same pile ordered again";

    // A tree whose pile type makes no pile stays, and the serf links to nothing.
    const uint32_t oddTree = m_world->Create(CSerfWorld::OddTree, {3000.0f, 3000.0f}, 0);
    // OddTree names the battle serf type as its pile, which is no resource doodad. The worker held
    // a pile before this order and loses that link too.
    Work(worker, oddTree);
    EXPECT_NE(EGL::GetEntityByID(oddTree), nullptr);
    EXPECT_EQ(Pile(worker), 0u);

    // Orders naming nothing, or the pile worked already, change nothing.
    Work(worker, pile);
    // The link alone would look the same if an order had restarted the work, so the count of task
    // list changes is compared as well.
    const uint32_t lists = EGL::GetEntityByID(worker)->GetTaskListChangeCounter();
    for (uint32_t same : {0u, pile}) {
        Work(worker, same);
        EXPECT_EQ(Pile(worker), pile);
        EXPECT_EQ(EGL::GetEntityByID(worker)->GetTaskListChangeCounter(), lists);
    }
}

// Position, orientation, scale and name get distinct values to show that they pass from the tree
// to the pile.
TEST_F(Serfs, ATreeOrderedForWorkBecomesAPileInItsPlace) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    const uint32_t tree = m_world->Create(CSerfWorld::Tree, {2000.0f, 2000.0f}, 0, 1.25f);
    EGL::GetEntityByID(tree)->SetScale(1.5f);
    EGL::GetEntityByID(tree)->SetName("OldOak");
    // There is no extraction record for Tree itself; the one that applies belongs to WoodPile, the
    // type this tree turns into.
    EXPECT_TRUE(CanWork(serf, tree));
    Work(serf, tree);
    EXPECT_EQ(EGL::GetEntityByID(tree), nullptr);
    // The pile is a new entity with its own id, so it is reached through the serf's link.
    const uint32_t pileId = Pile(serf);
    GGL::CResourceDoodad* pile = m_world->PileOf(pileId);
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->GetType(), CSerfWorld::WoodPile);
    // 25 is the resourceAmount of the tree type; the pile type's own default would be 10.
    EXPECT_EQ(pile->GetAmount(), 25);
    EXPECT_EQ(pile->maxAmount, 25);
    EXPECT_EQ(pile->GetResourceType(), GGL::GoodWoodRaw);
    EXPECT_EQ(pile->GetPosition().x, 2000.0f);
    EXPECT_EQ(pile->GetPosition().y, 2000.0f);
    EXPECT_FLOAT_EQ(pile->GetOrientation(), 1.25f);
    EXPECT_FLOAT_EQ(pile->GetScale(), 1.5f);
    EXPECT_EQ(pile->GetName(), "OldOak");
    // 31 is one of the tree type's models 30, 31 and 32. PileProps sets none for the pile, so the
    // look comes from the tree.
    EXPECT_EQ(pile->GetModel(), 31u);
    for (size_t i = 0; i < pile->GetBehaviorCount(); ++i) {
        if (auto* tree = dynamic_cast<GGL::CTreeBehavior*>(pile->GetBehavior(i))) {
            EXPECT_EQ(tree->originalEntityType, CSerfWorld::Tree);
        }
    }
}

// No turns run here, so the serf stays at 1000, 1000 facing 2.0, and each task is judged by the
// target orientation it sets.
TEST_F(Serfs, TurnsWithoutBuildingAndAtLinearPiles) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f}, 1, 2.0f);
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(serf));
    ASSERT_NE(moving, nullptr);
    float angle = 0.0f;
    m_world->Task(serf, TaskTurnToConstructionSite);
    EXPECT_TRUE(moving->GetTargetOrientation(angle));
    // A quarter of pi, the direction taken when the serf has no building to face.
    EXPECT_FLOAT_EQ(angle, 0.7853982f);

    const uint32_t linear = m_world->Pile(CSerfWorld::Pointless, {1000.0f, 2000.0f}, 5);
    Work(serf, linear);
    m_world->Task(serf, TaskTurnToResource);
    EXPECT_TRUE(moving->GetTargetOrientation(angle));
    // 2.0 is the orientation the serf was created with: after an order to a pile without a radius
    // it goes on facing the same way.
    EXPECT_FLOAT_EQ(angle, 2.0f);

    const uint32_t round = m_world->Pile(CSerfWorld::Stone, {1000.0f, 2000.0f}, 5);
    Work(serf, round);
    m_world->Task(serf, TaskTurnToResource);
    EXPECT_TRUE(moving->GetTargetOrientation(angle));
    // The pile lies 1000 along the y axis from the serf, so the angle from the x axis is half of
    // pi. The tolerance allows for rounding in the computed angle.
    EXPECT_NEAR(angle, 1.5707964f, 1e-5f);
}

// Both passes share one world. In the first the pile is still stocked on release, in the second it
// has been emptied in the meantime.
TEST_F(Serfs, CalledToArmsAndReleasedTheSerfReturnsToItsPile) {
    for (bool pileGone : {false, true}) {
        SCOPED_TRACE(pileGone);
        const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
        const uint32_t pile = m_world->Pile(CSerfWorld::Stone, {1500.0f, 1000.0f}, 9);
        // Its category SerfConversionBuilding makes the house a goal for a serf called to arms.
        const uint32_t house = m_world->Create(CSerfWorld::Building, {4000.0f, 4000.0f});
        int& idle = m_world->Count(serf, GGL::UnitEvents::GoIdle);
        Work(serf, pile);
        QN::CEvent toArms(GGL::SerfEvents::CallToArms);
        m_world->Send(serf, toArms);
        EXPECT_EQ(Pile(serf), 0u);
        // The link is dropped at once, while the pile's id is remembered for the way back.
        EXPECT_EQ(m_world->Behavior(serf).jobMemoryResourceId, pile);
        EXPECT_EQ(idle, 0) << "on the way to the conversion building";
        m_world->Ticks(2);
        if (pileGone)
            m_world->PileOf(pile)->SetAmount(0);
        // Taken after the ticks so that the comparison covers the release alone: no GoIdle when
        // the serf returns to its pile, one when the pile is empty.
        const int idleBefore = idle;
        QN::CEvent released(GGL::SerfEvents::CallToArmsEnded);
        m_world->Send(serf, released);
        EXPECT_EQ(Pile(serf), pileGone ? 0u : pile);
        EXPECT_EQ(idle, idleBefore + (pileGone ? 1 : 0));
        // Leaves the second pass with just its own conversion building.
        EGL::GetEntityByID(house)->Kill(false);
    }
}

TEST_F(Serfs, TheSerfBecomesABattleSerfWithItsHealth) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    // 150 is below the maximum of 200 that both types share, so a battle serf created at full
    // health would fail the check.
    EGL::GetEntityByID(serf)->SetHealth(150);
    m_world->Task(serf, TaskTurnIntoBattleSerf);
    EXPECT_EQ(EGL::GetEntityByID(serf), nullptr);
    uint32_t battleSerf = 0;
    // The task does not report the new entity's id, so ids are tried from 1 upwards until a battle
    // serf turns up. Unused ids give a null entity.
    for (uint32_t id = 1; id < 0x100000 && battleSerf == 0; ++id) {
        const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        if (entity && entity->GetType() == CSerfWorld::BattleSerf)
            battleSerf = id;
    }
    ASSERT_NE(battleSerf, 0u);
    EXPECT_EQ(EGL::GetEntityByID(battleSerf)->GetHealth(), 150);
    EXPECT_EQ(Posted("13004"), 1);
}

TEST_F(Serfs, QueriesOfTheSerf) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    EGL::CEventGetValueBool isSerf(GGL::KindQueries::IsSerf);
    m_world->Send(serf, isSerf);
    EXPECT_TRUE(isSerf.GetValue());
    m_world->Behavior(serf).resourceSlot = 0.25f;
    EGL::CEventGetValueFloat slot(GGL::SerfEvents::QueryResourceSlot);
    m_world->Send(serf, slot);
    EXPECT_EQ(slot.GetValue(), 0.25f);

    // A landscape whose water covers x < 1500.
    struct CWetLandscape final : EGL::IEntityLandscape {
        void SetTypeBlocking(const EGL::CGLEEntityProps&, const C2DVector&, float, bool) override {}
        bool IsBlockedForWalking(const C2DVector&) const override { return false; }
        bool IsUnderWater(const C2DVector& at) const override { return at.x < 1500.0f; }
        // Sector 1 differs from both expected answers, which shows that this value does not reach
        // the query.
        int32_t GetSector(const C2DVector&) const override { return 1; }
        float GetTerrainHeight(int32_t, int32_t) const override { return 0.0f; }
        C2DVector SnapAndClamp(int32_t, const C2DVector& at, float) const override { return at; }
    } wet;
    EGL::IEntityLandscape& before = EGL::GetEntityLandscape();
    // The global pointer now refers to a local object, so the earlier landscape has to be back
    // before the function returns.
    EGL::SetEntityLandscape(&wet);
    const uint32_t dry = m_world->Create(CSerfWorld::Serf, {2000.0f, 1000.0f});
    // The first serf stands at x 1000, in the water, and reports 0x7FFFFFFF. The second stands at
    // x 2000 on dry land and reports 0.
    for (auto [id, sector] : {std::pair{serf, 0x7FFFFFFF}, std::pair{dry, 0}}) {
        EGL::CEventGetValueInt query(EGL::EventId::SectorOnBlockedCell);
        m_world->Send(id, query);
        EXPECT_EQ(query.GetValue(), sector) << id;
    }
    EGL::SetEntityLandscape(&before);
}

TEST_F(Serfs, ASecondBuildOrderReleasesTheFirstSlot) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    const uint32_t first = m_world->Create(CSerfWorld::Building, {3000.0f, 3000.0f});
    const uint32_t second = m_world->Create(CSerfWorld::Building, {3000.0f, 5000.0f});
    // Shows when the first building loses its serf: not on the first order, and once on the
    // second, although the serf has not walked anywhere yet.
    int& left = m_world->Count(first, GGL::SerfEvents::SerfLeftBuilding);
    GGL::CEventEntityIndex order(GGL::SerfEvents::WorkAtSlot, first, 1);
    m_world->Send(serf, order);
    EXPECT_EQ(m_world->AttachedTo(serf, GGL::ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE), first);
    EXPECT_EQ(m_world->Behavior(serf).constructionSiteSlotIndex, 1);
    EXPECT_EQ(left, 0);

    float angle = 0.0f;
    m_world->Task(serf, TaskTurnToConstructionSite);
    dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(serf))->GetTargetOrientation(angle);
    // 2.0 is the orientation of builder slot 1; slot 0 has 1.0.
    EXPECT_FLOAT_EQ(angle, 2.0f);

    GGL::CEventEntityIndex again(GGL::SerfEvents::WorkAtSlot, second, 0);
    m_world->Send(serf, again);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(m_world->AttachedTo(serf, GGL::ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE), second);
    EXPECT_EQ(m_world->Behavior(serf).constructionSiteSlotIndex, 0);

    // The building breaking the link: feedback 5 and idle.
    int& idle = m_world->Count(serf, GGL::UnitEvents::GoIdle);
    // The idle counter was attached after both build orders, so the single GoIdle comes from this
    // event.
    EGL::CEvent1Entity broke(GGL::WorkerEvents::WorkplaceLost, second);
    m_world->Send(serf, broke);
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(m_world->posted.lines.back(), "23003 1 " + std::to_string(serf) + " 5 0");
}

TEST_F(Serfs, BuildingTasksMoveTheSerfOntoTheSlotOrEndTheJob) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    const uint32_t site = m_world->Create(CSerfWorld::Building, {3000.0f, 3000.0f});
    GGL::CEventEntityIndex order(GGL::SerfEvents::WorkAtSlot, site, 0);
    m_world->Send(serf, order);
    // Task 93 exchanges the approach link for the one of a serf at the site, so exactly one of the
    // two is set afterwards.
    m_world->Task(serf, 93);
    EXPECT_EQ(m_world->AttachedTo(serf, GGL::ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE), 0u);
    EXPECT_EQ(m_world->AttachedTo(serf, GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE), site);

    // The attack order abandons the building job; tasks without a building end it with feedback 5.
    EGL::CEvent1Entity attack(GGL::BattleEvents::Attack, site);
    m_world->Send(serf, attack);
    EXPECT_EQ(m_world->AttachedTo(serf, GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE), 0u);
    for (int task : {91, 93, 140}) {
        SCOPED_TRACE(task);
        // Comparing sizes proves that this task posted one line, so the text read below cannot be
        // left over from the previous pass.
        const size_t before = m_world->posted.lines.size();
        dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(serf))->SetMovementState(1);  // no failed walk
        m_world->Task(serf, task);
        ASSERT_EQ(m_world->posted.lines.size(), before + 1);
        EXPECT_EQ(m_world->posted.lines.back(), "23003 1 " + std::to_string(serf) + " 5 0");
    }
    // Task 61 removes the serf from the game within the call.
    m_world->Task(serf, 61);
    EXPECT_EQ(EGL::GetEntityByID(serf), nullptr);
}

// Task 136 looks at how the last walk ended. The movement state is set by hand in place of real
// walks: 1 keeps the pile, 2 drops it and sends the serf idle.
TEST_F(Serfs, AWalkThatEndedShortAbandonsThePile) {
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    const uint32_t pile = m_world->Pile(CSerfWorld::Stone, {1500.0f, 1000.0f}, 9);
    Work(serf, pile);
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(serf));
    int& idle = m_world->Count(serf, GGL::UnitEvents::GoIdle);
    moving->SetMovementState(1);
    m_world->Task(serf, 136);
    EXPECT_EQ(Pile(serf), pile) << "arrived";
    moving->SetMovementState(2);
    m_world->Task(serf, 136);
    EXPECT_EQ(Pile(serf), 0u);
    EXPECT_EQ(idle, 1);
}

TEST_F(Serfs, TheComputerPlayersHaveAnAgentWhileTheSerfLives) {
    // Writes the calls down as text, plus for registering and minus for unregistering, so that
    // order and arguments are compared in one go.
    struct CRegistry final : GAI::IAgentRegistry {
        void RegisterAgent(uint32_t id, int32_t player) override {
            log.push_back("+" + std::to_string(id) + ":" + std::to_string(player));
        }
        void UnregisterAgent(uint32_t id) override { log.push_back("-" + std::to_string(id)); }
        std::vector<std::string> log;
    } registry;
    // Created while no registry is set, so it gets no agent and does not show up in the log later
    // either.
    const uint32_t before = m_world->Create(CSerfWorld::Serf, {1000.0f, 1000.0f});
    EXPECT_FALSE(m_world->Behavior(before).HasAgent()) << "no computer players";
    GAI::SetAgentRegistry(&registry);
    const uint32_t serf = m_world->Create(CSerfWorld::Serf, {2000.0f, 1000.0f}, 3);
    EXPECT_TRUE(m_world->Behavior(serf).HasAgent());
    EGL::GetEntityByID(serf)->Kill(false);
    EXPECT_EQ(registry.log, (std::vector<std::string>{"+" + std::to_string(serf) + ":3", "-" + std::to_string(serf)}));
    // The registry is a local object while the world lives until TearDown, so the global pointer
    // is cleared first.
    GAI::SetAgentRegistry(nullptr);
}

// 20 serfs of two players ordered to 10 piles of stone and wood.
void Populate(CSerfWorld& world) {
    // Serf i works pile i modulo 10, so serfs 0 and 10 share pile 0. Odd piles are stone and odd
    // serfs belong to player 2, so player 2 starts on stone and player 1 on wood. Amounts run from
    // 20 to 29.
    std::vector<uint32_t> piles;
    for (int i = 0; i < 10; ++i)
        piles.push_back(world.Pile(i % 2 ? CSerfWorld::Stone : CSerfWorld::WoodPile,
                                   {800.0f + 500.0f * static_cast<float>(i), 3000.0f}, 20 + static_cast<uint32_t>(i)));
    for (int i = 0; i < 20; ++i) {
        const C2DVector at{600.0f + 250.0f * static_cast<float>(i), 1500.0f};
        const uint32_t serf = world.Create(CSerfWorld::Serf, at, 1 + i % 2);
        EGL::CEvent1Entity order(GGL::ResourceEvents::WorkResource, piles[static_cast<size_t>(i) % piles.size()]);
        world.Send(serf, order);
    }
}

// The checksum of every turn, then the four stocks.
std::vector<uint32_t> RunTurns(CSerfWorld& world, int turns) {
    std::vector<uint32_t> trace;
    for (int turn = 0; turn < turns; ++turn) {
        world.Ticks(1);
        trace.push_back(world.Checksum());
    }
    for (int player : {1, 2}) {
        // The braced list needs one element type, hence the conversion of the wood constant. Stone
        // and wood of player 1 come first, then those of player 2.
        for (int32_t good : {CSerfWorld::GoodStone, int32_t{GGL::GoodWoodRaw}})
            trace.push_back(static_cast<uint32_t>(world.Stock(player, good)));
    }
    return trace;
}

// The straight run gives 500 checksums and 4 stocks. The other gives 200 and 4, then 300 and 4
// after the reload. Without the first 4 stocks that is 504 values on both sides, and the first
// difference marks the turn at which the runs part.
TEST_F(Serfs, TwentySerfsAtTenPilesRunAlikeTwiceAndAcrossASave) {
    // The worlds below install the same global tables as the one from SetUp, so it has to go
    // first. The inner blocks end each world before the next for the same reason.
    m_world.reset();
    std::vector<uint32_t> straight;
    {
        CSerfWorld world(2500.0f);
        Populate(world);
        straight = RunTurns(world, 500);
        const std::vector<uint32_t> stocks(straight.end() - 4, straight.end());
        // Rules out a run in which nobody works, whose checksums would agree without proving much.
        EXPECT_GT(stocks[0] + stocks[1] + stocks[2] + stocks[3], 0u) << "the serfs extracted something";
    }
    std::vector<uint32_t> first;
    std::vector<uint32_t> resumed;
    {
        CSerfWorld world(2500.0f);
        Populate(world);
        first = RunTurns(world, 200);
        ASSERT_TRUE(world.SaveAndReload());
        resumed = RunTurns(world, 300);
    }
    std::vector<uint32_t> again(first.begin(), first.end() - 4);
    again.insert(again.end(), resumed.begin(), resumed.end());
    EXPECT_EQ(again, straight);
}

}  // namespace

}  // namespace EntitiesTest
