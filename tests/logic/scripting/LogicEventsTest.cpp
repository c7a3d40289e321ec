// The table "Events" and the game logic's accessors of "Event", read by map
// scripts' triggers.
#include "LogicGameWorld.h"

#include "logic/entities/MarketBehavior.h"
#include "logic/game/DiplomacyEvents.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyStates.h"
#include "logic/game/WeatherEvents.h"
#include "script/LuaState.h"
#include "script/LuaStateRecord.h"
#include "script/ScriptTriggerSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ScriptingTest;

// Each test registers one script trigger, causes events and compares the text the trigger has
// gathered. Most events are posted straight to the trigger system, so no market, tribute or
// weather has to be set up.
class LogicEvents : public LogicGameWorld {
protected:
    // A trigger on the event id whose action appends the accessors' answers to `seen`.
    void Listen(const char* events, const std::string& accessors) {
        // The accessors are pasted in as one Lua expression whose parts are joined to text, so
        // each must return a value; a nil would raise an error. Returning false keeps the trigger
        // for the next event, which the tests with several events rely on. A second call in the
        // same test would empty the text again.
        Run("seen = ''\n"
            "function Note() seen = seen .. " + accessors + " .. ';' return false end\n"
            "Trigger.RequestTrigger(" + events + ", nil, 'Note', 1)");
    }
    std::string Seen() { return Eval("seen"); }
};

struct EventsRow {
    const char* name;
    int value;
    const char* firstLine;
};

// The texts are matched letter for letter, spelling included.
const EventsRow EventsRows[] = {
    {"LOGIC_EVENT_DIPLOMACY_CHANGED", 0x1C002,
     "Script Trigger Event that is send after diplomacy between two players has changed."},
    {"LOGIC_EVENT_TRIBUTE_PAID", 0x1C003, "Script Trigger Event that is send after player has paid a tribute."},
    {"LOGIC_EVENT_RESEARCH_DONE", 0x1C004, "Script Trigger Event that is send after a research is completely done."},
    {"LOGIC_EVENT_GOODS_TRADED", 0x1C005, "Script Trigger Event that is send after goods are traded with a markplace"},
    {"LOGIC_EVENT_WEATHER_STATE_CHANGED", 0x1C006,
     "Script Trigger Event that is send after weather state has changed"},
    {"LOGIC_EVENT_ENTITY_HURT_ENTITY", 0x1C007,
     "Script Trigger Event that is send after an entity has hurt another one"},
};

TEST_F(LogicEvents, AnEndingWorldCallsNoTriggerForTheEntitiesItRemoves) {
    const std::string unit = std::to_string(AddUnitType("PU_Test"));
    std::string first;
    for (float x : {1000.0f, 2000.0f, 3000.0f})
        first = std::to_string(Create(static_cast<uint32_t>(std::stoul(unit)), {x, 1000.0f}));
    // A script that replaces every unit that goes, as maps do.
    Run("gone = 0\n"
        "function Replace() gone = gone + 1 Logic.CreateEntity(" + unit + ", 1500, 1500, 0, 1) return false end\n"
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_ENTITY_DESTROYED, nil, 'Replace', 1)\n"
        "Logic.DestroyEntity(" + first + ")");
    // One unit was destroyed and one created in its place, so three units are left when the world
    // ends.
    EXPECT_EQ(Eval("gone"), "1");
    // Were triggers still called here, the count would rise and the script would create units in a
    // world that is being taken down.
    m_logic->Release();
    m_logic = nullptr;
    // The Lua state outlives the world, so the count can still be read.
    EXPECT_EQ(Eval("gone"), "1");
}

TEST_F(LogicEvents, TheTableHoldsTheSixIdsWithTheirHelpTexts) {
    const EScr::CLuaStateRecord* record = EScr::GetLuaStateRecord(m_lua);
    ASSERT_NE(record, nullptr);
    for (const EventsRow& row : EventsRows) {
        EXPECT_EQ(Eval(std::string("Events.") + row.name), std::to_string(row.value)) << row.name;
        // Help texts are filed under "Events::" and the name, while scripts write "Events." and
        // the name.
        const char* help = record->GetDescription((std::string("Events::") + row.name).c_str());
        ASSERT_NE(help, nullptr) << row.name;
        const std::string text = help;
        // A backward search from position 0 can only match at the start, so this tests for a
        // prefix: a line break, the first line and another line break.
        EXPECT_EQ(text.rfind(std::string("\n") + row.firstLine + "\n", 0), 0u) << text;
        EXPECT_EQ(text.back(), '\n') << row.name;
    }
    EXPECT_EQ(std::string(record->GetDescription("Events::LOGIC_EVENT_RESEARCH_DONE")),
              "\nScript Trigger Event that is send after a research is completely done.\n"
              "You can use: GetPlayerID()        This Player has researched\n"
              "             GetTechnologyType()  this technology type\n");
}

TEST_F(LogicEvents, ATradeTellsGoodsAndTruncatedAmounts) {
    Listen("Events.LOGIC_EVENT_GOODS_TRADED",
           "Event.GetEntityID() .. ',' .. Event.GetSellResource() .. ',' .. Event.GetSellAmount() .. ',' .. "
           "Event.GetBuyResource() .. ',' .. Event.GetBuyAmount() .. ',' .. Event.GetOldWeatherState()");
    // The amounts lose their fractions: 12.9 becomes 12, where rounding would give 13, and 10.5
    // becomes 10. The old weather state does not belong to a trade and answers 0.
    m_triggers->PostEvent(GGL::CEventGoodsTraded(0x1C005, 77, 5, 12.9f, 1, 10.5f));
    EXPECT_EQ(Seen(), "77,5,12,1,10,0;");
}

TEST_F(LogicEvents, OldAndNewWeatherMayBeEqual) {
    Listen("Events.LOGIC_EVENT_WEATHER_STATE_CHANGED",
           "Event.GetOldWeatherState() .. ',' .. Event.GetNewWeatherState() .. ',' .. Event.GetSellAmount()");
    // Going from state 2 to state 2 is still reported; nothing filters out events without a real
    // change.
    m_triggers->PostEvent(GGL::CEventWeatherStateChanged(2, 2));
    m_triggers->PostEvent(GGL::CEventWeatherStateChanged(1, 3));
    EXPECT_EQ(Seen(), "2,2,0;1,3,0;");
}

TEST_F(LogicEvents, TheTechnologyTypeOfATributeIsItsId) {
    Listen("Events.LOGIC_EVENT_TRIBUTE_PAID",
           "Event.GetTechnologyType() .. ',' .. Event.GetTributeUniqueID() .. ',' .. Event.GetDiplomacyState()");
    m_triggers->PostEvent(GGL::CEventTributePaid(1, 2, 31));
    // Both accessors read the same 31, so a script can't tell a tribute from a technology by the
    // number alone. The diplomacy state answers 0.
    EXPECT_EQ(Seen(), "31,31,0;");
}

TEST_F(LogicEvents, ADiplomacyChangeHasNoTechnologyType) {
    Listen("Events.LOGIC_EVENT_DIPLOMACY_CHANGED",
           "Event.GetSourcePlayerID() .. ',' .. Event.GetDiplomacyState() .. ',' .. Event.GetTechnologyType()");
    m_triggers->PostEvent(GGL::CEventDiplomacyChanged(1, 2, 3));
    EXPECT_EQ(Seen(), "1,3,0;");
}

TEST_F(LogicEvents, AResearchDoneTriggerFiresOncePerResearch) {
    Listen("Events.LOGIC_EVENT_RESEARCH_DONE",
           "Event.GetPlayerID() .. ',' .. Event.GetTechnologyType() .. ',' .. Event.GetTributeUniqueID()");
    // Setting state 3 directly counts as done and fires for player 2 and technology 1.
    Run("Logic.SetTechnologyState(2, 1, 3)");
    EXPECT_EQ(Seen(), "2,1,0;");
    // Research by work: in research, then its time is reached.
    GGL::CTechnologyStates& states = Player(1).technologyStates;
    states.SetState(1, GGL::CTechnologyStates::StateInResearch);
    // The progress of 4 is not enough. The next 6 bring it to 10 and finish the research, and the
    // 6 after that must not fire again, so player 1 adds just one entry.
    states.AddProgress(1, 4.0f);
    EXPECT_EQ(Seen(), "2,1,0;");
    states.AddProgress(1, 6.0f);
    states.AddProgress(1, 6.0f);
    EXPECT_EQ(Seen(), "2,1,0;1,1,0;");
}

}  // namespace
