// The short messages: which game events make messages of which kind and
// text, the history that keeps repeats and near attacks out, the first turns
// of a game, the column of buttons from the bottom, the info window, clicks
// and the script table's rows.
#include "ShortMessagesFixture.h"

#include "ScriptTableFixture.h"
#include "core/ClassFactory.h"
#include "gui/engine/GuiEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"

#include <functional>

namespace GuiGameTest {
namespace {

// One row of the event table: how to make an event and what the widget should hold afterwards. A
// row of kind 0 ends the test before its text and position are read, so those may keep their
// defaults. The default position is the point where the test puts its three entities, so rows
// about an entity leave it out. Rows without a position must state 0, 0.
struct SEventCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits, as GoogleTest demands.
    const char* name;
    // Makes the event for the fixture; `own` and `enemy` are a unit of player 1 and one of player 2,
    // `house` a building of player 1, all at (1000, 2000).
    std::function<std::unique_ptr<QN::CEvent>(uint32_t own, uint32_t enemy, uint32_t house)> make;
    int32_t kind;  // 0: no message
    const char* text = "";
    float x = 1000.0f;
    float y = 2000.0f;
    // Turn 11 is the first on which these messages appear. Rows that give 10 pin the other side of
    // that border.
    uint32_t turn = 11;
};

// Passing entity 0 gives a message without a position. The expected text ends in a space because
// the name put into the format is empty for this technology.
std::unique_ptr<QN::CEvent> Technology(int32_t player, uint32_t entity) {
    return std::make_unique<GGL::CNetEventEventTechnologyPlayerIDAndEntityID>(0x13007, player, entity, 3);
}
// The state has to be 3 for a message to come. Reasons 1 to 5 then give kinds 4 to 8, so reason 4
// (food) makes kind 7, while 0 and 6 give nothing. The 7 in value1 is the type number the fixture
// names PU_Serf.
std::unique_ptr<QN::CEvent> Angry(uint32_t entity, int32_t state, int32_t reason) {
    auto event = std::make_unique<EGL::CNetEventEntityIDAnd3Integer>(0x13008);
    event->entityId = entity;
    event->value1 = 7;
    event->value2 = state;
    event->value3 = reason;
    return event;
}
// Serves both the leaving event (0x13009) and the attack event (0x23004). The default 7 is the
// type number with the name PU_Serf, which the leaving message's text ends with.
std::unique_ptr<QN::CEvent> EntityAndInteger(uint32_t id, uint32_t entity, int32_t value = 7) {
    auto event = std::make_unique<EGL::CNetEventEntityIDAndInteger>(id);
    event->entityId = entity;
    event->value = value;
    return event;
}
std::unique_ptr<QN::CEvent> Entity(uint32_t id, uint32_t entity) {
    auto event = std::make_unique<EGL::CNetEventEntityID>(id);
    event->entityId = entity;
    return event;
}
// For the limit events, which carry a player and no place; their messages therefore sit at 0, 0.
std::unique_ptr<QN::CEvent> Player(uint32_t id, uint32_t player) {
    return std::make_unique<EGL::CEventPlayerID>(id, player);
}
// The place is fixed at (300, 400), and the tests below compare against these numbers. The event
// names no player, so the widget cannot filter it by owner.
std::unique_ptr<QN::CEvent> Position(uint32_t id) {
    return std::make_unique<EGL::CEventPosition>(id, EGL::C2DVector{300.0f, 400.0f});
}

// Each row runs as a test of its own with a fresh SetUp, so a history entry left by one row cannot
// silence the next.
class ShortMessagesEventTest : public CShortMessagesTest, public ::testing::WithParamInterface<SEventCase> {};

TEST_P(ShortMessagesEventTest, AnEventMakesTheMessageOfItsRow) {
    const SEventCase& row = GetParam();
    // All three stand on the same point, so the row's default position holds whichever of them the
    // event names.
    const uint32_t own = At(1000.0f, 2000.0f);
    const uint32_t enemy = At(1000.0f, 2000.0f, 2);
    const uint32_t house = At(1000.0f, 2000.0f, 1, true);
    // Has to come before the event, since the widget checks the turn while it handles it; SetUp
    // left it at 11.
    logic.turn = row.turn;
    widget->OnGameEvent(*row.make(own, enemy, house));
    if (row.kind == 0) {
        EXPECT_TRUE(widget->GetMessages().empty());
        return;
    }
    // An assertion that ends the test on failure, because front() on an empty list would be
    // undefined.
    ASSERT_EQ(Kinds(), std::vector<int32_t>{row.kind});
    const SMessage& message = widget->GetMessages().front();
    EXPECT_EQ(message.text, row.text);
    EXPECT_EQ(message.x, row.x);
    EXPECT_EQ(message.y, row.y);
    EXPECT_EQ(message.lifetime, GGUI::CGuiProperties::DefaultDisplayTime);
}

// The events are made by functions because entity ids exist only once the test body has added the
// entities. Most refusals sit beside a row that differs from them in one respect, such as the
// player, the state or the turn, which shows what the refusal hangs on.
const SEventCase EventCases[] = {
    {"TechnologyOfTheControlledPlayer", [](uint32_t own, uint32_t, uint32_t) { return Technology(1, own); }, 9,
     "newtechnologyresearched "},
    {"TechnologyWithoutEntityHasNoPosition", [](uint32_t, uint32_t, uint32_t) { return Technology(1, 0); }, 9,
     "newtechnologyresearched ", 0.0f, 0.0f},
    {"TechnologyOfAnotherPlayer", [](uint32_t own, uint32_t, uint32_t) { return Technology(2, own); }, 0},
    {"TechnologyInTheFirstTenTurns", [](uint32_t own, uint32_t, uint32_t) { return Technology(1, own); }, 0, "",
     0.0f, 0.0f, 10},
    {"AngryForTaxes", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 3, 1); }, 4, "dorvainangrytaxes PU_Serf"},
    {"AngryForWork", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 3, 2); }, 5,
     "dorvainangrytoomuchwork PU_Serf"},
    {"AngryForNoWork", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 3, 3); }, 6,
     "dorvainangrynowork PU_Serf"},
    {"AngryForFood", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 3, 4); }, 7,
     "dorvainangrynofood PU_Serf"},
    {"AngryForRest", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 3, 5); }, 8,
     "dorvainangrynorest PU_Serf"},
    {"AngryForReasonZero", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 3, 0); }, 0},
    {"AngryForReasonSix", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 3, 6); }, 0},
    {"AngryInAnotherState", [](uint32_t own, uint32_t, uint32_t) { return Angry(own, 2, 1); }, 0},
    {"AngryEnemy", [](uint32_t, uint32_t enemy, uint32_t) { return Angry(enemy, 3, 1); }, 0},
    {"UnitLeft", [](uint32_t own, uint32_t, uint32_t) { return EntityAndInteger(0x13009, own); }, 3,
     "dorvainleft PU_Serf"},
    {"EnemyLeft", [](uint32_t, uint32_t enemy, uint32_t) { return EntityAndInteger(0x13009, enemy); }, 0},
    {"QuestChanged",
     [](uint32_t, uint32_t, uint32_t) {
         // The position comes from the event itself, not from an entity, hence the expected (5,
         // 6).
         return std::make_unique<GGL::CFeedbackEventPlayerIDMapPositionInteger>(0x1300B, 1, EGL::C2DVector{5.0f, 6.0f}, 0);
     },
     14, "shortmessage_questchanged", 5.0f, 6.0f},
    {"AnotherPlayersQuest",
     [](uint32_t, uint32_t, uint32_t) {
         // Differs from the row above in the player alone, 2 instead of 1, so the player is what
         // keeps the message out.
         return std::make_unique<GGL::CFeedbackEventPlayerIDMapPositionInteger>(0x1300B, 2, EGL::C2DVector{5.0f, 6.0f}, 0);
     },
     0},
    {"TransactionComplete", [](uint32_t, uint32_t, uint32_t house) { return Entity(0x1300C, house); }, 15,
     "shortmessage_transactioncomplete"},
    {"AttractionLimit", [](uint32_t, uint32_t, uint32_t) { return Player(0x13017, 1); }, 11,
     "shortmessage_attractionlimitreached", 0.0f, 0.0f},
    {"AnotherPlayersAttractionLimit", [](uint32_t, uint32_t, uint32_t) { return Player(0x13017, 2); }, 0},
    {"UnitAttacked", [](uint32_t own, uint32_t, uint32_t) { return EntityAndInteger(0x23004, own); }, 1,
     "shortmessage_dorvainattacked"},
    {"BuildingAttacked", [](uint32_t, uint32_t, uint32_t house) { return EntityAndInteger(0x23004, house); }, 2,
     "shortmessage_buildingattacked"},
    {"EnemyAttacked", [](uint32_t, uint32_t enemy, uint32_t) { return EntityAndInteger(0x23004, enemy); }, 0},
    {"AttackOnAnEntityThatIsGone", [](uint32_t, uint32_t, uint32_t) { return EntityAndInteger(0x23004, 99); }, 0},
    {"FarmLimit", [](uint32_t, uint32_t, uint32_t) { return Player(0x25001, 1); }, 12, "shortmessage_farmlimitreached",
     0.0f, 0.0f},
    {"ResidenceLimit", [](uint32_t, uint32_t, uint32_t) { return Player(0x25002, 1); }, 13,
     "shortmassage_residencelimitreached", 0.0f, 0.0f},
    {"ResidenceLimitInTheFirstTenTurns", [](uint32_t, uint32_t, uint32_t) { return Player(0x25002, 1); }, 0, "", 0.0f,
     0.0f, 10},
    {"FirstUpgrade", [](uint32_t, uint32_t, uint32_t) { return Position(0x25003); }, 10,
     "shortmessage_hqupgradepossible", 300.0f, 400.0f},
    {"SecondUpgrade", [](uint32_t, uint32_t, uint32_t) { return Position(0x25004); }, 10,
     "shortmessage_hqupgradepossible", 300.0f, 400.0f},
    {"UpgradeInTheFirstTenTurns", [](uint32_t, uint32_t, uint32_t) { return Position(0x25004); }, 0, "", 0.0f, 0.0f,
     10},
    {"AnyOtherEvent", [](uint32_t own, uint32_t, uint32_t) { return Entity(0x13011, own); }, 0},
};

// The generator puts the row's name at the end of the test's name, so a failing row can be picked
// out with a filter, for example by AngryForTaxes.
INSTANTIATE_TEST_SUITE_P(Events, ShortMessagesEventTest, ::testing::ValuesIn(EventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CShortMessagesTest, AResidenceLimitEverySecondGivesOneMessagePerHistoryTime) {
    int made = 0;
    // Entries are made at seconds 0, 61 and 122. The loop runs past the third and stops well
    // before a fourth could come at 183.
    for (int second = 0; second <= 130; ++second) {
        UpdateAt(second);
        // Read after the update and before the event. At second 61 the update drops the old entry,
        // so the size goes from 0 to 1 and counts. Read before the update it would be 1 both times
        // and the new entry would be missed.
        const size_t before = widget->GetHistory().size();
        widget->OnGameEvent(*Player(0x25002, 1));
        made += widget->GetHistory().size() > before ? 1 : 0;
        if (second < 60)
            EXPECT_EQ(made, 1) << second;
    }
    // The entry of second 0 expires after second 60, the next one after second 121.
    EXPECT_EQ(made, 3);
}

// A limit reported too early is remembered although nothing is shown, so the same limit is not
// told again as soon as turn 11 begins.
TEST_F(CShortMessagesTest, LimitsInTheFirstTenTurnsEnterOnlyTheHistory) {
    logic.turn = 5;
    widget->OnGameEvent(*Player(0x25001, 1));
    EXPECT_TRUE(widget->GetMessages().empty());
    ASSERT_EQ(widget->GetHistory().size(), 1u);
    EXPECT_EQ(widget->GetHistory().front().kind, 12);
    // No update has run since the event, so the entry still has its full time.
    EXPECT_EQ(widget->GetHistory().front().lifetime, GGUI::CGuiProperties::DefaultHistoryTime);
    // The turn moves on but the GUI clock does not, so the entry of turn 5 is still there and
    // holds back a message that the turn would now allow.
    logic.turn = 11;
    widget->OnGameEvent(*Player(0x25001, 1));
    EXPECT_TRUE(widget->GetMessages().empty());
}

TEST_F(CShortMessagesTest, AttacksWithinFiveThousandUnitsOfARecentOneGiveNoMessage) {
    // The border belongs to the near side: at exactly 5000 the second attack is still swallowed.
    const struct {
        float distance;
        size_t messages;
    } rows[] = {{4000.0f, 1}, {5000.0f, 1}, {6000.0f, 2}};
    for (const auto& row : rows) {
        // A new widget starts with an empty history; otherwise the attack of the previous row at
        // the same point would silence this one. Events are taken without Initialize.
        widget = std::make_unique<CWidget>();
        widget->OnGameEvent(*EntityAndInteger(0x23004, At(1000.0f, 1000.0f)));
        widget->OnGameEvent(*EntityAndInteger(0x23004, At(1000.0f + row.distance, 1000.0f)));
        EXPECT_EQ(widget->GetMessages().size(), row.messages) << row.distance;
    }
    // A building attacked near an attacked unit is another kind.
    widget->OnGameEvent(*EntityAndInteger(0x23004, At(1000.0f, 1000.0f, 1, true)));
    // The widget is the one of the last row, 6000 apart, which still holds its two attacked units.
    // The building stands exactly where the first of them was hit and yet gets its message, since
    // nearness counts within one kind.
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{1, 1, 2}));
}

// The history tells entries apart by kind as well as by unit: the repeated tax complaint is
// dropped, but the same worker's complaint about work and its leaving each get a message.
TEST_F(CShortMessagesTest, AnAngryUnitOrALeavingOneIsToldOnceWhileInTheHistory) {
    const uint32_t worker = At(100.0f, 100.0f);
    widget->OnGameEvent(*Angry(worker, 3, 1));
    widget->OnGameEvent(*Angry(worker, 3, 1));
    widget->OnGameEvent(*Angry(worker, 3, 2));
    widget->OnGameEvent(*EntityAndInteger(0x13009, worker));
    widget->OnGameEvent(*EntityAndInteger(0x13009, worker));
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{4, 5, 3}));
    // A unit without a position tells nothing.
    widget->OnGameEvent(*Angry(At(0.0f, 0.0f), 3, 4));
    // Position (0, 0) counts as none. Reason 4 would have made kind 7, but the list stays at
    // three. A technology without an entity, by contrast, is still told.
    EXPECT_EQ(widget->GetMessages().size(), 3u);
}

// The format receives one name. Given to a printf function, "%n" would write through an argument
// and the extra "%s" would read arguments that were not passed. Such a text is kept unformatted,
// followed by a space and the name.
TEST_F(CShortMessagesTest, AFormatTextThatDoesNotFitItsNameIsShownAsItStands) {
    const uint32_t worker = At(100.0f, 100.0f);
    // Changed after Initialize has run, so the test also relies on the text being fetched when the
    // event arrives.
    texts.texts["ingamemessages/shortmessage_dorvainleft"] = "%n left";
    texts.texts["ingamemessages/shortmessage_dorvainangrytaxes"] = "%s%s%s";
    widget->OnGameEvent(*EntityAndInteger(0x13009, worker));
    widget->OnGameEvent(*Angry(worker, 3, 1));
    ASSERT_EQ(widget->GetMessages().size(), 2u);
    EXPECT_EQ(widget->GetMessages()[0].text, "%n left PU_Serf");
    EXPECT_EQ(widget->GetMessages()[1].text, "%s%s%s PU_Serf");
}

TEST_F(CShortMessagesTest, MessagesExpireAndTheTwentyFirstRemovesTheOldestAtTheNextUpdate) {
    // Upgrade events are not held back by the history, which makes them a simple way to fill the
    // list with equal messages.
    for (int i = 0; i < 21; ++i)
        widget->OnGameEvent(*Position(0x25003));
    ASSERT_EQ(widget->GetMessages().size(), 21u);
    // Taken before the update, because removing the oldest shifts the others down by one index.
    // The id shows that the front was dropped and not the newest.
    const uint32_t second = widget->GetMessages()[1].id;
    UpdateAt(1.0);
    ASSERT_EQ(widget->GetMessages().size(), 20u);
    EXPECT_EQ(widget->GetMessages().front().id, second);
    // All the messages were made at time 0, so they run out together, and the same update that
    // drops them hides their buttons.
    UpdateAt(GGUI::CGuiProperties::DefaultDisplayTime + 0.5);
    EXPECT_TRUE(widget->GetMessages().empty());
    for (const auto* button : buttons)
        EXPECT_FALSE(button->IsShown());
}

TEST_F(CShortMessagesTest, TheOldestMessageSitsAtTheBottomAndTheStepShrinksWhenTheyDoNotFit) {
    widget->OnGameEvent(*EntityAndInteger(0x23004, At(100.0f, 100.0f)));
    widget->OnGameEvent(*Player(0x25001, 1));
    widget->OnGameEvent(*Position(0x25003));
    UpdateAt(0.0);
    // Relative to the list window: its height 548 less a button's 48 gives 500 for the oldest, and
    // each later message sits 40 higher.
    const float ys[] = {500.0f, 460.0f, 420.0f};
    const int32_t looks[] = {1, 8, 6};  // the prototypes' red values: attacked unit, farm limit, upgrade
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(buttons[i]->IsShown()) << i;
        EXPECT_EQ(buttons[i]->GetRectangle(), EGUIX::CRectangle(0.0f, ys[i], 64.0f, 48.0f)) << i;
        // Red is the look's index in the fixture's table plus one, so the farm limit at index 7
        // gives 8. Green is the material's number, which catches a look whose materials were mixed
        // up or copied from a single one.
        for (int material = 0; material < 5; ++material) {
            EXPECT_EQ(buttons[i]->GetMaterial(material)->color.red, looks[i]) << i;
            EXPECT_EQ(buttons[i]->GetMaterial(material)->color.green, material) << i;
        }
        EXPECT_EQ(widget->GetButtonMessage(i), widget->GetMessages()[i].id);
    }
    for (int i = 3; i < CWidget::ButtonCount; ++i) {
        EXPECT_FALSE(buttons[i]->IsShown()) << i;
        // An id of 0 is the answer for a button without a message.
        EXPECT_EQ(widget->GetButtonMessage(i), 0u);
    }

    for (int i = 3; i < 20; ++i)
        widget->OnGameEvent(*Position(0x25004));
    UpdateAt(0.0);
    // 500 pixels for 20 messages: 25 apart.
    EXPECT_EQ(buttons[0]->GetRectangle().y, 500.0f);
    // The usual step of 40 would put the twentieth button at 500 - 760 = -260, above the window.
    // With 25 it ends at 25, still inside.
    EXPECT_EQ(buttons[19]->GetRectangle().y, 500.0f - 19 * 25.0f);
}

TEST_F(CShortMessagesTest, ButtonsAreLookedUpOnlyAtTheFirstUpdate) {
    // Initialize ran in SetUp while the name was still right, so a missing button here shows that
    // the lookup waits for the first update.
    buttons[0]->SetName("SomewhereElse");
    widget->OnGameEvent(*Position(0x25003));
    widget->OnGameEvent(*Position(0x25003));
    UpdateAt(0.0);
    buttons[0]->SetName("ShortMessagesListWindowOutputButton00");
    UpdateAt(0.0);
    // The first message has no button to show it; the second is on button 1.
    EXPECT_FALSE(buttons[0]->IsShown());
    EXPECT_TRUE(buttons[1]->IsShown());
    // The missing button keeps its place in the column: the second message stays one step up, at
    // 500 - 40, and does not slide down.
    EXPECT_EQ(buttons[1]->GetRectangle().y, 460.0f);
}

TEST_F(CShortMessagesTest, AListWindowMadeAfterTheWidgetIsFoundAtTheFirstUpdate) {
    widget = std::make_unique<CWidget>();  // not initialised: as if made before the list window
    widget->OnGameEvent(*Position(0x25003));
    UpdateAt(0.0);
    // The 500 can only be worked out from the list window's height, so the update must have found
    // the window without Initialize.
    EXPECT_EQ(buttons[0]->GetRectangle(), EGUIX::CRectangle(0.0f, 500.0f, 64.0f, 48.0f));
}

TEST_F(CShortMessagesTest, TheInfoWindowShowsTheButtonsTextAtItsHeightWithinTheList) {
    // The text pointer may be null, and a std::string must not be built from null.
    const auto info = [this] { return std::string(infoString->GetText() ? infoString->GetText() : ""); };
    widget->OnGameEvent(*Player(0x25001, 1));
    widget->OnGameEvent(*Player(0x25002, 1));
    widget->OnGameEvent(*Position(0x25003));
    UpdateAt(0.0);
    widget->UpdateInfoString(2);
    EXPECT_EQ(info(), "shortmessage_hqupgradepossible");
    // Button 2 is at 420, below the limit of 648 - 200 = 448, so its height is taken as it is.
    // Just y changes; x and the size stay.
    EXPECT_EQ(outputWindow->GetRectangle(), EGUIX::CRectangle(700.0f, 420.0f, 250.0f, 200.0f));
    // At most the list's bottom (648) less the window's height.
    widget->UpdateInfoString(1);
    EXPECT_EQ(info(), "shortmassage_residencelimitreached");
    // Button 1 is at 460, beyond the limit, so the window stops at 448.
    EXPECT_EQ(outputWindow->GetRectangle().y, 448.0f);
    // A button without a message clears the text, but the window still moves to that button's
    // height.
    widget->UpdateInfoString(5);
    EXPECT_EQ(info(), "");
    EXPECT_EQ(outputWindow->GetRectangle().y, buttons[5]->GetRectangle().y);
    widget->UpdateInfoString(0);
    // Index 20 is past the last button and changes nothing, so the text of button 0 from the call
    // before is still there.
    widget->UpdateInfoString(20);
    EXPECT_EQ(info(), "shortmessage_farmlimitreached");
}

TEST_F(CShortMessagesTest, ALeftClickJumpsToTheMessageAndARightClickRemovesIt) {
    widget->OnGameEvent(*EntityAndInteger(0x23004, At(1500.0f, 2500.0f)));
    widget->OnGameEvent(*Player(0x25001, 1));
    UpdateAt(0.0);
    widget->ButtonClicked(0, QN::MouseButtonLeft);
    widget->ButtonClicked(1, QN::MouseButtonLeft);  // no position: no jump
    // One entry after two clicks: the farm limit has no position, and its click must not move the
    // view to the map's corner.
    ASSERT_EQ(view.lookedAt.size(), 1u);
    EXPECT_EQ(view.lookedAt[0].x, 1500.0f);
    EXPECT_EQ(view.lookedAt[0].y, 2500.0f);

    widget->ButtonClicked(0, QN::MouseButtonRight);
    EXPECT_EQ(Kinds(), std::vector<int32_t>{12});
    // A right click removes the message at once, but the buttons are rearranged at the next
    // update, so button 1 stays visible until then.
    EXPECT_TRUE(buttons[1]->IsShown());
    UpdateAt(0.0);
    EXPECT_FALSE(buttons[1]->IsShown());
    // Indices on either side of 0 to 19 are ignored and do not reach the list.
    for (int index : {-1, 20, 25})
        widget->ButtonClicked(index, QN::MouseButtonRight);
    EXPECT_EQ(widget->GetMessages().size(), 1u);
}

TEST_F(CShortMessagesTest, TheLastPositionIsTheLastMessageThatHadOne) {
    // Starting from -1 shows that the call writes both values even when there has been no message.
    float x = -1.0f;
    float y = -1.0f;
    widget->GetLastPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0f, 0.0f));
    widget->OnGameEvent(*Position(0x25003));
    // Comes later but has no position, so it must not overwrite the one of the upgrade.
    widget->OnGameEvent(*Player(0x25001, 1));
    widget->GetLastPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(300.0f, 400.0f));
}

// The plain services, unlike the fixture's own, hand an event on to the widget that GetInstance
// answers. They are a local object, so the fixture's services are put back before the test ends
// and the manager is not left with a dangling pointer.
TEST_F(CShortMessagesTest, TheManagersEventsReachTheWidgetThroughTheDefaultServices) {
    GGUI::IViewServices plain;
    manager->SetViewServices(&plain);
    manager->OnGameEvent(*Position(0x25003));
    manager->SetViewServices(&view);
    EXPECT_EQ(Kinds(), std::vector<int32_t>{10});
    widget.reset();
    EXPECT_EQ(CWidget::GetInstance(), nullptr);
    manager->SetViewServices(&plain);
    manager->OnGameEvent(*Position(0x25003));  // no widget: nothing
    manager->SetViewServices(&view);
}

TEST_F(CShortMessagesTest, TheClassesAreMadeByTheirNamesAsCustomWidgets) {
    const struct {
        const char* name;
        uint32_t id;
    } classes[] = {{"GGUI::CShortMessagesWindowControllerCustomWidget", 0x6E6AE2C6},
                   {"GGUI::CNotesWindowControllerCustomWidget", 0x030118F6}};
    for (const auto& row : classes) {
        QN::IClassFactory* factory = QN::GetClassFactory();
        EXPECT_EQ(factory->GetIdentifierByName(row.name), row.id);
        std::unique_ptr<QN::IObject> made(factory->CreateObject(row.id));
        // The cast below goes through this pointer, so a failed creation has to end the test here.
        // The object stays owned by the unique_ptr; the cast result is just another view of it.
        ASSERT_NE(made, nullptr) << row.name;
        auto* custom = static_cast<EGUIX::ICustomWidget*>(made->CastToIdentifier(EGUIX::ICustomWidget::InterfaceId));
        ASSERT_NE(custom, nullptr) << row.name;
        EXPECT_FALSE(custom->CapturesMouseButtons());
    }
}

// The rows of the table "GUI" over the widget.
class ShortMessagesRowsTest : public CScriptTableTest {};

TEST_F(ShortMessagesRowsTest, RowsActOnlyOnTheTwentyButtonsAndAnswerTheLastPosition) {
    EXPECT_EQ(Results("GUI.ShortMessages_GetLastPosition()"), (std::vector<double>{0, 0}));
    // Being constructed is enough for the script rows to find the widget; before this line the
    // same call answered 0, 0.
    GGUI::CShortMessagesWindowControllerCustomWidget widget;
    // Within the first ten turns the upgrade would give no message and there would be no position
    // to read.
    logic.turn = 11;
    widget.OnGameEvent(EGL::CEventPosition(0x25003, {300.0f, 400.0f}));
    widget.Update();
    EXPECT_EQ(Results("GUI.ShortMessages_GetLastPosition()"), (std::vector<double>{300, 400}));
    // Outside a mouse event there is no button to act with.
    EXPECT_EQ(Run("GUI.ShortMessages_ButtonClicked(0) GUI.ShortMessages_ButtonClicked(25)"
                  " GUI.ShortMessages_ButtonClicked(-1) GUI.ShortMessages_ButtonUpdateInfoString(25)"
                  " GUI.ShortMessages_ButtonUpdateInfoString('x')"),
              "");
    // Button 0 does show this message, so its survival proves that the click on 0 did nothing, as
    // did the indices out of range.
    EXPECT_EQ(widget.GetMessages().size(), 1u);
}

}  // namespace
}  // namespace GuiGameTest
