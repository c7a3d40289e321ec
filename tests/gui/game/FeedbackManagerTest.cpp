/*
 * Tests the feedback manager from the game event to the queued sound. An event given to the GUI
 * manager is translated into a feedback with up to three parameters, or dropped if it does not
 * concern the controlled player. The current state's filter gives it a priority and a lifetime,
 * and Update moves it from the queue to the played list, sounding it when the channel is free. The
 * fixtures write their XML before the manager is made, or call Rebuild, because the manager reads
 * the files only when it is created.
 */
#include "FeedbackFixture.h"

#include "logic/entities/MineBehavior.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"

#include <functional>
#include <memory>

namespace GuiGameTest {
namespace {

using namespace FeedbackXml;

// Given to every fake entity, so a 42 among the expected parameters shows where the entity type
// ends up.
constexpr uint32_t Type = 42;

// A feedback expected from a game event; an empty name: none.
struct SHeard {
    // Without the FEEDBACK_EVENT_ prefix, which EventId puts in front.
    const char* name;
    // Parameters left out of a row are expected to be 0, so a row also checks that nothing else is
    // filled in.
    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t p3 = 0;
};

class FeedbackManagerTest : public CFeedbackTest {
protected:
    // The flags are pointers to members, so a caller names up to two properties to switch on; a
    // construction site needs both building and site.
    uint32_t Entity(int player, bool SFakeEntity::*flag = nullptr, bool SFakeEntity::*flag2 = nullptr) {
        SFakeEntity e;
        e.player = player;
        e.type = Type;
        e.person = true;
        if (flag)
            e.*flag = true;
        if (flag2)
            e.*flag2 = true;
        return logic.Add(e);
    }
    // What the hub makes of the event: the feedback queued, if any.
    bool Hear(const QN::CEvent& event, GGUI::SFeedbackEvent& heard) {
        // The queue's growth tells whether the event was heard. That works because no Update runs
        // in between and the default Base state has no transition that would empty the queue. It
        // also gives all events priority 0, and equal priorities keep their order of arrival, so
        // the newest entry is the last one. On false, heard is left as it was.
        const size_t before = Queue().size();
        manager->OnGameEvent(event);
        if (Queue().size() == before)
            return false;
        heard = Queue().back().Event;
        return true;
    }
};

// The id is free to choose, so a test can also pair an id with an event class that does not belong
// to it, as the payday row does.
std::unique_ptr<QN::CEvent> EntityInteger(uint32_t id, uint32_t entity, int32_t value = 0) {
    auto event = std::make_unique<EGL::CNetEventEntityIDAndInteger>(id);
    event->entityId = entity;
    event->value = value;
    return event;
}

std::unique_ptr<QN::CEvent> PlayerEvent(uint32_t id, int32_t player) {
    auto event = std::make_unique<EGL::CNetEventPlayerID>(id);
    event->playerId = player;
    return event;
}

// The 99 in the second value must not reach the feedback: the rows expect the word first, then the
// entity's type or 0, then 0.
std::unique_ptr<QN::CEvent> Simple(int32_t player, uint32_t entity, uint32_t word) {
    auto event = std::make_unique<EGL::CFeedbackEventSimple>(0x23003);
    event->playerId = player;
    event->entityId = entity;
    event->value1 = word;
    event->value2 = 99;
    return event;
}

TEST_F(FeedbackManagerTest, TheGameEventsBecomeTheControlledPlayersFeedback) {
    // Makes player 3 an ally of player 1, whose feedback is tested. Player 4 is neutral and player
    // 2 an enemy, and harm to their units is not reported.
    logic.SetFriendly(1, 3);
    const uint32_t building = Entity(1, &SFakeEntity::building);
    const uint32_t site = Entity(1, &SFakeEntity::building, &SFakeEntity::site);
    const uint32_t hero = Entity(1, &SFakeEntity::hero);
    const uint32_t soldier = Entity(1, &SFakeEntity::soldier);
    const uint32_t leader = Entity(1, &SFakeEntity::leader);
    const uint32_t unit = Entity(1);
    const uint32_t ally = Entity(3);
    const uint32_t neutral = Entity(4);
    const uint32_t enemy = Entity(2);
    // Entity ids are unsigned and feedback parameters signed; without the cast the braces in the
    // rows would be a narrowing error.
    const auto id = [](uint32_t entity) { return static_cast<int32_t>(entity); };

    // In the ENTITY_HURT rows the third parameter is the kind of victim: 1 building, 2 hero, 3
    // soldier or leader, 4 other own unit, 5 ally. A construction site is flagged as a building
    // too but must give 4, so the site has to be told apart before the building.
    const struct {
        const char* what;
        // A function, so that each row can build its own event class and the event is made only
        // when its row runs.
        std::function<std::unique_ptr<QN::CEvent>()> make;
        SHeard heard;
    } cases[] = {
        {"own building hurt", [&] { return EntityInteger(0x23004, building); }, {"ENTITY_HURT", Type, id(building), 1}},
        {"own construction site hurt", [&] { return EntityInteger(0x23004, site); }, {"ENTITY_HURT", Type, id(site), 4}},
        {"own hero hurt", [&] { return EntityInteger(0x23004, hero); }, {"ENTITY_HURT", Type, id(hero), 2}},
        {"own soldier hurt", [&] { return EntityInteger(0x23004, soldier); }, {"ENTITY_HURT", Type, id(soldier), 3}},
        {"own leader hurt", [&] { return EntityInteger(0x23004, leader); }, {"ENTITY_HURT", Type, id(leader), 3}},
        {"own unit hurt", [&] { return EntityInteger(0x23004, unit); }, {"ENTITY_HURT", Type, id(unit), 4}},
        {"allied unit hurt", [&] { return EntityInteger(0x23004, ally); }, {"ENTITY_HURT", Type, id(ally), 5}},
        {"neutral unit hurt", [&] { return EntityInteger(0x23004, neutral); }, {""}},
        {"enemy hurt", [&] { return EntityInteger(0x23004, enemy); }, {""}},
        {"vanished entity hurt", [&] { return EntityInteger(0x23004, 999); }, {""}},
        {"own unit joined", [&] { return EntityInteger(0x1300A, unit); }, {"DORVAIN_JOINED_SETTLEMENT", Type, id(unit), 4}},
        {"allied unit joined", [&] { return EntityInteger(0x1300A, ally); }, {""}},
        {"own unit's feedback", [&] { return Simple(1, unit, 7); }, {"SIMPLE", 7, Type}},
        {"the player's feedback", [&] { return Simple(1, 0, 7); }, {"SIMPLE", 7, 0}},
        {"another player's feedback", [&] { return Simple(2, 0, 7); }, {""}},
        {"an ally's unit's feedback", [&] { return Simple(3, ally, 7); }, {""}},
        {"mine running out",
         [&] { return std::make_unique<GGL::CFeedbackEventResourceRunningOut>(0x13002, 1, 5, EGL::C2DVector{}); },
         {"RESOURCE_RUNNING_OUT", 5}},
        {"another player's mine gone",
         [&] { return std::make_unique<GGL::CFeedbackEventResourceRunningOut>(0x13003, 2, 5, EGL::C2DVector{}); },
         {""}},
        {"technology researched",
         [&] { return std::make_unique<GGL::CNetEventEventTechnologyPlayerIDAndEntityID>(0x13007, 1, 0, 3); },
         {"TECHNOLOGY_RESEARCHED", 3}},
        {"grievance",
         [&] {
             // Three different values show the order: 11, 22, 33 must arrive as 22, 11, 33, with
             // the second value in front.
             auto event = std::make_unique<EGL::CNetEventEntityIDAnd3Integer>(0x13008);
             event->entityId = unit;
             event->value1 = 11;
             event->value2 = 22;
             event->value3 = 33;
             return event;
         },
         {"DORVAIN_GRIEVANCE", 22, 11, 33}},
        {"quest changed (a derived class)",
         [&] { return std::make_unique<GGL::CFeedbackEventPlayerIDMapPositionInteger>(0x1300B, 1, EGL::C2DVector{}, 4); },
         {"QUEST_CHANGED"}},
        {"market done",
         [&] {
             // The event names only a building, so the player has to be found through that entity;
             // the building itself is not passed on.
             auto event = std::make_unique<EGL::CNetEventEntityID>(0x1300C);
             event->entityId = building;
             return event;
         },
         {"MARKET_TRANSACTION_COMPLETE"}},
        {"no money", [&] { return PlayerEvent(0x1300D, 1); }, {"NO_MONEY"}},
        {"no money of another player", [&] { return PlayerEvent(0x1300D, 2); }, {""}},
        {"payday of the wrong class", [&] { return EntityInteger(0x1300E, unit); }, {""}},
        {"not enough goods",
         [&] {
             // Only the good type is set, since it is the one value that the feedback carries.
             auto event = std::make_unique<EGL::CNetEventPlayerIDGoodTypeAndInteger>(0x13010);
             event->playerId = 1;
             event->goodType = 2;
             return event;
         },
         {"NOT_ENOUGH_RESOURCES", 2}},
        {"leader command", [&] { return EntityInteger(0x13012, leader, 4); }, {"LEADER_COMMAND", 4, Type}},
        {"another player's hero ability", [&] { return EntityInteger(0x13013, ally, 4); }, {""}},
        {"weather changed", [&] { return std::make_unique<EGL::CEventValueInt>(0x13016, 2); }, {"WEATHER_CHANGED", 2}},
        {"forecast", [&] { return std::make_unique<EGL::CEventValueInt>(0x25007, 3); }, {"WEATHER_FORECAST", 3}},
        {"population limit", [&] { return std::make_unique<EGL::CEventPlayerID>(0x13017, 1); },
         {"POPULATION_LIMIT_REACHED"}},
        {"population limit of the wrong class", [&] { return PlayerEvent(0x13017, 1); }, {""}},
        {"no place to eat", [&] { return std::make_unique<QN::CEvent>(0x25001); }, {"FARM_LIMIT_REACHED"}},
        {"upgrade finished",
         [&] {
             // The upgrade category becomes the first parameter, and the building is not passed
             // on.
             auto event = std::make_unique<GGL::CNetEventEntityIDAndUpgradeCategory>(0x25005);
             event->entityId = building;
             event->upgradeCategory = 6;
             return event;
         },
         {"BUILDING_UPGRADE_FINISHED", 6}},
        {"goods mined", [&] { return std::make_unique<QN::CEvent>(0x13001); }, {""}},
        {"battle", [&] { return std::make_unique<QN::CEvent>(0x13005); }, {""}},
        {"some other event", [&] { return std::make_unique<QN::CEvent>(0x70007); }, {""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        GGUI::SFeedbackEvent heard;
        const bool queued = Hear(*row.make(), heard);
        // An empty name stands for no feedback. ASSERT ends the whole test here, so the rows after
        // a wrong one do not run.
        ASSERT_EQ(queued, row.heard.name[0] != '\0');
        if (!queued)
            continue;
        EXPECT_EQ(heard.EventType, EventId(row.heard.name));
        EXPECT_EQ(heard.Parameter1, row.heard.p1);
        EXPECT_EQ(heard.Parameter2, row.heard.p2);
        EXPECT_EQ(heard.Parameter3, row.heard.p3);
    }
}

TEST_F(FeedbackManagerTest, TheEventIdsAreTheThirtyNamesInTheirOrder) {
    EXPECT_EQ(EventId("SIMPLE"), 1u);
    EXPECT_EQ(EventId("ENTITY_HURT"), 2u);
    EXPECT_EQ(EventId("QUEST_CHANGED"), 13u);
    EXPECT_EQ(EventId("WEATHER_FORECAST"), 30u);
    EXPECT_EQ(GGUI::GetFeedbackEventID(0x1300B), 13u);
    // With the last name at 30 the count is 31, so it must not be taken for the number of names.
    EXPECT_EQ(GGUI::GetFeedbackEventIDManager()->GetCount(), 31u);
    // An id met later gets the next number, and keeps it.
    const uint32_t later = GGUI::GetFeedbackEventID(0x7777777);
    EXPECT_GT(later, 30u);
    EXPECT_EQ(GGUI::GetFeedbackEventID(0x7777777), later);
}

TEST_F(FeedbackManagerTest, WithinTheFirstTenTurnsOnlyAQuestChangeIsHeard) {
    // Turns 9 and 10 are the two sides of the limit: the no-money event is dropped at 9 and heard
    // at 10, while the quest change is heard even at turn 0.
    const struct {
        uint32_t turn;
        uint32_t eventId;
        bool heard;
    } cases[] = {
        {0, 0x1300D, false}, {9, 0x1300D, false}, {9, 0x1300B, true}, {10, 0x1300D, true}, {0, 0x1300B, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << row.turn << " event " << std::hex << row.eventId);
        // Overrides the turn 10 that SetUp chose to let every event through.
        logic.turn = row.turn;
        GGUI::SFeedbackEvent heard;
        const std::unique_ptr<QN::CEvent> event =
            row.eventId == 0x1300B
                ? std::make_unique<EGL::CNetEventPlayerIDAndPosition>(0x1300B, 1, EGL::C2DVector{})
                : PlayerEvent(row.eventId, 1);
        EXPECT_EQ(Hear(*event, heard), row.heard);
    }
}

// Priorities: quest 2, payday 2, no money 1; each has a sound of its own.
class FeedbackQueueTest : public CFeedbackTest {
protected:
    void SetUp() override {
        // Written before the base SetUp, which makes the manager from these files. Only no money
        // has a short life, 2 s against 20 s, so it can expire while the others wait. Not enough
        // resources also carries an ignore pattern of 30 s.
        SetState("Base", State(0.0f, Filter(Name("QUEST_CHANGED"), 20.0f, 2) + Filter(Name("PAYDAY"), 20.0f, 2) +
                                         Filter(Name("NO_MONEY"), 2.0f, 1) +
                                         Filter(Name("NOT_ENOUGH_RESOURCES"), 20.0f, 0, -1,
                                                Ignore(Name("NOT_ENOUGH_RESOURCES"), ignoreParameter, 30.0f))));
        SetSounds("QUEST_CHANGED", Single("Quest"));
        SetSounds("PAYDAY", Single("Bell"));
        SetSounds("NO_MONEY", Single("Hammer"));
        SetSounds("NOT_ENOUGH_RESOURCES", Single("Hurt"));
        CFeedbackTest::SetUp();
        // The first update only takes the time, so the clock has to be running before a test can
        // count on the length of a Step.
        RunTo(1.0f);
    }
    static std::string Name(const char* event) { return std::string("FEEDBACK_EVENT_") + event; }

    // Goes into the XML during SetUp, so a derived fixture must set it in its constructor.
    int ignoreParameter = -2;
};

TEST_F(FeedbackQueueTest, EqualPrioritiesPlayByArrivalASmallerOneFirstAndOnePerFrame) {
    // A busy channel holds all three entries back, so their order in the queue can be looked at.
    playBack.busy = true;
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    Step(0.5f);
    Feedback()->QueueFeedback(Event("PAYDAY"));
    Step(0.5f);
    Feedback()->QueueFeedback(Event("NO_MONEY"));
    ASSERT_EQ(Queue().size(), 3u);
    // It came last but has priority 1 against 2, so it goes to the front. The other two are equal
    // and stay in order of arrival.
    EXPECT_EQ(Queue()[0].Event.EventType, EventId("NO_MONEY"));
    EXPECT_EQ(Queue()[1].Event.EventType, EventId("QUEST_CHANGED"));
    EXPECT_EQ(Queue()[2].Event.EventType, EventId("PAYDAY"));
    EXPECT_TRUE(playBack.queued.empty());

    playBack.busy = false;
    Step(0.1f);
    // One frame plays one sound, here id 4, the Hammer of the no-money event. The next two frames
    // add 2 and 3, Quest and Bell.
    EXPECT_EQ(playBack.queued, (std::vector<int32_t>{4}));
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(playBack.queued, (std::vector<int32_t>{4, 2, 3}));
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Played().size(), 3u);
}

TEST_F(FeedbackQueueTest, WhileTheChannelIsBusyNothingLeavesAndExpiredEntriesAreDroppedAtTheNextFreeFrame) {
    Feedback()->QueueFeedback(Event("NO_MONEY"));
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    playBack.busy = true;
    // Eight frames of 0.5 s make 4 s, twice the life of the no-money entry, yet it stays queued
    // because the channel is busy.
    for (int i = 0; i < 8; ++i)
        Step(0.5f);
    EXPECT_EQ(Queue().size(), 2u);
    EXPECT_TRUE(Played().empty());

    playBack.busy = false;
    Step(0.5f);
    // The no-money entry lived 2 s: played without a sound; the quest plays.
    EXPECT_EQ(playBack.queued, (std::vector<int32_t>{2}));
    // The expired entry also moves to the played list, and it does not use up the frame: the quest
    // plays in the same Update.
    ASSERT_EQ(Played().size(), 2u);
    EXPECT_EQ(Played()[0].Event.EventType, EventId("NO_MONEY"));
    EXPECT_EQ(Played()[1].Event.EventType, EventId("QUEST_CHANGED"));
    EXPECT_TRUE(Queue().empty());
}

TEST_F(FeedbackQueueTest, WhileDisabledNothingPlaysAndNothingIsPruned) {
    Feedback()->SetEnabled(false);
    // Queueing still works while disabled; only Update holds the entries back.
    Feedback()->QueueFeedback(Event("NO_MONEY"));
    for (int i = 0; i < 8; ++i)
        Step(0.5f);
    EXPECT_EQ(Queue().size(), 1u);
    EXPECT_TRUE(playBack.queued.empty());
    Feedback()->SetEnabled(true);
    Step(0.5f);
    // By now 4.5 s have passed against a life of 2 s, so the entry leaves the queue without a
    // sound.
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Played().size(), 1u);
    EXPECT_TRUE(playBack.queued.empty());
}

TEST_F(FeedbackQueueTest, TheFeedbackPlaysOnTheChannelTheGameStartHandsTheGui) {
    // Removes the channel that the fixture set, so a sound can only arrive through the one in the
    // init record.
    Feedback()->SetFeedbackSound(nullptr);
    GGUI::SInitRecord record;
    record.engineInterface = &logic;
    record.guiInterface = &logic;
    record.feedbackSound = &playBack;
    manager->SetInterfaces(record);
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    Step(0.5f);
    EXPECT_EQ(playBack.queued, (std::vector<int32_t>{2}));
}

TEST_F(FeedbackQueueTest, WithoutASoundSystemTheChannelIsFreeAndTheFeedbackCountsAsPlayed) {
    Feedback()->SetFeedbackSound(nullptr);
    Feedback()->QueueFeedback(Event("NOT_ENOUGH_RESOURCES", 7));
    Step(0.5f);
    EXPECT_TRUE(Queue().empty());
    ASSERT_EQ(Played().size(), 1u);
    // The ignore pattern takes effect once the feedback counts as played, even though no sound was
    // heard.
    EXPECT_EQ(Feedback()->GetMemory().IgnoreMemory.IgnoreData.size(), 1u);
    EXPECT_TRUE(playBack.queued.empty());
}

// An Ignore pattern's -2 takes the played event's value; -1 stays a wildcard.
class FeedbackIgnoreTest : public FeedbackQueueTest, public testing::WithParamInterface<int> {
protected:
    // Set here and not in a test body, because SetUp has written the XML before the body runs.
    FeedbackIgnoreTest() { ignoreParameter = GetParam(); }
};

TEST_P(FeedbackIgnoreTest, AnIgnorePatternSuppressesTheValueOrAllValues) {
    Feedback()->QueueFeedback(Event("NOT_ENOUGH_RESOURCES", 7));
    Step(0.5f);
    ASSERT_EQ(playBack.queued.size(), 1u);
    const auto& ignores = Feedback()->GetMemory().IgnoreMemory.IgnoreData;
    ASSERT_EQ(ignores.size(), 1u);
    // With -2 the 7 of the played event is stored in the pattern; with -1 the pattern keeps its
    // wildcard.
    EXPECT_EQ(ignores[0].Event.Event.Parameter1, GetParam() == -2 ? 7 : -1);

    Feedback()->QueueFeedback(Event("NOT_ENOUGH_RESOURCES", 7));
    Feedback()->QueueFeedback(Event("NOT_ENOUGH_RESOURCES", 8));
    // Two frames, since each plays at most one sound: if nothing were ignored, both events would
    // have had their turn.
    Step(0.5f);
    Step(0.5f);
    if (GetParam() == -2) {
        EXPECT_EQ(playBack.queued.size(), 2u);  // the 8
        ASSERT_EQ(Queue().size(), 1u);
        // An ignored entry is not dropped but waits in the queue. The 7 is held back while the 8
        // behind it plays.
        EXPECT_EQ(Queue()[0].Event.Parameter1, 7);
    } else {
        EXPECT_EQ(playBack.queued.size(), 1u);
        // The wildcard covers the 7 and the 8 alike, so both stay queued and the first sound
        // remains the only one.
        EXPECT_EQ(Queue().size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, FeedbackIgnoreTest, testing::Values(-2, -1));

TEST_F(FeedbackManagerTest, AStateChangeEmptiesBothLists) {
    const std::string hurt = "FEEDBACK_EVENT_ENTITY_HURT";
    std::string all = Filter(hurt, 10.0f, 0) + Filter("FEEDBACK_EVENT_QUEST_CHANGED", 10.0f, 0);
    SetState("Base", State(0.0f, all, Transition(hurt, 2, 10.0f, "Battle")));
    // SetUp has already made a manager from the default files, so the new Base state needs a
    // rebuild to count.
    ASSERT_TRUE(Rebuild());
    Step(1.0f);
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    Step(0.5f);
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    // The quest change was played in the frame before, and the two hurts are waiting. Both lists
    // thus hold something that the state change can clear.
    EXPECT_EQ(Played().size(), 1u);
    EXPECT_EQ(Queue().size(), 2u);
    // The transition is written with a count of 2, and two hurts left the state as it was; the
    // third one brings the change.
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Battle", "Base"}));
    EXPECT_TRUE(Queue().empty());
    EXPECT_TRUE(Played().empty());
}

TEST_F(FeedbackManagerTest, TheManagerComesAndGoesWithTheGuiManager) {
    ASSERT_NE(Feedback(), nullptr);
    EXPECT_TRUE(GGUI::IsReady());
    EXPECT_TRUE(Feedback()->IsEnabled());
    // The manager starts in Base, the first state of the list, with nothing else on the stack.
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Base"}));
    GGUI::Shutdown();
    EXPECT_EQ(Feedback(), nullptr);
    // The id managers go together with the feedback manager, so their pointers must be fetched
    // again after a shutdown and not kept.
    EXPECT_EQ(GGUI::GetFeedbackStateIDManager(), nullptr);
    EXPECT_EQ(GGUI::GetFeedbackEventIDManager(), nullptr);
}

}  // namespace
}  // namespace GuiGameTest
