/*
 * Checks how diplomacy states between players are stored and announced. The fixture creates a game
 * logic and installs a recorder as its trigger system, so each posted change becomes a short
 * string whose order can be compared. The tests go from a single record, through records that meet
 * by way of a table, to statuses made by the player manager.
 */
#include "logic/engine/GameLogic.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/DiplomacyEvents.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/SerfManager.h"
#include "logic/interfaces/events/GameEventIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GGL::SDiplomacyData;

// Notes "source>target=state" for every diplomacy event the triggers get.
class CTriggerRecorder : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        auto& posted = const_cast<QN::CEvent&>(event);
        ASSERT_EQ(event.GetEventType(), GGL::GameEvents::DiplomacyChanged);
        ASSERT_EQ(posted.GetClassIdentifier(), GGL::CEventDiplomacyChanged::ClassId);
        auto* source = static_cast<EGL::IEventSourcePlayerID*>(
            posted.CastToIdentifier(EGL::IEventSourcePlayerID::InterfaceId));
        auto* target = static_cast<EGL::IEventTargetPlayerID*>(
            posted.CastToIdentifier(EGL::IEventTargetPlayerID::InterfaceId));
        auto* state = static_cast<GGL::IEventDiplomacyState*>(
            posted.CastToIdentifier(GGL::IEventDiplomacyState::InterfaceId));
        ASSERT_TRUE(source && target && state);
        events.push_back(std::to_string(source->GetSourcePlayerID()) + ">" +
                         std::to_string(target->GetTargetPlayerID()) + "=" +
                         std::to_string(state->GetDiplomacyState()));
    }
    std::vector<std::string> events;
};

class Diplomacy : public testing::Test {
protected:
    void SetUp() override {
        m_world = EGL::CGLEGameLogic::Create({});
        ASSERT_NE(m_world, nullptr);
        // The records are given no event target of their own; their changes reach the recorder
        // because it is installed here first.
        m_world->SetTriggerSystem(&m_triggers);
    }
    void TearDown() override { EGL::IGLEGameLogic::Release(m_world); }

    EGL::CGLEGameLogic* m_world = nullptr;
    CTriggerRecorder m_triggers;
};

TEST_F(Diplomacy, SetStateAnswersAndPostsOnlyOnChange) {
    SDiplomacyData record(3);
    const struct {
        // The third field is the expected return value. Repeating a state gives false, and so do
        // players 0, 9 and -1, which lie outside the valid range; none of these posts an event.
        int player;
        int32_t state;
        bool changed;
    } rows[] = {{5, GGL::DiplomacyHostile, true}, {5, GGL::DiplomacyHostile, false}, {0, 1, false},
                {9, 1, false}, {-1, 1, false}, {1, GGL::DiplomacyFriendly, true}};
    for (const auto& row : rows)
        EXPECT_EQ(record.SetState(row.player, row.state), row.changed) << row.player;
    EXPECT_EQ(m_triggers.events, (std::vector<std::string>{"3>5=3", "3>1=1"}));
    EXPECT_EQ(record.GetState(5), GGL::DiplomacyHostile);
    EXPECT_EQ(record.GetState(2), GGL::DiplomacyNone);
    // Asking about a player out of range answers 0 instead of failing.
    EXPECT_EQ(record.GetState(0), 0);
    EXPECT_EQ(record.GetState(9), 0);
}

TEST_F(Diplomacy, LaterPlayerMakesEveryPairNeutralWithOneEventPerChange) {
    SDiplomacyData one(1), two(2), four(4);
    // The table is indexed by player id, and null marks an absent player. Each record meets the
    // others before it is entered itself.
    SDiplomacyData* present[SDiplomacyData::MaxPlayer + 1] = {};
    present[1] = &one;
    two.MeetPresentPlayers(present);
    present[2] = &two;
    four.SetState(1, GGL::DiplomacyNeutral);  // already neutral towards 1: no second event
    m_triggers.events.clear();
    four.MeetPresentPlayers(present);
    // Player 4 already holds 2 towards player 1, so that pair posts just "1>4=2"; the pair with
    // player 2 changes on both sides and posts two events.
    EXPECT_EQ(m_triggers.events, (std::vector<std::string>{"1>4=2", "4>2=2", "2>4=2"}));
    for (SDiplomacyData* a : {&one, &two, &four})
        for (SDiplomacyData* b : {&one, &two, &four})
            EXPECT_EQ(a->GetState(b->playerId), a == b ? GGL::DiplomacyNone : GGL::DiplomacyNeutral)
                << a->playerId << " " << b->playerId;
}

}  // namespace

namespace {

TEST_F(Diplomacy, NewPlayerStatusesMeetThePresentPlayers) {
    m_world->NewMap(16, 16);
    // Drops whatever was recorded up to here, so that the comparison covers just the two new
    // statuses.
    m_triggers.events.clear();
    GGL::CPlayerManager players;
    players.CreatePlayerStatus(2);
    players.CreatePlayerStatus(5);
    EXPECT_EQ(m_triggers.events, (std::vector<std::string>{"5>2=2", "2>5=2"}));
    EXPECT_EQ(players.GetPlayer(2)->GetDiplomacy().GetState(5), GGL::DiplomacyNeutral);
    EXPECT_EQ(players.GetPlayer(5)->GetDiplomacy().GetState(2), GGL::DiplomacyNeutral);
    EXPECT_EQ(players.GetPlayer(5)->GetDiplomacy().GetState(5), GGL::DiplomacyNone);
    ASSERT_NE(players.GetPlayer(5)->GetSerfManager(), nullptr);
    EXPECT_EQ(players.GetPlayer(5)->GetSerfManager()->GetPlayerID(), 5);
    // 0 and 9 are out of range, while 3 is valid but was never created; all three give null.
    for (int player : {0, 9, 3})
        EXPECT_EQ(players.GetPlayer(player), nullptr) << player;
}

}  // namespace
