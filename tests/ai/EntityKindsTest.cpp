#include "AIWorld.h"

#include "ai/EntityKinds.h"
#include "ai/LogicQueries.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/ConstructionSite.h"

#include <gtest/gtest.h>

// Entity kinds, troop kinds and the category tests of the computer players.
namespace AITest {
namespace {

TEST(AIEntityKinds, TypesOfKindsAndTheirRows) {
    CAIWorld w;
    EXPECT_EQ(GAI::GetKindOfType(w.ironPitType), GAI::KindIronPit);
    EXPECT_EQ(GAI::GetKindOfType(w.serfType), GAI::KindSerf);
    EXPECT_EQ(GAI::GetKindOfType(w.barracksType1), GAI::KindBarracks);
    EXPECT_EQ(GAI::GetKindOfType(w.residenceType), GAI::KindResidence);
    EXPECT_EQ(GAI::GetKindOfType(w.barracksSiteType), GAI::KindNone);
    EXPECT_EQ(GAI::GetKindOfType(w.leaderType), GAI::KindNone);
    EXPECT_EQ(GAI::GetKindOfType(0), GAI::KindNone);

    struct Row {
        int32_t kind;
        int32_t type;
    };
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

TEST(AIEntityKinds, UnitUpgradeCategoriesAreRecruitedByTheirBuilding) {
    CAIWorld w;
    EXPECT_EQ(GAI::GetTroopKind(w.swordCategory), GAI::KindBarracks);
    EXPECT_EQ(GAI::GetTroopKind(w.bowCategory), GAI::KindArchery);
    EXPECT_EQ(GAI::GetTroopKind(w.cavalryCategory), GAI::KindStable);
    EXPECT_EQ(GAI::GetTroopKind(w.cannonCategory), GAI::KindFoundry);
    // Every other id, named or not, goes to the foundry.
    EXPECT_EQ(GAI::GetTroopKind(0), GAI::KindFoundry);
    EXPECT_EQ(GAI::GetTroopKind(w.cannonCategory + 1), GAI::KindFoundry);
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
    EXPECT_EQ(GAI::GetRecruitingKind(worker), GAI::KindBarracks);
}

}  // namespace
}  // namespace AITest
