/*
 * Builds the world that the computer players' tests share: a walled map, named entity types and
 * the unit upgrade categories. The constructor registers the types, fills the category table and
 * publishes it, then resolves the static ids, which must come last to see the new names. The
 * destructor withdraws the table again. Tests look up a player's entities near a cell through
 * Near.
 */
#include "AIWorld.h"

#include "logic/engine/NearestEntities.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/TestTypes.h"

namespace AITest {

namespace {

std::unique_ptr<GGL::CGLBuildingProps> SiteProps() {
    auto site = EntitiesTest::TestBuildingProps();
    site->entityClass = GGL::CConstructionSite::ClassId;
    site->maxHealth = 100;
    return site;
}

}  // namespace

std::vector<std::string> CAIWorld::Rows() {
    // Each row is 1 + 15 + 1 + 13 + 1 = 31 characters, with walls in columns 0, 16 and 30. The
    // middle wall has no gap, so it parts the map in two.
    std::vector<std::string> rows(31, "#" + std::string(15, '.') + "#" + std::string(13, '.') + "#");
    rows.front() = std::string(31, '#');
    rows.back() = std::string(31, '#');
    return rows;
}

CAIWorld::CAIWorld() : CLeaderWorld(Rows()) {
    serfType = world.AddType("PU_Serf", EntitiesTest::TestUnitProps());
    ironPitType = world.AddType("XD_IronPit1", EntitiesTest::TestObjectProps());
    // The site is registered before its building, because the building's properties hold the
    // site's type id.
    barracksSiteType = world.AddType("ZB_ConstructionSite_Barracks1", SiteProps());
    auto barracks = EntitiesTest::TestBuildingProps();
    barracks->constructionInfo.constructionSite = barracksSiteType;
    barracksType1 = world.AddType("PB_Barracks1", std::move(barracks));
    residenceSiteType = world.AddType("ZB_ConstructionSite_Residence1", SiteProps());
    auto residence = EntitiesTest::TestBuildingProps();
    residence->constructionInfo.constructionSite = residenceSiteType;
    residence->constructionInfo.cost.Set(1, 100.0f);
    residenceType = world.AddType("PB_Residence1", std::move(residence));
    swordLeaderType = LeaderTypeOf("LeaderSword", nullptr);
    auto bow = EntitiesTest::TestUnitProps();
    bow->categories = {GGL::CategoryLeader.GetID(), GGL::CategoryBow.GetID()};
    bowLeaderType = world.AddType("LeaderBow", std::move(bow));
    auto cannon = EntitiesTest::TestUnitProps();
    cannon->categories = {GGL::CategoryCannon.GetID()};
    cannonType = world.AddType("Cannon1", std::move(cannon));
    swordCategory = m_upgradeCategories->AddID("LeaderSword", 0);
    bowCategory = m_upgradeCategories->AddID("LeaderBow", 0);
    cavalryCategory = m_upgradeCategories->AddID("LeaderCavalry", 0);
    cannonCategory = m_upgradeCategories->AddID("Cannon1", 0);
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, m_upgradeCategories.get());
    // The named ids learn the types made after the world.
    EGL::ResolveStaticIDs();
}

CAIWorld::~CAIWorld() {
    // Members are freed after this body, so the published pointer is taken back while the table
    // still exists.
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::UpgradeCategories, nullptr);
}

std::vector<uint32_t> CAIWorld::Near(int player, float x, float y, float radius) {
    // Room for 64 ids; the search gets the same limit, so more entities than that are cut off. It
    // takes the squared radius: 500 goes in as 250000. The vector then shrinks to the number
    // found, which is 0 when nobody is near.
    std::vector<uint32_t> ids(64);
    const int found =
        EGL::FindNearestEntitiesOfPlayer(player, ids.data(), Cell(x, y), radius * radius, 0, 64, nullptr, false);
    ids.resize(static_cast<size_t>(found));
    return ids;
}

}  // namespace AITest
