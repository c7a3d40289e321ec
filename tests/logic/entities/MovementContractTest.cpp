// What the movement and the unit behaviours rely on from person units and
// buildings: the answers to their events and the positions they walk to.
#include "BuildingTestSupport.h"
#include "DorvainTestSupport.h"
#include "GameBuildingWorld.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/UnitEventIds.h"

#include <cmath>
#include <functional>
#include <optional>

namespace EntitiesTest {
namespace {

using EGL::C2DVector;
namespace Ev = GGL::DorvainEvent;

// Half a unit per axis absorbs the rounding of turned offsets and stays far below a cell of 100.
void ExpectNear(const C2DVector& a, const C2DVector& b) {
    EXPECT_NEAR(a.x, b.x, 0.5f);
    EXPECT_NEAR(a.y, b.y, 0.5f);
}

// Queries: the props of the unit's type, the event and the answer.
struct QueryRow {
    const char* name;
    // May be empty, in which case the unit type keeps its default props.
    std::function<void(GGL::CGLDorvainProps&)> setup;
    uint32_t eventId;
    // Chooses the kind of query event that is sent. A bool answer is widened to 0 or 1 so that
    // both kinds share the expected column.
    bool isBool;
    int expected;
};

class DorvainContract : public DorvainWorld {};

TEST_F(DorvainContract, PersonUnitAnswersTheQueriesOfTheBehaviours) {
    const QueryRow rows[] = {
        {"armour class", [](GGL::CGLDorvainProps& p) { p.armorClass = 7; }, GGL::BattleEvents::ArmorClass, false, 7},
        {"armour", [](GGL::CGLDorvainProps& p) { p.armorAmount = 3; }, GGL::BattleEvents::Armor, false, 3},
        {"can be hurt", {}, GGL::KindQueries::CanBeHurt, true, 1},
        {"fearful on free ground", [](GGL::CGLDorvainProps& p) { p.fearless = false; }, GGL::HeroEvents::Fearless, true,
         0},
        {"fearless", [](GGL::CGLDorvainProps& p) { p.fearless = true; }, GGL::HeroEvents::Fearless, true, 1},
        {"convertible", [](GGL::CGLDorvainProps& p) { p.convertible = true; }, GGL::BuildingEvents::Convertible, true,
         1},
        {"not convertible", [](GGL::CGLDorvainProps& p) { p.convertible = false; }, GGL::BuildingEvents::Convertible,
         true, 0},
    };
    float x = 500.0f;
    for (const QueryRow& row : rows) {
        // Each row gets its own type, so one row's props cannot leak into another, and its own
        // spot 300 further along, from x = 500 to 2300.
        const uint32_t id = CreateUnit(DorvainType(row.setup), {x, 500.0f});
        x += 300.0f;
        ASSERT_NE(id, 0u) << row.name;
        const int answer =
            row.isBool ? static_cast<int>(Ev::AskBool(&Dorvain(id), row.eventId)) : Ev::AskInt(&Dorvain(id), row.eventId);
        EXPECT_EQ(answer, row.expected) << row.name;
    }
}

TEST_F(DorvainContract, AUnitStandingOnAFoundationCannotBeHurt) {
    const uint32_t id = CreateUnit(DorvainType(), {500.0f, 500.0f});
    // The foundation is an ordinary unit here: the attachment type alone makes the first unit
    // count as standing on one.
    const uint32_t foundation = CreateUnit(DorvainType(), {900.0f, 500.0f});
    EGL::AttachEntity(&Dorvain(id).GetAttachable(), GGL::ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID(), foundation, 0,
                      0);
    EXPECT_FALSE(Ev::AskBool(&Dorvain(id), GGL::KindQueries::CanBeHurt));
}

TEST_F(DorvainContract, OrdersSetTheTaskStateOrSendTheUnitToTheApproachPosition) {
    const uint32_t id = CreateUnit(DorvainType(), {500.0f, 500.0f});
    GGL::CDorvain& unit = Dorvain(id);

    EGL::CEventValueInt wait(GGL::UnitEvents::StartWaiting, 300);
    unit.DispatchEvent(wait);
    EXPECT_EQ(unit.GetTaskState(), GGL::CDorvain::WaitingState);
    // The event carried 300 and the unit reports ten times that.
    EXPECT_EQ(unit.GetTimeToWait(), 3000);

    QN::CEvent idle(GGL::UnitEvents::GoIdle);
    unit.DispatchEvent(idle);
    EXPECT_EQ(unit.GetTaskState(), 0);

    const uint32_t building = CreateUnit(DorvainType(), {2000.0f, 2000.0f});
    // The id in this set is what makes the order treat the target as a building. Its class does
    // not matter, as the target is a plain unit.
    m_services.buildings.insert(building);
    // Stays empty unless a move event arrives, which separates "not sent anywhere" from a real
    // position. The handler writes to it by reference while the order is being dispatched.
    std::optional<C2DVector> target;
    unit.AddEventHandler(EGL::EventId::MoveToPosition, new CFunctionHandler([&target](QN::CEvent* event) {
        target = static_cast<EGL::CEventPosition*>(event)->GetPosition();
    }));
    EGL::CEvent1Entity go(GGL::BuildingEvents::GoToBuilding, building);
    unit.DispatchEvent(go);
    ASSERT_TRUE(target.has_value());
    // The unit is sent 400 below the building's centre at (2000, 2000), not to the centre itself.
    ExpectNear(*target, {2000.0f, 1600.0f});

    // Not a building: the unit stays.
    target.reset();
    // The unit's own id exists but is not in the set of buildings, so the order is dropped without
    // a move event.
    EGL::CEvent1Entity notABuilding(GGL::BuildingEvents::GoToBuilding, id);
    unit.DispatchEvent(notABuilding);
    EXPECT_FALSE(target.has_value());
}

class BuildingContract : public BuildingWorld {};

TEST_F(BuildingContract, BuildingAnswersTheQueriesOfTheBehaviours) {
    uint32_t type = 0;
    // The reference points at the registered props, so they are filled in before the first
    // building of the type is created.
    GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
    props.armorAmount = 4;
    props.convertible = false;
    struct Row {
        const char* name;
        int player;
        uint32_t eventId;
        bool isBool;
        int expected;
    };
    // The armour class is left at its default, so its expected value is read from the props
    // instead of being written out. The two rows on being hurt differ in the player alone: the
    // same building type is invulnerable without an owner.
    const Row rows[] = {
        {"armour class", 1, GGL::BattleEvents::ArmorClass, false, static_cast<int>(props.armorClass)},
        {"armour", 1, GGL::BattleEvents::Armor, false, 4},
        {"owned can be hurt", 1, GGL::KindQueries::CanBeHurt, true, 1},
        {"ownerless cannot be hurt", 0, GGL::KindQueries::CanBeHurt, true, 0},
        {"not convertible", 1, GGL::BuildingEvents::Convertible, true, 0},
    };
    float x = 1000.0f;
    for (const Row& row : rows) {
        GGL::CBuilding& building = m_world->Building(m_world->Create(type, {x, 3000.0f}, 0, row.player));
        x += 1000.0f;
        const int answer =
            row.isBool ? static_cast<int>(Ev::AskBool(&building, row.eventId)) : Ev::AskInt(&building, row.eventId);
        EXPECT_EQ(answer, row.expected) << row.name;
    }
}

// A quarter turn maps an offset (x, y) to (-y, x). The door at (0, -300) therefore moves to (300,
// 0) and the leave point at (400, 0) to (0, 400).
TEST_F(BuildingContract, PositionsAroundTheBuildingAreTurnedWithIt) {
    uint32_t type = 0;
    GGL::CGLBuildingProps& props = m_world->NewBuildingType(type);
    props.doorPos = {0.0f, -300.0f};
    props.leavePos = {400.0f, 0.0f};
    struct Row {
        float orientation;
        C2DVector approach;
        C2DVector leave;
        C2DVector door;
    };
    const float quarter = 1.57079633f;
    const Row rows[] = {
        {0.0f, {0.0f, -400.0f}, {400.0f, 0.0f}, {0.0f, -300.0f}},
        {quarter, {400.0f, 0.0f}, {0.0f, 400.0f}, {300.0f, 0.0f}},
    };
    float x = 1500.0f;
    for (const Row& row : rows) {
        const C2DVector at{x, 3000.0f};
        GGL::CBuilding& building = m_world->Building(m_world->Create(type, at, 0, 1, row.orientation));
        x += 2000.0f;
        // Approach and leave points lie on the free cell found next to the
        // turned offset and stay there on later calls; the door is not moved.
        const C2DVector approach = building.GetApproachPosition();
        const C2DVector leave = building.GetLeavePosition();
        // The tolerance of 300 leaves room for the search for a free cell, which may end some
        // cells away from the turned offset. The blocking checks that follow show that the chosen
        // cell really is free.
        EXPECT_LE(approach.Distance({at.x + row.approach.x, at.y + row.approach.y}), 300.0f) << row.orientation;
        EXPECT_LE(leave.Distance({at.x + row.leave.x, at.y + row.leave.y}), 300.0f) << row.orientation;
        EXPECT_FALSE(m_world->world->GetLandscape()->IsPositionBlocked(approach, 1));
        EXPECT_FALSE(m_world->world->GetLandscape()->IsPositionBlocked(leave, 1));
        // Compared with the first answer and not with the offset, since a second search that
        // landed elsewhere would send units to changing places.
        ExpectNear(building.GetApproachPosition(), approach);
        ExpectNear(building.GetLeavePosition(), leave);
        ExpectNear(building.GetDoorPosition(), {at.x + row.door.x, at.y + row.door.y});
        // Rectangle -300..300: half the side less a cell.
        EXPECT_FLOAT_EQ(building.GetInnerRadius(), 200.0f);
    }
}

TEST_F(BuildingContract, AttackersGetTheNearestFreeCellOfTheRectangleNotTakenByAnother) {
    uint32_t type = 0;
    m_world->NewBuildingType(type);
    GGL::CBuilding& building = m_world->Building(m_world->Create(type, {3000.0f, 3000.0f}));
    struct Row {
        const char* name;
        C2DVector attacker;
        C2DVector expected;
    };
    // The rectangle reaches from 2700 to 3300 on both axes, and the expected point is the
    // attacker's position clamped to it. (5000, 5000) is clamped on both axes and gives the corner
    // (3300, 3300).
    const Row rows[] = {{"below", {3000.0f, 1000.0f}, {3000.0f, 2700.0f}},
                        {"left", {1000.0f, 3000.0f}, {2700.0f, 3000.0f}},
                        {"above right", {5000.0f, 5000.0f}, {3300.0f, 3300.0f}}};
    for (const Row& row : rows) {
        const C2DVector p = building.GetFreePositionNear(row.attacker);
        EXPECT_NEAR(p.x, row.expected.x, 0.5f) << row.name;
        EXPECT_NEAR(p.y, row.expected.y, 0.5f) << row.name;
    }

    // A moving attacker heading for the best cell makes the next one win.
    const uint32_t attacker = m_world->Create(m_world->UnitType(), {3000.0f, 1500.0f});
    auto* mover = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(attacker));
    ASSERT_NE(mover, nullptr);
    // A cell counts as taken through two things together: the mover's target position lies on it,
    // and the mover is attached to this building as an attacker.
    mover->SetTargetPosition({3000.0f, 2700.0f});
    EGL::AttachEntity(&mover->GetAttachable(), GGL::ATTACHMENT_ATTACKER_TARGET.GetFixedID(), building.GetID(), 0, 0);
    const C2DVector next = building.GetFreePositionNear({3000.0f, 1000.0f});
    // With (3000, 2700) taken, the cells at x = 2900 and x = 3100 are equally near to the asking
    // attacker. The absolute value accepts either, so the test does not fix how the tie is broken.
    EXPECT_NEAR(std::fabs(next.x - 3000.0f), 100.0f, 0.5f);
    EXPECT_NEAR(next.y, 2700.0f, 0.5f);
}

TEST_F(BuildingContract, IdleOnlyWhenFinishedWholeAndStanding) {
    uint32_t type = 0;
    m_world->NewBuildingType(type);
    GGL::CBuilding& building = m_world->Building(m_world->Create(type, {3000.0f, 3000.0f}));
    EXPECT_TRUE(building.IsIdle());
    building.SetConstructionProgress(0.5f);
    EXPECT_FALSE(building.IsIdle());

    // A second building keeps the two causes apart: this one is finished and fails to be idle
    // because of its health alone.
    GGL::CBuilding& hurt = m_world->Building(m_world->Create(type, {5000.0f, 3000.0f}));
    hurt.SetHealth(100);
    EXPECT_FALSE(hurt.IsIdle());
}

TEST_F(DorvainContract, CastsAnswerNullForNullAndOtherClasses) {
    GGL::CDorvain& unit = Dorvain(CreateUnit(DorvainType(), {500.0f, 500.0f}));
    // The casts answer null for a wrong class as well as for null, so a caller can pass the result
    // of an entity lookup straight in and check once.
    EXPECT_EQ(GGL::CDorvain::FromEntity(&unit), &unit);
    EXPECT_EQ(GGL::CBuilding::FromEntity(&unit), nullptr);
    EXPECT_EQ(GGL::CConstructionSite::FromEntity(&unit), nullptr);
    EXPECT_EQ(GGL::CResourceDoodad::FromEntity(&unit), nullptr);
    EXPECT_EQ(GGL::CDorvain::FromEntity(nullptr), nullptr);
    EXPECT_EQ(GGL::CBuilding::FromEntity(nullptr), nullptr);
    EXPECT_EQ(GGL::CConstructionSite::FromEntity(nullptr), nullptr);
    EXPECT_EQ(GGL::CResourceDoodad::FromEntity(nullptr), nullptr);
}

class SiteContract : public GameBuildings {};

TEST_F(SiteContract, ASiteCannotBeHurtAndLeadsToItsUnfinishedBuilding) {
    uint32_t siteType = 0;
    GGL::CGLBuildingProps& site = NewBuildingType(siteType);
    // Turns an ordinary building type into a site type. It has to happen before anything of that
    // type is created.
    site.entityClass = GGL::CConstructionSite::ClassId;
    uint32_t type = 0;
    NewBuildingType(type).constructionInfo.constructionSite = siteType;
    // When the building type names a construction site, the id returned is that of the site and
    // not of the building. The building is reached through GetBuilding.
    auto* placed = GGL::CConstructionSite::FromEntity(
        EGL::GetEntityByID(GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, type, 1)));
    ASSERT_NE(placed, nullptr);
    GGL::CBuilding* building = placed->GetBuilding();
    ASSERT_NE(building, nullptr);
    // The link runs both ways, so either one leads to the other.
    EXPECT_EQ(building->GetConstructionSite(), placed);

    struct Row {
        const char* name;
        GGL::CBuilding* entity;
        bool canBeHurt;
    };
    // Both fit one row type because a site is itself a building. The unfinished building can be
    // hurt while its site cannot, so damage has to go to the building.
    const Row rows[] = {{"site", placed, false}, {"unfinished building", building, true}};
    for (const Row& row : rows)
        EXPECT_EQ(Ev::AskBool(row.entity, GGL::KindQueries::CanBeHurt), row.canBeHurt) << row.name;
    EXPECT_FALSE(building->IsIdle());
    // Raising the progress to 1 is enough to make it idle, so being unfinished was the one thing
    // that held it back.
    building->SetConstructionProgress(1.0f);
    EXPECT_TRUE(building->IsIdle());
}

}  // namespace
}  // namespace EntitiesTest
