/*
 * Checks how a hit turns into lost health, experience, kill counts and messages, for a single
 * target, for a group and for the units in an area. Stub units take the place of real fighters:
 * their flags and hooks steer the rule, while logs collect what it tells units, guards, interface,
 * triggers and script. A test sets up the units, clears the logs, strikes, and then compares
 * health, logs and statistics. The statistics add up over a test, so tests with several rows
 * compare differences.
 */
#include "logic/game/DamageRule.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerStatus.h"
#include "DamageWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using QNTest::CUnitStub;
using Lines = std::vector<std::string>;

// Attachment types as plain numbers. Attach takes the holder first: the leader before its soldier,
// the guard before the guarded unit, the unit before the building it is in or is leaving.
constexpr uint32_t EnteredBuilding = 9;
constexpr uint32_t LeaderSoldier = 31;
constexpr uint32_t GuardGuarded = 41;
constexpr uint32_t BuildingToLeave = 53;

class DamageRule : public QNTest::DamageWorld {
protected:
    std::string Id(const CUnitStub& stub) { return std::to_string(stub.id); }
    // One player's counters, copied out of the statistics so that two moments can be compared.
    struct SKills {
        uint32_t killed, died, destroyed, lost;
        bool operator==(const SKills&) const = default;
        // The earlier copy is subtracted from the later one. The counters are unsigned, so the
        // other way round a difference would wrap to a huge number.
        SKills operator-(const SKills& o) const {
            return {killed - o.killed, died - o.died, destroyed - o.destroyed, lost - o.lost};
        }
    };
    SKills Kills(int player) {
        const auto& s = Status(player).statistics;
        return {s.numberOfUnitsKilled, s.numberOfUnitsDied, s.numberOfBuildingsDestroyed, s.numberOfBuildingsLost};
    }
    // A leader of the player with three soldiers; the soldiers fight in the group.
    struct SGroup {
        // Points at stubs that Create returned by reference. The pointers are kept while more
        // units are made, so a stub must stay at its address.
        CUnitStub* leader;
        std::vector<CUnitStub*> soldiers;
    };
    // The leader must exist before the loop, since each soldier is attached to its id. All four
    // are marked as group fighters, which together with the attachment makes a hit on one of them
    // a group hit.
    SGroup MakeGroup(int player) {
        SGroup group{&Create("PU_Leader", player), {}};
        group.leader->groupFighter = true;
        for (int i = 0; i < 3; ++i) {
            CUnitStub& soldier = Create("PU_Soldier", player);
            soldier.soldier = true;
            soldier.groupFighter = true;
            Attach(group.leader->id, LeaderSoldier, soldier.id);
            group.soldiers.push_back(&soldier);
        }
        return group;
    }
    // The group's share-out: every soldier dies and leaves the leader.
    void KillSoldiersOnGroupDamage(SGroup& group, CUnitStub& hit) {
        // The hook holds its own copy of the group's pointers, so it does not depend on the
        // caller's variable. It also detaches each soldier, so after the share-out the losses can
        // no longer be read from the leader's attachments.
        hit.onGroupDamage = [this, group](int32_t) {
            for (CUnitStub* soldier : group.soldiers) {
                Entity(*soldier)->SetHealth(0);
                EGL::AttachmentProxyOf(Entity(*group.leader))->DetachEntity(LeaderSoldier, soldier->id);
            }
        };
    }
};

TEST_F(DamageRule, AHitThatMayNotLandChangesNothingAndPostsNothing) {
    enum ECase { InBuilding, LeavingBuilding, Invulnerable, CannotBeHurt, Dead };
    for (ECase which : {InBuilding, LeavingBuilding, Invulnerable, CannotBeHurt, Dead}) {
        CUnitStub& attacker = Create("PU_Unit", 1);
        CUnitStub& target = Create("PU_Unit", 2);
        CUnitStub& tower = Create("PB_Tower", 2);
        // The tower stands in for the building the target is attached to. The area hit below could
        // reach it as well, and a hurt tower would put lines into the logs that must stay empty.
        tower.canBeHurt = false;
        // Area damage passes over units that are not hostile to the attacker, so without this the
        // target would be spared for the wrong reason.
        SetDiplomacy(1, 2, GGL::DiplomacyHostile);
        int32_t health = 100;
        switch (which) {
        case InBuilding: Attach(target.id, EnteredBuilding, tower.id); break;
        case LeavingBuilding: Attach(target.id, BuildingToLeave, tower.id); break;
        case Invulnerable: m_logic->SetGlobalInvulnerability(true); break;
        case CannotBeHurt: target.canBeHurt = false; break;
        case Dead: health = 0; Entity(target)->SetHealth(0); break;
        }
        ClearLogs();
        // 500 against 100 health: if a hit got through, it would kill and show up in the health,
        // logs and counters at once. The area call next sends the same damage by the second path.
        GGL::HurtEntity(Entity(attacker), Entity(target), 500);
        GGL::HurtEntitiesInArea(Entity(attacker), Entity(target)->GetPosition(), 300.0f, 500, 0, 0);
        EXPECT_EQ(Entity(target)->GetHealth(), health) << which;
        EXPECT_EQ(m_feedback.lines, Lines{}) << which;
        EXPECT_EQ(m_triggers.lines, Lines{}) << which;
        EXPECT_EQ(m_told, Lines{}) << which;
        EXPECT_EQ(Calls(), "") << which;
        EXPECT_EQ(Kills(1), (SKills{0, 0, 0, 0})) << which;
        EXPECT_EQ(Kills(2), (SKills{0, 0, 0, 0})) << which;
        // The flag belongs to the whole game and not to the target, so it has to be off again
        // before the next case.
        m_logic->SetGlobalInvulnerability(false);
        // Clears the units away, or the next case's area hit could reach them too.
        for (const CUnitStub* stub : {&attacker, &target, &tower})
            Entity(*stub)->Kill(false);
    }
    // Under the global invulnerability even the tower, a building, is spared.
    m_logic->SetGlobalInvulnerability(true);
    CUnitStub& tower = Create("PB_Tower", 2);
    GGL::HurtEntitiesInArea(nullptr, Entity(tower)->GetPosition(), 300.0f, 500, 0, 0);
    EXPECT_EQ(Entity(tower)->GetHealth(), 100);
}

TEST_F(DamageRule, AHitTellsTargetGuardsGuiAndScriptsAndCountsNothingUnlessItKills) {
    // The attacker gets a position of its own, because the battling message carries it: attacker's
    // player 1, its id, (400,500), and the target's player 2.
    CUnitStub& attacker = Create("PU_Unit", 1, {400.0f, 500.0f});
    CUnitStub& target = Create("PU_Unit", 2);
    CUnitStub& guard = Create("PU_Leader", 2);
    Attach(guard.id, GuardGuarded, target.id);
    ClearLogs();
    GGL::HurtEntity(Entity(attacker), Entity(target), 30);
    EXPECT_EQ(Entity(target)->GetHealth(), 70);
    // The order counts as well: the target hears of the attacker first, then the unit that guards
    // it.
    EXPECT_EQ(m_told, (Lines{"attacked " + Id(target) + " " + Id(attacker), "guarded " + Id(guard) + " " + Id(attacker)}));
    EXPECT_EQ(m_triggers.lines, Lines{"hurt-entity " + Id(attacker) + " " + Id(target)});
    EXPECT_EQ(m_feedback.lines, (Lines{"battling 1 " + Id(attacker) + " (400,500) 2", "hurt " + Id(target) + " 30"}));
    EXPECT_EQ(Kills(1), (SKills{0, 0, 0, 0}));
    EXPECT_EQ(Kills(2), (SKills{0, 0, 0, 0}));
    EXPECT_EQ(attacker.experience, 0);
    EXPECT_EQ(Calls(), "");

    // Without an attacker only the damage itself lands.
    ClearLogs();
    GGL::HurtEntity(nullptr, Entity(target), 20);
    EXPECT_EQ(Entity(target)->GetHealth(), 50);
    EXPECT_EQ(m_told, Lines{});
    EXPECT_EQ(m_feedback.lines, Lines{});
    EXPECT_EQ(m_triggers.lines, Lines{});
}

TEST_F(DamageRule, TheTargetHearsOfItsAttackerUnlessFriendOrAWorkerOnABlockedCell) {
    const struct {
        int attackerPlayer, targetPlayer;
        int32_t diplomacy;
        bool worker, blocked, told;
    } rows[] = {{1, 2, GGL::DiplomacyHostile, false, false, true},
                {1, 2, GGL::DiplomacyNeutral, false, false, true},
                {1, 2, GGL::DiplomacyFriendly, false, false, false},
                {1, 1, GGL::DiplomacyNeutral, false, false, false},
                {1, 2, GGL::DiplomacyHostile, true, false, true},
                {1, 2, GGL::DiplomacyHostile, true, true, false},
                {1, 2, GGL::DiplomacyHostile, false, true, true},
                {0, 2, GGL::DiplomacyNeutral, false, false, false}};  // an absent player counts as a friend
    int row = 0;
    for (const auto& r : rows) {
        // Each row gets a spot 100 further along x, so a cell blocked for one row does not count
        // for a later one.
        const EGL::C2DVector at{1050.0f + 100.0f * static_cast<float>(row), 1050.0f};
        CUnitStub& attacker = Create("PU_Unit", r.attackerPlayer);
        CUnitStub& target = Create("PU_Unit", r.targetPlayer, at);
        target.worker = r.worker;
        // Diplomacy is set only between two different, present players. For the rows with the same
        // player and with player 0 the table's value is therefore not used.
        if (r.attackerPlayer != r.targetPlayer && r.attackerPlayer != 0)
            SetDiplomacy(r.attackerPlayer, r.targetPlayer, r.diplomacy);
        if (r.blocked)
            m_logic->GetEngine().GetLandscape()->SetCellBlockingAt(at, 1);
        ClearLogs();
        GGL::HurtEntity(Entity(attacker), Entity(target), 1);
        // Looks at the first entry only, as the target is told before anyone else. The empty test
        // keeps the index valid when nobody was told.
        const bool told = !m_told.empty() && m_told[0] == "attacked " + Id(target) + " " + Id(attacker);
        EXPECT_EQ(told, r.told) << row;
        // The rest is posted whoever the target is.
        EXPECT_EQ(m_feedback.lines.size(), 2u) << row;
        EXPECT_EQ(m_triggers.lines.size(), 1u) << row;
        ++row;
    }
}

TEST_F(DamageRule, AKillGivesExperienceAndCountsOnBothSidesWithOneCallback) {
    const struct {
        const char* type;
        bool attackerIsLedSoldier;
        SKills attackerSide, targetSide;
        const char* call;
    } rows[] = {{"PU_Unit", false, {1, 0, 0, 0}, {0, 1, 0, 0}, "unit 1 2;"},
                {"PU_Unit", true, {1, 0, 0, 0}, {0, 1, 0, 0}, "unit 1 2;"},
                {"PB_Tower", false, {0, 0, 1, 0}, {0, 0, 0, 1}, "building 1 2;"}};
    for (const auto& row : rows) {
        // The counters keep growing from row to row, so each row is judged by the difference to
        // this copy.
        const SKills before[2] = {Kills(1), Kills(2)};
        RunScript("Calls = ''");
        CUnitStub& attacker = Create("PU_Soldier", 1);
        CUnitStub& leader = Create("PU_Leader", 1);
        // Leader and attacker start from different values, so the sums show who took the points. A
        // led soldier's kill of a unit gives the leader 7 + 10 = 17 and leaves the attacker at 4;
        // a lone soldier that destroys the tower reaches 4 + 50 = 54.
        leader.experience = 7;
        attacker.experience = 4;
        if (row.attackerIsLedSoldier)
            Attach(leader.id, LeaderSoldier, attacker.id);
        CUnitStub& target = Create(row.type, 2);
        ClearLogs();
        GGL::HurtEntity(Entity(attacker), Entity(target), 100);
        EXPECT_EQ(Entity(target)->GetHealth(), 0) << row.type;
        const int32_t points = std::string(row.type) == "PB_Tower" ? 50 : 10;
        // A soldier's leader takes the experience.
        EXPECT_EQ(leader.experience, row.attackerIsLedSoldier ? 7 + points : 7) << row.type;
        EXPECT_EQ(attacker.experience, row.attackerIsLedSoldier ? 4 : 4 + points) << row.type;
        EXPECT_EQ(Kills(1) - before[0], row.attackerSide) << row.type;
        EXPECT_EQ(Kills(2) - before[1], row.targetSide) << row.type;
        EXPECT_EQ(Calls(), row.call) << row.type;
    }
}

TEST_F(DamageRule, AKillWithoutAttackerCountsTheLossOnlyAndCallsNoScript) {
    CUnitStub& target = Create("PU_Unit", 2);
    GGL::HurtEntity(nullptr, Entity(target), 1000);
    EXPECT_EQ(Entity(target)->GetHealth(), 0);
    EXPECT_EQ(Kills(2), (SKills{0, 1, 0, 0}));
    // The loss is counted for the target's player alone; with nobody to credit, the other players'
    // counters stay at 0.
    for (int player : {1, 3, 8})
        EXPECT_EQ(Kills(player), (SKills{0, 0, 0, 0})) << player;
    EXPECT_EQ(Calls(), "");
}

TEST_F(DamageRule, AGroupHitCountsEverySoldierLostAndTheLeader) {
    // A lost soldier is worth 3 points and the leader 20. Three soldiers give 9 points and 3
    // kills; with the leader it is 29 points and 4 kills.
    const struct {
        bool hitSoldier, leaderDies;
        int32_t experience;
        uint32_t killed;
    } rows[] = {{true, false, 3 * 3, 3}, {false, false, 3 * 3, 3}, {true, true, 3 * 3 + 20, 4}};
    int i = 0;
    for (const auto& row : rows) {
        const SKills before[2] = {Kills(1), Kills(2)};
        CUnitStub& attacker = Create("PU_Unit", 1);
        SGroup group = MakeGroup(2);
        CUnitStub& hit = row.hitSoldier ? *group.soldiers[1] : *group.leader;
        KillSoldiersOnGroupDamage(group, hit);
        if (row.leaderDies) {
            // Wraps the hook set above instead of replacing it: the soldiers die and leave first,
            // and then the leader falls in the same hit.
            auto share = hit.onGroupDamage;
            hit.onGroupDamage = [this, share, &group](int32_t damage) {
                share(damage);
                Entity(*group.leader)->SetHealth(0);
            };
        }
        ClearLogs();
        GGL::HurtEntity(Entity(attacker), Entity(hit), 77);
        // The group hook of the struck unit gets the full 77 once, whether that unit is the leader
        // or a soldier.
        EXPECT_EQ(std::count(m_told.begin(), m_told.end(), "group " + Id(hit) + " 77"), 1) << i;
        EXPECT_EQ(attacker.experience, row.experience) << i;
        EXPECT_EQ(Kills(1) - before[0], (SKills{row.killed, 0, 0, 0})) << i;
        EXPECT_EQ(Kills(2) - before[1], (SKills{0, row.killed, 0, 0})) << i;
        // One hit makes one script call, even when three or four units die by it.
        EXPECT_EQ(Calls(), "unit 1 2;") << i;
        ++i;
    }
}

TEST_F(DamageRule, AGroupHitThatKillsNobodyCountsNothing) {
    CUnitStub& attacker = Create("PU_Unit", 1);
    SGroup group = MakeGroup(2);
    // No group hook is set here, so the damage is shared out to nobody and there is no loss to
    // count.
    GGL::HurtEntity(Entity(attacker), Entity(*group.soldiers[0]), 5);
    EXPECT_EQ(attacker.experience, 0);
    EXPECT_EQ(Kills(1), (SKills{0, 0, 0, 0}));
    EXPECT_EQ(Calls(), "");
}

TEST_F(DamageRule, FightersOutsideAGroupTakeASingleHit) {
    // A worker or serf in battle, and a soldier that has lost its leader.
    for (bool inBattle : {true, false}) {
        CUnitStub& attacker = Create("PU_Unit", 1);
        CUnitStub& target = Create("PU_Soldier", 2);
        // Both targets are marked as group fighters, yet neither is treated as part of a group:
        // one is a worker in battle and the other a soldier with no leader attached. The 100
        // damage lands on the unit itself.
        target.groupFighter = true;
        target.soldier = !inBattle;
        target.workerInBattle = inBattle;
        ClearLogs();
        GGL::HurtEntity(Entity(attacker), Entity(target), 100);
        EXPECT_EQ(Entity(target)->GetHealth(), 0) << inBattle;
        EXPECT_EQ(attacker.experience, 3) << inBattle;
        EXPECT_EQ(std::count(m_told.begin(), m_told.end(), "group " + Id(target) + " 100"), 0) << inBattle;
    }
    // One kill from each of the two passes, since the statistics are not reset in between.
    EXPECT_EQ(Kills(1), (SKills{2, 0, 0, 0}));
    EXPECT_EQ(Kills(2), (SKills{0, 2, 0, 0}));
}

TEST_F(DamageRule, ExperienceGoesToTheLeaderOfASoldier) {
    CUnitStub& leader = Create("PU_Leader", 1);
    CUnitStub& soldier = Create("PU_Soldier", 1);
    CUnitStub& alone = Create("PU_Soldier", 1);
    Attach(leader.id, LeaderSoldier, soldier.id);
    leader.experience = 5;
    // 5 + 4 = 9 goes to the leader, while the soldier without a leader keeps its 6. Zero points
    // and a null entity leave no line in the log.
    GGL::AddExperiencePoints(Entity(soldier), 4);
    GGL::AddExperiencePoints(Entity(alone), 6);
    GGL::AddExperiencePoints(Entity(leader), 0);
    GGL::AddExperiencePoints(nullptr, 3);
    EXPECT_EQ(m_told, (Lines{"xp " + Id(leader) + " 9", "xp " + Id(alone) + " 6"}));
}

TEST_F(DamageRule, AreaDamageFallsOffWithDistanceAndArmour) {
    // The rows follow 40 * factor * (1 - x * x) - armour, with x = distance / 200. The sixth row
    // gives 40 * 2 - 5 = 75. Inside the radius at least 1 is dealt, but at x = 1 that minimum does
    // not apply.
    const struct {
        float distance;
        int32_t armorClass, armorAmount;
        uint32_t damageClass;
        int32_t health;  // after 40 damage in a radius of 200
    } rows[] = {
        {0.0f, 1, 0, 1, 100 - 80},    // the centre: full damage times the factor 2.0
        {0.0f, 2, 0, 1, 100 - 20},    // factor 0.5
        {0.0f, 0, 0, 1, 100 - 40},    // no armour class: factor 1
        {0.0f, 3, 0, 0, 100 - 40},    // no damage class: factor 1
        {0.0f, 3, 0, 1, 100 - 1},     // a class without a factor deals nothing, at least 1
        {0.0f, 1, 5, 1, 100 - 75},    // minus the armour amount
        {100.0f, 0, 0, 1, 100 - 30},  // x = 0.5: 1 - 0.25
        {150.0f, 0, 0, 1, 100 - 17},  // x = 0.75: 40 * 0.4375 = 17.5, truncated
        {100.0f, 0, 50, 1, 100 - 1},  // nothing left after armour: at least 1
        {200.0f, 0, 0, 1, 100},       // the edge: x = 1 deals nothing
        {250.0f, 0, 0, 1, 100},       // outside
    };
    const EGL::C2DVector centre{1600.0f, 1600.0f};
    int i = 0;
    for (const auto& row : rows) {
        CUnitStub& target = Create("PU_Unit", 2, {centre.x + row.distance, centre.y});
        target.armorClass = row.armorClass;
        target.armorAmount = row.armorAmount;
        // With no attacker and player 0, diplomacy plays no part, so the result depends on
        // distance and armour alone.
        GGL::HurtEntitiesInArea(nullptr, centre, 200.0f, 40, 0, row.damageClass);
        EXPECT_EQ(Entity(target)->GetHealth(), row.health) << i;
        // The next rows strike at the same centre, so this target must be gone by then.
        Entity(target)->Kill(false);
        ++i;
    }
}

TEST_F(DamageRule, AreaDamageHurtsOnlyHostilesOfTheAttackingPlayer) {
    SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    SetDiplomacy(1, 3, GGL::DiplomacyFriendly);
    const EGL::C2DVector centre{1600.0f, 1600.0f};
    // Stands exactly on the edge of the radius of 1000, where x = 1 deals nothing. That keeps it
    // at 100 even when player 0 hurts everybody.
    CUnitStub& attacker = Create("PU_Unit", 1, {centre.x + 1000.0f, centre.y});
    CUnitStub* units[5];
    // The index is also the player, so the lists of healths below read from player 0 to player 4.
    for (int player = 0; player < 5; ++player)
        units[player] = &Create("PU_Unit", player, centre);
    auto healths = [&] {
        std::vector<int32_t> left;
        for (CUnitStub* unit : units)
            left.push_back(Entity(*unit)->GetHealth());
        return left;
    };
    // Player 1 by its unit: only player 2 is hostile (0 absent, 1 own, 3 allied, 4 neutral).
    GGL::HurtEntitiesInArea(Entity(attacker), centre, 1000.0f, 10, 4, 0);
    EXPECT_EQ(healths(), (std::vector<int32_t>{100, 100, 90, 100, 100}));
    // The given player counts only without an attacker.
    GGL::HurtEntitiesInArea(nullptr, centre, 1000.0f, 10, 1, 0);
    EXPECT_EQ(healths(), (std::vector<int32_t>{100, 100, 80, 100, 100}));
    // Player 0 without attacker hurts everybody in range.
    GGL::HurtEntitiesInArea(nullptr, centre, 1000.0f, 10, 0, 0);
    EXPECT_EQ(healths(), (std::vector<int32_t>{90, 90, 70, 90, 90}));
    EXPECT_EQ(Entity(attacker)->GetHealth(), 100);
    // A radius of 0 or less hurts nobody.
    GGL::HurtEntitiesInArea(nullptr, centre, 0.0f, 10, 0, 0);
    GGL::HurtEntitiesInArea(nullptr, centre, -5.0f, 10, 0, 0);
    EXPECT_EQ(healths(), (std::vector<int32_t>{90, 90, 70, 90, 90}));
}

TEST_F(DamageRule, AreaVictimsAreFixedFirstAndTheDeadAreSkipped) {
    const EGL::C2DVector centre{1600.0f, 1600.0f};
    CUnitStub& first = Create("PU_Unit", 2, centre);
    CUnitStub& second = Create("PU_Unit", 2, centre);
    // Whichever dies first takes the other one along.
    first.onHealthZero = [&] { Entity(second)->SetHealth(0); };
    second.onHealthZero = [&] { Entity(first)->SetHealth(0); };
    CUnitStub& attacker = Create("PU_Unit", 0);
    ClearLogs();
    GGL::HurtEntitiesInArea(Entity(attacker), centre, 100.0f, 500, 0, 0);
    EXPECT_EQ(Entity(first)->GetHealth(), 0);
    EXPECT_EQ(Entity(second)->GetHealth(), 0);
    // Only one was asked for its armour, hurt and counted; an absent attacker's player counts nothing.
    EXPECT_EQ(first.armorQueries + second.armorQueries, 1);
    EXPECT_EQ(std::count_if(m_feedback.lines.begin(), m_feedback.lines.end(),
                            [](const std::string& line) { return line.rfind("hurt ", 0) == 0; }),
              1);
    EXPECT_EQ(Kills(2), (SKills{0, 1, 0, 0}));
    // Player 0 gets no counter for the kill, yet the script is still called with 0 as the
    // attacking player.
    EXPECT_EQ(Calls(), "unit 0 2;");
}

// The rule keeps no state of its own: health, experience and the saved
// statistics carry everything, and the same hits give the same game.
TEST_F(DamageRule, TheSameHitsGiveTheSameGame) {
    // Plays one fixed fight and packs its outcome into a string: script calls, experience, healths
    // and the counters of three players. One comparison of two strings then covers all of it.
    auto play = [this] {
        SetDiplomacy(1, 2, GGL::DiplomacyHostile);
        const EGL::C2DVector centre{1600.0f, 1600.0f};
        CUnitStub& attacker = Create("PU_Unit", 1, centre);
        std::vector<uint32_t> ids;
        for (int i = 0; i < 12; ++i) {
            // Every third entity is a tower, and the owners alternate between players 2 and 3.
            // Neighbours lie about 17.5 apart, so the radius of 180 reaches indices 0 to 10 and
            // the radius of 120 reaches 0 to 6, with varied falloff.
            CUnitStub& unit = Create(i % 3 ? "PU_Unit" : "PB_Tower", 2 + i % 2,
                                     {centre.x + 15.0f * static_cast<float>(i), centre.y - 9.0f * static_cast<float>(i)});
            unit.armorClass = i % 3;
            unit.armorAmount = i % 4;
            ids.push_back(unit.id);
        }
        for (int round = 0; round < 4; ++round) {
            // The attacker's hit spares player 3, which is not set hostile, while the hit without
            // an attacker reaches everybody in range. The damage rises from 35 to 38 over the
            // rounds.
            GGL::HurtEntitiesInArea(Entity(attacker), centre, 180.0f, 35 + round, 0, 1);
            GGL::HurtEntitiesInArea(nullptr, centre, 120.0f, 20, 0, 0);
        }
        std::string game = Calls() + " xp " + std::to_string(attacker.experience);
        for (uint32_t id : ids)
            game += " " + std::to_string(Entity(id) ? Entity(id)->GetHealth() : -1);
        for (int player = 1; player <= 3; ++player) {
            const SKills kills = Kills(player);
            game += " | " + std::to_string(kills.killed) + "," + std::to_string(kills.died) + "," +
                    std::to_string(kills.destroyed) + "," + std::to_string(kills.lost);
        }
        return game;
    };
    const std::string first = play();
    // The second run needs a new game, as counters, script calls and units of the first would
    // otherwise carry over.
    Restart();
    EXPECT_EQ(play(), first);
    // Makes sure that the fight killed at least one unit, since two runs in which nothing happened
    // would be equal as well.
    EXPECT_NE(first.find("unit 1 2;"), std::string::npos) << first;
}

}  // namespace
