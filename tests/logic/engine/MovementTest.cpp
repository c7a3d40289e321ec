/*
 * Drives moving entities through a live world by dispatching events to them, then checks position,
 * state, model and sector. The Movement fixture builds walker types whose first behaviour is the
 * straight-moving one, and the tests advance a walker either with Advance, which hands it a time
 * budget directly, or with Ticks, which runs world turns. MovementOnLand puts a fake landscape in
 * force, so a test can choose blocked and watery cells before it creates its entities. Small
 * recorders for events, feedback and blocking changes let the tests check the order and number of
 * side effects.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/EntityLandscape.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace EngineTest {

namespace {

using EGL::C2DVector;
using EGL::CMovingEntity;
namespace EventId = EGL::EventId;

constexpr float Pi = 3.14159265f;

// A landscape of sectors by column of 1000 units, with blocked and watery
// cells listed by their cell coordinates.
class CFakeLandscape : public EGL::IEntityLandscape {
public:
    // Keeps the flag alone and drops type, position and angle, so a test sees the order of
    // clearing and setting but not where it happened.
    void SetTypeBlocking(const EGL::CGLEEntityProps&, const C2DVector&, float, bool block) override {
        blockings.push_back(block);
    }
    bool IsBlockedForWalking(const C2DVector& p) const override { return Has(blocked, p); }
    bool IsUnderWater(const C2DVector& p) const override { return Has(water, p); }
    // Sectors count from 1 for x from 0 upwards: x 550 gives 1 and x 2500 gives 3. For such
    // positions a sector of 0 therefore cannot have come from here. The y coordinate plays no
    // part.
    int32_t GetSector(const C2DVector& p) const override { return static_cast<int32_t>(std::floor(p.x / 1000.0f)) + 1; }
    float GetTerrainHeight(int32_t, int32_t) const override { return 0.0f; }
    // The point comes back unchanged, so the fake never shifts a position or target that a test
    // has chosen.
    C2DVector SnapAndClamp(int32_t, const C2DVector& p, float) const override { return p; }

    std::vector<std::pair<int, int>> blocked;
    std::vector<std::pair<int, int>> water;
    // The blockings set (true) and cleared (false), in order.
    std::vector<bool> blockings;

private:
    // Cells are 100 units wide: (250, 250) falls in cell (2, 2) and (1050, 50) in (10, 0). Taking
    // the floor before the cast keeps negative coordinates out of cell 0, where plain truncation
    // would put -50.
    static bool Has(const std::vector<std::pair<int, int>>& cells, const C2DVector& p) {
        const std::pair<int, int> cell{static_cast<int>(std::floor(p.x * 0.01f)),
                                       static_cast<int>(std::floor(p.y * 0.01f))};
        return std::find(cells.begin(), cells.end(), cell) != cells.end();
    }
};

// Records event types in order of arrival. Handlers are given a pointer to it, so it must live for
// as long as events can still reach them.
struct CSeen {
    std::vector<uint32_t> ids;
    void OnEvent(QN::CEvent* event) { ids.push_back(event->GetEventType()); }
};

class Movement : public LiveWorldTest {
protected:
    // A moving entity with the straight-walking stand-in, with or without movement props.
    uint32_t WalkerType(bool withProps, float speed = 0.0f, uint32_t idleAnim = 0, bool canDrown = false) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = CMovingEntity::ClassId;
        props->maxHealth = 100;
        props->canDrown = canDrown;
        if (withProps) {
            auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
            movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
            movement->speed = speed;
            // Set directly in radians per turn. Only values read from XML are given in degrees, as
            // the speed test shows with 180 becoming Pi.
            movement->rotationSpeed = 0.5f;
            movement->moveIdleAnim = idleAnim;
            props->AddBehaviorProps(std::move(movement));
        } else {
            auto plain = std::make_unique<EGL::CGLEBehaviorProps>();
            plain->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
            props->AddBehaviorProps(std::move(plain));
        }
        return AddType(std::move(props));
    }

    // Casting to a reference throws std::bad_cast for an entity of another class, so a wrong type
    // ends the test at once instead of yielding a null pointer.
    CMovingEntity& Walker(uint32_t id) { return dynamic_cast<CMovingEntity&>(Entity(id)); }

    // Index 0 works because WalkerType adds the movement behaviour as the first and only one.
    EGL::CStraightMovementBehavior& Mover(CMovingEntity& entity) {
        return dynamic_cast<EGL::CStraightMovementBehavior&>(*entity.GetBehavior(0));
    }

    void MoveTo(CMovingEntity& entity, C2DVector target) {
        EGL::CEventPosition move(EventId::MoveToPosition, target);
        entity.DispatchEvent(move);
    }

    // The one event carries the budget in and the answer out. The tests expect -1 while the walker
    // is still on its way and -2 once it is at its target.
    int Advance(CMovingEntity& entity, int thousandths) {
        EGL::CEventThousandthsGetInteger advance(EventId::AdvanceMovement, thousandths);
        entity.DispatchEvent(advance);
        return advance.GetValue();
    }
};

TEST_F(Movement, SpeedsWithoutAndWithProps) {
    CMovingEntity& plain = Walker(Create(WalkerType(false)));
    EXPECT_EQ(Mover(plain).GetSpeed(), 60.0f);
    EXPECT_EQ(Mover(plain).GetRotationSpeed(), 18.0f);
    EGL::CEventGetValueFloat speed(EventId::GetMovementSpeed);
    plain.DispatchEvent(speed);
    EXPECT_EQ(speed.GetValue(), 60.0f);

    EGL::CMovementBehaviorProps props;
    ASSERT_TRUE(ReadXml("<CMovementBehaviorProps><Speed>300</Speed><RotationSpeed>180</RotationSpeed>"
                        "</CMovementBehaviorProps>",
                        props));
    Mover(plain).SetProps(&props);
    EXPECT_FLOAT_EQ(Mover(plain).GetRotationSpeed(), Pi);
    // The factor multiplies the speed from the props: 300 * 0.5 = 150.
    EGL::CEventValueFloat factor(EventId::SetSpeedFactor, 0.5f);
    plain.DispatchEvent(factor);
    EXPECT_EQ(Mover(plain).GetSpeed(), 150.0f);
}

TEST_F(Movement, AMoveToTheOwnSpotFinishesAtOnce) {
    CMovingEntity& entity = Walker(Create(WalkerType(false), 0, -1, {500.0f, 500.0f}));
    // An entity that was never sent anywhere already counts as being at its target.
    EXPECT_TRUE(entity.IsAtTarget());
    MoveTo(entity, {500.0f, 500.0f});
    EXPECT_EQ(entity.GetTaskState(), 3);
    EXPECT_EQ(Advance(entity, 1000), -2);
}

TEST_F(Movement, ABudgetOfFiveHundredAtSpeedSixtyGoesThirtyUnits) {
    // Off the map's blocked border.
    CMovingEntity& entity = Walker(Create(WalkerType(false), 0, -1, {100.0f, 100.0f}));
    MoveTo(entity, {1100.0f, 100.0f});
    EXPECT_EQ(entity.GetMovementState(), CMovingEntity::MovementMoving);
    EXPECT_EQ(entity.GetEntityState(), EGL::CGLEEntity::StateMoving);
    // The budget is in thousandths of a turn: 60 * 500 / 1000 = 30 units, from x 100 to 130.
    EXPECT_EQ(Advance(entity, 500), -1);
    // EXPECT_FLOAT_EQ accepts a few rounding steps on either side, so this stricter check is what
    // rules out overshooting 130.
    EXPECT_LE(entity.GetPosition().x, 130.0f);
    EXPECT_FLOAT_EQ(entity.GetPosition().x, 130.0f);
}

TEST_F(Movement, AWalkerArrivesInItsFourthTurnAndTwoRunsMatch) {
    std::vector<uint32_t> runs[2];
    for (auto& bits : runs) {
        CMovingEntity& entity = Walker(Create(WalkerType(true, 300.0f), 1, -1, {100.0f, 100.0f}));
        MoveTo(entity, {1100.0f, 100.0f});
        int turns = 0;
        // The way is 1000 units at 300 per turn, so x goes 400, 700, 1000 and then 1100 with a
        // shortened last step. The limit of 10 keeps a walker that never arrives from hanging the
        // test.
        while (!entity.IsAtTarget() && turns < 10) {
            Ticks(1);
            ++turns;
            uint32_t word = 0;
            // The raw bits are compared between the runs, so even the smallest rounding difference
            // counts as a mismatch.
            std::memcpy(&word, &entity.GetPosition().x, sizeof word);
            bits.push_back(word);
        }
        EXPECT_EQ(turns, 4);
        // Arrival and the end of the task are checked one turn apart: after this extra turn the
        // task state is 0, while the movement state still says arrived.
        Ticks(1);
        EXPECT_EQ(entity.GetTaskState(), 0);
        EXPECT_EQ(entity.GetMovementState(), CMovingEntity::MovementArrived);
        // The first walker is killed before the second is created on the same spot, so the two
        // runs do not share the ground.
        entity.Kill(false);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(Movement, APauseHoldsTheWalkerAndResumeLetsItGo) {
    CMovingEntity& entity = Walker(Create(WalkerType(true, 300.0f, 7), 0, -1, {100.0f, 100.0f}));
    CSeen seen;
    for (uint32_t id : {EventId::PlayAnimation, EventId::EndAnimation})
        entity.AddEventHandler(id, new EGL::TEventHandler<0, QN::CEvent, CSeen>(&seen, &CSeen::OnEvent));
    entity.SetModel(5);
    // 3000 units take ten turns at 300, so the walker is still far from arriving during the turns
    // run below and only the pause can hold it.
    MoveTo(entity, {3100.0f, 100.0f});
    Ticks(1);
    const float x = entity.GetPosition().x;
    QN::CEvent pause(EventId::PauseMovement);
    entity.DispatchEvent(pause);
    EXPECT_TRUE(Mover(entity).IsPauseInEffect());
    // A pause in effect takes the model away, and resuming puts back the 5 set above.
    EXPECT_EQ(entity.GetModel(), 0u);
    Ticks(5);
    EXPECT_EQ(entity.GetPosition().x, x);
    QN::CEvent resume(EventId::ResumeMovement);
    entity.DispatchEvent(resume);
    entity.DispatchEvent(resume);  // no pause in effect: nothing more
    EXPECT_EQ(entity.GetModel(), 5u);
    // One start and one end in this order: the second resume must not end the animation again.
    EXPECT_EQ(seen.ids, (std::vector<uint32_t>{EventId::PlayAnimation, EventId::EndAnimation}));
    Ticks(1);
    EXPECT_GT(entity.GetPosition().x, x);
}

TEST_F(Movement, APauseWhileStandingWaitsForTheNextMove) {
    CMovingEntity& entity = Walker(Create(WalkerType(true, 300.0f)));
    entity.SetModel(5);
    QN::CEvent pause(EventId::PauseMovement);
    entity.DispatchEvent(pause);
    // With no move under way the pause is only noted, and the model stays. The next move puts it
    // into effect before the first step, so the walker never leaves x 0. This type has no idle
    // animation, yet its model is still cleared.
    EXPECT_TRUE(Mover(entity).IsPauseRequested());
    EXPECT_FALSE(Mover(entity).IsPauseInEffect());
    EXPECT_EQ(entity.GetModel(), 5u);
    MoveTo(entity, {1000.0f, 0.0f});
    EXPECT_TRUE(Mover(entity).IsPauseInEffect());
    EXPECT_EQ(entity.GetModel(), 0u);
    Ticks(3);
    EXPECT_EQ(entity.GetPosition().x, 0.0f);
}

TEST_F(Movement, TargetOrientations) {
    CMovingEntity& entity = Walker(Create(WalkerType(false)));
    const struct {
        float angle;
        float stored;
    } rows[] = {{-Pi / 2.0f, 3.0f * Pi / 2.0f}, {7.0f, 7.0f - 6.2831855f}, {1.0f, 1.0f}};
    for (const auto& row : rows) {
        entity.SetTargetOrientation(row.angle);
        float stored = 0.0f;
        EXPECT_TRUE(entity.GetTargetOrientation(stored));
        EXPECT_NEAR(stored, row.stored, 1e-6f) << row.angle;
    }
    // Huge, infinite and NaN angles must still end up in range. Comparisons with NaN are false, so
    // a stored NaN would fail both checks, and the start value of -1 exposes a call that writes
    // nothing.
    for (float wild : {1.0e9f, -3.0e7f, NAN, INFINITY}) {
        entity.SetTargetOrientation(wild);
        float stored = -1.0f;
        entity.GetTargetOrientation(stored);
        EXPECT_GE(stored, 0.0f) << wild;
        EXPECT_LE(stored, 6.2831855f) << wild;
    }
    entity.SetOrientation(0.25f);
    // The task's angle is in degrees and relative to the current orientation: 0.25 plus a quarter
    // circle gives about 1.8208.
    EXPECT_EQ(entity.ExecuteTask(*FloatTask(15, 90.0f)), 0);
    float stored = 0.0f;
    entity.GetTargetOrientation(stored);
    EXPECT_NEAR(stored, 0.25f + 1.5707963f, 1e-6f);
}

TEST_F(Movement, TurningToAnOrientationTakesTurnsAtTheRotationSpeed) {
    CMovingEntity& entity = Walker(Create(WalkerType(true, 100.0f)));  // 0.5 radians per turn
    EGL::CEventValueFloat turn(EventId::TurnTo, 1.2f);
    entity.DispatchEvent(turn);
    EXPECT_EQ(entity.GetTaskState(), 6);
    // Two turns reach 1.0; the third needs only 0.2 and stops exactly at 1.2 instead of going on
    // to 1.5. Once reached, the target orientation is gone, hence the false below.
    Ticks(2);
    EXPECT_FLOAT_EQ(entity.GetOrientation(), 1.0f);
    Ticks(1);
    EXPECT_FLOAT_EQ(entity.GetOrientation(), 1.2f);
    float target = 0.0f;
    EXPECT_FALSE(entity.GetTargetOrientation(target));
}

// The path searches ask the entity directly; it must answer as the event 0x20009 does.
TEST_F(Movement, TheDirectHasLeftStartPositionAnswersAsTheEvent) {
    const auto byEvent = [](CMovingEntity& entity) {
        EGL::CEventGetValueBool query(EventId::HasLeftStartPosition);
        entity.DispatchEvent(query);
        return query.GetValue();
    };
    CMovingEntity& walker = Walker(Create(WalkerType(true, 300.0f), 0, -1, {100.0f, 100.0f}));
    // This entity has no behaviours at all, so nothing can report a departure and its answer stays
    // false throughout.
    CMovingEntity& bare = Walker(Create(AddType([] {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = CMovingEntity::ClassId;
        return props;
    }()), 0, -1, {200.0f, 100.0f}));
    // The steps build on one another, since each action starts from the state the previous one
    // left. Resuming does not bring back the answer that suspending cleared; only the next turn's
    // movement does.
    const struct {
        const char* step;
        std::function<void()> action;
        bool walkerLeft;
    } steps[] = {
        {"standing", [] {}, false},
        {"moving within the turn", [&] {
             MoveTo(walker, {1100.0f, 100.0f});
             Advance(walker, 500);
         }, true},
        {"suspended", [&] { walker.Suspend(); }, false},
        {"resumed", [&] { walker.Resume(); }, false},
        {"a new turn", [&] { Ticks(1); }, true},
    };
    for (const auto& step : steps) {
        step.action();
        EXPECT_EQ(walker.HasLeftStartPosition(), step.walkerLeft) << step.step;
        EXPECT_EQ(walker.HasLeftStartPosition(), byEvent(walker)) << step.step;
        EXPECT_FALSE(bare.HasLeftStartPosition()) << step.step;
        EXPECT_EQ(bare.HasLeftStartPosition(), byEvent(bare)) << step.step;
    }
    walker.Kill(false);
    EXPECT_FALSE(walker.HasLeftStartPosition());
}

TEST_F(Movement, StopMakesTheOwnPositionTheTarget) {
    CMovingEntity& entity = Walker(Create(WalkerType(true, 300.0f)));
    MoveTo(entity, {1000.0f, 0.0f});
    Ticks(1);
    // After one turn the walker has gone 300 of 1000 units. Stopping makes that spot the target,
    // so it counts as arrived without having reached the point it was sent to.
    QN::CEvent stop(EventId::StopMoving);
    entity.DispatchEvent(stop);
    EXPECT_TRUE(entity.IsAtTarget());
    EXPECT_EQ(entity.GetMovementState(), CMovingEntity::MovementArrived);
}

TEST_F(Movement, MoveToAnEntityStopsAtItsApproachRadius) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->approachPos = {0.0f, 100.0f};
    props->approachR = 50.0f;
    const uint32_t goal = Create(AddType(std::move(props)), 0, -1, {1000.0f, 0.0f});
    CMovingEntity& entity = Walker(Create(WalkerType(false)));
    EGL::CEvent1Entity move(EventId::MoveToEntity, goal);
    entity.DispatchEvent(move);
    const C2DVector target = entity.GetTargetPosition();
    // The approach offset is added to the goal's position, giving (1000, 100), and the walker aims
    // for a point 50 units from there rather than for the centre.
    EXPECT_NEAR(C2DVector({1000.0f, 100.0f}).Distance(target), 50.0f, 1e-3f);
    EGL::CEventGetValueBool keeps(EventId::KeepsToBlockingGrid);
    entity.DispatchEvent(keeps);
    EXPECT_TRUE(keeps.GetValue());
    // No entity is expected under this id, so the order must leave the earlier target in place.
    EGL::CEvent1Entity nowhere(EventId::MoveToEntity, 0x7FFF0001);
    entity.DispatchEvent(nowhere);
    EXPECT_EQ(entity.GetTargetPosition().x, target.x);
}

TEST_F(Movement, AWaypointBlockedWhileTheWalkerIsOnItsWayStopsIt) {
    // The world's own landscape: its grid changes between the steps.
    const C2DVector target{3020.0f, 3020.0f};
    CMovingEntity& entity = Walker(Create(WalkerType(true, 300.0f), 1, -1, {520.0f, 3020.0f}));
    MoveTo(entity, target);
    // Two turns bring the walker to about x 1120, well short of the target, so the cell is blocked
    // while it is under way.
    Ticks(2);
    const float walked = entity.GetPosition().x;
    ASSERT_GT(walked, 520.0f);
    ASSERT_LT(walked, 2500.0f);
    m_world->GetLandscape()->SetCellBlockingAt(target, EGL::CGrid::Blocked);
    // The whole way of 2500 units takes nine turns, so twenty are ample. A walker still short of
    // the target has been stopped and is not merely late.
    Ticks(20);
    EXPECT_LT(entity.GetPosition().x, 2950.0f);
    EXPECT_FALSE(entity.IsAtTarget());
    // Freed again, it walks on to the target.
    m_world->GetLandscape()->ClearCellBlockingAt(target, EGL::CGrid::Blocked);
    MoveTo(entity, target);
    Ticks(20);
    EXPECT_TRUE(entity.IsAtTarget());
}

class MovementOnLand : public Movement {
protected:
    // The base set-up comes first so that the fake is the landscape in force afterwards. Tear-down
    // runs the other way round: the pointer is cleared before the base cleans up and before m_land
    // is destroyed.
    void SetUp() override {
        Movement::SetUp();
        EGL::SetEntityLandscape(&m_land);
    }
    void TearDown() override {
        EGL::SetEntityLandscape(nullptr);
        Movement::TearDown();
    }
    CFakeLandscape m_land;
};

// Keeps the first value of simple feedback events and ignores other kinds, so unrelated posts do
// not disturb the comparison.
struct CFeedback : QN::IPostEvent {
    std::vector<uint32_t> reasons;
    void PostEvent(const QN::CEvent& event) override {
        if (const auto* simple = dynamic_cast<const EGL::CFeedbackEventSimple*>(&event))
            reasons.push_back(simple->value1);
    }
};

TEST_F(MovementOnLand, DrowningHurtsByTheWholeHealthUnlessDying) {
    m_land.blocked = {{2, 2}};
    m_land.water = {{2, 2}};
    CFeedback feedback;
    EGL::CGlobalEventPoster::GetInstance().AddListener(&feedback);
    // The swimmer and the dying entity share the watery cell (2, 2), while the dry one stands in
    // cell (4, 2). They differ only in state or place, so each shows one condition for drowning.
    CMovingEntity& swimmer = Walker(Create(WalkerType(false, 0.0f, 0, true), 1, -1, {250.0f, 250.0f}));
    CMovingEntity& dying = Walker(Create(WalkerType(false, 0.0f, 0, true), 1, -1, {250.0f, 250.0f}));
    CMovingEntity& dry = Walker(Create(WalkerType(false, 0.0f, 0, true), 1, -1, {450.0f, 250.0f}));
    dying.SetEntityState(EGL::CGLEEntity::StateDying);
    CSeen seen;
    swimmer.AddEventHandler(EventId::HealthReachedZero,
                            new EGL::TEventHandler<0, QN::CEvent, CSeen>(&seen, &CSeen::OnEvent));
    Ticks(1);
    // The listener is a local object, so it is taken off the global poster before it goes out of
    // scope.
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&feedback);
    EXPECT_EQ(swimmer.GetHealth(), 0);
    EXPECT_EQ(seen.ids.size(), 1u);
    // A single reason is expected, from the swimmer alone; the dying and the dry entity post none.
    EXPECT_EQ(feedback.reasons, std::vector<uint32_t>{4});
    EXPECT_EQ(dying.GetHealth(), 100);
    EXPECT_EQ(dry.GetHealth(), 100);
    EXPECT_TRUE(swimmer.IsInWater());
}

TEST_F(MovementOnLand, OnlyTypesThatBlockCellsMoveTheirBlocking) {
    struct CCase {
        const char* name;
        int32_t blockedPoints;
        bool area;
        std::vector<bool> blockings;
    };
    // Each of the two changes below, the move and the turn, clears the old blocking and then sets
    // the new one, which gives false, true twice. The order matters: setting first would let the
    // clearing wipe cells that both placements share.
    const CCase cases[] = {
        {"nothing", 0, false, {}},
        {"points", 2, false, {false, true, false, true}},
        {"area", 0, true, {false, true, false, true}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->numBlockedPoints = c.blockedPoints;
        if (c.area)
            props->blockingArea.push_back({{-100.0f, -100.0f}, {100.0f, 100.0f}});
        EGL::CGLEEntity& entity = Entity(Create(AddType(std::move(props)), 1, -1, {550.0f, 550.0f}));
        // Drops whatever creating the entity recorded, so that only the move and the turn are
        // counted.
        m_land.blockings.clear();
        entity.SetPosition({650.0f, 550.0f});
        // The area is a square centred on the entity, so half a circle covers the same ground, yet
        // the blocking is still cleared and set again.
        entity.SetOrientation(Pi);
        EXPECT_EQ(m_land.blockings, c.blockings);
    }
}

TEST_F(MovementOnLand, OnABlockedCellAWalkerAnswersItsTargetsSector) {
    m_land.blocked = {{5, 0}};
    CMovingEntity& entity = Walker(Create(WalkerType(true, 300.0f), 1, -1, {550.0f, 50.0f}));
    EXPECT_EQ(entity.GetSector(), 0);  // standing: the behaviours' answer, none here
    MoveTo(entity, {2500.0f, 50.0f});
    // The target at x 2500 lies in sector 3. The walker's own position would give 1, so the answer
    // must come from the target.
    EXPECT_EQ(entity.GetSector(), 3);
}

TEST_F(MovementOnLand, AStepOntoABlockedWaypointIsRefused) {
    m_land.blocked = {{10, 0}};
    CMovingEntity& entity = Walker(Create(WalkerType(true, 300.0f), 1, -1, {50.0f, 50.0f}));
    MoveTo(entity, {1050.0f, 50.0f});
    // The walker gets to x 350, 650 and 950; the fourth step would end at 1050 in blocked cell
    // (10, 0) and is refused. Six turns leave room to try again, and x must stay below 1000, where
    // that cell begins.
    Ticks(6);
    EXPECT_LT(entity.GetPosition().x, 1000.0f);
    EXPECT_FALSE(entity.IsAtTarget());
}

}  // namespace

}  // namespace EngineTest
