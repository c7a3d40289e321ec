/*
 * Units are placed at chosen distances, evasion events are dispatched to them, and the outcome is
 * read from three places: the state and priority that Exec returns, the wait records, and the
 * evasion links. A wait record sits on the unit that stepped aside and names the unit it stepped
 * aside for; the link runs the opposite way, from that unit to the waiter. Events act inside
 * DispatchEvent, so many checks need no tick, while waits count down through Ticks. Sent events
 * are also found as text lines in a shared journal, which some tests clear to look at later events
 * alone.
 */
#include "EntitiesTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/entities/EvasionIdSet.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <algorithm>
#include <cmath>
#include <set>

// Evasion: who steps aside in a request, the wait of the unit that stepped
// aside, and the replacement of a unit by another.
namespace EntitiesTest {

namespace {

using GGL::AttachmentEvasion;

// Looks at the links going out of "from", so the order of the arguments matters: when B has
// stepped aside for A, HasLinkTo(A, B) holds. The entity must still exist, because the result of
// the lookup is used without a null test.
bool HasLinkTo(uint32_t from, uint32_t to) {
    return EGL::GetEntityByID(from)->GetAttachable().HasLinkToEntity(AttachmentEvasion, to);
}

// The ids are those of the units being waited for, in the order the records are stored; tests that
// compare order depend on this.
std::vector<uint32_t> WaitsOf(GGL::CEvadingEntity& unit) {
    std::vector<uint32_t> ids;
    for (const GGL::CEvaderWaitRecord& wait : unit.GetWaits())
        ids.push_back(wait.evaderId);
    return ids;
}

bool Journaled(const std::string& line) {
    return std::find(Journal().begin(), Journal().end(), line) != Journal().end();
}

// Builds the text that Journaled looks for by exact match: decimal entity, upper-case hex event
// without a prefix, decimal payload. Entity 7, event 0x1A and payload 0 give "7 1A 0".
std::string Line(uint32_t entity, uint32_t event, uint32_t payload) {
    char text[64];
    std::snprintf(text, sizeof text, "%u %X %u", entity, event, payload);
    return text;
}

class Evasion : public EntitiesWorld {
protected:
    // Starts a full request, in which the unit's surroundings decide who steps aside.
    void Request(uint32_t unit) {
        QN::CEvent start(GGL::MovementEvents::EvadeStartRequest);
        Unit(unit).DispatchEvent(start);
    }
    // Skips that choice and makes "unit" wait for "forUnit" directly, so a test can set up a known
    // chain of waits.
    void StepAside(uint32_t unit, uint32_t forUnit) {
        EGL::CEvent1Entity event(GGL::MovementEvents::StepAsideFor, forUnit);
        Unit(unit).DispatchEvent(event);
    }
};

// The neighbour is 80 away and the far unit 300, so just the first is within reach. The
// requester's priority goes from 1 to 2 because a unit made way for it, while the one that stepped
// aside keeps priority 1 and goes to state 1.
TEST_F(Evasion, OfTwoFreeEqualUnitsTheNeighbourStepsAsideForTheRequester) {
    const uint32_t type = UnitType();
    const uint32_t requester = Create(type, {1000.0f, 1000.0f});
    const uint32_t neighbour = Create(type, {1080.0f, 1000.0f});
    const uint32_t farAway = Create(type, {1300.0f, 1000.0f});
    Request(requester);
    EXPECT_EQ(Exec(neighbour).state, 1);
    EXPECT_EQ(WaitsOf(Unit(neighbour)), std::vector<uint32_t>{requester});
    EXPECT_EQ(Unit(neighbour).GetWaits()[0].turns, GGL::CEvadingEntity::WaitTurns);
    EXPECT_TRUE(HasLinkTo(requester, neighbour));
    EXPECT_TRUE(Journaled(Line(neighbour, EGL::EventId::PauseMovement, 0)));
    EXPECT_EQ(Exec(requester).priority, 2);
    EXPECT_EQ(Exec(requester).state, 0);
    EXPECT_EQ(Exec(neighbour).priority, 1);
    EXPECT_EQ(Exec(farAway).state, 0);
    EXPECT_TRUE(Unit(farAway).GetWaits().empty());
}

// With priority 1 against 5, the requester gives way and holds one wait record for each of the two
// stronger units. Each of those rises by one, from 5 to 6, and links to the requester.
TEST_F(Evasion, ARequesterAmongHigherPrioritiesStepsAsideForEach) {
    const uint32_t low = UnitType(1);
    const uint32_t high = UnitType(5);
    const uint32_t requester = Create(low, {1000.0f, 1000.0f});
    const uint32_t first = Create(high, {1050.0f, 1000.0f});
    const uint32_t second = Create(high, {1000.0f, 1100.0f});
    const uint32_t lower = Create(low, {950.0f, 1000.0f});
    Request(requester);
    EXPECT_EQ(Exec(requester).state, 1);
    std::vector<uint32_t> waits = WaitsOf(Unit(requester));
    // The records come in search order, which this test does not care about, so they are sorted
    // before the comparison.
    std::sort(waits.begin(), waits.end());
    EXPECT_EQ(waits, (std::vector<uint32_t>{first, second}));
    for (uint32_t unit : {first, second}) {
        EXPECT_EQ(Exec(unit).priority, 6) << unit;
        EXPECT_EQ(Exec(unit).state, 0) << unit;
        EXPECT_TRUE(HasLinkTo(unit, requester)) << unit;
    }
    // No candidate is asked once the requester steps aside itself.
    EXPECT_EQ(Exec(lower).state, 0);
    EXPECT_EQ(Exec(requester).priority, 1);
}

// The second argument of UnitType turns evading off. Nobody makes way here, so the requester stays
// at priority 1, yet the stubborn unit must still answer both queries.
TEST_F(Evasion, UnitsThatDoNotEvadeAreNoCandidatesButAnswer) {
    const uint32_t requester = Create(UnitType(), {1000.0f, 1000.0f});
    const uint32_t stubborn = Create(UnitType(1, false), {1050.0f, 1000.0f});
    Request(requester);
    EXPECT_EQ(Exec(stubborn).state, 0);
    EXPECT_EQ(Exec(requester).priority, 1);
    GGL::CEventGetEvadeStateAndPriority query;
    Unit(stubborn).DispatchEvent(query);
    EXPECT_EQ(query.priority, 1);
    EGL::CEventGetValueBool can(GGL::MovementEvents::CanEvade);
    Unit(stubborn).DispatchEvent(can);
    EXPECT_FALSE(can.GetValue());
}

// After the two calls b waits for a, and c waits for b. Following the links from a therefore gives
// b and c, without a itself. Unit c is just 100 from a, so if the chain were not left out, the
// request could give c a second wait, for a.
TEST_F(Evasion, TheChainOfAUnitIsLeftOutOfItsRequest) {
    const uint32_t type = UnitType();
    const uint32_t a = Create(type, {1000.0f, 1000.0f});
    const uint32_t b = Create(type, {1050.0f, 1000.0f});
    const uint32_t c = Create(type, {1100.0f, 1000.0f});
    StepAside(b, a);
    StepAside(c, b);
    GGL::CEvasionIdSet chain;
    Unit(a).CollectAttachedChain(chain);
    EXPECT_EQ(std::set<uint32_t>(chain.begin(), chain.end()), (std::set<uint32_t>{b, c}));
    Request(a);
    EXPECT_EQ(WaitsOf(Unit(b)), std::vector<uint32_t>{a});
    EXPECT_EQ(WaitsOf(Unit(c)), std::vector<uint32_t>{b});
}

// The units that act in a request do so in the order of the nearby search,
// which removals have made differ from the order the units were made in.
TEST_F(Evasion, UnitsActInTheOrderOfTheNearbySearch) {
    const uint32_t low = UnitType(1);
    const uint32_t high = UnitType(5);
    // Gives the ids that a nearby search around the requester yields, limited to the units of this
    // row. The five others are at most about 78 away (50 across, 60 up), well inside the radius of
    // 150.
    auto searchOrder = [](uint32_t requester, const std::vector<uint32_t>& among) {
        std::vector<uint32_t> ids;
        EGL::CNearbyEntityIterator it(EGL::GetEntityByID(requester)->GetPosition(), 150.0f, 1u << 1, nullptr, 0);
        while (it.Next()) {
            if (std::find(among.begin(), among.end(), it.Current()->GetID()) != among.end())
                ids.push_back(it.Current()->GetID());
        }
        return ids;
    };
    const struct {
        uint32_t requesterType;
        uint32_t othersType;
    } rows[] = {{low, high}, {high, low}};
    // Both directions are covered. A weak requester steps aside itself, so its own wait records
    // show the order; for a strong one the others step aside, and its outgoing links show it.
    for (const auto& row : rows) {
        const uint32_t requester = Create(row.requesterType, {1000.0f, 1000.0f});
        // This unit is made before the five others so that its removal leaves a gap in front of
        // them. With the others as 1 2 3 4 5, moving the last one into the gap gives 5 1 2 3 4.
        const uint32_t gone = Create(row.othersType, {3000.0f, 3000.0f});
        std::vector<uint32_t> others;
        for (int i = 0; i < 5; ++i)
            others.push_back(Create(row.othersType, {950.0f + 25.0f * static_cast<float>(i), 1060.0f}));
        // The region list moves the last unit into the gap.
        Unit(gone).Kill(false);
        Ticks(1);
        const std::vector<uint32_t> expected = searchOrder(requester, others);
        ASSERT_EQ(expected.size(), others.size());
        // If the search order equalled the creation order, the checks below could not tell the two
        // apart.
        ASSERT_NE(expected, others);
        Request(requester);
        if (row.requesterType == low) {
            EXPECT_EQ(WaitsOf(Unit(requester)), expected);
        } else {
            std::vector<uint32_t> linked;
            const auto [first, last] =
                Unit(requester).GetAttachable().LinksToEntities().equal_range(AttachmentEvasion);
            for (auto it = first; it != last; ++it)
                linked.push_back(it->second.id);
            EXPECT_EQ(linked, expected);
        }
        // Clears the ground, so that units of this row are not found by the search of the next
        // one.
        for (uint32_t unit : others)
            Unit(unit).Kill(false);
        Unit(requester).Kill(false);
        Ticks(1);
    }
}

// One row for the end of a wait: the distance between the two units when the last turn comes,
// whether the other unit is walking then, and whether the wait should start over.
struct WaitCase {
    const char* name;
    float distance;
    bool walking;
    bool keepsWaiting;
};

class EvasionWait : public Evasion, public testing::WithParamInterface<WaitCase> {};

TEST_P(EvasionWait, AfterTenTurnsTheWaitGoesOnOnlyWhileTheUnitStandsClose) {
    const WaitCase& c = GetParam();
    const uint32_t type = UnitType();
    const uint32_t waiter = Create(type, {1000.0f, 1000.0f});
    const uint32_t other = Create(type, {1040.0f, 1000.0f});
    // StepAside alone sets up the wait; this event raises the other unit's priority from 1 to 2,
    // so that its fall back to 1 can be seen when the wait ends.
    QN::CEvent raise(GGL::MovementEvents::MadeWayFor);
    Unit(other).DispatchEvent(raise);
    StepAside(waiter, other);
    ASSERT_EQ(Exec(waiter).state, 1);
    ASSERT_EQ(Exec(other).priority, 2);
    Unit(other).SetPosition({1000.0f + c.distance, 1000.0f});
    Unit(other).SetMovementState(c.walking ? EGL::CMovingEntity::MovementMoving : EGL::CMovingEntity::MovementStanding);
    // Stops one turn short of the decision: a count of 10 is down to 1 after nine ticks, and the
    // next tick decides.
    Ticks(GGL::CEvadingEntity::WaitTurns - 1);
    ASSERT_EQ(Unit(waiter).GetWaits().size(), 1u);
    EXPECT_EQ(Unit(waiter).GetWaits()[0].turns, 1);
    // The movement state is set again so that the deciding tick sees the one the row asks for,
    // whatever the nine ticks did to it.
    Unit(other).SetMovementState(c.walking ? EGL::CMovingEntity::MovementMoving : EGL::CMovingEntity::MovementStanding);
    Ticks(1);
    // A wait that goes on gets its full count back and leaves link, state and priority as they
    // were. One that ends sends RemoveWait and ResumeMovement to the waiter and WaiterGone to the
    // other unit, which loses the link and the extra priority.
    if (c.keepsWaiting) {
        ASSERT_EQ(Unit(waiter).GetWaits().size(), 1u);
        EXPECT_EQ(Unit(waiter).GetWaits()[0].turns, GGL::CEvadingEntity::WaitTurns);
        EXPECT_EQ(Exec(waiter).state, 1);
        EXPECT_TRUE(HasLinkTo(other, waiter));
        EXPECT_EQ(Exec(other).priority, 2);
    } else {
        EXPECT_TRUE(Unit(waiter).GetWaits().empty());
        EXPECT_EQ(Exec(waiter).state, 0);
        EXPECT_TRUE(Journaled(Line(waiter, GGL::MovementEvents::RemoveWait, other)));
        EXPECT_TRUE(Journaled(Line(waiter, EGL::EventId::ResumeMovement, 0)));
        EXPECT_TRUE(Journaled(Line(other, GGL::MovementEvents::WaiterGone, waiter)));
        EXPECT_FALSE(HasLinkTo(other, waiter));
        EXPECT_EQ(Exec(other).priority, 1);
    }
}

// The limit is inclusive: 150 still counts as close and 150.5 does not. A walking unit ends the
// wait even at 60. The names become part of the test names, where googletest takes just letters,
// digits and underscores, hence "150_5".
INSTANTIATE_TEST_SUITE_P(Cases, EvasionWait,
                         testing::Values(WaitCase{"standing_150", 150.0f, false, true},
                                         WaitCase{"standing_150_5", 150.5f, false, false},
                                         WaitCase{"walking_close", 60.0f, true, false}),
                         [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

TEST_F(Evasion, AWaitForAUnitThatIsGoneEndsWithoutEvents) {
    const uint32_t type = UnitType();
    const uint32_t waiter = Create(type, {1000.0f, 1000.0f});
    const uint32_t other = Create(type, {1040.0f, 1000.0f});
    StepAside(waiter, other);
    Unit(other).Kill(true);
    // Cleared after the kill, so that what the kill itself sends does not count and just the
    // countdown is examined.
    Journal().clear();
    Ticks(GGL::CEvadingEntity::WaitTurns);
    EXPECT_TRUE(Unit(waiter).GetWaits().empty());
    EXPECT_TRUE(Journal().empty());
    // The record is dropped without a RemoveWait event, and the state stays at 1.
    EXPECT_EQ(Exec(waiter).state, 1);
}

// The old unit is in the middle: it waits for the leader, and the waiter waits for it. Both
// relations have to pass to the replacement, along with the state of 1 and the raised priority of
// 2.
TEST_F(Evasion, AReplacedUnitKeepsItsWaitsAndItsWaitersFollowTheNewId) {
    const uint32_t type = UnitType();
    const uint32_t old = Create(type, {1000.0f, 1000.0f});
    const uint32_t leader = Create(type, {1050.0f, 1000.0f});
    const uint32_t waiter = Create(type, {950.0f, 1000.0f});
    StepAside(old, leader);
    StepAside(waiter, old);
    QN::CEvent raise(GGL::MovementEvents::MadeWayFor);
    Unit(old).DispatchEvent(raise);
    const uint32_t replacement = Create(type, {1000.0f, 1000.0f});
    // The links are handed over first and the state is copied after that, while the old unit still
    // exists to be read from.
    Unit(old).GetAttachable().HandOverTo(Unit(replacement).GetAttachable());
    Unit(replacement).CopyStateFrom(Unit(old));
    EXPECT_EQ(WaitsOf(Unit(replacement)), std::vector<uint32_t>{leader});
    EXPECT_EQ(WaitsOf(Unit(waiter)), std::vector<uint32_t>{replacement});
    EXPECT_EQ(Exec(replacement).state, 1);
    EXPECT_EQ(Exec(replacement).priority, 2);
    EXPECT_TRUE(HasLinkTo(leader, replacement));
    EXPECT_TRUE(HasLinkTo(replacement, waiter));
    // Once everything has passed on, the death of the old unit must reach nobody: no event is
    // sent, and the waiter keeps waiting for the replacement.
    Journal().clear();
    Unit(old).Kill(false);
    Ticks(1);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(WaitsOf(Unit(waiter)), std::vector<uint32_t>{replacement});
}

// Each run records state, priority and number of waits for 12 units over 30 turns, 1080 values in
// all. Ids are left out, since the second run makes new units.
TEST_F(Evasion, TheSameRequestsGiveTheSameStatesTwice) {
    auto run = [this]() {
        std::vector<int32_t> states;
        const uint32_t type = UnitType();
        std::vector<uint32_t> units;
        for (int i = 0; i < 12; ++i)
            units.push_back(Create(type, {1000.0f + 40.0f * static_cast<float>(i % 4), 1000.0f + 50.0f * static_cast<float>(i / 4)}));
        for (int turn = 0; turn < 30; ++turn) {
            // Steps of 5 through 12 units go 0, 5, 10, 3, 8 and so on, reaching each unit once in
            // 12 turns, so requests come from scattered places in the grid.
            Request(units[static_cast<size_t>(turn * 5 % 12)]);
            Ticks(1);
            for (uint32_t unit : units) {
                states.push_back(Exec(unit).state);
                states.push_back(Exec(unit).priority);
                states.push_back(static_cast<int32_t>(Unit(unit).GetWaits().size()));
            }
        }
        // The second run uses the same positions, so the first run's units have to be gone before
        // it starts.
        for (uint32_t unit : units)
            Unit(unit).Kill(false);
        Ticks(1);
        return states;
    };
    const std::vector<int32_t> first = run();
    EXPECT_EQ(run(), first);
}

}  // namespace

}  // namespace EntitiesTest
