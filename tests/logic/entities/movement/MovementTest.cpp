/*
 * Drives movement behaviors from creation to whole walks, formation places and saving in the
 * middle of a walk. The early tests check kinds, props, grid rounding and search penalties on bare
 * objects. For the others, MoverType registers a unit type, Create makes a unit of it, MoveTo
 * dispatches the move event and Ticks carries the walk on, while Movement and Mover reach the
 * unit's behavior and entity. FormationWorld sets up a task list before the world starts, since a
 * soldier's next way point can depend on it. ReadUnit turns saved bytes into a second unit to
 * compare with the walking one.
 */
#include "../DorvainTestSupport.h"
#include "../EntitiesTestSupport.h"

#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/movement/GridPosition.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"

#include "logic/interfaces/events/CommandIds.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using EntitiesTest::EntitiesWorld;

constexpr uint32_t PathMove = 0x1100D;

// Adds movers to the entities world; a test first makes a type, then a unit of it, and only then
// gives orders by the unit's id.
class MovementWorld : public EntitiesWorld {
protected:
    // A unit type with the movement kind given; props when speed > 0.
    uint32_t MoverType(uint32_t movementClass, float speed = 60.0f) {
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CEvadingEntity::ClassId;
        props->accessCategory = 1;
        if (speed > 0.0f) {
            auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
            movement->behaviorClass = movementClass;
            movement->speed = speed;
            movement->rotationSpeed = 18.0f;
            props->AddBehaviorProps(std::move(movement));
        } else {
            // Plain behavior props name the class but carry no speed, so the behavior keeps the
            // one it was constructed with.
            auto movement = std::make_unique<EGL::CGLEBehaviorProps>();
            movement->behaviorClass = movementClass;
            props->AddBehaviorProps(std::move(movement));
        }
        // Every call takes a new type number, so types made earlier in a test keep their own
        // props.
        const uint32_t type = m_nextType++;
        m_props.SetProps(type, std::move(props));
        return type;
    }
    GGL::CBehaviorDefaultMovement& Movement(uint32_t id) {
        auto* entity = EGL::GetEntityByID(id);
        // The entity is tested in the loop condition, so an unknown id falls through to the
        // failure below instead of being dereferenced.
        for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i) {
            if (auto* movement = dynamic_cast<GGL::CBehaviorDefaultMovement*>(entity->GetBehavior(i)))
                return *movement;
        }
        ADD_FAILURE() << "no movement on " << id;
        // A reference has to be returned even after the failure is recorded, as ADD_FAILURE does
        // not end the test. The stand-alone object is static so that it outlives the call.
        static GGL::CBehaviorDefaultMovement none;
        return none;
    }
    // The id must belong to an existing moving entity: the result of the cast is dereferenced at
    // once.
    EGL::CMovingEntity& Mover(uint32_t id) { return *dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(id)); }
    void MoveTo(uint32_t id, EGL::C2DVector target) {
        EGL::CEventPosition move(PathMove, target);
        // The event is handled during this call, so the pathing state can be checked before the
        // first tick.
        EGL::GetEntityByID(id)->DispatchEvent(move);
    }
};

TEST(MovementKinds, ClassIdsAndPathObjects) {
    const struct {
        uint32_t classId;
        uint32_t pathClass;
    } rows[] = {
        {GGL::CBehaviorDefaultMovement::ClassId, EGL::CPath::ClassId},
        {GGL::CDorvainMovement::ClassId, GGL::CWorkerPath::ClassId},
        {GGL::CSoldierMovement::ClassId, GGL::CSoldierPath::ClassId},
        {GGL::CLeaderMovement::ClassId, GGL::CLeaderPath::ClassId},
        {GGL::CBehaviorAnimalMovement::ClassId, EGL::CPath::ClassId},
    };
    for (const auto& row : rows) {
        std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(row.classId));
        auto* movement = dynamic_cast<GGL::CBehaviorDefaultMovement*>(object.get());
        ASSERT_NE(movement, nullptr) << std::hex << row.classId;
        EXPECT_EQ(movement->GetClassIdentifier(), row.classId);
        // Read before SetProps, so these are the values a newly constructed behavior has: no fine
        // way point and an empty coarse cache with its index on the last of 32 slots.
        EXPECT_EQ(movement->GetFineWayPointIndex(), -1);
        EXPECT_EQ(movement->GetCoarsePath().count, 0u);
        EXPECT_EQ(movement->GetCoarsePath().index, 31u);
        movement->SetProps(nullptr);
        ASSERT_NE(movement->GetFinePath(), nullptr);
        EXPECT_EQ(movement->GetFinePath()->GetClassIdentifier(), row.pathClass);
        EXPECT_FLOAT_EQ(movement->GetRotationSpeed(), 1.8f);
    }
}

TEST(MovementProps, RotationSpeedReadInDegrees) {
    // Negative angles have a full turn added: -90 becomes 270 degrees, or 4.712389, and -360
    // becomes 0. 360 itself stays a full turn of 6.2831855, while angles beyond one turn either
    // way, such as 400 and -400, give 0.
    const struct {
        const char* text;
        float radians;
    } rows[] = {{"90", 1.5707964f}, {"-90", 4.712389f}, {"360", 6.2831855f}, {"-360", 0.0f},
                {"400", 0.0f},      {"-400", 0.0f},     {"0", 0.0f}};
    for (const auto& row : rows) {
        EGL::CMovementBehaviorProps props;
        const std::string xml = std::string("<root><Speed>320</Speed><RotationSpeed>") + row.text +
                                "</RotationSpeed></root>";
        ASSERT_TRUE(EntitiesTest::ReadXml(xml, props)) << row.text;
        EXPECT_NEAR(props.rotationSpeed, row.radians, 1e-5f) << row.text;
        EXPECT_FLOAT_EQ(props.speed, 320.0f);
    }
}

TEST(GridPosition, ModesAndRandom) {
    // A cell is 100 units wide. Mode 0 takes the nearest cell line (149 gives 1, 150 gives 2),
    // mode 1 rounds up (101 gives 2, but exactly 100 stays 1) and mode 2 rounds down, also below
    // zero (-1 gives -1). For -51 in mode 7, rounding to nearest and rounding down agree on -1.
    const struct {
        float v;
        int mode;
        int32_t cell;
    } rows[] = {{149.0f, 0, 1}, {150.0f, 0, 2}, {101.0f, 1, 2}, {100.0f, 1, 1},
                {199.0f, 2, 1}, {-1.0f, 2, -1}, {-49.0f, 0, 0}, {-51.0f, 7, -1}};
    for (const auto& row : rows)
        EXPECT_EQ(GGL::WorldToGridCoordinate(row.v, row.mode), row.cell) << row.v << " " << row.mode;
    // Positions of damaged saves, far beyond any map.
    for (int mode : {0, 1, 2}) {
        // Results are held within 2^24 cells either way, because converting a float beyond the
        // integer's range is undefined in C++. NaN compares with nothing, so it needs a fixed
        // answer too, here the lower bound.
        EXPECT_EQ(GGL::WorldToGridCoordinate(-4.7e22f, mode), -(1 << 24)) << mode;
        EXPECT_EQ(GGL::WorldToGridCoordinate(3.0e20f, mode), 1 << 24) << mode;
        EXPECT_EQ(GGL::WorldToGridCoordinate(std::numeric_limits<float>::quiet_NaN(), mode), -(1 << 24)) << mode;
        EXPECT_EQ(GGL::WorldToGridCoordinate(-std::numeric_limits<float>::infinity(), mode), -(1 << 24)) << mode;
    }
    int32_t x = 0;
    int32_t y = 0;
    // Both axes use the same mode: 2.5 rounds to 3 and 3.49 rounds to 3.
    GGL::WorldToGridPosition({250.0f, 349.0f}, x, y, 0);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(GGL::GetRandomFloat(), 0.0f);
}

TEST(UnitSearchContext, RaisesOnlyCellsInsideTheGrid) {
    GGL::SUnitSearchContext grid;
    // The centre of the window: with 32 cells before it and 31 after, columns and rows 8 to 71 are
    // inside.
    grid.x0 = 40;
    grid.y0 = 40;
    // Raise covers the 2 x 2 cells starting at the one given, here columns 71 and 72 and rows 40
    // and 41. The part outside is dropped, and Penalty answers 0 there.
    grid.Raise(40 + 31, 40, 100);  // column 31: its right neighbour lies outside
    EXPECT_EQ(grid.Penalty(71, 40), 100);
    EXPECT_EQ(grid.Penalty(71, 41), 100);
    EXPECT_EQ(grid.Penalty(72, 40), 0);
    grid.Raise(40 - 33, 40, 1000);  // column -33 and -32: only -32 is inside
    EXPECT_EQ(grid.Penalty(7, 40), 0);
    EXPECT_EQ(grid.Penalty(8, 40), 1000);
    // Cells 7 and 8 of rows 40 and 41 are asked for. Column 7 reads as 0 by itself, so counting it
    // would make the lowest 0 rather than 1000.
    EXPECT_EQ(grid.LowestOfFour(7, 40), 1000);  // of the cells inside
    // Column 70 was never raised, so its 0 wins over the 100 of column 71.
    EXPECT_EQ(grid.LowestOfFour(70, 40), 0);
    // A cell keeps the highest penalty it was given, so overlapping units do not depend on the
    // order they are entered in.
    grid.Raise(71, 40, 50);  // never lowered
    EXPECT_EQ(grid.Penalty(71, 40), 100);
    grid.Raise(200, 200, 1000);
    EXPECT_EQ(grid.Penalty(200, 200), 0);
}

TEST_F(MovementWorld, SpeedSixtyCoversSixUnitsPerTurn) {
    for (float speed : {60.0f, 0.0f}) {  // 0: no movement props, the constructor's 60
        const uint32_t id = Create(MoverType(GGL::CDorvainMovement::ClassId, speed), {1050.0f, 1050.0f});
        MoveTo(id, {2050.0f, 1050.0f});
        // No turn has passed yet: the order alone switches pathing on and sets the task state.
        EXPECT_TRUE(Movement(id).IsPathingUsed());
        EXPECT_EQ(Mover(id).GetTaskState(), GGL::CBehaviorDefaultMovement::PathMovingState);
        const EGL::C2DVector before = Mover(id).GetPosition();
        Ticks(1);
        // One turn covers a tenth of the speed, so 60 gives 6 units. The distance is measured from
        // the position after the order, which leaves out anything before this tick.
        EXPECT_NEAR(Mover(id).GetPosition().Distance(before), 6.0f, 1e-3f) << speed;
    }
}

TEST_F(MovementWorld, WalksToTheTargetExactly) {
    const uint32_t id = Create(MoverType(GGL::CDorvainMovement::ClassId, 600.0f), {1050.0f, 1050.0f});
    // Not a multiple of 100 on either axis, so ending on a cell's corner would not pass for
    // arriving.
    const EGL::C2DVector target{2230.0f, 1770.0f};
    MoveTo(id, target);
    // The straight way is about 1382 units, which at 60 a turn takes 24 turns; the rest is room
    // for a way that is not straight.
    Ticks(60);
    EXPECT_FLOAT_EQ(Mover(id).GetPosition().x, target.x);
    EXPECT_FLOAT_EQ(Mover(id).GetPosition().y, target.y);
    EXPECT_NE(Mover(id).GetMovementState(), EGL::CMovingEntity::MovementMoving);
}

TEST_F(MovementWorld, SeventeenthAdvanceReplansAndResetsTheCount) {
    const uint32_t id = Create(MoverType(GGL::CDorvainMovement::ClassId, 60.0f), {1050.0f, 1050.0f});
    // 4000 units at 6 a turn need more than 660 turns, so the unit is still walking when the loop
    // below gives up after 400, and a count of 0 cannot come from arriving.
    MoveTo(id, {5050.0f, 1050.0f});
    Ticks(1);
    int32_t highest = 0;
    bool reset = false;
    for (int turn = 0; turn < 400 && !reset; ++turn) {
        const int32_t before = Movement(id).GetMovedFineWaypoints();
        Ticks(1);
        highest = std::max(highest, Movement(id).GetMovedFineWaypoints());
        // The count is read on both sides of a single tick, so only a drop straight from 16 to 0
        // qualifies. A count that went on to 17 would show in the highest value.
        reset = before == 16 && Movement(id).GetMovedFineWaypoints() == 0;
    }
    EXPECT_TRUE(reset);
    EXPECT_EQ(highest, 16);
}

}  // namespace

namespace {

GGL::CEvadingEntity* ReadUnit(const std::vector<uint8_t>& bytes) {
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the stream at its end; reading has to start from the first byte.
    stream.SetPosition(0);
    auto* unit = new GGL::CEvadingEntity;
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    // Foreign behaviors are looked for only after a successful read. A unit that had some is
    // refused as well, even though they have been removed by then.
    if (!reader->Deserialize(&stream, unit) || unit->RemoveForeignBehaviors() > 0) {
        // The unit is disposed of through Kill, not delete, and a caller that gets one has to do
        // the same.
        unit->Kill(false);
        return nullptr;
    }
    return unit;
}

TEST_F(MovementWorld, AUnitSavedMidWalkReadsBackWithItsPaths) {
    for (uint32_t kind : {GGL::CDorvainMovement::ClassId, GGL::CSoldierMovement::ClassId,
                          GGL::CLeaderMovement::ClassId, GGL::CBehaviorAnimalMovement::ClassId}) {
        const uint32_t id = Create(MoverType(kind, 300.0f), {1050.0f, 1050.0f}, 3);
        MoveTo(id, {5050.0f, 4050.0f});
        // Five turns at 30 units cover at most 150 of the 5000 to the target, so the unit is saved
        // with its paths in use.
        Ticks(5);
        // Refers to the live unit, not to a copy. No tick may come between saving and the
        // comparisons, or the two would differ for that reason alone.
        const GGL::CBehaviorDefaultMovement& walking = Movement(id);
        const std::vector<uint8_t> bytes = EntitiesTest::Save(Unit(id));
        GGL::CEvadingEntity* read = ReadUnit(bytes);
        ASSERT_NE(read, nullptr) << std::hex << kind;
        // MoverType gives a type one behavior, so the movement is the first.
        auto* movement = dynamic_cast<GGL::CBehaviorDefaultMovement*>(read->GetBehavior(0));
        ASSERT_NE(movement, nullptr);
        movement->SetPropsAfterLoad(nullptr);
        EXPECT_EQ(movement->GetClassIdentifier(), kind);
        ASSERT_NE(movement->GetFinePath(), nullptr);
        EXPECT_EQ(movement->GetFinePath()->GetClassIdentifier(), walking.GetFinePath()->GetClassIdentifier());
        EXPECT_EQ(movement->GetFinePath()->wayPoints.size(), walking.GetFinePath()->wayPoints.size());
        EXPECT_EQ(movement->GetFineWayPointIndex(), walking.GetFineWayPointIndex());
        EXPECT_EQ(movement->GetMovedFineWaypoints(), walking.GetMovedFineWaypoints());
        EXPECT_EQ(movement->GetCoarsePath().count, walking.GetCoarsePath().count);
        EXPECT_EQ(movement->GetCoarsePath().index, walking.GetCoarsePath().index);
        // Compares the whole array, not just the slots in use, so the saved record has to bring
        // back stale way points as well.
        EXPECT_EQ(std::memcmp(movement->GetCoarsePath().points, walking.GetCoarsePath().points,
                              sizeof(walking.GetCoarsePath().points)),
                  0);
        // The animal kind uses the plain engine path, which has no owner to compare; the cast
        // yields null for it and the check is left out.
        if (const auto* bound = dynamic_cast<const GGL::CPath*>(movement->GetFinePath())) {
            EXPECT_EQ(bound->entityId, static_cast<int32_t>(id));
            EXPECT_EQ(bound->playerId, 3);
        }
        read->Kill(false);
    }
}

}  // namespace

namespace {

// The movement world with the task list "TL_FORMATION" read from the test data.
class FormationWorld : public MovementWorld {
protected:
    void SetUp() override {
        // The directory and the name table have to be in place before the base SetUp, as the world
        // takes its task lists from them when it starts.
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(
            (QNTest::TestDataDir() / "logic" / "entities").string().c_str(), false, {});
        // With 0 the table picks the id itself; the first name gets 1, which a later test relies
        // on.
        m_listNames->AddID("TL_FORMATION", 0);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_listNames.get());
        MovementWorld::SetUp();
    }
    void TearDown() override {
        MovementWorld::TearDown();
        // Cleared after the world is gone and before the fixture frees the names, since the table
        // is registered by plain pointer.
        EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }

    // Owns the names for as long as the registered pointer is in use.
    QN::TReleasePtr<QN::CIDManagerEx> m_listNames{QN::CIDManagerEx::Create()};
};

TEST_F(FormationWorld, SoldierInFormationListTakesItsPlaceWithoutASearch) {
    const uint32_t formation = EGL::GetTaskListMgr()->GetTaskListID("TL_FORMATION");
    ASSERT_NE(formation, 0u);
    const EGL::C2DVector place{2500.0f, 1800.0f};
    // Each of the last two rows lacks one condition: the soldier has no formation list, or the
    // unit in the list is a leader. Neither may ask for a place.
    const struct {
        const char* name;
        uint32_t movementClass;
        bool inFormation;
        bool expectPlace;
    } rows[] = {{"soldier in formation", GGL::CSoldierMovement::ClassId, true, true},
                {"soldier without the list", GGL::CSoldierMovement::ClassId, false, false},
                {"leader in formation", GGL::CLeaderMovement::ClassId, true, false}};
    float x = 1000.0f;
    for (const auto& row : rows) {
        const uint32_t id = Create(MoverType(row.movementClass), {x, 1000.0f});
        x += 500.0f;
        ASSERT_NE(id, 0u) << row.name;
        EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
        int asked = 0;
        unit->AddEventHandler(GGL::MovementEvents::GetFormationPlace,
                              new EntitiesTest::CFunctionHandler([&asked, place](QN::CEvent* event) {
                                  // Counting the calls tells a place that was asked for from one
                                  // that was reached by chance; the answer goes back inside the
                                  // event itself.
                                  ++asked;
                                  static_cast<EGL::CEventGetPosition*>(event)->SetPosition(place);
                              }));
        if (row.inFormation)
            unit->SetTaskListByID(formation, false);
        // The place is asked for only while there is no fine path, so each row has to start
        // without one.
        ASSERT_LT(Movement(id).GetFineWayPointIndex(), 0) << row.name;
        const EGL::C2DVector next = Movement(id).GetNextWayPoint();
        EXPECT_EQ(asked, row.expectPlace ? 1 : 0) << row.name;
        EXPECT_EQ(next.x == place.x && next.y == place.y, row.expectPlace) << row.name;
    }
}

TEST_F(FormationWorld, SoldierWithAFinePathKeepsIt) {
    const uint32_t id = Create(MoverType(GGL::CSoldierMovement::ClassId), {1000.0f, 1000.0f});
    EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
    MoveTo(id, {1000.0f, 5000.0f});
    // Planned directly, because the order alone has not been followed by a tick.
    Movement(id).PlanFinePath();
    ASSERT_GE(Movement(id).GetFineWayPointIndex(), 0);
    unit->SetTaskListByID(EGL::GetTaskListMgr()->GetTaskListID("TL_FORMATION"), false);
    // Checked again after the change of list: had the change dropped the path, the query below
    // would be allowed and the test would prove nothing.
    ASSERT_GE(Movement(id).GetFineWayPointIndex(), 0);
    int asked = 0;
    unit->AddEventHandler(GGL::MovementEvents::GetFormationPlace,
                          new EntitiesTest::CFunctionHandler([&asked](QN::CEvent*) { ++asked; }));
    Movement(id).GetNextWayPoint();
    EXPECT_EQ(asked, 0);
}

}  // namespace

namespace {

// A later world may number its lists otherwise (its manager perhaps at the
// old one's address): the formation list is found again.
TEST_F(FormationWorld, ANewWorldFindsItsOwnFormationList) {
    // Makes a new soldier in whichever world exists at the time of the call, so it can be used
    // again after the world is rebuilt.
    const auto asks = [this](uint32_t list) {
        const uint32_t id = Create(MoverType(GGL::CSoldierMovement::ClassId), {1000.0f, 1000.0f});
        EGL::GetEntityByID(id)->SetTaskListByID(list, false);
        return static_cast<GGL::CSoldierMovement&>(Movement(id)).AsksFormationPlace();
    };
    ASSERT_EQ(EGL::GetTaskListMgr()->GetTaskListID("TL_FORMATION"), 1u);
    EXPECT_TRUE(asks(1));
    // Calls the base fixture's TearDown only, so the directory with the task list stays registered
    // for the next world.
    MovementWorld::TearDown();
    // Id 1 has no name (an empty list); the formation list is 2.
    QN::TReleasePtr<QN::CIDManagerEx> names{QN::CIDManagerEx::Create()};
    names->AddID("TL_FORMATION", 2);
    // Exchanged while no world exists, so the next one reads the new numbering from its start.
    EGL::SetIDTable(EGL::EIDTable::TaskLists, names.get());
    MovementWorld::SetUp();
    ASSERT_EQ(EGL::GetTaskListMgr()->GetTaskListID("TL_FORMATION"), 2u);
    // Id 1 was the formation list a moment ago; an id remembered from the first world would
    // wrongly answer true here and false for 2.
    EXPECT_FALSE(asks(1));
    EXPECT_TRUE(asks(2));
    MovementWorld::TearDown();
    // The fixture's names go back before the local table is freed at the end of the test, and a
    // world is started again because the fixture's TearDown expects one.
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_listNames.get());
    MovementWorld::SetUp();
}

// Nothing answers the formation query: the soldier stays where it is rather than heading for (0, 0).
TEST_F(FormationWorld, AnUnansweredFormationQueryKeepsTheSoldierInPlace) {
    // Placed away from the origin, so an answer left at zero could not be taken for the soldier's
    // own position.
    const uint32_t id = Create(MoverType(GGL::CSoldierMovement::ClassId), {1200.0f, 1300.0f});
    EGL::GetEntityByID(id)->SetTaskListByID(EGL::GetTaskListMgr()->GetTaskListID("TL_FORMATION"), false);
    const EGL::C2DVector next = Movement(id).GetNextWayPoint();
    EXPECT_FLOAT_EQ(next.x, 1200.0f);
    EXPECT_FLOAT_EQ(next.y, 1300.0f);
}

}  // namespace
