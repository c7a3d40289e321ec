/*
 * Tests the ways of finding entities in a live world and the bookkeeping those searches rest on.
 * The map is divided into square regions, each with one entity list per access category, and
 * iterators walk these lists or all entities, narrowed by masks, predicates, distance or sector.
 * Creating, moving and killing an entity, or changing its player, must keep the lists and the data
 * stored beside them in step, so several tests run random changes and compare everything after
 * each step. IDs are looked up anew after kills, since a killed entity no longer resolves.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/Players.h"
#include "logic/engine/RegionLists.h"

#include <algorithm>
#include <limits>
#include <random>
#include <set>

namespace {

using EGL::C2DVector;

class EntityQueriesTest : public EngineTest::LiveWorldTest {
protected:
    // Goes through a creator because the entity needs a name. The ID comes back even when the new
    // entity was killed during its creation, so callers have to look it up to learn whether it
    // lives.
    uint32_t Named(uint32_t type, const char* name, C2DVector position) {
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.position = position;
        creator.name = name;
        return m_world->CreateEntity(creator, true);
    }

    // Runs the iterator to its end and keeps the order of the visit. The iterator is used up
    // afterwards, so a second walk needs a Reset() first.
    std::vector<uint32_t> Walk(EGL::IGLEEntityIDIterator& it) {
        std::vector<uint32_t> ids;
        while (it.Next())
            ids.push_back(it.Current());
        return ids;
    }

    const EGL::CRegionArray& Regions() { return *m_world->GetRegionArray(); }
};

// Both limits are inclusive. An entity at x = 100 is inside an area ending at 100 and one at
// 100.01 is not; with radius 0 only the entity exactly on the centre counts, and one half a unit
// away is left out.
TEST_F(EntityQueriesTest, AreaIsInclusiveAndDistanceZeroFindsOnlyTheCentre) {
    const uint32_t type = TypeOfCategory(1);
    const uint32_t edge = Create(type, 0, -1, {100.0f, 0.0f});
    Create(type, 0, -1, {100.01f, 0.0f});
    const uint32_t centre = Create(type, 0, -1, {500.0f, 500.0f});
    Create(type, 0, -1, {500.0f, 500.5f});

    EGL::CGLEEntityAreaIterator area({0.0f, 0.0f}, {100.0f, 100.0f});
    EXPECT_EQ(Walk(area), std::vector<uint32_t>{edge});
    EGL::CGLEEntityDistanceIterator distance({500.0f, 500.0f}, 0.0f);
    EXPECT_EQ(Walk(distance), std::vector<uint32_t>{centre});
    distance.Reset();
    EXPECT_EQ(Walk(distance), std::vector<uint32_t>{centre});
}

TEST_F(EntityQueriesTest, PredicatesTable) {
    const uint32_t a = TypeOfCategory(2);
    const uint32_t b = TypeOfCategory(3);
    // All rows are tested against this one entity of category 2 and player 2 at (300, 300).
    EGL::CGLEEntity& e = Entity(Create(a, 2, -1, {300.0f, 300.0f}));
    const EGL::CGLEEntityTypePredicate typeA(a);
    const EGL::CEntityTypesPredicate typesB({b});
    const EGL::CEntityTypesPredicate typesAB({b, a});
    // The mask has one bit per access category, so 1 << 2 accepts category 2 and 1 << 3 refuses
    // it.
    const EGL::CEntityAccessCategoryPredicate mask2(1u << 2);
    const EGL::CEntityAccessCategoryPredicate mask3(1u << 3);
    const EGL::CPlayerPredicate player2(2);
    const EGL::CPlayerPredicate player3(3);
    const EGL::CDisplayInterfaceFlagsPredicate visibleOk(1);
    const EGL::CDisplayInterfaceFlagsPredicate visibleRefused(2);
    // The distance to the entity is exactly the radius, 100, and still passes; the next predicate
    // is 0.01 farther away and fails.
    const EGL::CGLEEntityDistancePredicate near({300.0f, 400.0f}, 100.0f);
    const EGL::CGLEEntityDistancePredicate far({300.0f, 400.01f}, 100.0f);
    const struct {
        const EGL::IGLEEntityPredicate* predicate;
        bool expected;
    } rows[] = {{&typeA, true},   {&typesB, false},  {&typesAB, true},       {&mask2, true},
                {&mask3, false},  {&player2, true},  {&player3, false},      {&visibleOk, true},
                {&visibleRefused, false}, {&near, true}, {&far, false}};
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rows[i].predicate->Test(e), rows[i].expected) << "row " << i;
}

TEST_F(EntityQueriesTest, RegionIteratorTakesCategoriesOneToSixOfItsMask) {
    const uint32_t type = TypeOfCategory(1);
    const uint32_t id = Create(type, 0, -1, {100.0f, 100.0f});
    // Bit n of the mask selects category n. The entity has category 1, so mask 2 finds it while
    // masks 1 and 4 do not. With 0x7F it must turn up once, since the loop counts visits and not
    // just presence.
    const struct {
        uint32_t mask;
        size_t found;
    } rows[] = {{1u, 0}, {2u, 1}, {0x7Fu, 1}, {4u, 0}};
    for (const auto& row : rows) {
        EGL::CRegionEntityIterator it(0, 0, row.mask);
        size_t found = 0;
        while (it.Next())
            found += it.Current()->GetID() == id ? 1 : 0;
        EXPECT_EQ(found, row.found) << row.mask;
    }
    // The map is two regions wide, so this region does not exist. The iterator has to be empty
    // from the start instead of reading outside the array.
    EGL::CRegionEntityIterator offMap(5, 0, 0x7F);
    EXPECT_FALSE(offMap.Next());
}

TEST_F(EntityQueriesTest, RegionIndexAtTheBorders) {
    EXPECT_EQ(Regions().GetRegionsPerRow(), 2);
    // The index is column + row * 2 with regions 3200 units wide, so (0, 3200) is column 0 of row
    // 1 and gives 2. A border belongs to the region that starts there, which leaves 6400 outside
    // the map. Negative, huge, infinite and NaN coordinates must all give -1, though they cannot
    // be turned into a usable column number; -0.0 counts as 0.
    const struct {
        C2DVector position;
        int32_t index;
    } rows[] = {{{3200.0f, 0.0f}, 1},     {{3199.9f, 0.0f}, 0},     {{0.0f, 3200.0f}, 2},
                {{-0.1f, 0.0f}, -1},      {{6400.0f, 0.0f}, -1},    {{1e30f, 0.0f}, -1},
                {{-0.0f, 6399.9f}, 2},    {{6399.9f, 6399.9f}, 3},  {{0.0f, 6400.0f}, -1},
                {{0.0f, -1e30f}, -1},     {{std::numeric_limits<float>::quiet_NaN(), 0.0f}, -1},
                {{0.0f, -std::numeric_limits<float>::infinity()}, -1}};
    for (const auto& row : rows)
        EXPECT_EQ(Regions().GetRegionIndexAt(row.position), row.index) << row.position.x << " " << row.position.y;
}

TEST_F(EntityQueriesTest, SecondOrnamentOfTheSameNameTypeAndPlaceIsKilled) {
    const uint32_t type = TypeOfCategory(5);
    const uint32_t first = Named(type, "tree", {500.0f, 500.0f});
    // Only name, type and place together make a duplicate. The next two differ in one of these
    // each and stay, which leaves three entries in the list of category 5.
    const uint32_t twin = Named(type, "tree", {500.0f, 500.0f});
    const uint32_t elsewhere = Named(type, "tree", {600.0f, 500.0f});
    const uint32_t otherName = Named(type, "bush", {500.0f, 500.0f});
    EXPECT_NE(EGL::GetEntityByID(first), nullptr);
    EXPECT_EQ(EGL::GetEntityByID(twin), nullptr);
    EXPECT_NE(EGL::GetEntityByID(elsewhere), nullptr);
    EXPECT_NE(EGL::GetEntityByID(otherName), nullptr);
    EXPECT_EQ(Regions().GetRegion(0)->GetListSize(5), 3u);
    Ticks(1);
}

TEST_F(EntityQueriesTest, OrnamentsRaiseTheChangeCounters) {
    const uint32_t type = TypeOfCategory(6);
    // The counter of the whole array is compared with its value before the test's changes, while
    // the counters of the regions are checked as absolute numbers.
    const uint32_t before = Regions().GetChangeCounter();
    const uint32_t id = Create(type, 0, -1, {100.0f, 100.0f});
    // Crossing x = 3200 counts twice, once for leaving region 0 and once for entering region 1.
    // Together with the creation that makes 3 for the array, 2 for region 0 and 1 for region 1.
    Entity(id).SetPosition({3300.0f, 100.0f});
    EXPECT_EQ(Regions().GetChangeCounter(), before + 3);
    EXPECT_EQ(Regions().GetRegion(0)->GetOrnamentalItemsUpdateCounter(), 2u);
    EXPECT_EQ(Regions().GetRegion(1)->GetOrnamentalItemsUpdateCounter(), 1u);
    EXPECT_EQ(Regions().GetRegion(1)->GetListSize(6), 1u);
    EXPECT_EQ(Regions().GetRegion(0)->GetListSize(6), 0u);
}

TEST_F(EntityQueriesTest, MovingOffTheMapPutsTheEntityBackAndKillsIt) {
    const uint32_t type = TypeOfCategory(1);
    const uint32_t id = Create(type, 0, -1, {100.0f, 100.0f});
    // The pointer is fetched before the move because the ID stops resolving once the entity is
    // killed. The object can still be read before the next tick, which is how the restored
    // position is checked.
    EGL::CGLEEntity* entity = &Entity(id);
    entity->SetPosition({-50.0f, 100.0f});
    EXPECT_TRUE(entity->IsDestroyed());
    EXPECT_EQ(entity->GetPosition().x, 100.0f);
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
    EXPECT_EQ(Regions().GetRegion(0)->GetListSize(1), 0u);
    Ticks(1);
}

TEST_F(EntityQueriesTest, RemovalSwapsTheLastIntoTheGapAndShrinksLargeLists) {
    const uint32_t type = TypeOfCategory(1);
    std::vector<uint32_t> ids;
    // All forty positions, x from 100 to 139, lie in region 0 and so fill a single list.
    for (int i = 0; i < 40; ++i)
        ids.push_back(Create(type, 0, -1, {100.0f + static_cast<float>(i), 100.0f}));
    const EGL::CRegion& region = *Regions().GetRegion(0);
    // The last entry fills the gap at index 1, so list order is not creation order after a removal
    // and an index must not be kept across one.
    Entity(ids[1]).Kill(false);
    EXPECT_EQ(region.GetList(1)[1]->GetID(), ids.back());
    // Twenty more removals leave 40 - 1 - 20 = 19 entries. The capacity must then be below 38,
    // twice the size, so memory is given back and not just the count lowered.
    for (size_t i = 2; i < 22; ++i)
        Entity(ids[i]).Kill(false);
    EXPECT_EQ(region.GetListSize(1), 19u);
    EXPECT_LT(region.GetList(1).capacity(), 38u);
    Ticks(1);
}

// Every region keeps exactly its listed moving entities as movers, each with
// the entity's current target, through retargets, moves across regions,
// removals, copies of state and a rebuild.
TEST_F(EntityQueriesTest, RegionsKeepTheTargetsOfTheirMovingEntities) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    // This class makes AsMovingEntity() return something. The second type has entities that do not
    // move; they are filed in the same regions but must not show up among the movers.
    props->entityClass = EGL::CMovingEntity::ClassId;
    props->maxHealth = 100;
    props->accessCategory = 1;
    const uint32_t walkerType = AddType(std::move(props));
    const uint32_t stillType = TypeOfCategory(3);
    // Compares two views of each region: the moving entities found in its lists and the movers it
    // keeps separately. Multisets are used so that an entity kept twice is noticed as well as a
    // missing one. Movers and targets are parallel arrays, and the size assertion stops the check
    // before an index could run past the shorter one.
    const auto mirrored = [this]() {
        const EGL::CRegionArray& regions = Regions();
        for (int32_t i = 0; i < regions.GetRegionsPerRow() * regions.GetRows(); ++i) {
            const EGL::CRegion& region = *regions.GetRegion(i);
            std::multiset<const EGL::CGLEEntity*> listed;
            for (int32_t category = 0; category < EGL::CRegion::Categories; ++category)
                for (const EGL::CGLEEntity* entity : region.GetList(category))
                    if (entity->AsMovingEntity())
                        listed.insert(entity);
            std::multiset<const EGL::CGLEEntity*> movers;
            const std::vector<C2DVector>& targets = region.GetMoverTargets();
            ASSERT_EQ(targets.size(), region.GetMovers().size()) << "region " << i;
            for (size_t k = 0; k < targets.size(); ++k) {
                const EGL::CMovingEntity* mover = region.GetMovers()[k];
                movers.insert(mover);
                EXPECT_EQ(targets[k].x, mover->GetTargetPosition().x) << "region " << i;
                EXPECT_EQ(targets[k].y, mover->GetTargetPosition().y) << "region " << i;
            }
            EXPECT_EQ(movers, listed) << "region " << i;
        }
    };
    // The fixed seed repeats the same run each time. The range stays inside the 6400 unit map,
    // because a walker placed or moved outside would be killed and upset the count below.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(50.0f, 6350.0f);
    std::vector<uint32_t> ids;
    std::vector<EGL::CMovingEntity*> walkers;
    for (int i = 0; i < 60; ++i) {
        ids.push_back(Create(walkerType, 1, -1, {coordinate(random), coordinate(random)}));
        walkers.push_back(Entity(ids.back()).AsMovingEntity());
        Create(stillType, 1, -1, {coordinate(random), coordinate(random)});
    }
    mirrored();
    // The strides of 2, 3 and 4 overlap, so some walkers are retargeted, moved and killed in turn
    // while others see only one of these changes.
    for (size_t i = 0; i < walkers.size(); i += 2)
        walkers[i]->SetTargetPosition({coordinate(random), coordinate(random)});
    mirrored();
    for (size_t i = 0; i < walkers.size(); i += 3)
        walkers[i]->SetPosition({coordinate(random), coordinate(random)});
    mirrored();
    for (size_t i = 1; i < walkers.size(); i += 4)
        walkers[i]->Kill(false);
    Ticks(1);
    // The old pointers include killed walkers and must not be used after the tick, so the
    // survivors are collected again by ID. Indices 1, 5, ... 57 were killed, 15 of 60, which
    // leaves 45.
    walkers.clear();
    for (uint32_t id : ids)
        if (EGL::CGLEEntity* walker = EGL::GetEntityByID(id))
            walkers.push_back(walker->AsMovingEntity());
    ASSERT_EQ(walkers.size(), 45u);
    mirrored();
    // State taken from another walker does not come through SetTargetPosition, yet the target kept
    // by the region has to match afterwards.
    walkers[0]->CopyStateFrom(*walkers[1]);
    mirrored();
    // A rebuild files every walker anew. Setting targets after it shows that each walker still
    // reaches its own entry in the new lists and not a place from before.
    m_world->GetRegionArray()->Rebuild(64, 64);
    for (EGL::CMovingEntity* walker : walkers)
        walker->SetTargetPosition({coordinate(random), coordinate(random)});
    mirrored();
    Ticks(1);
}

// Every list entry's kept player and type are its entity's, index by index,
// through moves across regions, swap removals, player changes, a rebuild and
// a reload of the lists in another order.
TEST_F(EntityQueriesTest, RegionListsKeepThePlayerAndTypeOfEachEntry) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->entityClass = EGL::CMovingEntity::ClassId;
    props->maxHealth = 100;
    props->accessCategory = 1;
    // Two of the four types share category 1, so a single list mixes types and a type stored at
    // the wrong index can be noticed.
    const uint32_t types[] = {AddType(std::move(props)), TypeOfCategory(1), TypeOfCategory(3), TypeOfCategory(2)};
    // Facts and list are parallel arrays, so each removal that moves the last entry into a gap has
    // to do the same in both. The step name is printed on failure to tell which kind of change
    // broke the match.
    const auto kept = [this](const char* step) {
        const EGL::CRegionArray& regions = Regions();
        for (int32_t i = 0; i < regions.GetRegionsPerRow() * regions.GetRows(); ++i) {
            const EGL::CRegion& region = *regions.GetRegion(i);
            for (int32_t category = 0; category < EGL::CRegion::Categories; ++category) {
                const EGL::CRegion::EntityList& list = region.GetList(category);
                const std::vector<EGL::CRegion::CFacts>& facts = region.GetFacts(category);
                ASSERT_EQ(facts.size(), list.size()) << step << ", region " << i << ", category " << category;
                for (size_t k = 0; k < list.size(); ++k) {
                    EXPECT_EQ(facts[k].player, list[k]->GetPlayer()) << step << ", region " << i << ", entry " << k;
                    EXPECT_EQ(facts[k].type, list[k]->GetType()) << step << ", region " << i << ", entry " << k;
                }
            }
        }
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(50.0f, 6350.0f);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 120; ++i)
        ids.push_back(Create(types[i % 4], 1 + i % 8, -1, {coordinate(random), coordinate(random)}));
    kept("created");
    for (size_t i = 0; i < ids.size(); i += 3)
        Entity(ids[i]).SetPosition({coordinate(random), coordinate(random)});
    kept("moved");
    for (size_t i = 1; i < ids.size(); i += 5)
        Entity(ids[i]).Kill(false);
    Ticks(1);
    kept("killed");
    // Some of these were killed above, index 16 for example, hence the lookup first. Players go
    // round from 8 back to 1, so the new player is always a different one. The change returns an
    // ID that replaces the old one in the list.
    for (size_t i = 2; i < ids.size(); i += 7) {
        if (EGL::GetEntityByID(ids[i]))
            ids[i] = EGL::ChangeEntityPlayer(ids[i], 1 + (Entity(ids[i]).GetPlayer() % 8));
    }
    Ticks(1);
    kept("changed player");
    m_world->GetRegionArray()->Rebuild(64, 64);
    kept("rebuilt");
    std::vector<EGL::CRegionIdLists> saved;
    m_world->GetRegionArray()->ExportIds(saved);
    // Reversing the saved lists makes the reloaded order differ from the one before, so facts left
    // over from the old order would no longer fit wherever types or players differ.
    for (EGL::CRegionIdLists& region : saved)
        for (std::vector<uint32_t>& list : region.ids)
            std::reverse(list.begin(), list.end());
    m_world->GetRegionArray()->ImportIds(64, 64, saved);
    m_world->GetRegionArray()->CompactAfterLoad();
    kept("reloaded");
    // Guards the front() calls on the next line, which need a list that is not empty. That line
    // then shows that the import keeps the order of the saved IDs.
    ASSERT_FALSE(saved[0].ids[1].empty());
    EXPECT_EQ(Regions().GetRegion(0)->GetList(1).front()->GetID(), saved[0].ids[1].front());
}

// A type whose access category changes while its entities are filed (a type
// read again): each entity leaves the list it went into, person cells
// included, and a move to another region files it under its new category.
TEST_F(EntityQueriesTest, AnEntityWhoseCategoryChangedLeavesTheListItWasFiledIn) {
    using List = EGL::CRegion::EntityList;
    const uint32_t type = TypeOfCategory(1);
    // A reference into the shared table: writing to it changes the category of both entities at
    // once, while they stay filed where they were.
    EGL::CGLEEntityProps& props = *m_props.GetProps(type);
    const uint32_t moved = Create(type, 1, -1, {100.0f, 100.0f});
    const uint32_t killed = Create(type, 1, -1, {200.0f, 100.0f});
    ASSERT_EQ(Regions().GetRegion(0)->GetListSize(1), 2u);
    ASSERT_EQ(Regions().GetPersonCells().GetCount(), 2);
    props.accessCategory = 2;
    // Leaving region 0 must use the category the entity was filed under, 1, and entering region 1
    // the current one, 2. The person cells drop from 2 to 1, and the entity that did not move
    // stays counted in its old list.
    Entity(moved).SetPosition({3300.0f, 100.0f});
    EXPECT_EQ(Regions().GetRegion(0)->GetList(1), List{&Entity(killed)});
    EXPECT_EQ(Regions().GetRegion(1)->GetList(2), List{&Entity(moved)});
    EXPECT_EQ(Regions().GetPersonCells().GetCount(), 1);
    // Now neither entity is filed under the type's category: one is in list 1, the other in list
    // 2. Removing by the current category would look in list 3 and leave dead entries behind.
    props.accessCategory = 3;
    Entity(killed).Kill(false);
    Entity(moved).Kill(false);
    for (int32_t region = 0; region < 2; ++region)
        for (int32_t category = 0; category < EGL::CRegion::Categories; ++category)
            EXPECT_EQ(Regions().GetRegion(region)->GetListSize(category), 0u) << region << " " << category;
    EXPECT_EQ(Regions().GetPersonCells().GetCount(), 0);
    Ticks(1);
}

TEST_F(EntityQueriesTest, NearbySearchFindsWhatAScanFinds) {
    // A larger map than in the other tests, so that a nearby search covers only part of the
    // regions and could miss some at its edges.
    m_world->NewMap(256, 256);
    const uint32_t types[] = {TypeOfCategory(1), TypeOfCategory(3), TypeOfCategory(6)};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 25500.0f);
    for (int i = 0; i < 1500; ++i)
        Create(types[i % 3], 0, -1, {coordinate(random), coordinate(random)});
    // The centres include a map corner and points close to region borders, where a wrong choice of
    // neighbouring regions would lose entities.
    const C2DVector centres[] = {{0.0f, 0.0f}, {12800.0f, 12800.0f}, {3199.0f, 6401.0f}, {25500.0f, 100.0f}};
    const float radii[] = {0.0f, 50.0f, 1000.0f, 3200.0f};
    for (const C2DVector& centre : centres) {
        for (float radius : radii) {
            // The plain distance iterator gives the reference answer that the region based search
            // has to reproduce.
            std::set<uint32_t> scan;
            EGL::CGLEEntityDistanceIterator all(centre, radius);
            while (all.Next())
                scan.insert(all.Current());
            std::set<uint32_t> nearby;
            auto* it = EGL::CNearbyEntityIterator::Create(centre, radius, 0x7F, nullptr, 0);
            EXPECT_LE(it->GetRegionCount(), 25);
            // A set would hide an entity reported twice, so each insertion is required to be a new
            // one.
            while (it->Next())
                EXPECT_TRUE(nearby.insert(it->Current()->GetID()).second);
            // An iterator obtained from Create() is given back through Destroy(), not deleted
            // directly.
            EGL::CNearbyEntityIterator::Destroy(it);
            EXPECT_EQ(nearby, scan) << centre.x << " " << centre.y << " r " << radius;
        }
    }
}

TEST_F(EntityQueriesTest, NearbySearchFiltersByMaskPredicateAndSector) {
    const uint32_t a = TypeOfCategory(1);
    const uint32_t b = TypeOfCategory(2);
    const uint32_t idA = Create(a, 1, -1, {1000.0f, 1000.0f});
    const uint32_t idB = Create(b, 2, -1, {1100.0f, 1000.0f});
    const EGL::CPlayerPredicate player2(2);
    const int32_t sector = Entity(idA).GetSector();
    // A null predicate and sector 0 each mean no filter. The last row adapts to the ground: if the
    // entities stand in sector 0, it asks for sector 1 and expects nothing, otherwise it asks for
    // their own sector and expects both.
    const struct {
        uint32_t mask;
        const EGL::IGLEEntityPredicate* predicate;
        int32_t sector;
        std::set<uint32_t> found;
    } rows[] = {{0x7F, nullptr, 0, {idA, idB}},
                {1u << 1, nullptr, 0, {idA}},
                {0x7F, &player2, 0, {idB}},
                {0x7F, nullptr, sector == 0 ? 1 : sector, sector == 0 ? std::set<uint32_t>{} : std::set{idA, idB}}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        EGL::CNearbyEntityIterator it({1000.0f, 1000.0f}, 500.0f, rows[i].mask, rows[i].predicate, rows[i].sector);
        std::set<uint32_t> found;
        while (it.Next())
            found.insert(it.Current()->GetID());
        EXPECT_EQ(found, rows[i].found) << "row " << i;
    }
}

TEST_F(EntityQueriesTest, PlayerEntityVectorMap) {
    // Two calls for the same category have to give two different types, since the map is expected
    // to list both.
    const uint32_t a = TypeOfCategory(1);
    const uint32_t b = TypeOfCategory(1);
    const uint32_t a1 = Create(a, 3);
    const uint32_t a2 = Create(a, 3);
    const uint32_t a3 = Create(a, 3);
    Create(b, 3);
    const EGL::CEntityVectorMap* map = m_world->GetPlayers()->GetEntityVectorMap(3);
    ASSERT_NE(map, nullptr);
    std::vector<uint32_t> types;
    map->GetTypes(types);
    EXPECT_EQ(types, (std::vector<uint32_t>{a, b}));
    // Killing the first of a1, a2, a3 moves the last into its place, so the order left is a3, a2.
    Entity(a1).Kill(false);
    std::vector<uint32_t> left;
    for (auto it = map->Begin(a); it != map->End(a); ++it)
        left.push_back((*it)->GetID());
    EXPECT_EQ(left, (std::vector<uint32_t>{a3, a2}));
    EXPECT_FALSE(map->IsEmpty(a));
    // A type the player has no entities of is empty and has equal begin and end, so a loop over it
    // needs no check beforehand.
    EXPECT_TRUE(map->IsEmpty(999));
    EXPECT_EQ(map->Begin(999), map->End(999));
    Ticks(1);
}

}  // namespace
