/*
 * Runs a live world turn by turn and counts the in-range events that its distance checks post. A
 * poster installed as the world's trigger system records them and can call back into the checks
 * while they are running. A watched entity comes up once in ten turns, so the tests mostly count
 * over whole cycles of ten.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/DistanceChecks.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/EngineEvents.h"

#include <functional>
#include <map>

namespace {

using EGL::C2DVector;
using EGL::CEventEntityInRangeOfEntity;

// Keeps the in-range events posted and runs `onEvent` for each, as a script action would.
class CRangePoster : public QN::IPostEvent {
public:
    // Records the event before running the callback, so a callback that removes requests does not
    // change what was recorded.
    void PostEvent(const QN::CEvent& event) override {
        const auto* inRange = QN::CastByClassId<CEventEntityInRangeOfEntity>(&event);
        if (!inRange)
            return;  // the world's other script events
        met.push_back({inRange->GetEntityID1(), inRange->GetEntityID2(), inRange->GetDistance()});
        if (onEvent)
            onEvent(*inRange);
    }
    struct CMet {
        uint32_t watched, other;
        float distance;
    };
    std::vector<CMet> met;
    std::function<void(const CEventEntityInRangeOfEntity&)> onEvent;
};

class DistanceChecksTest : public EngineTest::LiveWorldTest {
protected:
    void SetUp() override {
        // Has to run first, since the lines below already use the world of the base fixture.
        LiveWorldTest::SetUp();
        m_world->SetTriggerSystem(&m_poster);
        m_type = AddType();
    }
    EGL::CDistanceChecks& Checks() { return m_world->GetDistanceChecks(); }
    // Runs one turn and answers the events it posted.
    size_t Turn() {
        // Clearing here means that met holds the events of the latest turn alone; totals over
        // several turns must add up the return values.
        m_poster.met.clear();
        m_world->Tick(nullptr);
        return m_poster.met.size();
    }

    CRangePoster m_poster;
    uint32_t m_type = 0;
};

TEST_F(DistanceChecksTest, EveryWatchedEntityIsVisitedOnceInTenTurns) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 25; ++i) {
        ids.push_back(Create(m_type, 0, -1, {100.0f + 10.0f * static_cast<float>(i), 100.0f}));
        // Watching an entity against itself gives distance 0, so each visit posts one event and
        // events can be counted as visits.
        Checks().Add(ids.back(), ids.back(), 1.0f, 0x20019);
    }
    std::map<uint32_t, int> visits;
    for (int turn = 0; turn < 20; ++turn) {
        const size_t met = Turn();
        const uint32_t t = m_world->GetCurrentTurn();
        // 25 entities over ten turns make two a turn with five left over, which fall on the turns
        // whose number ends in 0 to 4.
        EXPECT_EQ(met, t % 10 < 5 ? 3u : 2u) << t;
        for (const auto& m : m_poster.met)
            ++visits[m.watched];
    }
    ASSERT_EQ(visits.size(), 25u);
    // 20 turns are two full cycles, wherever in a cycle the counting began.
    for (const auto& [id, count] : visits)
        EXPECT_EQ(count, 2) << id;
}

TEST_F(DistanceChecksTest, RangeIsInclusiveAndMetRequestsStay) {
    struct Row {
        C2DVector other;
        float range;
        bool met;
    };
    // From (500, 500) the offset (3, 4) is exactly 5 away and counts as in range; (3, 4.1) is
    // about 5.08 away and does not.
    const std::vector<Row> rows = {
        {{500.0f, 500.0f}, 0.0f, true}, {{500.5f, 500.0f}, 0.0f, false},
        {{503.0f, 504.0f}, 5.0f, true}, {{503.0f, 504.1f}, 5.0f, false},
    };
    for (const Row& row : rows) {
        const uint32_t watched = Create(m_type, 0, -1, {500.0f, 500.0f});
        const uint32_t other = Create(m_type, 0, -1, row.other);
        Checks().Add(watched, other, row.range, 0x20019);
        // Repeating the cycle shows that a request is not used up by being met.
        for (int cycle = 0; cycle < 3; ++cycle) {
            size_t met = 0;
            for (int turn = 0; turn < 10; ++turn)
                met += Turn();
            ASSERT_EQ(met, row.met ? 1u : 0u) << row.other.x << " " << row.other.y << " " << row.range;
        }
        // Also clears the ground for the next row, whose count must not include this pair.
        Checks().RemoveAll(watched);
        for (int turn = 0; turn < 10; ++turn)
            EXPECT_EQ(Turn(), 0u);
        EXPECT_EQ(Checks().GetNumberOfWatched(), 0u);
    }
    const uint32_t a = Create(m_type, 0, -1, {0.0f, 0.0f});
    const uint32_t b = Create(m_type, 0, -1, {3.0f, 4.0f});
    Checks().Add(a, b, 5.0f, 0x20019);
    // Stops at the first turn that posts something, because another Turn() would clear the event
    // examined below.
    for (int turn = 0; turn < 10 && Turn() == 0; ++turn) {
    }
    ASSERT_EQ(m_poster.met.size(), 1u);
    EXPECT_EQ(m_poster.met[0].watched, a);
    EXPECT_EQ(m_poster.met[0].other, b);
    EXPECT_FLOAT_EQ(m_poster.met[0].distance, 5.0f);
}

TEST_F(DistanceChecksTest, NewWatchedEntityRestartsTheCycle) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 10; ++i) {
        ids.push_back(Create(m_type));
        Checks().Add(ids.back(), ids.back(), 1.0f, 0x20019);
    }
    for (int turn = 0; turn < 4; ++turn)
        Turn();
    // One more: the next turn starts again at the lowest id.
    const uint32_t late = Create(m_type);
    // Four of the ten turns have passed, so without the restart the next turn would carry on past
    // ids[0].
    Checks().Add(late, late, 1.0f, 0x20019);
    ASSERT_GE(Turn(), 1u);
    EXPECT_EQ(m_poster.met[0].watched, ids[0]);
}

TEST_F(DistanceChecksTest, RemovalFromTheActionEndsThatEntitysTests) {
    const uint32_t watched = Create(m_type);
    const uint32_t others[] = {Create(m_type), Create(m_type), Create(m_type)};
    for (uint32_t other : others)
        Checks().Add(watched, other, 1.0f, 0x20019);
    // Removes the reported pair from inside the running check. The visit must then end, so three
    // matching requests yield one event per cycle instead of three.
    m_poster.onEvent = [&](const CEventEntityInRangeOfEntity& event) { Checks().Remove(watched, event.GetEntityID2()); };
    size_t met = 0;
    for (int turn = 0; turn < 10; ++turn)
        met += Turn();
    EXPECT_EQ(met, 1u);
    for (int turn = 0; turn < 10; ++turn)
        met += Turn();
    EXPECT_EQ(met, 2u);
    // Turn() empties the list each time, so this relies on the event arriving in the last of the
    // ten turns.
    EXPECT_EQ(m_poster.met.back().other, others[1]);

    // A vanished other entity is skipped, a vanished watched one not tested.
    m_poster.onEvent = nullptr;
    m_world->GetEntityManager().GetEntity(others[2])->Kill(true);
    const uint32_t fresh = Create(m_type);
    Checks().Add(watched, fresh, 1.0f, 0x20019);
    // Two requests remain, for the killed others[2] and for fresh, and just the second can produce
    // an event.
    met = 0;
    for (int turn = 0; turn < 10; ++turn)
        met += Turn();
    EXPECT_EQ(met, 1u);
}

}  // namespace
