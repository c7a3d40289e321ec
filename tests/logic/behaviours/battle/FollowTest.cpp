/*
 * Tests the follow behaviour on entities that have nothing but straight movement and following.
 * The fixture builds a small world by hand, and the tests give orders through events, then either
 * tick the world or send a single follow step and read the status, the task state and the link to
 * the followed entity. Some tests write the behaviour's fields directly to reach exact limits that
 * an order would alter. The chase tests at the end record a trace per turn, and compare it across
 * a save and across two fresh worlds.
 */
#include "core/IDManager.h"
#include "logic/behaviours/battle/BehaviorFollow.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/StaticGameIDs.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "script/LuaState.h"
#include "support/TempDir.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using GGL::CBehaviorFollow;

// Movers walking straight at 100 units a second (10 a turn) on a 64 x 64 map.
class FollowWorld : public testing::Test {
protected:
    // The attachment ids are created and published before the attachment types are resolved, and
    // the entity type is complete before the world is made. The props and the script state belong
    // to the fixture, not to the world, so a second world can be made from the same ones.
    void SetUp() override {
        m_attachmentIds = QN::CIDManagerEx::Create();
        GGL::PublishedAccessors().attachmentTypeIds = m_attachmentIds;
        GGL::StaticAttachmentTypeList().ResolveAll();
        m_script = EScr::CreateLuaState(nullptr, false);
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = EGL::CMovingEntity::ClassId;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
        movement->speed = 100.0f;
        movement->rotationSpeed = 18.0f;
        props->AddBehaviorProps(std::move(movement));
        auto follow = std::make_unique<EGL::CGLEBehaviorProps>();
        follow->behaviorClass = CBehaviorFollow::ClassId;
        props->AddBehaviorProps(std::move(follow));
        m_props.SetProps(Mover, std::move(props));
        MakeWorld();
        m_world->NewMap(64, 64);
        m_world->GetTaskListMgr().LoadAll();
    }
    // Takes things down against the order of SetUp: the world goes first, while the script state
    // and the attachment ids it was built with still exist. The published pointer is cleared
    // before the id manager behind it is released.
    void TearDown() override {
        EGL::IGLEGameLogic::Release(m_world);
        EScr::CloseLuaState(m_script);
        GGL::PublishedAccessors().attachmentTypeIds = nullptr;
        m_attachmentIds->Release();
    }
    // Used for the first world and again for a world about to be loaded, so both start from the
    // same props and script state. It makes no map; SetUp does that for a new game.
    void MakeWorld() {
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.logicScriptState = m_script;
        m_world = EGL::CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
    }
    bool SaveAndReload() {
        QNTest::TempDir dir;
        const std::string folder = (dir.Path() / "Save").string();
        std::filesystem::create_directories(folder);
        if (!m_world->Save(folder.c_str()))
            return false;
        EGL::IGLEGameLogic::Release(m_world);
        MakeWorld();
        if (!m_world->Load(folder.c_str()))
            return false;
        m_world->GetEntityManager().AttachAllBehaviors();
        return true;
    }
    uint32_t Create(EGL::C2DVector at) {
        EGL::CGLEEntityCreator creator;
        creator.type = Mover;
        creator.playerId = 1;
        creator.position = at;
        return m_world->CreateEntity(creator, true);
    }
    EGL::CGLEEntity& Entity(uint32_t id) { return *EGL::GetEntityByID(id); }
    // Searches the entity's behaviours by type, so the order in which the props were added does
    // not matter. The static fallback gives the function something to return after the failure is
    // recorded, and the test can run on to its end.
    CBehaviorFollow& Follow(uint32_t id) {
        EGL::CGLEEntity& entity = Entity(id);
        for (size_t i = 0; i < entity.GetBehaviorCount(); ++i) {
            if (auto* follow = dynamic_cast<CBehaviorFollow*>(entity.GetBehavior(i)))
                return *follow;
        }
        static CBehaviorFollow none;
        ADD_FAILURE() << "no follow behaviour on " << id;
        return none;
    }
    void Order(uint32_t follower, uint32_t followed, float success, float failure, int32_t ms) {
        GGL::CEventFollowInfo info(GGL::MovementEvents::Follow, followed, success, failure, ms);
        Entity(follower).DispatchEvent(info);
    }
    void Walk(uint32_t id, EGL::C2DVector to) {
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, to);
        Entity(id).DispatchEvent(move);
    }
    // Sends an integer query straight to the entity and returns the answer. Since the follow step
    // is answered the same way, a test can run one step by hand without ticking the world, and
    // nothing moves in between.
    int Ask(uint32_t id, uint32_t eventId) {
        EGL::CEventGetValueInt query(eventId);
        Entity(id).DispatchEvent(query);
        return query.GetValue();
    }
    int Status(uint32_t id) { return Ask(id, GGL::ResourceEvents::FollowStatus); }
    // Gives the id of the entity that the follower is linked to, or 0 when the link is gone.
    uint32_t Held(uint32_t id) {
        return EGL::GetFirst(Entity(id).GetAttachable().LinksToEntities(), GGL::ATTACHMENT_FOLLOWER_FOLLOWED.GetID());
    }
    void Ticks(int turns) {
        for (int i = 0; i < turns; ++i)
            m_world->Tick(nullptr);
    }
    uint32_t Checksum() {
        uint32_t checksum = 0;
        m_world->ComputeChecksum(checksum);
        return checksum;
    }

    static constexpr uint32_t Mover = 1;
    EGL::CGLEEntitiesProps m_props{nullptr, nullptr};
    QN::CIDManagerEx* m_attachmentIds = nullptr;
    EScr::CLuaState* m_script = nullptr;
    EGL::CGLEGameLogic* m_world = nullptr;
};

// A turn is 100 ms, and the division drops the rest: 1900 gives 19 turns and 50 gives 0. A count
// of 0 means no time limit, so those rows are still following after 20 turns. The pair starts 3000
// apart and the follower covers about 200 in that time, so neither distance can end the follow
// first.
TEST_F(FollowWorld, TimeOutCountsWholeTurnsOfTheMilliseconds) {
    const struct {
        int32_t ms;
        int32_t turns;
    } rows[] = {{1900, 19}, {50, 0}, {0, 0}};
    for (const auto& row : rows) {
        const uint32_t follower = Create({1000.0f, 1000.0f});
        const uint32_t followed = Create({4000.0f, 1000.0f});
        Order(follower, followed, 10.0f, 5000.0f, row.ms);
        EXPECT_EQ(Follow(follower).timeOutTime, row.turns) << row.ms;
        Ticks(19);
        EXPECT_EQ(Status(follower), CBehaviorFollow::StatusFollowing) << row.ms;
        // The limit must be exceeded, not just met: with 19 turns the follow still runs after tick
        // 19 and fails on tick 20.
        Ticks(1);
        EXPECT_EQ(Status(follower), row.turns > 0 ? CBehaviorFollow::StatusFailed : CBehaviorFollow::StatusFollowing)
            << row.ms;
        EXPECT_EQ(Entity(follower).GetTaskState() == CBehaviorFollow::FollowState, row.turns == 0) << row.ms;
        Entity(follower).Kill(false);
        Entity(followed).Kill(false);
        Ticks(1);
    }
}

// The two stand exactly 300 apart. A success distance of 300 counts as reached and a failure
// distance of 300 as failed, while 299 and 301 leave the follow running, so both comparisons
// include the limit itself.
TEST_F(FollowWorld, ExactDistancesCountAsReachedAndFailed) {
    const struct {
        float success;
        float failure;
        int status;
    } rows[] = {
        {300.0f, 1000.0f, CBehaviorFollow::StatusReached},
        {100.0f, 300.0f, CBehaviorFollow::StatusFailed},
        {299.0f, 301.0f, CBehaviorFollow::StatusFollowing},
    };
    for (const auto& row : rows) {
        const uint32_t follower = Create({1000.0f, 1000.0f});
        const uint32_t followed = Create({1300.0f, 1000.0f});
        Order(follower, followed, 10.0f, 1000.0f, 0);
        // The limits are written after the order, because an order raises a failure distance that
        // is not above the current distance. Given through the order, the row with 300 could not
        // fail.
        Follow(follower).successDistance = row.success;
        Follow(follower).failureDistance = row.failure;
        // The step answers -1 while the follow goes on and -2 once it has ended, whether by
        // success or by failure.
        EXPECT_EQ(Ask(follower, GGL::MovementEvents::FollowStep),
                  row.status == CBehaviorFollow::StatusFollowing ? -1 : -2);
        EXPECT_EQ(Status(follower), row.status) << row.success;
        EXPECT_EQ(Held(follower) == followed, row.status == CBehaviorFollow::StatusFollowing) << row.success;
        Entity(follower).Kill(false);
        Entity(followed).Kill(false);
        Ticks(1);
    }
}

TEST_F(FollowWorld, FailureDistanceIsRaisedToTheCurrentDistance) {
    const uint32_t follower = Create({1000.0f, 1000.0f});
    const uint32_t followed = Create({1500.0f, 1000.0f});
    Order(follower, followed, 50.0f, 100.0f, 0);
    // The two checks together pin the value down: equal to 500 within float rounding, yet above
    // it. A limit of exactly 500 would count as failed at the first step, as the exact distance
    // test shows.
    EXPECT_FLOAT_EQ(Follow(follower).failureDistance, 500.0f);
    EXPECT_GT(Follow(follower).failureDistance, 500.0f);
    EXPECT_EQ(Status(follower), CBehaviorFollow::StatusFollowing);
    EXPECT_EQ(Entity(follower).GetTaskState(), CBehaviorFollow::FollowState);
    EXPECT_EQ(Held(follower), followed);
    // The follower closes in on a standing target and reaches it, though it
    // passes the success distance within one step.
    Ticks(60);
    EXPECT_EQ(Status(follower), CBehaviorFollow::StatusReached);
    EXPECT_NE(Entity(follower).GetTaskState(), CBehaviorFollow::FollowState);
    EXPECT_EQ(Held(follower), 0u);
}

TEST_F(FollowWorld, OrderWithoutAnExistingEntityOnlySetsStatusFive) {
    const uint32_t follower = Create({1000.0f, 1000.0f});
    const uint32_t followed = Create({1500.0f, 1000.0f});
    Order(follower, followed, 50.0f, 1000.0f, 0);
    for (uint32_t missing : {0u, 0x7FFFu}) {
        // None of the new numbers may be taken over: the success distance stays 50 and the time
        // limit 0, where 500 ms would have given 5 turns.
        Order(follower, missing, 10.0f, 20.0f, 500);
        EXPECT_EQ(Status(follower), CBehaviorFollow::StatusStarting);
        EXPECT_FLOAT_EQ(Follow(follower).successDistance, 50.0f);
        EXPECT_EQ(Follow(follower).timeOutTime, 0);
    }
    // A missing entity (not 0) drops the old link first; id 0 does not.
    EXPECT_EQ(Held(follower), 0u);
    // No turn has passed since the order, so the entity is still in the follow state although its
    // link is gone.
    EXPECT_EQ(Entity(follower).GetTaskState(), CBehaviorFollow::FollowState);
}

// The step compares plain angles. 0.1 and 6.2 are only about 0.18 apart across zero, but the plain
// difference is 6.1, so a new point is taken. Differences of 0.35 and 0.3 keep the old point and
// 0.5 replaces it, which puts the limit between 0.35 and 0.5.
TEST_F(FollowWorld, NewPointOnlyWhenTheAngleMovesMoreThanTheLimitWithoutWrapping) {
    const struct {
        float pointAngle;
        float followedAngle;
        bool newPoint;
    } rows[] = {{0.1f, 6.2f, true}, {0.1f, 0.45f, false}, {1.0f, 1.5f, true}, {3.0f, 2.7f, false}};
    const EGL::C2DVector at{3000.0f, 3000.0f};
    for (const auto& row : rows) {
        // The old point lies 1000 away and the followed entity 800, so the target's coordinates
        // tell which of the two was kept, even when the angles are close.
        const EGL::C2DVector point{at.x + 1000.0f * std::cos(row.pointAngle), at.y + 1000.0f * std::sin(row.pointAngle)};
        const EGL::C2DVector there{at.x + 800.0f * std::cos(row.followedAngle),
                                   at.y + 800.0f * std::sin(row.followedAngle)};
        const uint32_t follower = Create(at);
        const uint32_t followed = Create(there);
        Order(follower, followed, 10.0f, 5000.0f, 0);
        // The first step sends the follower towards the followed entity.
        EXPECT_EQ(Ask(follower, GGL::MovementEvents::FollowStep), -1);
        CBehaviorFollow& follow = Follow(follower);
        EXPECT_FALSE(follow.startFollowing);
        // Replaces the target chosen by the first step, so that the second step has to judge this
        // row's angle. It must come after the first step, which sets the target itself.
        follow.target = point;
        EXPECT_EQ(Ask(follower, GGL::MovementEvents::FollowStep), -1);
        const EGL::C2DVector expected = row.newPoint ? there : point;
        EXPECT_FLOAT_EQ(follow.target.x, expected.x) << row.pointAngle << " " << row.followedAngle;
        EXPECT_FLOAT_EQ(follow.target.y, expected.y) << row.pointAngle << " " << row.followedAngle;
        Entity(follower).Kill(false);
        Entity(followed).Kill(false);
        Ticks(1);
    }
}

// Both ways of ending take two stages. The status, the stop flag and the loss of the link show at
// once, while the task state is left only when the next turn runs, which also clears the flag.
TEST_F(FollowWorld, CancelAndVanishingEndTheFollowAtTheNextStep) {
    for (bool vanish : {false, true}) {
        const uint32_t follower = Create({1000.0f, 1000.0f});
        const uint32_t followed = Create({3000.0f, 1000.0f});
        Order(follower, followed, 10.0f, 5000.0f, 0);
        Ticks(3);
        if (vanish) {
            Entity(followed).Kill(false);
        } else {
            QN::CEvent cancel(GGL::MovementEvents::CancelFollow);
            Entity(follower).DispatchEvent(cancel);
        }
        EXPECT_EQ(Status(follower), CBehaviorFollow::StatusCancelled) << vanish;
        EXPECT_TRUE(Follow(follower).stopFollowing) << vanish;
        EXPECT_EQ(Held(follower), 0u) << vanish;
        Ticks(1);
        EXPECT_EQ(Status(follower), CBehaviorFollow::StatusCancelled) << vanish;
        EXPECT_FALSE(Follow(follower).stopFollowing) << vanish;
        EXPECT_NE(Entity(follower).GetTaskState(), CBehaviorFollow::FollowState) << vanish;
        Entity(follower).Kill(false);
        // In the vanish case the followed entity was already killed above.
        if (!vanish)
            Entity(followed).Kill(false);
        Ticks(1);
    }
}

TEST_F(FollowWorld, CopyStateTakesTheFollowInFollowStatesOnly) {
    const uint32_t follower = Create({1000.0f, 1000.0f});
    const uint32_t followed = Create({2000.0f, 1000.0f});
    Order(follower, followed, 20.0f, 3000.0f, 1900);
    // The follower is forced into each state in turn, and a new copy is made each time, so that
    // values from an earlier row cannot pass for copied ones. The follow state, 22 and 23 hand the
    // follow over; in state 3 the copy keeps its zeros.
    for (int state : {CBehaviorFollow::FollowState, 22, 23, 3}) {
        const uint32_t copy = Create({500.0f, 500.0f});
        Entity(follower).SetTaskState(state);
        Follow(copy).CopyStateFrom(&Entity(follower));
        const bool copied = state != 3;
        EXPECT_EQ(Follow(copy).successDistance, copied ? 20.0f : 0.0f) << state;
        EXPECT_EQ(Follow(copy).timeOutTime, copied ? 19 : 0) << state;
        // The copy has to begin the follow afresh from its own place, so the start flag is set
        // while the status stays 0.
        EXPECT_EQ(Follow(copy).startFollowing, copied) << state;
        EXPECT_EQ(Follow(copy).followStatus, 0) << state;
    }
}

// The event's value is added to the start turn. A pause of 7 turns moves the start by 7, so the
// time counted from the start does not include the pause.
TEST_F(FollowWorld, ResumeShiftsTheStartTurn) {
    const uint32_t follower = Create({1000.0f, 1000.0f});
    const uint32_t followed = Create({2000.0f, 1000.0f});
    Ticks(4);
    Order(follower, followed, 20.0f, 3000.0f, 0);
    const int32_t start = Follow(follower).startTurn;
    EGL::CEventValueInt resumed(EGL::EventId::Resumed, 7);
    Entity(follower).DispatchEvent(resumed);
    EXPECT_EQ(Follow(follower).startTurn, start + 7);
}

// A chase of a walking target: the trace of positions, statuses and checksums per turn.
class FollowChase : public FollowWorld {
protected:
    // Adds eight numbers per turn: x, y and task state for each of the two, then the status and
    // the checksum. Positions are kept in whole thousandths, so a smaller difference does not show
    // there and is left to the checksum.
    std::vector<int64_t> Run(int turns) {
        std::vector<int64_t> trace;
        for (int i = 0; i < turns; ++i) {
            Ticks(1);
            for (uint32_t id : {m_follower, m_followed}) {
                trace.push_back(static_cast<int64_t>(Entity(id).GetPosition().x * 1000.0f));
                trace.push_back(static_cast<int64_t>(Entity(id).GetPosition().y * 1000.0f));
                trace.push_back(Entity(id).GetTaskState());
            }
            trace.push_back(Status(m_follower));
            trace.push_back(Checksum());
        }
        return trace;
    }
    // The two start about 825 apart, and the followed one walks off to a point 1300 further along
    // y, so the follower must keep correcting its course.
    void Start() {
        m_follower = Create({1000.0f, 1000.0f});
        m_followed = Create({1800.0f, 1200.0f});
        Walk(m_followed, {1900.0f, 2500.0f});
        Order(m_follower, m_followed, 60.0f, 4000.0f, 0);
    }
    uint32_t m_follower = 0;
    uint32_t m_followed = 0;
};

// Both runs of 150 turns begin from the state after turn 8: the first goes on in the world that
// was saved, the second in the world loaded from that save. The first world is released before the
// second is made, since entities are looked up by id alone, without naming a world.
TEST_F(FollowChase, SavedMidwayGoesOnAsTheStraightRun) {
    Start();
    Run(8);
    QNTest::TempDir dir;
    const std::string folder = (dir.Path() / "Save").string();
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.c_str()));
    const std::vector<int64_t> straight = Run(150);
    EXPECT_EQ(Status(m_follower), CBehaviorFollow::StatusReached);
    EGL::IGLEGameLogic::Release(m_world);
    MakeWorld();
    ASSERT_TRUE(m_world->Load(folder.c_str()));
    // Load is followed by attaching the behaviours as a separate step, before any entity is asked
    // about its follow.
    m_world->GetEntityManager().AttachAllBehaviors();
    // The link to the followed entity has to come back from the save, under the same ids as
    // before.
    EXPECT_EQ(Held(m_follower), m_followed);
    EXPECT_EQ(Run(150), straight);
}

TEST_F(FollowChase, SameOrdersTwiceGiveTheSameTrace) {
    Start();
    const std::vector<int64_t> first = Run(40);
    // Calling TearDown and SetUp by hand gives a completely new world in the middle of the test.
    // The framework's own TearDown then cleans up the second one, so each SetUp still has its
    // match.
    TearDown();
    SetUp();
    Start();
    EXPECT_EQ(Run(40), first);
}

}  // namespace
