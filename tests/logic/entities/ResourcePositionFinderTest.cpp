// The work spots at resources: circles and lines, the units already there
// (answering their spot on 0x14007), blocked ground and the passes.
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/PositionAtCircularResourceFinder.h"
#include "logic/entities/PositionAtLinearResourceFinder.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/interfaces/EventValue.h"
#include "logic/world/AsciiWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using EGL::C2DVector;

// Answers the unit's spot to 0x14007 and counts the questions.
class CSpotAnswer final : public EGL::IEventHandler {
public:
    // The counter belongs to the caller and must outlive the handler, which keeps just the
    // pointer.
    CSpotAnswer(float spot, int* asked) : m_spot(spot), m_asked(asked) {}
    void Handle(QN::CEvent* event) override {
        ++*m_asked;
        // The cast is unchecked, so this handler may be registered only for an event that really
        // is a CEventGetValueFloat.
        static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(m_spot);
    }

private:
    float m_spot;
    int* m_asked;
};

// A radius above 0 describes a circle. With radius 0 the two ends describe a line, and equal ends
// leave no shape at all, so no finder is made for the type.
std::unique_ptr<GGL::CResourceDoodadProperties> Shape(float radius, C2DVector start, C2DVector end) {
    auto pile = std::make_unique<GGL::CResourceDoodadProperties>();
    pile->entityClass = GGL::CResourceDoodad::ClassId;
    pile->accessCategory = 4;
    pile->radius = radius;
    pile->lineStart = start;
    pile->lineEnd = end;
    return pile;
}

// A 20 x 20 open map; the cell 'B' is walled in with one ring of open cells
// around it, so that nothing 300 away is free and reachable.
class ResourceFinders : public testing::Test {
protected:
    ResourceFinders()
        : w({"####################", "#..................#", "#..................#", "#..................#",
             "#..................#", "#.....A............#", "#..................#", "#..................#",
             "#..................#", "#..................#", "#..................#", "#..................#",
             "#........#####.....#", "#........#...#.....#", "#........#.B.#.....#", "#........#...#.....#",
             "#........#####.....#", "#..................#", "#..................#", "####################"}) {
        m_round = w.AddType("XD_Round", Shape(300.0f, {}, {}));
        m_line = w.AddType("XD_Line", Shape(0.0f, {-200.0f, 0.0f}, {200.0f, 0.0f}));
        // Both ends are the same point away from the origin, so it is their equality and not a
        // zero value that makes this no line.
        m_none = w.AddType("XD_None", Shape(0.0f, {50.0f, 50.0f}, {50.0f, 50.0f}));
        auto tree = std::make_unique<GGL::CEntityProperties>();
        tree->accessCategory = 5;
        // The tree has no shape of its own; its finder comes from the pile type named here.
        tree->resourceEntity = m_round;
        m_tree = w.AddType("XD_TestTree", std::move(tree));
        m_unit = w.UnitType(GGL::CDorvainMovement::ClassId);
    }
    // Builds a new finder on each call, so nothing found earlier is carried over. The result is
    // null for id 0 or a type without a shape, and must be tested before use where that can
    // happen.
    std::unique_ptr<GGL::CPositionAtResourceFinder> Finder(uint32_t id) { return GGL::CPositionAtResourceFinder::Create(id); }
    // A unit at the resource on the spot; its questions are counted in `asked`.
    uint32_t Worker(uint32_t resource, float spot, C2DVector at) {
        // The attachment is what makes the finder ask this unit, and the handler's answer decides
        // which spot counts as taken. The position given in `at` need not match that spot.
        const uint32_t id = w.Create(m_unit, at);
        EGL::AttachEntity(&w.Entity(id)->GetAttachable(), GGL::ATTACHMENT_SERF_RESOURCE.GetFixedID(), resource, 0, 0);
        w.Entity(id)->AddEventHandler(0x14007, new CSpotAnswer(spot, &asked));
        return id;
    }

    LogicTest::CAsciiWorld w;
    uint32_t m_round = 0;
    uint32_t m_line = 0;
    uint32_t m_none = 0;
    uint32_t m_tree = 0;
    uint32_t m_unit = 0;
    int asked = 0;
};

TEST_F(ResourceFinders, TheShapeChoosesTheFinderAndATreeUsesItsResourceEntity) {
    const C2DVector at = w.Place('A');
    EXPECT_NE(dynamic_cast<GGL::CPositionAtCircularResourceFinder*>(Finder(w.Create(m_round, at, 0)).get()), nullptr);
    EXPECT_NE(dynamic_cast<GGL::CPositionAtLinearResourceFinder*>(Finder(w.Create(m_line, at, 0)).get()), nullptr);
    EXPECT_EQ(Finder(w.Create(m_none, at, 0)), nullptr);
    const uint32_t tree = w.Create(m_tree, at, 0);
    EXPECT_NE(dynamic_cast<GGL::CPositionAtCircularResourceFinder*>(Finder(tree).get()), nullptr);
    EXPECT_TRUE(GGL::CPositionAtResourceFinder::HasResourceShape(tree));
    EXPECT_FALSE(GGL::CPositionAtResourceFinder::HasResourceShape(w.Create(w.ObjectType(), at, 0)));
    EXPECT_EQ(Finder(0), nullptr);
}

// A circle's parameter is an angle in radians: angle 0 on a resource turned by a quarter
// (1.5707964) lies 300 along y instead of x. A line's parameter runs from 0 at its start to 1 at
// its end, here 200 along x. A negative parameter gives (-100, -100) for both.
TEST_F(ResourceFinders, SpotsTurnWithTheResourceAndANegativeOneIsOffTheMap) {
    const C2DVector at = w.Place('A');
    const uint32_t round = w.Create(m_round, at, 0);
    const uint32_t line = w.Create(m_line, at, 0);
    w.Entity(round)->SetOrientation(1.5707964f);
    for (uint32_t id : {round, line}) {
        const C2DVector off = Finder(id)->GetPositionAt(-1.0f);
        EXPECT_FLOAT_EQ(off.x, -100.0f);
        EXPECT_FLOAT_EQ(off.y, -100.0f);
    }
    const C2DVector spot = Finder(round)->GetPositionAt(0.0f);
    EXPECT_NEAR(spot.x, at.x, 0.01f);
    EXPECT_NEAR(spot.y, at.y + 300.0f, 0.01f);
    const C2DVector end = Finder(line)->GetPositionAt(1.0f);
    EXPECT_NEAR(end.x, at.x + 200.0f, 0.01f);
}

TEST_F(ResourceFinders, ACircleAnswersTheFreeCandidateNearestTheUnitsDirection) {
    const C2DVector at = w.Place('A');
    const uint32_t round = w.Create(m_round, at, 0);
    // The unit's angle from the circle's centre (taken unchanged: 0, 0) is about 1.44.
    const uint32_t unit = w.Create(m_unit, {200.0f, 1500.0f});
    // The seven candidates are 2 pi / 7 = 0.8975979 apart. The second step, 1.795, is about 0.36
    // from the unit's 1.44, while the first is about 0.54 away and so comes next once the second
    // is taken.
    EXPECT_FLOAT_EQ(Finder(round)->FindFreeParameter(*w.Entity(unit)), 2.0f * 0.8975979f);
    // That spot taken: the next nearest of the seven.
    Worker(round, 2.0f * 0.8975979f, at);
    EXPECT_FLOAT_EQ(Finder(round)->FindFreeParameter(*w.Entity(unit)), 0.8975979f);
}

// Around 'B' a spot 300 away is in the wall or beyond it, so each search runs through its passes
// without success. The circle then reports -1, but the line falls back to parameter 0, even when a
// unit already holds it. Callers can't tell that fallback from a free start.
TEST_F(ResourceFinders, AFullyTakenCircleGivesUpAfterSixPassesALineAnswersItsStart) {
    const C2DVector walled = w.Place('B');
    const uint32_t round = w.Create(m_round, walled, 0);
    const uint32_t unit = w.Create(m_unit, walled);
    Worker(round, 5.0f, walled);
    EXPECT_FLOAT_EQ(Finder(round)->FindFreeParameter(*w.Entity(unit)), -1.0f);
    EXPECT_EQ(asked, 6) << "one question per pass of seven candidates";

    // The counter is shared by every Worker of the fixture, so the circle's six questions are
    // dropped before the line is measured.
    asked = 0;
    // Along the box's eastern wall: every spot is a wall or outside the unit's sector.
    const uint32_t line = w.Create(w.AddType("XD_WallLine", Shape(0.0f, {300.0f, -400.0f}, {300.0f, 400.0f})),
                                   walled, 0);
    // Nobody there: the start, whatever the ground.
    EXPECT_FLOAT_EQ(Finder(line)->FindFreeParameter(*w.Entity(unit)), 0.0f);
    // With one unit attached the line does examine its spots, which the six questions show, and
    // still ends at 0.
    Worker(line, 0.0f, walled);
    EXPECT_FLOAT_EQ(Finder(line)->FindFreeParameter(*w.Entity(unit)), 0.0f);
    EXPECT_EQ(asked, 6) << "one question per pass";
}

TEST_F(ResourceFinders, ALineSkipsTheSpotsOfItsUnitsOnOpenGround) {
    const C2DVector at = w.Place('A');
    const uint32_t line = w.Create(m_line, at, 0);
    const uint32_t unit = w.Create(m_unit, at);
    Worker(line, 0.0f, at);
    // 0.14285715 is 1/7, the next step after the taken start. On this line of 400 units that is
    // about 57 further on.
    EXPECT_FLOAT_EQ(Finder(line)->FindFreeParameter(*w.Entity(unit)), 0.14285715f);
}

// New properties start with all four values at 0, which stands for no pile type, amount or effect.
// The lookup returns the tree's record but null for the pile type, so its result must be checked
// before reading.
TEST_F(ResourceFinders, NatureObjectsReadTheirFourValuesAndUnknownNamesAsZero) {
    GGL::CEntityProperties props;
    EXPECT_EQ(props.resourceEntity, 0u);
    EXPECT_EQ(props.resourceAmount, 0u);
    EXPECT_EQ(props.summerEffect, 0u);
    EXPECT_EQ(props.winterEffect, 0u);
    EXPECT_EQ(GGL::GetEntityPropertiesOfType(m_tree)->resourceEntity, m_round);
    EXPECT_EQ(GGL::GetEntityPropertiesOfType(m_round), nullptr);
}

}  // namespace
