/*
 * Checks how the computer players map entity types to small kind numbers and back, and which
 * building kind a troop type or a unit belongs to. Every test builds its own CAIWorld and compares
 * the answers of the GAI queries for the types and entities of that world. Queries on a type and
 * queries on a live entity are tested apart, because the two can differ for the same building. The
 * recruiting rule for type names runs as a parameterised suite, one test per name.
 */
#include "AIWorld.h"

#include "ai/EntityKinds.h"
#include "ai/LogicQueries.h"
#include "core/IDManager.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/interfaces/EngineIDManagers.h"

#include "logic/world/TestTypes.h"

#include <gtest/gtest.h>

#include <string>

// Entity kinds, troop kinds and the category tests of the computer players.
namespace AITest {
namespace {

TEST(AIEntityKinds, TypesOfKindsAndTheirRows) {
    CAIWorld w;
    EXPECT_EQ(GAI::GetKindOfType(w.ironPitType), GAI::KindIronPit);
    EXPECT_EQ(GAI::GetKindOfType(w.serfType), GAI::KindSerf);
    EXPECT_EQ(GAI::GetKindOfType(w.barracksType1), GAI::KindBarracks);
    EXPECT_EQ(GAI::GetKindOfType(w.residenceType), GAI::KindResidence);
    // The type of a site has no kind by itself. Only an entity that is a construction site gets
    // one, as the next test shows.
    EXPECT_EQ(GAI::GetKindOfType(w.barracksSiteType), GAI::KindNone);
    EXPECT_EQ(GAI::GetKindOfType(w.leaderType), GAI::KindNone);
    EXPECT_EQ(GAI::GetKindOfType(0), GAI::KindNone);

    struct Row {
        int32_t kind;
        int32_t type;
    };
    // The way back from kind to type has two kinds of miss: -1 for a kind with no type behind it,
    // and 0 for kind 15, whose name finds nothing here. A caller must not take either one for a
    // type id.
    const Row types[] = {
        {19, -1},
        {9, 14},
        {4, static_cast<int32_t>(w.ironPitType)},
        {12, static_cast<int32_t>(w.serfType)},
        {13, static_cast<int32_t>(w.barracksType1)},
        {18, static_cast<int32_t>(w.residenceType)},
        // Named, but the data of this world lacks them.
        {15, 0},
        {0, -1},
        {20, -1},
        {31, -1},
        {35, -1},
    };
    for (const Row& row : types)
        EXPECT_EQ(GAI::GetTypeOfKind(row.kind), row.type) << row.kind;
}

TEST(AIEntityKinds, AnEntityOfASiteIsKind35) {
    CAIWorld w;
    const uint32_t pit = w.Create(w.ironPitType, CAIWorld::Cell(4, 4), 0);
    const uint32_t serf = w.Create(w.serfType, CAIWorld::Cell(6, 4));
    const uint32_t barracks = w.Create(w.barracksType1, CAIWorld::Cell(8, 20));
    // The call is given the finished building's type and still yields a site. The assertion after
    // it makes sure of that before the kind checks depend on it.
    const uint32_t site = GGL::CreateBuildingEntity(CAIWorld::Cell(8, 10), 0.0f, w.barracksType1, 1);
    ASSERT_NE(GGL::CConstructionSite::FromEntity(EGL::GetEntityByID(site)), nullptr);
    const uint32_t leader = w.Leader(CAIWorld::Cell(10, 4));

    EXPECT_EQ(GAI::GetEntityKind(pit), GAI::KindIronPit);
    EXPECT_EQ(GAI::GetEntityKind(serf), GAI::KindSerf);
    EXPECT_EQ(GAI::GetEntityKind(barracks), GAI::KindBarracks);
    EXPECT_EQ(GAI::GetEntityKind(site), GAI::KindConstructionSite);
    EXPECT_EQ(GAI::GetEntityKind(leader), GAI::KindNone);
    EXPECT_EQ(GAI::GetEntityKind(0), GAI::KindNone);
    EXPECT_TRUE(GAI::IsSerf(serf));
    EXPECT_FALSE(GAI::IsSerf(leader));
    EXPECT_TRUE(GAI::IsConstructionSite(site));
    EXPECT_FALSE(GAI::IsConstructionSite(barracks));
}

// The type name also becomes the test's name suffix, so each row needs a different one made of
// letters, digits and underscores only.
struct STroopCase {
    const char* type;
    int32_t troopKind;
};

class AITroopKinds : public testing::TestWithParam<STroopCase> {};

// The type is looked up by name in the loaded types; a name the world lacks
// is added as a plain unit first.
TEST_P(AITroopKinds, ALeaderTypeIsRecruitedByItsBuilding) {
    CAIWorld w;
    const STroopCase& row = GetParam();
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    ASSERT_NE(types, nullptr);
    uint32_t type = types->GetIDByName(row.type);
    // Zero means the name is not loaded. The expected kind has to hold either way, whether the
    // world brought the type or the test added it.
    if (type == 0)
        type = w.world.AddType(row.type, EntitiesTest::TestUnitProps());
    EXPECT_EQ(GAI::GetTroopKind(type), row.troopKind);
}

// PU_LeaderSword1 contains LeaderSword and PB_Barracks1 names a barracks, yet both expect the
// foundry: a part of a name does not count, nor does the type's own kind.
INSTANTIATE_TEST_SUITE_P(
    ByName, AITroopKinds,
    testing::Values(STroopCase{"LeaderSword", GAI::KindBarracks}, STroopCase{"LeaderPoleArm", GAI::KindBarracks},
                    STroopCase{"LeaderBarbarian", GAI::KindBarracks},
                    STroopCase{"BlackKnightLeaderMace1", GAI::KindBarracks},
                    STroopCase{"LeaderBow", GAI::KindArchery}, STroopCase{"LeaderRifle", GAI::KindArchery},
                    STroopCase{"LeaderCavalry", GAI::KindStable}, STroopCase{"LeaderHeavyCavalry", GAI::KindStable},
                    STroopCase{"Cannon1", GAI::KindFoundry}, STroopCase{"Cannon2", GAI::KindFoundry},
                    STroopCase{"Cannon3", GAI::KindFoundry},
                    // Any other type, whatever its trade, goes to the foundry.
                    STroopCase{"PU_TestLeader", GAI::KindFoundry}, STroopCase{"PU_LeaderSword1", GAI::KindFoundry},
                    STroopCase{"PB_Barracks1", GAI::KindFoundry}),
    [](const testing::TestParamInfo<STroopCase>& info) { return std::string(info.param.type); });

TEST(AIEntityKinds, AnIdThatNamesNoTypeHasNoTroopKind) {
    CAIWorld w;
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(GAI::GetTroopKind(0), -1);
    // The count is the first value past the ids in use, and 0xFFFFFFFF would read as -1 if it were
    // taken as signed. Both must give -1 and not fall through to the foundry.
    EXPECT_EQ(GAI::GetTroopKind(types->GetCount()), -1);
    EXPECT_EQ(GAI::GetTroopKind(0xFFFFFFFFu), -1);
}

TEST(AIEntityKinds, CategoryTestsAndRecruitingKinds) {
    CAIWorld w;
    const uint32_t sword = w.Leader(CAIWorld::Cell(4, 4));
    const uint32_t cavalry = w.Leader(CAIWorld::Cell(6, 4), 1, w.cavalryType);
    const uint32_t evil = w.Leader(CAIWorld::Cell(8, 4), 1, w.evilType);
    const uint32_t worker = w.Create(w.workerType, CAIWorld::Cell(10, 4));
    EXPECT_TRUE(GAI::IsEvilLeader(evil));
    EXPECT_FALSE(GAI::IsEvilLeader(sword));
    EXPECT_FALSE(GAI::IsWall(sword));
    EXPECT_FALSE(GAI::IsBridge(sword));
    EXPECT_FALSE(GAI::IsCannon(sword));
    // The test leaders are all "Sword": sword before cavalry.
    EXPECT_EQ(GAI::GetRecruitingKind(sword), GAI::KindBarracks);
    EXPECT_EQ(GAI::GetRecruitingKind(cavalry), GAI::KindBarracks);
    // The worker is no leader and still gets the barracks, so this answer does not prove that an
    // entity is a sword leader.
    EXPECT_EQ(GAI::GetRecruitingKind(worker), GAI::KindBarracks);
}

}  // namespace
}  // namespace AITest
