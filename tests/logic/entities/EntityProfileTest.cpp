/*
 * Checks how a unit's profile modifies a value through technologies, weather, experience and its
 * leader, and how long it keeps an answer. Most tests make units, script their answers, and then
 * ask through Modify, which goes by entity id as game code does. Answers of cached kinds hold for
 * a turn, so a test that changes an input has to tick the world, mark the profile dirty or use a
 * fresh unit before it can see the effect.
 */
#include "DorvainTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/EntityProfile.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

namespace EntitiesTest {
namespace {

using GGL::CEntityProfile;
namespace Ev = GGL::DorvainEvent;

// One point on the experience curve: the points, the maximum they are measured against, and the
// level expected, where -1 means no level.
struct LevelCase {
    const char* name;
    float experience;
    float maxPoints;
    int32_t level;
};

class ExperienceLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(ExperienceLevel, FollowsTheCurve) {
    EXPECT_EQ(CEntityProfile::LevelOf(GetParam().experience, GetParam().maxPoints), GetParam().level);
}

// Half of 1000 points gives level 2 and the full 1000 give level 4, which 5000 points do not
// exceed. A maximum of 0 or below gives -1 whatever the points. The names become part of the test
// names, where GoogleTest allows no spaces.
INSTANTIATE_TEST_SUITE_P(Levels, ExperienceLevel,
                         testing::Values(LevelCase{"None", 0, 1000, -1}, LevelCase{"Half", 500, 1000, 2},
                                         LevelCase{"Full", 1000, 1000, 4}, LevelCase{"Beyond", 5000, 1000, 4},
                                         LevelCase{"NoMaximum", 300, 0, -1}, LevelCase{"NegativeMaximum", 300, -5, -1}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

class EntityProfileTest : public DorvainWorld {
protected:
    void SetUp() override {
        DorvainWorld::SetUp();
        m_rules.maxExperiencePoints = 1000;
        // Technologies 1 to 3 modify armour: the first multiplies by 1.5, the second adds 2, and
        // the third has an operator that leaves the value alone. Entry 0 gets no armour modifier
        // here, and the fake services answer null for ids from 4 on.
        m_services.technologies.resize(4);
        m_services.technologies[1].modifiers[GGL::STechnology::Armor] = {1.5f, "*"};
        m_services.technologies[2].modifiers[GGL::STechnology::Armor] = {2.0f, "+"};
        m_services.technologies[3].modifiers[GGL::STechnology::Armor] = {7.0f, "#"};
        for (uint32_t t = 1; t <= 3; ++t)
            m_services.researched.insert({1, t});
    }

    uint32_t ArmourUnit(std::vector<uint32_t> technologies) {
        // Capturing by reference is fine because DorvainType runs the function before it returns.
        const uint32_t type = DorvainType([&](GGL::CGLDorvainProps& p) { p.modifyArmor.technologies = technologies; });
        return CreateUnit(type, {500, 500});
    }
    // A leader of the category with the experience points.
    uint32_t Leader(int experience, const GGL::CStaticCategoryID& category) {
        // Each call files a new type, so leaders of different categories can stand in one world.
        // What makes the unit a leader is its answer to IsLeader, not its type.
        const uint32_t type = DorvainType([&](GGL::CGLDorvainProps& p) { p.categories = {category.GetID()}; });
        const uint32_t id = CreateUnit(type, {700, 500});
        AnswerBool(id, GGL::KindQueries::IsLeader, true);
        AnswerInt(id, GGL::BattleEvents::Experience, experience);
        return id;
    }
    float Modify(uint32_t id, int kind, float value) { return EGL::CHandlerMap::Call(id, kind, value); }
};

TEST_F(EntityProfileTest, TechnologiesApplyInListOrder) {
    const struct {
        std::vector<uint32_t> technologies;
        float result;
    } rows[] = {{{1, 2}, 17.0f}, {{2, 1}, 18.0f}, {{3}, 10.0f}, {{}, 10.0f}, {{9}, 10.0f}};
    // List {1, 2} gives 10 * 1.5 + 2 = 17, while {2, 1} gives (10 + 2) * 1.5 = 18. Technology 9
    // does not exist and is skipped. Every row has its own unit, so no cached armour carries over
    // from the row before.
    for (const auto& row : rows) {
        const uint32_t id = ArmourUnit(row.technologies);
        EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), row.result) << row.technologies.size();
    }
}

// Within a turn a cached kind keeps its first answer; the others answer
// every query anew, and a kind no slot knows answers -1.
TEST_F(EntityProfileTest, EachKindIsCachedOrComputedByItsSlot) {
    const struct {
        int kind;
        float first;
        float second;
    } rows[] = {
        {CEntityProfile::Speed, 5.0f, 5.0f},           {CEntityProfile::MissChance, 5.0f, 5.0f},
        {CEntityProfile::HealingPoints, 5.0f, 5.0f},   {CEntityProfile::AutoAttackRange, 5.0f, 5.0f},
        {CEntityProfile::DamageBonus, 5.0f, 5.0f},     {CEntityProfile::MinRange, 5.0f, 7.0f},
        {CEntityProfile::Truncate, 5.0f, 7.0f},        {CEntityProfile::MissChance + 1, -1.0f, -1.0f},
        {-1, -1.0f, -1.0f},
    };
    const uint32_t id = ArmourUnit({});
    // No turn passes between the two queries. A cached kind therefore answers 5 again when asked
    // with 7, while MinRange and Truncate follow the new value. The unit has no technologies and
    // the weather is the default, so a computed answer equals the value passed in.
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(Modify(id, row.kind, 5.0f), row.first) << row.kind;
        EXPECT_FLOAT_EQ(Modify(id, row.kind, 7.0f), row.second) << row.kind;
    }
    // Marked dirty, every cached kind answers anew.
    Dorvain(id).GetProfile().MarkDirty();
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Speed, 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::MissChance, 7.0f), 7.0f);
}

TEST_F(EntityProfileTest, UnresearchedTechnologyChangesNothing) {
    m_services.researched.erase({1, 1});
    const uint32_t id = ArmourUnit({1, 2});
    // Only the addition of technology 2 is left, 10 + 2 = 12; with technology 1 it would be 17.
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 12.0f);
}

TEST_F(EntityProfileTest, CachedUntilTheUnitsNextTurn) {
    const uint32_t id = ArmourUnit({1});
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 15.0f);
    m_services.researched.erase({1, 1});
    // The research is gone, but the turn is the same, so the 15 worked out before still stands.
    // After the tick the factor no longer applies and the value stays 10.
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 15.0f);
    Ticks(1);
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 10.0f);
}

// A reader outside the turn puts the cache back: values it found after the
// unit's turn do not stand in for the ones the turn would compute.
TEST_F(EntityProfileTest, PutBackCacheStateKeepsTheUnitsTurn) {
    const uint32_t id = ArmourUnit({1});
    GGL::CEntityProfile& profile = GGL::CDorvain::FromEntity(EGL::GetEntityByID(id))->GetProfile();
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 15.0f);
    // The unit's own turn alone: nothing asks the profile before the reader does.
    GGL::CDorvain::FromEntity(EGL::GetEntityByID(id))->Tick();
    // Taken after the unit's turn and before the next query, so it records a cache that has not
    // yet answered in this turn.
    const CEntityProfile::CCacheState kept = profile.GetCacheState();
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 15.0f);
    profile.SetCacheState(kept);
    m_services.researched.erase({1, 1});
    // The query above found 15 and cached it. Had its cache state stayed, this one would answer 15
    // too; with the earlier state back, armour is computed anew without the research and gives 10.
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 10.0f);
    // Within one turn the put-back cache still answers.
    const CEntityProfile::CCacheState current = profile.GetCacheState();
    m_services.researched.insert({1, 1});
    profile.SetCacheState(current);
    // The state put back here was taken after the 10 was computed, so the 10 holds although the
    // technology is researched again. A new computation would give 15.
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 10.0f);
}

TEST_F(EntityProfileTest, LeaderExperienceGivesTheLevel) {
    const struct {
        int experience;
        int32_t maxPoints;
        float level;
    } rows[] = {{0, 1000, -1.0f}, {1000, 1000, 4.0f}, {500, 1000, 2.0f}, {400, 0, -1.0f}};
    for (const auto& row : rows) {
        // Set before the leader is created and asked, so no answer cached under the previous
        // maximum can get in the way. In the last row the points are still reported as 400, while
        // the level is -1 for lack of a maximum.
        m_rules.maxExperiencePoints = row.maxPoints;
        const uint32_t leader = Leader(row.experience, GGL::CategorySword);
        EXPECT_FLOAT_EQ(Modify(leader, CEntityProfile::Experience, 0.0f), static_cast<float>(row.experience));
        EXPECT_FLOAT_EQ(Modify(leader, CEntityProfile::ExperienceLevel, 0.0f), row.level) << row.experience;
        EXPECT_EQ(Dorvain(leader).GetProfile().GetExperienceClass(), 0);
        EXPECT_EQ(Dorvain(leader).GetProfile().GetUnitKind(), CEntityProfile::KindLeader);
    }
}

TEST_F(EntityProfileTest, SoldierTakesItsLeadersExperience) {
    const uint32_t leader = Leader(1000, GGL::CategoryBow);
    const uint32_t soldier = CreateUnit(DorvainType(), {500, 500});
    AnswerBool(soldier, GGL::KindQueries::IsSoldier, true);
    Join(soldier, leader);
    EXPECT_FLOAT_EQ(Modify(soldier, CEntityProfile::ExperienceLevel, 0.0f), 4.0f);
    // The soldier's type is given no category, so class 1 comes from the leader's bow category.
    EXPECT_EQ(Dorvain(soldier).GetProfile().GetExperienceClass(), 1);
    EXPECT_EQ(Dorvain(soldier).GetProfile().GetGroupLeaderID(), leader);
}

// From turn to turn the level follows the leader's points and the maximum,
// whether they change, stay or come back.
TEST_F(EntityProfileTest, LevelFollowsThePointsFromTurnToTurn) {
    const uint32_t leader = Leader(0, GGL::CategoryBow);
    const uint32_t soldier = CreateUnit(DorvainType(), {500, 500});
    AnswerBool(soldier, GGL::KindQueries::IsSoldier, true);
    Join(soldier, leader);
    const struct {
        int experience;
        int32_t maxPoints;
        float level;
    } rows[] = {{0, 1000, -1.0f}, {1000, 1000, 4.0f}, {1000, 1000, 4.0f}, {500, 1000, 2.0f},
                {500, 0, -1.0f},  {500, 1000, 2.0f},  {500, 250, 4.0f},   {0, 250, -1.0f}};
    for (const auto& row : rows) {
        AnswerInt(leader, GGL::BattleEvents::Experience, row.experience);  // answers after the earlier ones
        m_rules.maxExperiencePoints = row.maxPoints;
        Ticks(1);
        // The soldier is asked before the leader, so its level cannot depend on the leader having
        // been asked first in this turn.
        for (const uint32_t id : {soldier, leader})
            EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::ExperienceLevel, 0.0f), row.level)
                << id << ": " << row.experience << " of " << row.maxPoints;
    }
}

// The leader keeps its points as a leader behaviour does: set by an event,
// answered to a query. A soldier sees each change at its next turn; a
// suspended leader answers nothing (0 points) and takes no points.
TEST_F(EntityProfileTest, SoldierFollowsItsLeadersSetPointsAndSuspension) {
    const uint32_t leader = Leader(0, GGL::CategoryBow);
    // Both handlers share this variable: SetExperience writes it and the Experience query reads
    // it, so a change needs no new handler.
    int points = 0;
    Dorvain(leader).AddEventHandler(GGL::BattleEvents::Experience, new CFunctionHandler([&points](QN::CEvent* event) {
                                        if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event))
                                            query->SetValue(points);
                                    }));
    Dorvain(leader).AddEventHandler(GGL::BattleEvents::SetExperience,
                                    new CFunctionHandler([&points](QN::CEvent* event) {
                                        if (auto* value = dynamic_cast<EGL::CEventValueInt*>(event))
                                            points = value->GetValue();
                                    }));
    const uint32_t soldier = CreateUnit(DorvainType(), {500, 500});
    AnswerBool(soldier, GGL::KindQueries::IsSoldier, true);
    Join(soldier, leader);
    const struct {
        bool suspended;
        int set;  // -1: none
        float experience;
        float level;
    } rows[] = {{false, 0, 0.0f, -1.0f},  {false, 1000, 1000.0f, 4.0f}, {false, -1, 1000.0f, 4.0f},
                {true, -1, 0.0f, -1.0f},  {false, -1, 1000.0f, 4.0f},  {false, 500, 500.0f, 2.0f},
                {true, 250, 0.0f, -1.0f}, {false, -1, 500.0f, 2.0f}};
    for (const auto& row : rows) {
        // The state is switched before the points are sent. In the row with 250 the leader is
        // already suspended when the event arrives, and the next row shows 500 again after it
        // resumes, so the 250 was not taken.
        if (row.suspended)
            Dorvain(leader).Suspend();
        else
            Dorvain(leader).Resume();
        if (row.set >= 0) {
            EGL::CEventValueInt set(GGL::BattleEvents::SetExperience, row.set);
            Dorvain(leader).DispatchEvent(set);
        }
        Ticks(1);
        // The second pass asks for the same kinds in the same turn and must agree with the first,
        // whether the answer is computed or cached.
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_FLOAT_EQ(Modify(soldier, CEntityProfile::Experience, 0.0f), row.experience)
                << row.suspended << " " << row.set;
            EXPECT_FLOAT_EQ(Modify(soldier, CEntityProfile::ExperienceLevel, 0.0f), row.level)
                << row.suspended << " " << row.set;
        }
    }
}

TEST_F(EntityProfileTest, DeadUnitAnswersZeroAndDeadHeroItsComatoseExploration) {
    m_rules.heroComatoseExploration = 6;
    const uint32_t unit = ArmourUnit({1});
    const uint32_t hero = ArmourUnit({1});
    AnswerBool(hero, GGL::KindQueries::IsHero, true);
    // Neither unit has been asked yet, so no answer from before its death is cached.
    for (uint32_t id : {unit, hero})
        Dorvain(id).SetHealth(0);
    EXPECT_FLOAT_EQ(Modify(unit, CEntityProfile::Armor, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(Modify(unit, CEntityProfile::Exploration, 10.0f), 0.0f);
    // Only exploration is special for a dead hero: it gives the 6 from the rules and not the 10
    // passed in, while its armour is 0 like that of other dead units.
    EXPECT_FLOAT_EQ(Modify(hero, CEntityProfile::Exploration, 10.0f), 6.0f);
    EXPECT_FLOAT_EQ(Modify(hero, CEntityProfile::Armor, 10.0f), 0.0f);
}

TEST_F(EntityProfileTest, WeatherChangesSpeedAndExploration) {
    m_rules.weatherMoveSpeedRainFactor = 0.5f;
    m_rules.weatherExplorationDorvainSnowFactor = 0.25f;
    const uint32_t id = ArmourUnit({});
    m_services.weather = 2;
    // Weather 2 applies the rain factor, 300 * 0.5 = 150, and weather 3 the snow factor, 20 * 0.25
    // = 5. Each weather is tested on a kind not asked before, so the change needs no tick.
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Speed, 300.0f), 150.0f);
    m_services.weather = 3;
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Exploration, 20.0f), 5.0f);
    EXPECT_FLOAT_EQ(Modify(id, 999, 20.0f), -1.0f);
    // Truncation goes toward zero; rounding down would give -3.
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Truncate, -2.7f), -2.0f);
}

TEST_F(EntityProfileTest, EntityWithoutProfileKeepsTheValue) {
    // No entity has id 4000, so the value comes back unchanged.
    EXPECT_FLOAT_EQ(Modify(4000, CEntityProfile::Armor, 10.0f), 10.0f);
    const uint32_t id = ArmourUnit({1});
    Dorvain(id).Kill(false);
    // After this turn the killed unit is gone and its id behaves like an unknown one: 10 comes
    // back, not the 0 of a unit that is present with no health.
    Ticks(1);
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Armor, 10.0f), 10.0f);
}

// A query of the GUI before the soldier joins must not fix its group: the
// answers and checksums afterwards are those of a world without that query.
TEST_F(EntityProfileTest, EarlyQueryBeforeJoiningChangesNothingLater) {
    std::vector<std::pair<float, uint32_t>> runs[2];
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            // A fresh world for the second run.
            TearDown();
            SetUp();
        }
        const uint32_t leader = Leader(1000, GGL::CategorySpear);
        const uint32_t soldier = CreateUnit(DorvainType(), {500, 500});
        AnswerBool(soldier, GGL::KindQueries::IsSoldier, true);
        if (run == 1) {
            // Without a leader the soldier has no experience class, so the level is 0. The tick
            // that follows lets this answer expire before the soldier joins.
            EXPECT_FLOAT_EQ(Modify(soldier, CEntityProfile::ExperienceLevel, 0.0f), 0.0f);
        }
        Ticks(1);
        Join(soldier, leader);
        for (int turn = 0; turn < 3; ++turn) {
            uint32_t checksum = 0;
            // Computed before the query of the same turn, so an effect of that query on the
            // checksum could show only from the next turn on.
            m_world->ComputeChecksum(checksum);
            runs[run].emplace_back(Modify(soldier, CEntityProfile::ExperienceLevel, 0.0f), checksum);
            Ticks(1);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Guards against two runs that agree on a wrong level: 1000 of 1000 points must give 4 right
    // after joining.
    EXPECT_FLOAT_EQ(runs[1][0].first, 4.0f);
}

// Experience tables with one record: level 4 of the Sword class.
class CFakeTables : public GGL::IExperienceTables {
public:
    void EnsureLoaded() override { ++loads; }
    // Other classes and levels get null, which the profile has to take as no bonus.
    const GGL::CExperienceLevel* GetLevel(int32_t experienceClass, int32_t level) override {
        return experienceClass == 0 && level == 4 ? &record : nullptr;
    }
    GGL::CExperienceLevel record;
    int loads = 0;
};

TEST_F(EntityProfileTest, ExperienceBonusAddsTheSetFieldsOfTheLevel) {
    CFakeTables tables;
    tables.record.damageAmount = 5.0f;
    tables.record.speed = 40.0f;
    // The tables are a local object, so the pointer is set back to null at the end of the test,
    // before the object goes away.
    GGL::SetExperienceTables(&tables);
    const uint32_t veteran = Leader(1000, GGL::CategorySword);
    const uint32_t novice = Leader(0, GGL::CategorySword);
    // The veteran is at level 4 and finds the record: 10 + 5 = 15 damage and 300 + 40 = 340 speed.
    // The novice has level -1, for which there is no record, and keeps its 10.
    EXPECT_FLOAT_EQ(Modify(veteran, CEntityProfile::Damage, 10.0f), 15.0f);
    EXPECT_FLOAT_EQ(Modify(veteran, CEntityProfile::Speed, 300.0f), 340.0f);
    EXPECT_FLOAT_EQ(Modify(veteran, CEntityProfile::Dodge, 7.0f), 7.0f);  // not set (-1)
    EXPECT_FLOAT_EQ(Modify(novice, CEntityProfile::Damage, 10.0f), 10.0f);
    EXPECT_GT(tables.loads, 0);
    GGL::SetExperienceTables(nullptr);
}

// A soldier's values that read its leader, while the leader lives and after
// it died: every kind of one query sees the same leader.
TEST_F(EntityProfileTest, SoldierValuesFollowTheLeadersLifeAndDeath) {
    CFakeTables tables;
    tables.record.speed = 40.0f;
    GGL::SetExperienceTables(&tables);
    const uint32_t leader = Leader(1000, GGL::CategorySword);
    // The number of soldiers is the leader's answer, not a count of attached units: one soldier
    // joins, yet the expected value is 3.
    AnswerInt(leader, GGL::BattleEvents::SoldierCount, 3);
    const uint32_t soldier = CreateUnit(DorvainType(), {500, 500});
    AnswerBool(soldier, GGL::KindQueries::IsSoldier, true);
    Join(soldier, leader);
    const struct {
        int kind;
        float value;
        float living;
        float dead;
    } rows[] = {
        {CEntityProfile::Speed, 300.0f, 340.0f, 300.0f},   {CEntityProfile::Damage, 10.0f, 10.0f, 10.0f},
        {CEntityProfile::Experience, 0.0f, 1000.0f, -1.0f}, {CEntityProfile::ExperienceLevel, 0.0f, 4.0f, 0.0f},
        {CEntityProfile::Soldiers, 0.0f, 3.0f, 0.0f},       {CEntityProfile::LeaderValue, 0.0f, 0.0f, 0.0f},
    };
    // The living leader is tested first, since its death is not undone. The tick after the kill
    // starts a new turn, so the soldier's answers from the living round no longer hold.
    for (const bool dead : {false, true}) {
        if (dead) {
            Dorvain(leader).Kill(false);
            Ticks(1);
        }
        // While the leader lives, the soldier gets the speed bonus of the leader's level, 300 + 40
        // = 340; damage stays 10 because the record sets none. After the death the values are
        // those of a unit without a leader.
        for (const auto& row : rows)
            EXPECT_FLOAT_EQ(Modify(soldier, row.kind, row.value), dead ? row.dead : row.living)
                << row.kind << (dead ? " dead" : " living");
        EXPECT_EQ(Dorvain(soldier).GetProfile().GetGroupLeaderID(), dead ? 0u : leader);
    }
    GGL::SetExperienceTables(nullptr);
}

TEST_F(EntityProfileTest, GroupValuesWithoutLeaderAreZero) {
    const uint32_t id = ArmourUnit({});
    // The value passed in is 5, so an answer of 0 or -1 cannot be the input handed back. Missing
    // points count as -1 but a missing class gives level 0, the reverse of a leader with 0 points,
    // which has level -1.
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Soldiers, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::LeaderValue, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::Experience, 5.0f), -1.0f);
    EXPECT_FLOAT_EQ(Modify(id, CEntityProfile::ExperienceLevel, 5.0f), 0.0f);  // no class
}

TEST_F(EntityProfileTest, CurrentTaskListNameIsEmptyWithoutList) {
    const uint32_t id = ArmourUnit({});
    // The unit has just been created and was given no task list; the name must then be an empty
    // string.
    EXPECT_EQ(Dorvain(id).GetProfile().GetCurrentTaskListName(), "");
}

}  // namespace
}  // namespace EntitiesTest
