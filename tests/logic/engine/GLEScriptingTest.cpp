/*
 * Checks the scripting layer of a live world: which events a turn posts, how a map script is kept
 * and run, what the Lua states offer and what the Event getters answer inside a trigger. The tests
 * act through m_world or a CGLEScripting of their own, then read the outcome from Lua globals or
 * from m_triggers.eventIds. That list keeps growing as events are posted, so it has to be cleared
 * before the turn that is to be counted.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/GLEScripting.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "script/ScriptTriggerSystem.h"

#include <algorithm>
#include <string>

namespace {

using EngineTest::ScriptNumber;

// Pushes the global, then its field, and pops each again, so the stack is left as found. A missing
// table answers false without reaching lua_getfield, which would raise an error on nil.
bool IsFunction(EScr::CLuaState* L, const char* table, const char* name) {
    lua_getglobal(L, table);
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        found = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

// Answers -1.0 when the table or a numeric field is missing, so an expected 0.0, as for TypeYes,
// cannot be met by a missing entry.
double TableNumber(EScr::CLuaState* L, const char* table, const char* name) {
    lua_getglobal(L, table);
    double value = -1.0;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        if (lua_isnumber(L, -1))
            value = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return value;
}

class GLEScriptingTest : public EngineTest::LiveWorldTest {
protected:
    // The cast is unchecked: it relies on the world's scripting object being a CGLEScripting.
    EGL::CGLEScripting& Scripting() { return static_cast<EGL::CGLEScripting&>(*m_world->GetScripting()); }

    // One turn; answers how often the turn posted the event.
    int TickCounting(uint32_t eventId) {
        m_triggers.eventIds.clear();
        m_world->Tick(nullptr);
        return static_cast<int>(std::count(m_triggers.eventIds.begin(), m_triggers.eventIds.end(), eventId));
    }
};

TEST_F(GLEScriptingTest, EveryTurnAndEverySecondEvents) {
    for (uint32_t turn = 1; turn <= 21; ++turn) {
        m_triggers.eventIds.clear();
        m_world->Tick(nullptr);
        const auto& ids = m_triggers.eventIds;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), EGL::EventId::EveryTurn), 1) << turn;
        // With 100 ms to a turn, full seconds fall in turns 10 and 20. A fresh world also posts
        // one in its very first turn.
        const int expected = turn == 1 || turn == 10 || turn == 20 ? 1 : 0;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), EGL::EventId::EverySecond), expected) << turn;
    }
}

TEST_F(GLEScriptingTest, AfterLoadPutsTheNextSecondAtTheNextFullSecond) {
    struct Case {
        uint32_t turn;
        uint32_t nextSecondMs;
    };
    // The turn is taken in milliseconds and moved on to the next full second: 1234 gives 123400
    // and so 124000, while 1240 stands exactly on 124000 and moves on to 125000.
    for (const Case& c : {Case{1234, 124000}, Case{1240, 125000}, Case{0, 1000}, Case{9, 1000}}) {
        m_world->GetGameTime().currentTurn = c.turn;
        Scripting().AfterLoad();
        EXPECT_EQ(Scripting().GetNextSecondMs(), c.nextSecondMs) << c.turn;
    }
    m_world->GetGameTime().currentTurn = 1234;
    Scripting().AfterLoad();
    // 124000 ms is turn 1240 and the next second follows ten turns on; unlike in a fresh world,
    // the first turn after loading posts none.
    for (uint32_t turn = 1235; turn <= 1250; ++turn)
        EXPECT_EQ(TickCounting(EGL::EventId::EverySecond), turn == 1240 || turn == 1250 ? 1 : 0) << turn;
}

TEST_F(GLEScriptingTest, ASecondMapScriptReplacesTheCopyAndTheStateKeepsTheFirstOnesGlobals) {
    EXPECT_EQ(Scripting().GetMapScript(), nullptr);
    // NewGames counts the calls, so the 1 expected below also shows that running a script does not
    // call the callback by itself.
    const std::string first = "First = 1 function GameCallback_NewGame() NewGames = (NewGames or 0) + 1 end";
    m_world->GetScripting()->RunMapScript(first.c_str());
    EXPECT_EQ(Scripting().GetMapScript(), first);
    m_world->GetScripting()->RunMapScript("Second = 2");
    EXPECT_STREQ(Scripting().GetMapScript(), "Second = 2");
    EXPECT_EQ(ScriptNumber(m_script, "First"), 1.0);
    EXPECT_EQ(ScriptNumber(m_script, "Second"), 2.0);
    // The second script defines no callback, so this call can only reach the function the first
    // one left in the state.
    m_world->GetScripting()->CallNewGame();
    EXPECT_EQ(ScriptNumber(m_script, "NewGames"), 1.0);
    EXPECT_EQ(m_world->GetScripting()->GetLuaState(), m_script);
}

TEST_F(GLEScriptingTest, NewMapCallsNewGame) {
    EScr::RunString(m_script, "function GameCallback_NewGame() NewGames = (NewGames or 0) + 1 end", "test");
    m_world->NewMap(32, 32);
    EXPECT_EQ(ScriptNumber(m_script, "NewGames"), 1.0);
}

TEST_F(GLEScriptingTest, AMapScriptWithoutCallbacksRunsWithoutAnErrorReport) {
    EGL::IGLEScripting& scripting = *m_world->GetScripting();
    {
        EngineTest::CLogCapture log;
        scripting.RunMapScript("Plain = 3");
        scripting.CallSetDefaultValues();
        scripting.CallNewGame();
        EXPECT_EQ(ScriptNumber(m_script, "Plain"), 3.0);
        const std::string text = log.Text();
        // "rror" matches both "Error" and "error".
        EXPECT_EQ(text.find("rror"), std::string::npos) << text;
    }
    // A broken script is reported, and the game goes on.
    EngineTest::CLogCapture log;
    scripting.RunMapScript("Broken = = 1");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Map Script"), std::string::npos) << text;
    // A failed run must also take its error message off the Lua stack, or each broken script would
    // leave a value behind.
    EXPECT_EQ(lua_gettop(m_script), 0);
}

TEST_F(GLEScriptingTest, TablesOfTheMainState) {
    EXPECT_TRUE(IsFunction(m_script, "Logic", "GetTime"));
    EXPECT_TRUE(IsFunction(m_script, "Logic", "GetRandom"));
    EXPECT_FALSE(IsFunction(m_script, "Logic", "DEBUG_TestNearbyEntityIterator"));
    EXPECT_TRUE(IsFunction(m_script, "Event", "GetEntityID"));
    EXPECT_TRUE(IsFunction(m_script, "Event", "GetDistance"));
    const std::pair<const char*, double> events[] = {
        {"LOGIC_EVENT_EVERY_TURN", 0x20006},          {"LOGIC_EVENT_EVERY_SECOND", 0x20005},
        {"LOGIC_EVENT_ENTITY_CREATED", 0x20016},      {"LOGIC_EVENT_ENTITY_DESTROYED", 0x20017},
        {"LOGIC_EVENT_PLAYER_DIED", 0x20018},         {"LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY", 0x20019},
    };
    for (const auto& [name, value] : events)
        EXPECT_EQ(TableNumber(m_script, "Events", name), value) << name;
    EXPECT_EQ(TableNumber(m_script, "FeedbackSimple", "TypeYes"), 0.0);
    EXPECT_EQ(TableNumber(m_script, "FeedbackSimple", "TypeNo"), 1.0);
    EXPECT_EQ(TableNumber(m_script, "Feedback", "DorvainStateHappy"), 1.0);
    for (const char* table : {"Entities", "GGL_Effects", "Models", "TaskLists"})
        EXPECT_TRUE(EScr::IsSystemGlobalName(table)) << table;
}

TEST_F(GLEScriptingTest, TheSecondStateGetsQueriesAndConstantsOnly) {
    EScr::CLuaState* second = EScr::CreateLuaState(nullptr, false);
    {
        // The block ends the scripting object before the Lua state it was given is closed.
        EGL::CGLEScripting scripting(second, m_script);
        EXPECT_TRUE(IsFunction(second, "Logic", "GetTime"));
        EXPECT_TRUE(IsFunction(second, "Logic", "GetCurrentTurn"));
        // GetRandom is in the main state's Logic table, as the test above shows, but is kept out
        // of this one.
        EXPECT_FALSE(IsFunction(second, "Logic", "GetRandom"));
        EXPECT_EQ(TableNumber(second, "Events", "LOGIC_EVENT_EVERY_TURN"), 0x20006);
        EXPECT_EQ(TableNumber(second, "FeedbackSimple", "TypeNo"), 1.0);
        EXPECT_EQ(TableNumber(second, "Feedback", "DorvainStateHappy"), 1.0);
    }
    EScr::CloseLuaState(second);
}

// Without states the script text is still stored, but the callbacks and Tick have no effect: Tick
// posts no event and leaves the next second at 0.
TEST_F(GLEScriptingTest, WithoutAMainStateNothingRuns) {
    EGL::CGLEScripting scripting(nullptr, nullptr);
    scripting.RunMapScript("X = 1");
    EXPECT_STREQ(scripting.GetMapScript(), "X = 1");
    scripting.CallNewGame();
    scripting.CallSetDefaultValues();
    m_triggers.eventIds.clear();
    scripting.Tick();
    EXPECT_TRUE(m_triggers.eventIds.empty());
    EXPECT_EQ(scripting.GetNextSecondMs(), 0u);
}

// An event between two players, as the game logic sends them.
class CTwoPlayersEvent : public QN::CEvent, public EGL::IEventSourcePlayerID, public EGL::IEventTargetPlayerID {
public:
    CTwoPlayersEvent(uint32_t eventId, uint32_t source, uint32_t target)
        : QN::CEvent(eventId), m_source(source), m_target(target) {}
    // The result is a void pointer, so the cast to the interface must come before the type is
    // lost: the bases lie at different addresses, and a plain this would make the caller read the
    // wrong one.
    void* CastToIdentifier(uint32_t interfaceId) override {
        if (interfaceId == IEventSourcePlayerID::InterfaceId)
            return static_cast<IEventSourcePlayerID*>(this);
        if (interfaceId == IEventTargetPlayerID::InterfaceId)
            return static_cast<IEventTargetPlayerID*>(this);
        return nullptr;
    }
    uint32_t GetSourcePlayerID() const override { return m_source; }
    uint32_t GetTargetPlayerID() const override { return m_target; }

private:
    uint32_t m_source;
    uint32_t m_target;
};

TEST_F(GLEScriptingTest, EventGettersReadTheHandledEvent) {
    EScr::CScriptTriggerSystem* triggers = EScr::GetScriptTriggerSystem();
    ASSERT_NE(triggers, nullptr);
    // Read is bound to each of the five ids and joins the getters' answers into Text, in the order
    // entity, player, source player, target player, first entity, second entity, distance. A
    // getter with nothing to tell must answer 0, as a nil would leave a gap in the table that
    // table.concat can fail on.
    EScr::RunString(m_script,
                    "function Read() Got = {Event.GetEntityID(), Event.GetPlayerID(), Event.GetSourcePlayerID(),\n"
                    "  Event.GetTargetPlayerID(), Event.GetEntityID1(), Event.GetEntityID2(), Event.GetDistance()}\n"
                    "  Text = table.concat(Got, ',') end\n"
                    "for _, id in ipairs({0x30001, 0x30002, 0x30003, 0x30004, 0x30005}) do\n"
                    "  Trigger.RequestTrigger(id, nil, 'Read', 1) end",
                    "test");
    struct Case {
        QN::CEvent* event;
        const char* expected;
    };
    EGL::CEvent1Entity created(0x30001, 77);
    EGL::CEventPlayerID player(0x30002, 5);
    CTwoPlayersEvent two(0x30003, 2, 6);
    // 1234.9 is expected as 1234 below: the getter cuts the fraction off.
    EGL::CEventEntityInRangeOfEntity inRange(0x30004, 11, 12, 1234.9f);
    QN::CEvent plain(0x30005);
    const Case cases[] = {
        {&created, "77,0,0,0,0,0,0"}, {&player, "0,5,0,0,0,0,0"},        {&two, "0,0,2,6,0,0,0"},
        {&inRange, "0,0,0,0,11,12,1234"}, {&plain, "0,0,0,0,0,0,0"},
    };
    for (const Case& c : cases) {
        triggers->PostEvent(*c.event);
        // PostEvent runs the trigger before it returns, so Text is already there. Each case
        // expects a different string, so a trigger that did not fire would be caught by the text
        // left from the case before.
        lua_getglobal(m_script, "Text");
        EXPECT_STREQ(lua_tostring(m_script, -1), c.expected) << std::hex << c.event->GetEventType();
        lua_pop(m_script, 1);
    }
    // Outside a trigger there is no event.
    ASSERT_TRUE(EScr::DoString(m_script, "Outside = Event.GetEntityID() + Event.GetDistance()"));
    EXPECT_EQ(ScriptNumber(m_script, "Outside"), 0.0);
}

}  // namespace
