#include "logic/behaviours/leaders/Formation.h"
#include "logic/behaviours/leaders/FormationBehavior.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/SoldierWorld.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehavior.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace LeadersTest {
namespace {

using EGL::C2DVector;
using GGL::Formation::Place;

constexpr float Pi = 3.14159265f;

void ExpectNear(C2DVector actual, C2DVector expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
}

// Facing along +x, "behind" is -x and "across" is y.
TEST(FormationPlaces, TheTypesPutTheirSoldiersWhereTheyBelong) {
    const C2DVector b{1000.0f, 2000.0f};
    float facing = 0.0f;
    struct Row {
        int32_t type;
        int index;
        int count;
        C2DVector offset;
    };
    const Row rows[] = {
        // Rows of four 100 behind, the incomplete last row centred.
        {1, 0, 6, {-100, -150}}, {1, 1, 6, {-100, -50}}, {1, 2, 6, {-100, 50}}, {1, 3, 6, {-100, 150}},
        {1, 4, 6, {-200, -50}},  {1, 5, 6, {-200, 50}},
        // A wedge: places past the sixth row all share one spot.
        {3, 0, 22, {550, 0}}, {3, 2, 22, {450, 62.5f}}, {3, 21, 22, {550, 62.5f}},
        // Lines ahead and behind.
        {4, 1, 3, {200, 0}}, {7, 0, 2, {350, -87.5f}}, {8, 1, 2, {-350, 100}},
        {6, 0, 3, {300, -125}}, {6, 1, 3, {450, 0}},
        // Every other type stands on the leader's point.
        {0, 3, 6, {0, 0}}, {10, 3, 6, {0, 0}}, {-4, 0, 1, {0, 0}},
    };
    for (const Row& row : rows) {
        const C2DVector q = Place(row.type, row.index, row.count, b, 0.0f, 7, facing);
        ExpectNear(q, {b.x + row.offset.x, b.y + row.offset.y},
                   ("type " + std::to_string(row.type) + " soldier " + std::to_string(row.index)).c_str());
    }
}

TEST(FormationPlaces, TheCircleFacesOutwardsAndTheSquareTurnsWithTheLeader) {
    const C2DVector b{0.0f, 0.0f};
    const C2DVector expected[] = {{250, 0}, {0, 250}, {-250, 0}, {0, -250}};
    for (int i = 0; i < 4; ++i) {
        float facing = -1.0f;
        ExpectNear(Place(5, i, 4, b, 0.0f, 1, facing), expected[i], "circle");
        EXPECT_NEAR(facing, static_cast<float>(i) * Pi / 2.0f, 1e-5f);
    }
    // The square's first place (u = 0.625: the middle of the side ahead of
    // the leader's left), and the same turned by a quarter.
    float facing = 0.0f;
    ExpectNear(Place(2, 0, 4, b, 0.0f, 1, facing), {0, 250}, "square");
    ExpectNear(Place(2, 1, 4, b, 0.0f, 1, facing), {-250, 0}, "square, second");
    ExpectNear(Place(2, 0, 4, b, Pi / 2.0f, 1, facing), {-250, 0}, "square turned");
}

// Groups turned differently ask one after another: each place follows the
// orientation it is asked with, whatever was asked before.
TEST(FormationPlaces, EachPlaceFollowsItsOwnOrientation) {
    const C2DVector b{1000.0f, 2000.0f};
    float facing = 0.0f;
    const C2DVector ahead = Place(4, 1, 3, b, 0.0f, 1, facing);
    const C2DVector turned = Place(4, 1, 3, b, Pi / 2.0f, 1, facing);
    EXPECT_EQ(facing, Pi / 2.0f);
    const C2DVector again = Place(4, 1, 3, b, 0.0f, 1, facing);
    ExpectNear(ahead, {1200.0f, 2000.0f}, "ahead");
    ExpectNear(turned, {1000.0f, 2200.0f}, "turned");
    EXPECT_EQ(again.x, ahead.x);
    EXPECT_EQ(again.y, ahead.y);
    EXPECT_EQ(facing, 0.0f);
}

TEST(FormationPlaces, ScatteredGroupsShiftByTheirLeadersIds) {
    const C2DVector b{500.0f, 500.0f};
    float facing = 0.0f;
    for (int i = 0; i < 31; ++i) {
        // Leader 11's soldier i stands where leader 10's soldier i + 1 stands.
        ExpectNear(Place(9, i, 8, b, 0.0f, 11, facing), Place(9, i + 1, 8, b, 0.0f, 10, facing), "shift");
    }
    const C2DVector first = GGL::Formation::ChaoticOffset(0);
    ExpectNear(Place(9, 0, 8, b, 0.0f, 32, facing), {b.x + first.x, b.y + first.y}, "offset 0");
    EXPECT_EQ(first.x, -55.0f);
    EXPECT_EQ(first.y, 65.0f);
    // Turned with the leader; from the 33rd on, on the leader's point.
    ExpectNear(Place(9, 0, 40, b, Pi / 2.0f, 32, facing), {b.x - 65.0f, b.y - 55.0f}, "turned");
    ExpectNear(Place(9, 32, 40, b, 0.0f, 32, facing), b, "past the offsets");
}

// The note answers as Place through a change of each input, back and forth:
// bit for bit, facing included, with -0 told from 0.
TEST(FormationPlaces, TheNoteAnswersAsPlaceWhateverChanged) {
    struct Ask {
        int32_t type;
        int index;
        int count;
        C2DVector base;
        float orientation;
        uint32_t leaderId;
    };
    const C2DVector b{1000.0f, 2000.0f};
    const Ask asks[] = {
        {1, 5, 6, b, 0.5f, 7},
        {1, 5, 6, b, 0.5f, 7},
        {8, 5, 6, b, 0.5f, 7},
        {8, 4, 6, b, 0.5f, 7},
        {8, 4, 5, b, 0.5f, 7},
        {8, 4, 5, {1000.5f, 2000.0f}, 0.5f, 7},
        {8, 4, 5, {1000.5f, 1999.0f}, 0.5f, 7},
        {8, 4, 5, {1000.5f, 1999.0f}, 2.0f, 7},
        {9, 4, 5, b, 2.0f, 7},
        {9, 4, 5, b, 2.0f, 8},
        {5, 1, 4, b, 2.0f, 8},
        {5, 1, 4, b, 0.0f, 8},
        {5, 1, 4, b, -0.0f, 8},
        {5, 1, 4, {-0.0f, 0.0f}, -0.0f, 8},
        {5, 1, 4, {0.0f, 0.0f}, -0.0f, 8},
        {1, 5, 6, b, 0.5f, 7},
    };
    GGL::Formation::CPlaceNote note;
    for (size_t i = 0; i < std::size(asks); ++i) {
        const Ask& a = asks[i];
        float facing = 0.0f;
        float noted = 0.0f;
        const C2DVector q = Place(a.type, a.index, a.count, a.base, a.orientation, a.leaderId, facing);
        const C2DVector n = note.Place(a.type, a.index, a.count, a.base, a.orientation, a.leaderId, noted);
        EXPECT_EQ(std::bit_cast<uint32_t>(n.x), std::bit_cast<uint32_t>(q.x)) << "ask " << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(n.y), std::bit_cast<uint32_t>(q.y)) << "ask " << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(noted), std::bit_cast<uint32_t>(facing)) << "ask " << i;
    }
}

TEST(FormationPlaces, SoldiersFarBehindWalkFaster) {
    EXPECT_FLOAT_EQ(GGL::Formation::CatchUpFactor(9999.0f), 1.0f);
    EXPECT_FLOAT_EQ(GGL::Formation::CatchUpFactor(40000.0f), 1.075f);
    EXPECT_FLOAT_EQ(GGL::Formation::CatchUpFactor(250000.0f), 1.5f);
    EXPECT_FLOAT_EQ(GGL::Formation::CatchUpFactor(210000.0f), 1.5f);
}

// A group stands in its rows behind its leader, follows it when it walks and
// stays where it is when nearly in place. The soldiers' type has no idle
// animations: they just stand.
TEST(FormationBehavior, AGroupTakesUpItsRowsAndFollowsItsLeader) {
    CSoldierWorld w;
    const uint32_t leader = w.MeleeGroup({2000.0f, 3000.0f}, 6);
    const std::vector<uint32_t> soldiers = w.Soldiers(leader);
    ASSERT_EQ(soldiers.size(), 6u);
    w.Ticks(60);
    const C2DVector b = w.world.Entity(leader)->GetPosition();
    float facing = 0.0f;
    const float t = w.world.Entity(leader)->GetOrientation();
    for (size_t i = 0; i < soldiers.size(); ++i) {
        const C2DVector place = GGL::Formation::Place(1, static_cast<int>(i), 6, b, t, leader, facing);
        const C2DVector at = w.world.Entity(soldiers[i])->GetPosition();
        EXPECT_LE(at.Distance(place), 25.0f) << "soldier " << i;
        EXPECT_EQ(w.TaskState(soldiers[i]), GGL::CFormationBehavior::StandingState) << "soldier " << i;
        EXPECT_EQ(w.TaskListName(soldiers[i]), "TL_FORMATION");
    }
    // Nearly in place on free ground: the answer is the soldier's own position.
    const C2DVector before = w.world.Entity(soldiers[0])->GetPosition();
    EXPECT_EQ(w.Formation(soldiers[0]).FormationPlace(*w.world.Entity(leader)).x, before.x);

    w.SendPosition(leader, 0x11002, {3500.0f, 3000.0f});
    w.Ticks(100);
    const C2DVector b2 = w.world.Entity(leader)->GetPosition();
    EXPECT_NEAR(b2.x, 3500.0f, 50.0f);
    for (size_t i = 0; i < soldiers.size(); ++i) {
        const C2DVector place = GGL::Formation::Place(1, static_cast<int>(i), 6, b2,
                                                      w.world.Entity(leader)->GetOrientation(), leader, facing);
        EXPECT_LE(w.world.Entity(soldiers[i])->GetPosition().Distance(place), 25.0f) << "soldier " << i;
    }
}

// A place behind a wall is pulled back along the line to the leader's point.
TEST(FormationBehavior, ABlockedPlaceIsPulledBackTowardsTheLeader) {
    std::vector<std::string> rows = CLeaderWorld::DefaultRows();
    for (size_t y = 1; y + 1 < rows.size(); ++y)
        rows[y][19] = '#';
    CSoldierWorld w(rows);
    const uint32_t leader = w.MeleeGroup({2150.0f, 3050.0f}, 1);
    const uint32_t soldier = w.Soldiers(leader).front();
    w.Ticks(40);
    // Its place 100 behind the leader lies in the wall.
    const C2DVector at = w.world.Entity(soldier)->GetPosition();
    EXPECT_GE(at.x, 2000.0f);
    EXPECT_LT(at.x, 2150.0f);
    EXPECT_NEAR(at.y, 3050.0f, 30.0f);
    EXPECT_FALSE(w.world.Landscape().IsPositionBlocked(at, 1));
}

// The walking state reads and sets the speed factor on the soldier's only
// movement instead of sending 0x20022 and 0x2000E: both give the same, and a
// second movement behaviour, which would take the events too, ends the shortcut.
TEST(FormationBehavior, TheSpeedFactorShortcutAnswersAsTheEvents) {
    CSoldierWorld w;
    const uint32_t leader = w.MeleeGroup({2000.0f, 3000.0f}, 2);
    const uint32_t id = w.Soldiers(leader).front();
    EGL::CGLEEntity& soldier = *w.world.Entity(id);
    GGL::CFormationBehavior& formation = w.Formation(id);
    EGL::CMovementBehavior* movement = formation.SoleMovement();
    ASSERT_NE(movement, nullptr);
    const auto asked = [&soldier] {
        EGL::CEventGetValueFloat query(EGL::EventId::GetSpeedFactor);
        soldier.DispatchEvent(query);
        return query.GetValue();
    };
    for (const float factor : {1.0f, 1.375f, 0.5f}) {
        EGL::CEventValueFloat set(EGL::EventId::SetSpeedFactor, factor);
        soldier.DispatchEvent(set);
        EXPECT_EQ(movement->GetSpeedFactor(), asked());
        movement->SetSpeedFactor(factor * 1.5f);
        EXPECT_EQ(asked(), factor * 1.5f);
    }
    // Far behind a walking leader: faster in its steps, the factor set back after each.
    w.SendPosition(leader, 0x11002, {3500.0f, 3000.0f});
    w.Ticks(20);
    EXPECT_EQ(asked(), 0.75f);
    EXPECT_GT(soldier.GetPosition().x, 2100.0f);

    soldier.AddBehavior(new GGL::CLeaderMovement());
    EXPECT_EQ(formation.SoleMovement(), nullptr);
}

// An event handler answering every integer query with one value.
class CIntAnswer : public EGL::IEventHandler {
public:
    explicit CIntAnswer(int32_t value) : m_value(value) {}
    void Handle(QN::CEvent* event) override {
        if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event))
            query->SetValue(m_value);
    }

private:
    int32_t m_value;
};

// The soldiers read the leader's formation type from its leader behaviour
// while that alone would answer the query: they follow a changed type, and a
// second handler of the query (which would answer last) ends the shortcut.
TEST(FormationBehavior, SoldiersFollowTheTypeTheLeaderAnswers) {
    CSoldierWorld w;
    const uint32_t leader = w.MeleeGroup({2000.0f, 3000.0f}, 3);
    const std::vector<uint32_t> soldiers = w.Soldiers(leader);
    ASSERT_EQ(soldiers.size(), 3u);
    const auto expectInPlace = [&](int32_t type) {
        const EGL::CGLEEntity& l = *w.world.Entity(leader);
        for (size_t i = 0; i < soldiers.size(); ++i) {
            float facing = 0.0f;
            const C2DVector place =
                Place(type, static_cast<int>(i), 3, l.GetPosition(), l.GetOrientation(), leader, facing);
            EXPECT_LE(w.world.Entity(soldiers[i])->GetPosition().Distance(place), 25.0f)
                << "type " << type << " soldier " << i;
        }
    };
    for (const int32_t type : {4, 1, 8}) {
        EGL::CEventValueInt set(GGL::BattleEvents::SetFormationType, type);
        w.Send(leader, set);
        w.Ticks(60);
        expectInPlace(type);
    }
    w.world.Entity(leader)->AddEventHandler(GGL::BattleEvents::GetFormationType, new CIntAnswer(4));
    w.Ticks(60);
    expectInPlace(4);
}

// An event handler answering every position query with one position.
class CPositionAnswer : public EGL::IEventHandler {
public:
    explicit CPositionAnswer(C2DVector position) : m_position(position) {}
    void Handle(QN::CEvent* event) override {
        if (auto* query = dynamic_cast<EGL::CEventGetPosition*>(event))
            query->SetPosition(m_position);
    }

private:
    C2DVector m_position;
};

// An event handler that does nothing.
class CNoAnswer : public EGL::IEventHandler {
public:
    void Handle(QN::CEvent* /*event*/) override {}
};

// The soldiers read the leader's way point from its movement, step their
// movements and have them take the place from their formation behaviour
// without events, each while it alone would take the event: a second handler
// (which answers last) ends the shortcut, and the soldiers go where it says.
TEST(FormationBehavior, SoldiersFollowThePlacesTheEventsAnswer) {
    CSoldierWorld w;
    const uint32_t leader = w.MeleeGroup({2000.0f, 3000.0f}, 3);
    const std::vector<uint32_t> soldiers = w.Soldiers(leader);
    ASSERT_EQ(soldiers.size(), 3u);
    w.Ticks(60);
    const C2DVector point{2600.0f, 3000.0f};
    w.world.Entity(leader)->AddEventHandler(0x1100E, new CPositionAnswer(point));
    w.Ticks(80);
    const EGL::CGLEEntity& l = *w.world.Entity(leader);
    EXPECT_LE(l.GetPosition().Distance({2000.0f, 3000.0f}), 25.0f);
    for (size_t i = 0; i < soldiers.size(); ++i) {
        float facing = 0.0f;
        const C2DVector place = Place(1, static_cast<int>(i), 3, point, l.GetOrientation(), leader, facing);
        EXPECT_LE(w.world.Entity(soldiers[i])->GetPosition().Distance(place), 25.0f) << "soldier " << i;
    }

    // The last soldier is sent elsewhere by a second place handler while the
    // group walks back to its leader's point.
    const C2DVector elsewhere{2300.0f, 3400.0f};
    w.world.Entity(soldiers[2])->AddEventHandler(0x1101E, new CPositionAnswer(elsewhere));
    w.world.Entity(soldiers[1])->AddEventHandler(EGL::EventId::AdvanceMovement, new CNoAnswer());
    w.world.Entity(leader)->AddEventHandler(0x1100E, new CPositionAnswer(l.GetPosition()));
    w.Ticks(80);
    // The second soldier steps through the event, which its movement answers first.
    for (size_t i = 0; i < 2; ++i) {
        float facing = 0.0f;
        const C2DVector place = Place(1, static_cast<int>(i), 3, l.GetPosition(), l.GetOrientation(), leader, facing);
        EXPECT_LE(w.world.Entity(soldiers[i])->GetPosition().Distance(place), 25.0f) << "soldier " << i;
    }
    EXPECT_LE(w.world.Entity(soldiers[2])->GetPosition().Distance(elsewhere), 1.0f);
}

// The way point read from a leader's movement is that leader's: asked of
// another leader and back, the answer follows the leader asked, as its
// 0x1100E event answers (a soldier far from another group's point goes to it).
TEST(FormationBehavior, TheWayPointShortcutFollowsTheLeaderAsked) {
    CSoldierWorld w;
    const uint32_t own = w.MeleeGroup({2000.0f, 3000.0f}, 1);
    const uint32_t other = w.MeleeGroup({3500.0f, 3000.0f}, 1);
    const uint32_t soldier = w.Soldiers(own).front();
    w.Ticks(60);
    w.SendPosition(other, 0x11002, {3500.0f, 2000.0f});
    w.Ticks(5);
    GGL::CFormationBehavior& formation = w.Formation(soldier);
    EGL::CGLEEntity& otherLeader = *w.world.Entity(other);
    const auto wayPoint = [&otherLeader] {
        EGL::CEventGetPosition query(0x1100E);
        query.SetPosition(otherLeader.GetPosition());
        otherLeader.DispatchEvent(query);
        return query.GetPosition();
    };
    const C2DVector ownPlace = formation.FormationPlace(*w.world.Entity(own));
    for (int round = 0; round < 2; ++round) {
        const C2DVector expected = wayPoint();
        ASSERT_GT(expected.Distance(otherLeader.GetPosition()), 1.0f) << "the other leader walks";
        ExpectNear(formation.FormationPlace(otherLeader), expected, "the other leader's point");
        ExpectNear(formation.FormationPlace(*w.world.Entity(own)), ownPlace, "the own place");
    }
}

}  // namespace
}  // namespace LeadersTest
