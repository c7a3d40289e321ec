/*
 * Exercises the automatic cannon in a small running world: how it picks a target, turns, waits for
 * its reload, fires and dies. The tests build a CCannonWorld, place cannons of player 1 and units
 * of hostile player 2, and drive them by direct calls, by events or by ticks. Events and single
 * tasks take effect at once, while searching, turning and firing need ticks of 100 ms. Type
 * properties are changed through Props() for one world, so each case starts from a new world. The
 * last test covers the static camouflage slot with the same world.
 */
#include "logic/behaviours/effects/CannonWorld.h"

#include "logic/behaviours/effects/AutoCannonBehavior.h"
#include "logic/behaviours/effects/AutoCannonBehaviorProps.h"
#include "logic/behaviours/effects/StaticCamouflageSlot.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace CannonTest {

namespace {

using GGL::CAutoCannonBehavior;

// These must match the ids in the battle list that MakeTaskLists builds: 104 opens the list, 129
// stands before the firing task and 174 right after it.
constexpr int CheckRangeTask = 104;
constexpr int BattleWaitUntilTask = 129;
constexpr int SetLatestAttackTurnTask = 174;
constexpr uint32_t AttackOrder = 0x15004;
constexpr EGL::C2DVector Centre{3000.0f, 3000.0f};

EGL::C2DVector At(float dx, float dy) {
    return {Centre.x + dx, Centre.y + dy};
}

// Turns until the cannon holds a target; -1 when none within the limit.
int TurnsUntilTarget(CCannonWorld& w, uint32_t cannon, int limit) {
    // The tick comes before the check, so a result of 1 means the target appeared during the first
    // turn, and a target already held is not told apart from a new one.
    for (int turn = 1; turn <= limit; ++turn) {
        w.world.Ticks(1);
        if (w.Target(cannon) != 0)
            return turn;
    }
    return -1;
}

}  // namespace

// Calls SearchTarget directly, without ticks, so nothing moves and the result depends only on kind
// and distance. In the rows with a winner the expected one is listed last, mostly behind a nearer
// unit of lower rank, which shows that rank is compared before distance.
TEST(AutoCannon, TheSearchPrefersLeadersThenMilitaryBuildingsThenNonFighters) {
    struct Row {
        const char* what;
        // A pointer to member names the type because the type ids exist only once a CCannonWorld
        // has been built, while this table is made before any.
        std::vector<std::pair<uint32_t CCannonWorld::*, EGL::C2DVector>> others;
        int expected;  // index into `others`, -1 for none
    };
    const Row rows[] = {
        {"a leader just inside the range beats a nearer barracks",
         {{&CCannonWorld::barracksType, At(600, 0)}, {&CCannonWorld::leaderType, At(0, 1990)}}, 1},
        {"without leaders a barracks beats a nearer house",
         {{&CCannonWorld::houseType, At(600, 0)}, {&CCannonWorld::barracksType, At(-1500, 0)}}, 1},
        {"a house beats a nearer worker",
         {{&CCannonWorld::workerType, At(200, 0)}, {&CCannonWorld::houseType, At(1500, 0)}}, 1},
        {"a plain fighter is never chosen, a worker is",
         {{&CCannonWorld::fighterType, At(200, 0)}, {&CCannonWorld::workerType, At(900, 0)}}, 1},
        {"a worker in battle counts as no fighter",
         {{&CCannonWorld::fighterType, At(200, 0)}, {&CCannonWorld::battleWorkerType, At(900, 0)}}, 1},
        {"soldiers, hidden leaders and walls are never chosen",
         {{&CCannonWorld::soldierType, At(200, 0)},
          {&CCannonWorld::camouflagedLeaderType, At(300, 0)},
          {&CCannonWorld::wallType, At(0, 800)}},
         -1},
        {"the nearest leader wins", {{&CCannonWorld::leaderType, At(900, 0)}, {&CCannonWorld::leaderType, At(-400, 0)}}, 1},
        {"out of range is nothing", {{&CCannonWorld::leaderType, At(2100, 0)}}, -1},
    };
    for (const Row& row : rows) {
        CCannonWorld w;
        const uint32_t cannon = w.Cannon(Centre);
        std::vector<uint32_t> ids;
        for (const auto& [type, at] : row.others)
            ids.push_back(w.Create(w.*type, at));
        // An expected index of -1 becomes id 0, which is what SearchTarget answers when it finds
        // nothing.
        const uint32_t expected = row.expected >= 0 ? ids[static_cast<size_t>(row.expected)] : 0;
        EXPECT_EQ(w.Behavior(cannon).SearchTarget(), expected) << row.what;
    }
}

// The two hostile workers are about 300 away and would be valid targets if they stood in the open.
// One link marks a worker as inside the house, the other as on its way out, and both must rule it
// out.
TEST(AutoCannon, UnitsInsideBuildingsFriendsNeutralsAndTheDeadZoneAreSkipped) {
    CCannonWorld w;
    const uint32_t cannon = w.Cannon(Centre);
    const uint32_t house = w.Create(w.houseType, At(-1800, -1000), 3);  // friendly: never a target
    const uint32_t inside = w.Create(w.workerType, At(300, 0));
    EGL::AttachEntity(&w.Entity(inside)->GetAttachable(), GGL::ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID(), house, 0,
                      0);
    const uint32_t leaving = w.Create(w.workerType, At(0, 300));
    EGL::AttachEntity(&w.Entity(leaving)->GetAttachable(), GGL::ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetID(), house,
                      0, 0);
    w.Create(w.leaderType, At(0, -500), 3);
    w.Create(w.leaderType, At(-500, 0), 4);
    EXPECT_EQ(w.Behavior(cannon).SearchTarget(), 0u);

    // This leader is about 141 away, inside a dead zone of 500 but well within the range of 2000.
    // Only minRange changes between the two searches, and the existing cannon sees the change at
    // once because the properties belong to its type.
    const uint32_t close = w.Create(w.leaderType, At(100, 100));
    w.Props().minRange = 500.0f;
    EXPECT_EQ(w.Behavior(cannon).SearchTarget(), 0u);
    w.Props().minRange = 0.0f;
    EXPECT_EQ(w.Behavior(cannon).SearchTarget(), close);
}

TEST(AutoCannon, AnIdleCannonSearchesEveryTenTurnsAndAttacksTheFoundationUnderATarget) {
    CCannonWorld w;
    const uint32_t cannon = w.Cannon(Centre);
    const uint32_t enemy = w.Cannon(At(1000, 0), 2);
    // The enemy cannon stands on a foundation: that is the target. It is no building nor unit: no search finds it.
    const uint32_t leader = w.Create(w.leaderType, At(1500, 0));
    const int32_t start = static_cast<int32_t>(w.world.Engine().GetCurrentTurn());
    // The limit of 20 is twice the search interval. If no target turns up, the -1 makes the turn
    // checks below fail too.
    const int turns = TurnsUntilTarget(w, cannon, 20);
    EXPECT_EQ(w.Target(cannon), leader);
    EXPECT_EQ(w.Behavior(cannon).lastTargetCheckTurn, start + turns);
    EXPECT_EQ(start + turns, 10) << "the first search once more than nine turns have passed since turn 0";
    // The order names the cannon on top, yet the link must lead to the foundation below it. This
    // also replaces the leader found by the search.
    w.SendEntity(cannon, AttackOrder, enemy);
    EXPECT_EQ(w.Target(cannon), w.Foundation(enemy));
}

// The goal is about 3.13 radians away. At 0.5 a turn that takes more than six steps, while speed 0
// means no limit and reaches it in one. The comparisons are exact, so the final step has to land
// on the goal itself instead of passing it.
TEST(AutoCannon, RotationSpeedZeroSnapsInOneStepAndASpeedTurnsStepByStep) {
    for (const float speed : {0.0f, 0.5f}) {
        CCannonWorld w;
        w.Props().rotationSpeed = speed;
        const uint32_t cannon = w.Cannon(Centre);
        const uint32_t leader = w.Create(w.leaderType, At(-1000, 10));  // about pi from the start orientation 0
        w.SendEntity(cannon, AttackOrder, leader);
        ASSERT_EQ(w.Target(cannon), leader);
        const float goal = Centre.AngleTo(w.Entity(leader)->GetPosition());
        int turns = 0;
        // The cap of 20 turns ends the loop if the goal is never met exactly; the checks below
        // then fail.
        while (w.Entity(cannon)->GetOrientation() != goal && turns < 20) {
            w.world.Ticks(1);
            ++turns;
        }
        EXPECT_EQ(w.Entity(cannon)->GetOrientation(), goal) << speed;
        EXPECT_EQ(w.Behavior(cannon).lastTurnOrientation, goal) << speed;
        if (speed == 0.0f) {
            EXPECT_EQ(turns, 1) << "the first turning step aims";
        } else {
            EXPECT_GE(turns, 6) << "pi at 0.5 a turn";
        }
    }
}

TEST(AutoCannon, WaitUntilRightAfterAShotWaitsTheReloadTime) {
    CCannonWorld w;
    const uint32_t cannon = w.Cannon(Centre);
    // Running this task alone marks the current turn as the latest attack, so no ball has to be
    // fired. The wait task then answers 1 and has the full 1000 ms before it.
    EXPECT_EQ(w.RunTask(cannon, SetLatestAttackTurnTask), 0);
    EXPECT_EQ(w.RunTask(cannon, BattleWaitUntilTask), 1);
    EXPECT_EQ(w.Behavior(cannon).waitMS, 1000);
    EXPECT_EQ(w.Entity(cannon)->GetTaskState(), CAutoCannonBehavior::ReloadState);
    // Ten turns of 100 ms, then the list goes on.
    w.world.Ticks(9);
    EXPECT_EQ(w.Entity(cannon)->GetTaskState(), CAutoCannonBehavior::ReloadState);
    w.world.Ticks(1);
    EXPECT_NE(w.Entity(cannon)->GetTaskState(), CAutoCannonBehavior::ReloadState);
    EXPECT_EQ(w.Behavior(cannon).waitMS, 0);
}

TEST(AutoCannon, ThreeShotsWithoutASelfDestructListFireTheThirdAndDie) {
    CCannonWorld w;
    w.Props().numberOfShots = 3;
    const uint32_t cannon = w.Cannon(Centre);
    const uint32_t foundation = w.Foundation(cannon);
    const uint32_t leader = w.Create(w.leaderType, At(500, 0));
    // The leader must outlive three hits, or the cannon would lose its target and stop firing.
    w.Entity(leader)->SetInvulnerable(true);
    w.SendEntity(cannon, AttackOrder, leader);
    // Balls fly five turns, reloads take ten: each new ball is one shot.
    int shots = 0;
    int flying = 0;
    for (int turn = 0; turn < 80 && w.Entity(cannon); ++turn) {
        w.world.Ticks(1);
        const int now = w.Effects(w.ballType);
        // Only a rise in the number of balls counts as a shot; a drop is a landing. This works
        // because a ball has landed five turns before the next one leaves, so a landing cannot
        // hide a shot.
        shots += now > flying ? now - flying : 0;
        flying = now;
        // Asked again because the tick may have destroyed the cannon. The third ball has been
        // counted by then, so the total is still right.
        if (w.Entity(cannon)) {
            EXPECT_EQ(w.Behavior(cannon).shotsLeft, 3 - shots);
        }
    }
    EXPECT_EQ(w.Entity(cannon), nullptr);
    EXPECT_EQ(shots, 3);
    // The foundation outlives its cannon here: the stand-in knows nothing of the loss.
    EXPECT_NE(w.Entity(foundation), nullptr);
}

// The worker stands 50 from the aimed point, well inside the damage radius of 200, so its full
// health comes from its owner and not from distance. The cannon is already gone when the ball
// lands after about 15 turns, so the ball has to know its side without it.
TEST(AutoCannon, TheLastBallSparesTheCannonsOwnUnits) {
    CCannonWorld w;
    w.Props().numberOfShots = 1;
    const uint32_t cannon = w.Cannon(Centre);
    const uint32_t enemy = w.Create(w.leaderType, At(1500, 0));
    const uint32_t own = w.Create(w.workerType, At(1550, 0), 1);
    w.SendEntity(cannon, AttackOrder, enemy);
    for (int turn = 0; turn < 20 && w.Entity(cannon); ++turn)
        w.world.Ticks(1);
    EXPECT_EQ(w.Entity(cannon), nullptr) << "one shot, then gone";
    EXPECT_EQ(w.Effects(w.ballType), 1) << "the ball still flies";
    w.world.Ticks(30);
    EXPECT_EQ(w.Effects(w.ballType), 0);
    EXPECT_LT(w.Entity(enemy)->GetHealth(), 100);
    EXPECT_EQ(w.Entity(own)->GetHealth(), 100);
}

TEST(AutoCannon, ALostFoundationKillsTheCannonAndSoDoesFiringWithoutOne) {
    CCannonWorld w;
    const uint32_t cannon = w.Cannon(Centre);
    w.Entity(w.Foundation(cannon))->Kill(false);
    w.world.Ticks(1);
    EXPECT_EQ(w.Entity(cannon), nullptr);

    // Created through the world directly and not through Cannon(), so it has no link to a
    // foundation. It accepts the order, but must die without a ball ever appearing.
    const uint32_t bare = w.world.Create(w.cannonType, At(500, 500), 1);
    const uint32_t leader = w.Create(w.leaderType, At(1000, 500));
    w.SendEntity(bare, AttackOrder, leader);
    for (int turn = 0; turn < 20 && w.Entity(bare); ++turn)
        w.world.Ticks(1);
    EXPECT_EQ(w.Entity(bare), nullptr);
    EXPECT_EQ(w.Effects(w.ballType), 0);
}

TEST(AutoCannon, ALostTargetIsReplacedByTheNextSearchAndAHitAnswersTheAttacker) {
    {
        CCannonWorld w;
        const uint32_t cannon = w.Cannon(Centre);
        const uint32_t first = w.Create(w.leaderType, At(500, 0));
        const uint32_t second = w.Create(w.leaderType, At(0, 900));
        w.SendEntity(cannon, AttackOrder, first);
        w.Entity(first)->Kill(false);
        // One tick is enough here. A cannon that has lost its target does not wait out the ten
        // turns of an idle one.
        w.world.Ticks(1);
        EXPECT_EQ(w.Target(cannon), second);
        EXPECT_EQ(w.RunTask(cannon, CheckRangeTask), 0);
    }

    // A fighter that hits an idle cannon becomes its target.
    CCannonWorld v;
    const uint32_t idle = v.Cannon(Centre);
    const uint32_t fighter = v.Create(v.fighterType, At(700, 0));
    // No tick follows, so the answer to the hit is immediate. The search would pass over a plain
    // fighter, which makes the attack the one reason for this target.
    v.SendEntity(idle, 0x1500E, fighter);
    EXPECT_EQ(v.Target(idle), fighter);
    EXPECT_EQ(v.Behavior(idle).latestAttackerId, fighter);
}

TEST(AutoCannon, TwoRunsAndASaveAndLoadGiveTheSameChecksums) {
    // Each turn adds one checksum, so a mismatch shows at which turn two runs part. The slow
    // rotation and limited shots keep the cannons in half-finished states, which is what a save
    // has to preserve.
    auto run = [](bool saveHalfway) {
        CCannonWorld w;
        w.Props().rotationSpeed = 0.3f;
        w.Props().numberOfShots = 6;
        w.Cannon(Centre);
        w.Cannon(At(-1200, 800), 2);
        w.Create(w.leaderType, At(1200, 300));
        w.Create(w.workerType, At(-300, 1400));
        w.Create(w.barracksType, At(-1500, -1500));
        w.Create(w.houseType, At(600, 1600), 1);
        std::vector<uint32_t> sums;
        for (int turn = 0; turn < 120; ++turn) {
            if (saveHalfway && turn == 45) {
                std::string log;
                EXPECT_TRUE(w.world.SaveAndLoad(&log)) << log;
                // The battle list is registered again before the next turn, so that the loaded
                // cannons have it to go on with.
                w.MakeTaskLists();
            }
            w.world.Ticks(1);
            sums.push_back(w.world.Checksum());
        }
        return sums;
    };
    const std::vector<uint32_t> straight = run(false);
    // Comparing two plain runs first separates a game that is not repeatable from state lost in
    // the save, which the next line tests.
    EXPECT_EQ(run(false), straight);
    EXPECT_EQ(run(true), straight);
}

TEST(StaticCamouflageSlot, HidesFromEveryPlayerTheOwnerDoesNotCallFriendly) {
    CCannonWorld w;
    const uint32_t rock = w.world.Create(w.hiddenRockType, Centre, 1);
    GGL::CStaticCamouflageSlot* slot = nullptr;
    for (size_t i = 0; i < w.Entity(rock)->GetBehaviorCount(); ++i)
        if (auto* found = dynamic_cast<GGL::CStaticCamouflageSlot*>(w.Entity(rock)->GetBehavior(i)))
            slot = found;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(w.Entity(rock)->GetBehaviorSlot(slot->GetSlotIndex()), static_cast<EGL::ISlot*>(slot));
    const struct {
        int32_t asking;
        bool hidden;
    } rows[] = {{2, true}, {3, false}, {4, true}, {0, false}, {9, false}};
    for (const auto& row : rows) {
        GGL::SSlotArgsCamouflage args;
        args.askingPlayer = row.asking;
        slot->GetArgs(&args);
        EXPECT_EQ(args.hiddenFromPlayer, row.hidden) << row.asking;
        EXPECT_FALSE(args.askerIsOwner);
    }
}

}  // namespace CannonTest
