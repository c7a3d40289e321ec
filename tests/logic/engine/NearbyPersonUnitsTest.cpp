/*
 * Checks the nearby-unit searches against CNearbyEntityIterator, which serves as the reference for
 * both which units are found and their order. Each helper turns one way of searching into a list
 * of entity ids, so results compare with a plain vector equality. One test runs them over a crowd
 * disturbed by kills and moves, the other over centres and radii at the limits of sensible input.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/EntityPredicate.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/NearbyPersonUnits.h"
#include "logic/engine/RegionLists.h"

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

using EGL::C2DVector;

class NearbyPersonUnitsTest : public EngineTest::LiveWorldTest {
protected:
    // Gives the expected ids; the mask sets bit 1, the number passed to TypeOfCategory for units,
    // while the buildings in the crowd use 3.
    static std::vector<uint32_t> ByIterator(const C2DVector& centre, float radius,
                                            const EGL::IGLEEntityPredicate* predicate) {
        std::vector<uint32_t> ids;
        EGL::CNearbyEntityIterator it(centre, radius, 1u << 1, predicate, 0);
        // Next comes before the first Current, so an empty search ends without reading an entity.
        while (it.Next())
            ids.push_back(it.Current()->GetID());
        return ids;
    }

    static std::vector<uint32_t> ByCells(const C2DVector& centre, float radius,
                                         const EGL::IGLEEntityPredicate* predicate) {
        EGL::CNearbyEntityList found;
        EGL::FindNearbyPersonUnits(centre, radius, predicate, found);
        std::vector<uint32_t> ids;
        for (EGL::CGLEEntity* entity : found)
            ids.push_back(entity->GetID());
        return ids;
    }

    // The units found in any order, shuffled, then put in the search's order.
    static std::vector<uint32_t> InAnyOrderThenOrdered(const C2DVector& centre, float radius,
                                                       const EGL::IGLEEntityPredicate* predicate,
                                                       std::mt19937& random) {
        EGL::CNearbyEntityList found;
        EGL::FindNearbyPersonUnitsInAnyOrder(centre, radius, predicate, found);
        // Shuffling removes whatever order the search happened to give, so a match with the
        // iterator has to come from PutInNearbySearchOrder.
        std::shuffle(found.begin(), found.end(), random);
        EXPECT_TRUE(EGL::PutInNearbySearchOrder(found));
        std::vector<uint32_t> ids;
        for (EGL::CGLEEntity* entity : found)
            ids.push_back(entity->GetID());
        return ids;
    }
};

// A crowd across the corner of four regions whose lists were shuffled by
// removals and moves: every search gives the iterator's units in its order.
TEST_F(NearbyPersonUnitsTest, FindsTheIteratorsUnitsInItsOrder) {
    m_world->NewMap(256, 256);
    const uint32_t unit = TypeOfCategory(1);
    const uint32_t building = TypeOfCategory(3);
    std::mt19937 random(11);
    // The range reaches 800 to either side of 3200, which spreads the crowd around the corner at
    // (3200, 3200).
    std::uniform_real_distribution<float> near(2400.0f, 4000.0f);
    std::vector<uint32_t> units;
    // The second argument alternates between 1 and 2, giving the player 1 predicate units to keep
    // and units to reject.
    for (int i = 0; i < 900; ++i)
        units.push_back(Create(unit, 1 + i % 2, -1, {near(random), near(random)}));
    // On cell and region borders.
    for (float x : {3100.0f, 3200.0f, 3300.0f})
        units.push_back(Create(unit, 1, -1, {x, 3200.0f}));
    for (int i = 0; i < 50; ++i)
        Create(building, 1, -1, {near(random), near(random)});
    // Kills indices 0, 7, 14 and so on. The three border units, at 900 to 902, are missed by this
    // loop and the next, so they stay on their borders.
    for (size_t i = 0; i < units.size(); i += 7)
        Entity(units[i]).Kill(false);
    for (size_t i = 3; i < units.size(); i += 5) {
        // Skips units killed above, such as index 28, which both strides reach.
        if (i % 7 != 0)
            Entity(units[i]).SetPosition({near(random), near(random)});
    }
    Ticks(1);

    const EGL::CPlayerPredicate player1(1);
    const EGL::IGLEEntityPredicate* predicates[] = {nullptr, &player1};
    const float radii[] = {0.0f, 50.0f, 150.0f, 400.0f, 999.0f, 1500.0f};
    // The third centre lies just off the corner on both axes. From (0, 0) even the largest radius,
    // 1500, falls short of the crowd, which starts at 2400, so that centre covers empty results.
    std::vector<C2DVector> centres = {{3200.0f, 3200.0f}, {3100.0f, 3200.0f}, {3199.99f, 3200.01f}, {0.0f, 0.0f}};
    for (int i = 0; i < 40; ++i)
        centres.push_back({near(random), near(random)});
    size_t multiple = 0;
    for (const C2DVector& centre : centres) {
        for (float radius : radii) {
            for (const EGL::IGLEEntityPredicate* predicate : predicates) {
                const std::vector<uint32_t> expected = ByIterator(centre, radius, predicate);
                // Counts searches with at least two units, since shorter results say nothing about
                // order; the final check keeps the comparisons from passing on empty or
                // single-unit lists.
                multiple += expected.size() > 1 ? 1 : 0;
                EXPECT_EQ(ByCells(centre, radius, predicate), expected)
                    << centre.x << " " << centre.y << " r " << radius << (predicate ? " player 1" : "");
                EXPECT_EQ(InAnyOrderThenOrdered(centre, radius, predicate, random), expected)
                    << centre.x << " " << centre.y << " r " << radius << (predicate ? " player 1" : "");
            }
        }
    }
    EXPECT_GT(multiple, centres.size());
}

TEST_F(NearbyPersonUnitsTest, FindsNothingWithoutUnitsOrWithAnUnusableCentre) {
    m_world->NewMap(64, 64);
    const uint32_t unit = TypeOfCategory(1);
    Create(unit, 1, -1, {500.0f, 500.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN in centre or radius and a centre far outside the map give nothing, while a negative
    // radius still finds the unit standing exactly at the centre.
    const struct {
        C2DVector centre;
        float radius;
        size_t count;
    } rows[] = {{{500.0f, 500.0f}, 150.0f, 1},  {{3000.0f, 3000.0f}, 150.0f, 0}, {{nan, 500.0f}, 150.0f, 0},
                {{500.0f, 500.0f}, nan, 0},     {{1.0e9f, 0.0f}, 150.0f, 0},     {{500.0f, 500.0f}, -150.0f, 1}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The fixed count is needed beside the comparison below, which would also pass if both
        // searches were wrong in the same way.
        EXPECT_EQ(ByCells(rows[i].centre, rows[i].radius, nullptr).size(), rows[i].count) << "row " << i;
        EXPECT_EQ(ByCells(rows[i].centre, rows[i].radius, nullptr),
                  ByIterator(rows[i].centre, rows[i].radius, nullptr))
            << "row " << i;
    }
}

}  // namespace
