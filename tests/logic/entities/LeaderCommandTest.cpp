/*
 * Checks two commands given to a leader: taking one free soldier nearby, and sending soldiers away
 * when it is expelled. Units get their roles from canned answers to query events, set by the
 * fixture. A command goes through the command services, which choose the soldier; the leader's
 * handler for 0x15009 then makes the join, so a later command sees the changed state. Tests open
 * their Note lists before the command and read from them which unit received 0x15017.
 */
#include "DorvainTestSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/CommandHandlers.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"

#include <vector>

// A leader taking one free soldier by command.
namespace EntitiesTest {

namespace {

// Leader and soldiers give this same answer to 0x15013; a unit answering anything else is passed
// over.
constexpr uint32_t Group = 5;

class LeaderCommand : public DorvainWorld {
protected:
    void SetUp() override {
        DorvainWorld::SetUp();
        m_type = DorvainType();
        m_leader = CreateUnit(m_type, {1000.0f, 1000.0f});
        AnswerBool(m_leader, 0x18004, true);
        AnswerInt(m_leader, 0x15013, Group);
        // The wanted type equals the type of the soldiers made by Soldier, so a soldier taken
        // joins as it is instead of being made anew.
        AnswerInt(m_leader, 0x1501E, static_cast<int>(m_type));
        // The leader has room for 2 soldiers, which is why a third Take in the first test changes
        // nothing.
        Dorvain(m_leader).AddEventHandler(0x1A007, new CFunctionHandler([](QN::CEvent* event) {
            static_cast<GGL::CEventAttachmentTypeGetInteger*>(event)->answer = 2;
        }));
        // Makes the link for the soldier chosen by the command. Without it the nearest soldier
        // would stay free and a second Take would find it again.
        Dorvain(m_leader).AddEventHandler(0x15009, new CFunctionHandler([this](QN::CEvent* event) {
            Join(static_cast<EGL::CEvent1Entity*>(event)->GetEntityID(), m_leader);
        }));
    }
    // A unit counts as a free soldier here when it answers true to 0x18005, shares the leader's
    // group and is joined to nothing.
    uint32_t Soldier(EGL::C2DVector position) {
        const uint32_t id = CreateUnit(m_type, position);
        AnswerBool(id, 0x18005, true);
        AnswerInt(id, 0x15013, Group);
        return id;
    }
    // The command names the leader alone; which soldier joins is left to the command handler.
    void Take() {
        EGL::CNetEventEntityID command(0x11013);
        command.entityId = m_leader;
        GGL::GetCommandEntityServices()->HandleCommand(command, true);
    }

    uint32_t m_type = 0;
    uint32_t m_leader = 0;
};

// From the leader at (1000, 1000) the distances are 500 for near, 3000 for far, 4000 for third and
// 4001 for beyond. The first Take gets near, the second gets far because near is now held, and the
// third finds both places filled. The soldiers are not made in order of distance, so creation
// order cannot explain the result.
TEST_F(LeaderCommand, TakesTheNearestFreeSoldierWithinRangeUpToItsMaximum) {
    const uint32_t beyond = Soldier({5001.0f, 1000.0f});  // just over 4000 away
    const uint32_t far = Soldier({4000.0f, 1000.0f});
    const uint32_t near = Soldier({1500.0f, 1000.0f});
    const uint32_t third = Soldier({1000.0f, 5000.0f});  // exactly 4000 away
    std::vector<uint32_t>& nearJoined = Note(near, 0x15017);
    std::vector<uint32_t>& farJoined = Note(far, 0x15017);
    std::vector<uint32_t>& thirdJoined = Note(third, 0x15017);
    std::vector<uint32_t>& beyondJoined = Note(beyond, 0x15017);
    Take();
    EXPECT_EQ(nearJoined.size(), 1u);
    Take();
    EXPECT_EQ(farJoined.size(), 1u);
    Take();  // full
    EXPECT_TRUE(thirdJoined.empty());
    EXPECT_TRUE(beyondJoined.empty());
}

// The only candidate stands 4001 away, one unit outside the range, so the command must end without
// a join.
TEST_F(LeaderCommand, NoSoldierInRangeTakesNothing) {
    const uint32_t beyond = Soldier({5001.0f, 1000.0f});
    std::vector<uint32_t>& joined = Note(beyond, 0x15017);
    Take();
    EXPECT_TRUE(joined.empty());
}

// What keeps a unit nearer than a free soldier from joining; the nearer
// unit is made before or after that soldier.
enum class ESpoil { NotSoldier, OtherGroup, Held, Holding, OtherPlayer };
// Both creation orders are tried for each reason, so a search that merely keeps the first or the
// last unit it meets would fail one of them.
struct CSpoilCase {
    ESpoil spoil;
    bool nearerFirst;
};

class LeaderCommandSpoiled : public LeaderCommand, public ::testing::WithParamInterface<CSpoilCase> {
protected:
    // Makes a unit 200 from the leader that is unfit in exactly one respect and otherwise like a
    // free soldier. The second unit is made in every case, though only Held and Holding use it; it
    // lies far out of range at (9000, 9000). Held joins the near unit to it, Holding joins it to
    // the near unit.
    uint32_t Nearer(ESpoil spoil) {
        const int player = spoil == ESpoil::OtherPlayer ? 2 : 1;
        const uint32_t id = CreateUnit(m_type, {1200.0f, 1000.0f}, 0, player);
        AnswerBool(id, 0x18005, spoil != ESpoil::NotSoldier);
        AnswerInt(id, 0x15013, spoil == ESpoil::OtherGroup ? Group + 1 : Group);
        const uint32_t other = CreateUnit(m_type, {9000.0f, 9000.0f});
        if (spoil == ESpoil::Held)
            Join(id, other);
        if (spoil == ESpoil::Holding)
            Join(other, id);
        return id;
    }
};

// The unfit unit is 200 away and the free soldier 1500, so distance alone would pick the wrong
// one.
TEST_P(LeaderCommandSpoiled, TheFartherFreeSoldierJoinsInstead) {
    const CSpoilCase c = GetParam();
    // The unfit unit is made either here or after the farther soldier, never twice; 0 is only a
    // placeholder until the second call.
    const uint32_t early = c.nearerFirst ? Nearer(c.spoil) : 0;
    const uint32_t farther = Soldier({2500.0f, 1000.0f});
    const uint32_t nearer = c.nearerFirst ? early : Nearer(c.spoil);
    std::vector<uint32_t>& fartherJoined = Note(farther, 0x15017);
    std::vector<uint32_t>& nearerJoined = Note(nearer, 0x15017);
    Take();
    EXPECT_EQ(fartherJoined.size(), 1u);
    EXPECT_TRUE(nearerJoined.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaderCommandSpoiled,
                         ::testing::Values(CSpoilCase{ESpoil::NotSoldier, true}, CSpoilCase{ESpoil::NotSoldier, false},
                                           CSpoilCase{ESpoil::OtherGroup, true}, CSpoilCase{ESpoil::OtherGroup, false},
                                           CSpoilCase{ESpoil::Held, true}, CSpoilCase{ESpoil::Held, false},
                                           CSpoilCase{ESpoil::Holding, true}, CSpoilCase{ESpoil::Holding, false},
                                           CSpoilCase{ESpoil::OtherPlayer, true},
                                           CSpoilCase{ESpoil::OtherPlayer, false}));

// Both stand 500 away on different axes, so the distances tie and creation order decides between
// units of one type.
TEST_F(LeaderCommand, OfTwoFreeSoldiersAsNearTheFirstMadeJoins) {
    const uint32_t first = Soldier({1000.0f, 1500.0f});
    const uint32_t second = Soldier({1500.0f, 1000.0f});
    std::vector<uint32_t>& firstJoined = Note(first, 0x15017);
    std::vector<uint32_t>& secondJoined = Note(second, 0x15017);
    Take();
    EXPECT_EQ(firstJoined.size(), 1u);
    EXPECT_TRUE(secondJoined.empty());
}

// The player's units are asked type by type, ascending: of two free soldiers
// as near, the one of the lower type is taken though it was made later,
// whichever type the leader wants (one of another type is made anew).
class LeaderCommandTypes : public LeaderCommand, public ::testing::WithParamInterface<bool> {};

TEST_P(LeaderCommandTypes, OfTwoFreeSoldiersAsNearTheOneOfTheLowerTypeIsTaken) {
    const bool wantsLower = GetParam();
    const uint32_t lowerType = DorvainType();
    const uint32_t higherType = DorvainType();
    // Takes the place of the answer given in SetUp, so the leader wants one of the two new types
    // instead of its own.
    AnswerInt(m_leader, 0x1501E, static_cast<int>(wantsLower ? lowerType : higherType));
    const auto soldierOf = [this](uint32_t type, EGL::C2DVector position) {
        const uint32_t id = CreateUnit(type, position);
        AnswerBool(id, 0x18005, true);
        AnswerInt(id, 0x15013, Group);
        return id;
    };
    // The soldier of the higher type is made first, so creation order would favour it; only the
    // order of types can select the other. Both are 500 away.
    const uint32_t higher = soldierOf(higherType, {1000.0f, 1500.0f});
    const uint32_t lower = soldierOf(lowerType, {1500.0f, 1000.0f});
    std::vector<uint32_t>& higherJoined = Note(higher, 0x15017);
    std::vector<uint32_t>& lowerJoined = Note(lower, 0x15017);
    Take();
    // Whatever type is wanted, the soldier of the higher type must be left alone: neither joined
    // nor destroyed.
    EXPECT_TRUE(higherJoined.empty());
    ASSERT_NE(EGL::GetEntityByID(higher), nullptr);
    EXPECT_FALSE(EGL::GetEntityByID(higher)->IsDestroyed());
    // A soldier already of the wanted type joins under its own ID. Otherwise it is replaced, and
    // its old ID leads either to nothing or to an entity marked as destroyed, so both outcomes are
    // accepted.
    if (wantsLower)
        EXPECT_EQ(lowerJoined.size(), 1u);
    else
        EXPECT_TRUE(!EGL::GetEntityByID(lower) || EGL::GetEntityByID(lower)->IsDestroyed())
            << "made anew of the wanted type";
}

INSTANTIATE_TEST_SUITE_P(Wanted, LeaderCommandTypes, ::testing::Bool());

// The answer of 1 makes the leader seem to have a soldier though none is joined; the command must
// then send it exactly one release event.
TEST_F(LeaderCommand, ExpellingALeaderWithSoldiersSendsThemAway) {
    AnswerInt(m_leader, GGL::BattleEvents::SoldierCount, 1);
    std::vector<uint32_t>& expel = Note(m_leader, GGL::BattleEvents::ReleaseOneSoldier);
    EGL::CNetEventEntityID command(0x1100F);
    command.entityId = m_leader;
    GGL::GetCommandEntityServices()->HandleCommand(command, true);
    EXPECT_EQ(expel.size(), 1u);
}

}  // namespace

}  // namespace EntitiesTest
