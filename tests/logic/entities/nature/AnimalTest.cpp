/*
 * Exercises the animal entity in a small simulated world: crowding and territory moves, flight
 * from danger, death on blocked ground and wandering within a radius. The fixture registers a unit
 * and a house type before each test, and each test builds its own animal type from a shy range and
 * a territory radius. Entities are then driven by a wander task, by a dispatched event or by
 * ticking the world, and the results are read back from the animal's fields. Entities are passed
 * around as ids and looked up again on each access.
 */
#include "../UnitMakerWorld.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/entities/nature/Animal.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/AnimalEventIds.h"
#include "logic/interfaces/events/CommandIds.h"

#include <cmath>

namespace EntitiesTest {

namespace {

using EGL::C2DVector;

// Animals with "TL_IDLE" as their default list and "TL_CAST" as their flight
// list, walking at 200; a person unit and a building-like object.
class Animals : public testing::Test {
protected:
    void SetUp() override {
        m_unitType = w.AddType("PU_TestUnit", PlainProps(EGL::CMovingEntity::ClassId, 1));
        m_houseType = w.AddType("XD_TestHouse", PlainProps(0, 3));
    }
    static std::unique_ptr<EGL::CGLEEntityProps> PlainProps(uint32_t entityClass, int32_t category) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = entityClass;
        props->accessCategory = category;
        props->maxHealth = 100;
        return props;
    }
    // The counter makes each call register a new name, XA_TestAnimal1, then XA_TestAnimal2, so one
    // test can hold animal types with different ranges.
    uint32_t AnimalType(float shyRange, float territoryRadius) {
        auto animal = std::make_unique<GGL::CGLAnimalProps>();
        animal->entityClass = GGL::CAnimal::ClassId;
        animal->accessCategory = 2;
        animal->maxHealth = 50;
        animal->shyRange = shyRange;
        animal->territoryRadius = territoryRadius;
        animal->wanderRangeMin = 100.0f;
        animal->wanderRangeMax = 600.0f;
        animal->defaultTaskList = w.TaskList("TL_IDLE");
        animal->fleeTaskList = w.TaskList("TL_CAST");
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = GGL::CBehaviorAnimalMovement::ClassId;
        movement->speed = 200.0f;
        movement->rotationSpeed = 360.0f;
        animal->AddBehaviorProps(std::move(movement));
        return w.AddType(("XA_TestAnimal" + std::to_string(++m_animalTypes)).c_str(), std::move(animal));
    }
    // Yields null when the id has no entity or the entity is not an animal, since dynamic_cast
    // passes null through.
    GGL::CAnimal* Animal(uint32_t id) { return dynamic_cast<GGL::CAnimal*>(w.Entity(id)); }
    // A dead animal may be gone from the world or still present but marked destroyed; both count
    // as not alive.
    bool Alive(uint32_t id) { return w.Entity(id) && !w.Entity(id)->IsDestroyed(); }
    // Runs the wander task directly, so a test needs no ticks to reach a wander decision.
    int Wander(uint32_t id) {
        EGL::CGLETaskArgs task;
        task.taskType = GGL::CAnimal::TaskWander;
        return w.Entity(id)->ExecuteTask(task);
    }
    EGL::CGLELandscape& Landscape() { return *w.world->GetLandscape(); }

    CUnitMakerWorld w;
    uint32_t m_unitType = 0;
    uint32_t m_houseType = 0;
    int m_animalTypes = 0;
};

TEST_F(Animals, OneBuildingAndThreeAnimalsLeaveTheTerritoryWhereItIs) {
    const uint32_t type = AnimalType(0.0f, 0.0f);
    w.Create(m_houseType, {1000.0f, 1000.0f}, 0);
    const uint32_t first = w.Create(type, {1500.0f, 1500.0f}, 0);
    w.Create(type, {1600.0f, 1500.0f}, 0);
    w.Create(type, {1700.0f, 1500.0f}, 0);
    // The totals here and below fit 250 per building and 50 per animal: 250 + 3 * 50 = 400, and
    // two more buildings give 900.
    EXPECT_EQ(GGL::CAnimal::Crowding({1500.0f, 1500.0f}), 400);
    // The factor is 1/1024, so 400 becomes exactly 0.390625 and can be compared without a
    // tolerance.
    EXPECT_EQ(static_cast<float>(GGL::CAnimal::Crowding({1500.0f, 1500.0f})) * 0.0009765625f, 0.390625f);
    EXPECT_EQ(Wander(first), 1);
    EXPECT_EQ(Animal(first)->territoryCenter.x, 1500.0f);
    EXPECT_EQ(Animal(first)->territoryCenter.y, 1500.0f);
    // Crowded beyond the limit, the territory moves one region away.
    for (int i = 0; i < 2; ++i)
        w.Create(m_houseType, {1200.0f + 100.0f * static_cast<float>(i), 2000.0f}, 0);
    EXPECT_EQ(GGL::CAnimal::Crowding({1500.0f, 1500.0f}), 900);
    Wander(first);
    const C2DVector moved = Animal(first)->territoryCenter;
    // Sums the offsets on both axes, so the check holds whichever direction the territory moved.
    EXPECT_GT(std::fabs(moved.x - 1500.0f) + std::fabs(moved.y - 1500.0f), 2000.0f);
}

TEST_F(Animals, AShyRangeOfZeroNeverFlees) {
    const uint32_t animal = w.Create(AnimalType(0.0f, 0.0f), {3000.0f, 3000.0f}, 0);
    w.Create(m_unitType, {3000.0f, 3000.0f}, 1);
    // Twenty-five ticks span two full ten-turn check periods, so a flight would have had time to
    // show.
    w.Ticks(25);
    EXPECT_EQ(Animal(animal)->dangerPosition.x, 0.0f);
    EXPECT_EQ(Animal(animal)->dangerPosition.y, 0.0f);
}

TEST_F(Animals, AUnitOnTheAnimalsSpotMakesItFleeInADrawnDirection) {
    const uint32_t animal = w.Create(AnimalType(500.0f, 0.0f), {3000.0f, 3000.0f}, 0);
    w.Create(m_unitType, {3000.0f, 3000.0f}, 1);
    // The check runs once in ten turns.
    w.Ticks(10);
    // Despite its name, the field holds the point to run to, one shy range from the animal. Both
    // entities share a spot, so their difference gives no direction to flee in.
    const C2DVector danger = Animal(animal)->dangerPosition;
    const C2DVector away{danger.x - 3000.0f, danger.y - 3000.0f};
    EXPECT_NEAR(away.Length(), 500.0f, 0.01f);
    // Drawn from two fractions: no negative part.
    EXPECT_GE(away.x, 0.0f);
    EXPECT_GE(away.y, 0.0f);
}

TEST_F(Animals, AFleeingAnimalRunsAwayFromAUnitNearIt) {
    const uint32_t animal = w.Create(AnimalType(500.0f, 0.0f), {3000.0f, 3000.0f}, 0);
    EGL::CEventPosition danger(GGL::AnimalEvents::Danger, {2800.0f, 3000.0f});
    w.Entity(animal)->DispatchEvent(danger);
    // The threat is 200 to the left, so the flight point lies the full shy range to the right:
    // 3000 + 500 = 3500.
    EXPECT_EQ(Animal(animal)->dangerPosition.x, 3500.0f);
    EXPECT_NEAR(Animal(animal)->dangerPosition.y, 3000.0f, 0.01f);
}

TEST_F(Animals, DieOnBlockedGroundAtCreationAndWhenWandering) {
    const uint32_t type = AnimalType(0.0f, 0.0f);
    Landscape().SetCellBlockingAt({2000.0f, 2000.0f}, 1);
    EXPECT_FALSE(Alive(w.Create(type, {2000.0f, 2000.0f}, 0)));
    const uint32_t animal = w.Create(type, {3000.0f, 3000.0f}, 0);
    // Stops the test here if creation failed, because Wander dereferences the entity.
    ASSERT_TRUE(Alive(animal));
    Landscape().SetCellBlockingAt({3000.0f, 3000.0f}, 1);
    // The task still returns 1 when the animal dies in it, so only the Alive check shows the
    // death.
    EXPECT_EQ(Wander(animal), 1);
    EXPECT_FALSE(Alive(animal));
}

TEST_F(Animals, WanderInsideTheirTerritoryAndAZeroRadiusLimitsNothing) {
    const uint32_t free = w.Create(AnimalType(0.0f, 0.0f), {3000.0f, 3000.0f}, 0);
    EXPECT_TRUE(Animal(free)->IsInTerritory({100.0f, 6000.0f}));
    const uint32_t animal = w.Create(AnimalType(0.0f, 300.0f), {3000.0f, 3000.0f}, 0);
    // The point is exactly 300 away, which shows that the border itself lies outside the
    // territory.
    EXPECT_FALSE(Animal(animal)->IsInTerritory({3300.0f, 3000.0f}));
    for (int i = 0; i < 10; ++i) {
        Wander(animal);
        const C2DVector target = dynamic_cast<EGL::CMovingEntity*>(w.Entity(animal))->GetTargetPosition();
        // The bound leaves 100 beyond the radius of 300, so a target may land slightly outside the
        // territory.
        EXPECT_LT(target.Distance({3000.0f, 3000.0f}), 400.0f) << i;
    }
    // The script's centre moves the territory; its radius stays.
    EGL::CEventPosition centre(GGL::MovementEvents::SetTerritoryCenter, {4000.0f, 4500.0f});
    w.Entity(animal)->DispatchEvent(centre);
    EXPECT_EQ(Animal(animal)->territoryCenter.x, 4000.0f);
    EXPECT_EQ(Animal(animal)->territoryRadius, 300.0f);
    ASSERT_TRUE(w.SaveAndReload());
    // The animal is fetched by id again after the reload, and the moved centre must come from the
    // save, not from its creation position.
    EXPECT_EQ(Animal(animal)->territoryCenter.y, 4500.0f);
    EXPECT_EQ(Animal(animal)->territoryRadius, 300.0f);
}

}  // namespace

}  // namespace EntitiesTest
