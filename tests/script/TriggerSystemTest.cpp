/*
 * Drives the script trigger system from both sides: Lua text requests and switches triggers, while
 * C++ posts events and inspects the trigger map. Posting calls conditions and actions by their Lua
 * names, and these reach the current event through the getter and setter that the fixture
 * registers. What they did is read back from globals. The save tests pass a trigger or a whole
 * system through a binary serializer; triggers read with a system enter its map only in
 * RebindAfterLoad. One system can exist at a time, so the old one has to be destroyed before the
 * next is created.
 */
#include "ScriptTestSupport.h"

#include "core/Event.h"
#include "script/ScriptTriggerSystem.h"

#include <gtest/gtest.h>

namespace {

using EScr::CScriptTriggerSystem;

constexpr uint32_t EverySecond = 0x20005;

// An event with one entity id, read by the "Event" getter below.
class CEntityEvent : public QN::CEvent {
public:
    CEntityEvent(uint32_t eventId, int32_t entity) : QN::CEvent(eventId), entity(entity) {}
    int32_t entity;
};

int32_t GetEntityID(QN::CEvent* event) {
    // The cast is unchecked, so an action may read the entity only if its event was posted as a
    // CEntityEvent.
    return static_cast<CEntityEvent*>(event)->entity;
}

void SetEntityID(QN::CEvent* event, int32_t value) {
    static_cast<CEntityEvent*>(event)->entity = value;
}

class TriggerSystemTest : public QNScriptTest::StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        m_system = CScriptTriggerSystem::CreateInstance(L);
        ASSERT_NE(m_system, nullptr);
        m_system->RegisterEventGetter("GetEntityID", &GetEntityID);
        m_system->RegisterEventSetter("SetEntityID", &SetEntityID);
    }
    void TearDown() override {
        // The system works on the script state, so it goes before the state is closed.
        m_system->Destroy();
        StateTest::TearDown();
    }
    // The event is a temporary that dies with this statement, so triggers have to run before
    // PostEvent returns; the tests read their results straight after.
    void Post(uint32_t eventId, int32_t entity = 0) { m_system->PostEvent(CEntityEvent(eventId, entity)); }
    // stod throws on "nil", so a global that was never set fails the test instead of passing as 0.
    double Number(const char* name) { return std::stod(Global(name)); }

    CScriptTriggerSystem* m_system = nullptr;
};

TEST_F(TriggerSystemTest, EverySecondTriggerRunsUntilItsActionAnswersOne) {
    Run("runs = 0\n"
        "function Cond() return 1 end\n"
        "function Act() runs = runs + 1; if runs == 3 then return 1 end return 0 end\n"
        "id = Trigger.RequestTrigger(0x20005, 'Cond', 'Act', 1)");
    // The action answers 0 twice and 1 on its third run, which finishes the trigger; the last two
    // posts find nothing to run.
    for (int second = 0; second < 5; ++second)
        Post(EverySecond);
    EXPECT_EQ(Number("runs"), 3.0);
    Run("enabled = Trigger.IsTriggerEnabled(id)");
    EXPECT_EQ(Number("enabled"), 0.0);
    EXPECT_TRUE(m_system->GetTriggers().empty());
    // A second instance is refused while the fixture's own is alive.
    EXPECT_EQ(CScriptTriggerSystem::CreateInstance(L), nullptr);
}

TEST_F(TriggerSystemTest, EventTypeZeroTakesTheFirstIdWithoutListeners) {
    // The second value returned is the event type chosen. The triggers for a and b listen on the
    // types they get. The one for c is requested disabled and the one for d names a missing
    // action, so neither listens, and 0x60003 is still free for e.
    Run("function Act() return 0 end\n"
        "_, a = Trigger.RequestTrigger(0, nil, 'Act', 1)\n"
        "_, b = Trigger.RequestTrigger(0, nil, 'Act', 1)\n"
        "_, c = Trigger.RequestTrigger(0, nil, 'Act', 0)\n"
        "_, d = Trigger.RequestTrigger(0, nil, 'Missing', 1)\n"
        "_, e = Trigger.RequestTrigger(0, nil, 'Act', 1)");
    EXPECT_EQ(Number("a"), 0x60001);
    EXPECT_EQ(Number("b"), 0x60002);
    EXPECT_EQ(Number("c"), 0x60003);
    EXPECT_EQ(Number("d"), 0x60003);
    EXPECT_EQ(Number("e"), 0x60003);
}

TEST_F(TriggerSystemTest, ConditionAnswersAndParameters) {
    struct Row {
        const char* result;
        double runs;
    };
    // Just 1 and true let the action run. The 2 does not, although Lua itself would treat both 2
    // and 0 as true.
    const Row rows[] = {{"1", 1}, {"true", 1}, {"2", 0}, {"0", 0}, {"false", 0}, {"nil", 0}};
    for (const Row& row : rows) {
        // The two lists become the arguments of condition and action: {7, 'q'} arrives as a and b
        // and gives "7q", and {1} makes each run add 1.
        Run((std::string("runs = 0\nfunction Cond(a, b) got = tostring(a) .. b; return ") + row.result +
             " end\nfunction Act(x) runs = runs + x end\n"
             "id = Trigger.RequestTrigger(0x30000, 'Cond', 'Act', 1, {7, 'q'}, {1})")
                .c_str());
        Post(0x30000);
        EXPECT_EQ(Number("runs"), row.runs) << row.result;
        EXPECT_EQ(Global("got"), "7q");
        Run("Trigger.UnrequestTrigger(id)");
        // Unrequesting only marks the trigger; this post takes it out of the map, which the check
        // after the loop relies on.
        Post(0x30000);
    }
    EXPECT_TRUE(m_system->GetTriggers().empty());
}

TEST_F(TriggerSystemTest, SwitchesOfTriggersAndSystem) {
    Run("runs = 0\nfunction Act() runs = runs + 1 end\n"
        "id = Trigger.RequestTrigger(0x30000, nil, 'Act', 0)");
    // The last argument of the request was 0, so the trigger starts out disabled.
    Post(0x30000);
    EXPECT_EQ(Number("runs"), 0.0);
    // Enabled twice, the action runs twice per event.
    Run("Trigger.EnableTrigger(id); Trigger.EnableTrigger(id)");
    Post(0x30000);
    EXPECT_EQ(Number("runs"), 2.0);
    // -1 flips the switch, while 1 and 0 further down set it outright. The post between the two
    // flips runs nothing, so runs stays at 2.
    Run("Trigger.DisableTriggerSystem(-1)");
    EXPECT_TRUE(m_system->IsDisabled());
    Post(0x30000);
    Run("Trigger.DisableTriggerSystem(-1)");
    EXPECT_FALSE(m_system->IsDisabled());
    Run("Trigger.DisableTrigger(id)");
    // One disable undoes one of the two enables, so this post adds a single run: 2 + 1 = 3.
    Post(0x30000);
    EXPECT_EQ(Number("runs"), 3.0);
    // The second disable removes the last listener. Enabling an id that does not exist must be
    // harmless.
    Run("Trigger.DisableTrigger(id); e = Trigger.IsTriggerEnabled(id); Trigger.EnableTrigger(12345)");
    EXPECT_EQ(Number("e"), 0.0);
    // Unrequested while disabled: never posted off, so it stays.
    Run("Trigger.UnrequestTrigger(id)");
    Post(0x30000);
    EXPECT_EQ(m_system->GetTriggers().size(), 1u);
    Run("Trigger.DisableTriggerSystem(1)");
    EXPECT_TRUE(m_system->IsDisabled());
    Run("Trigger.DisableTriggerSystem(0)");
    EXPECT_FALSE(m_system->IsDisabled());
}

TEST_F(TriggerSystemTest, NestedPostingKeepsTheOuterEvent) {
    Run("function Outer() before = Event.GetEntityID(); Inner(); after = Event.GetEntityID(); return 0 end\n"
        "function Nested() nested = Event.GetEntityID(); return 1 end\n"
        "Trigger.RequestTrigger(0x30000, nil, 'Outer', 1)\n"
        "Trigger.RequestTrigger(0x30001, nil, 'Nested', 1)");
    // A lambda without captures converts to the plain function pointer Lua needs, so the system
    // has to come from the global accessor.
    lua_pushcfunction(L, [](EScr::CLuaState*) {
        EScr::GetScriptTriggerSystem()->PostEvent(CEntityEvent(0x30001, 99));
        return 0;
    });
    lua_setglobal(L, "Inner");
    Post(0x30000, 42);
    EXPECT_EQ(Global("before"), "42");
    EXPECT_EQ(Global("nested"), "99");
    // The inner post makes 99 the current event; when it ends, 42 has to be put back, not merely
    // cleared.
    EXPECT_EQ(Global("after"), "42");
    // Once the outermost post is over, no event is left as the current one.
    EXPECT_EQ(CScriptTriggerSystem::GetReadEvent(), nullptr);
}

TEST_F(TriggerSystemTest, ActionRemovedByANestedPostingOfItsOwnEvent) {
    // The inner run finishes the trigger while the outer run of it is still going.
    Run("depth = 0\nfunction Act() depth = depth + 1; if depth == 1 then Inner() end return 1 end\n"
        "Trigger.RequestTrigger(0x30000, nil, 'Act', 1)");
    lua_pushcfunction(L, [](EScr::CLuaState*) {
        EScr::GetScriptTriggerSystem()->PostEvent(QN::CEvent(0x30000));
        return 0;
    });
    lua_setglobal(L, "Inner");
    Post(0x30000);
    // The outer run calls Inner and the inner run is the second. Both then answer 1 for the same
    // trigger, so finishing it has to hold up when asked for twice.
    EXPECT_EQ(Number("depth"), 2.0);
    EXPECT_TRUE(m_system->GetTriggers().empty());
}

TEST_F(TriggerSystemTest, CallScriptFunctionAndSetters) {
    Run("function F() seen = Event.GetEntityID(); Event.SetEntityID(5) end");
    CEntityEvent event(1, 8);
    // The event is current just for this call. The getter reads 8 from it, and the setter writes 5
    // into the caller's own object.
    m_system->CallScriptFunction("F", &event);
    EXPECT_EQ(Global("seen"), "8");
    EXPECT_EQ(event.entity, 5);
    m_system->CallScriptFunction("", &event);
    // With no current event the Lua getter answers 0. GetEntityID has no null check, so it must
    // not be reached then.
    Run("outside = Event.GetEntityID()");
    EXPECT_EQ(Global("outside"), "0");
}

TEST_F(TriggerSystemTest, IdsSkipLiveTriggersAfterWrapping) {
    Run("function Act() return 0 end\nfirst = Trigger.RequestTrigger(0x30000, nil, 'Act', 0)");
    // Makes the largest 32-bit value the next id and leaves the system switched on.
    m_system->SetLoadedState(0xFFFFFFFFu, false);
    Run("a = Trigger.RequestTrigger(0x30000, nil, 'Act', 0)\nb = Trigger.RequestTrigger(0x30000, nil, 'Act', 0)");
    // The counter gives out 4294967295 and wraps. Id 0 is passed over and 1 belongs to the first
    // trigger, so b gets 2.
    EXPECT_EQ(Number("a"), 4294967295.0);
    EXPECT_EQ(Number("b"), 2.0);  // 1 is still in use
}

TEST_F(TriggerSystemTest, RebindAttachesInIdOrderAndDebugIteratorWalksIds) {
    Run("order = ''\nfunction A() order = order .. 'a' end\nfunction B() order = order .. 'b' end\n"
        "Trigger.RequestTrigger(0x30000, nil, 'B', 0)\n"
        "Trigger.RequestTrigger(0x30000, 'C', 'A', 0)\n"
        "Trigger.EnableTrigger(2); Trigger.EnableTrigger(1)");
    // Trigger 2 was enabled first, so A runs before B. Its condition C is not defined in Lua, and
    // that does not hold the action back.
    Post(0x30000);
    EXPECT_EQ(Global("order"), "ab");
    // Listeners are attached again by ascending id, so trigger 1 with B now comes first and the
    // next post appends "ba".
    m_system->RebindAfterLoad();
    Post(0x30000);
    EXPECT_EQ(Global("order"), "abba");

    auto it = m_system->CreateDebugDataIterator();
    ASSERT_TRUE(it->IsValid());
    EXPECT_EQ(it->GetUniqueID(), 1u);
    EXPECT_STREQ(it->GetActionFunctionName(), "B");
    // A trigger without a condition gives an empty name, not a null pointer.
    EXPECT_STREQ(it->GetConditionFunctionName(), "");
    it->Next();
    ASSERT_TRUE(it->IsValid());
    EXPECT_EQ(it->GetEventType(), 0x30000u);
    EXPECT_STREQ(it->GetConditionFunctionName(), "C");
    EXPECT_TRUE(it->IsEnabled());
    it->Next();
    EXPECT_FALSE(it->IsValid());
}

}  // namespace

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "script/ScriptTrigger.h"

namespace {

TEST_F(TriggerSystemTest, UnrequestedDisabledTriggerSurvivesASaveRoundTrip) {
    Run("runs = 0\nfunction Act(a, b) runs = runs + a; tag = b end\n"
        "id = Trigger.RequestTrigger(0x30000, 'Cond', 'Act', 0, {}, {5, 'x'})\n"
        "Trigger.UnrequestTrigger(id)");
    Post(0x30000);
    ASSERT_EQ(m_system->GetTriggers().size(), 1u);
    // Refers into the system's map, so it may be used only until the Destroy call below.
    const EScr::CScriptTrigger& saved = *m_system->GetTriggers().begin()->second;

    std::unique_ptr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
        QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, const_cast<EScr::CScriptTrigger*>(&saved));
    // Writing left the position at the end; reading has to begin at the start.
    stream.SetPosition(0);
    auto loaded = std::make_unique<EScr::CScriptTrigger>();
    ASSERT_TRUE(serializer->Deserialize(&stream, loaded.get()));
    EXPECT_EQ(loaded->eventType, 0x30000u);
    EXPECT_FALSE(loaded->enabled);
    EXPECT_EQ(loaded->uniqueId, saved.uniqueId);
    EXPECT_EQ(loaded->condition.GetName(), "Cond");
    EXPECT_EQ(loaded->action.GetName(), "Act");
    ASSERT_EQ(loaded->actionParameters.size(), 2u);
    EXPECT_EQ(loaded->actionParameters[1].text, "x");

    // Into a fresh system: enabled again it runs with its parameters.
    m_system->Destroy();
    m_system = CScriptTriggerSystem::CreateInstance(L);
    m_system->AddLoadedTrigger(std::move(loaded));
    // The next id is 2, since the loaded trigger already has 1.
    m_system->SetLoadedState(2, false);
    m_system->RebindAfterLoad();
    Run("Trigger.EnableTrigger(1)");
    Post(0x30000);
    // The trigger had been unrequested before the save, but that mark is not stored, so it runs
    // once and adds its parameter 5.
    EXPECT_EQ(Number("runs"), 5.0);
    EXPECT_EQ(Global("tag"), "x");
}

}  // namespace

namespace {

TEST_F(TriggerSystemTest, HugeLoadedParameterListsAreCut) {
    Run("function Act(...) count = select('#', ...) end");
    // Built by hand and not through RequestTrigger, so the id, event type and enabled flag have to
    // be filled in here.
    auto trigger = std::make_unique<EScr::CScriptTrigger>();
    trigger->uniqueId = 7;
    trigger->eventType = 0x30000;
    trigger->enabled = true;
    trigger->action.SetName("Act");
    trigger->actionParameters.assign(100000, {1.0, "", EScr::CTriggerParameter::Number});
    m_system->AddLoadedTrigger(std::move(trigger));
    m_system->RebindAfterLoad();
    Post(0x30000);
    // The action counts its arguments with select: of the 100000 loaded parameters, 250 are
    // passed.
    EXPECT_EQ(Number("count"), 250.0);
}

}  // namespace

namespace {

// Writes the system as one object and reads it into `into`.
bool RoundTrip(CScriptTriggerSystem& from, CScriptTriggerSystem& into, uint32_t references) {
    std::unique_ptr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, references));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &from);
    stream.SetPosition(0);
    return serializer->Deserialize(&stream, &into);
}

// The parameter is the way references are written in the second of the two trips.
class TriggerSystemSaveTest : public TriggerSystemTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TriggerSystemSaveTest, TriggersCountersAndSwitchComeBackIntoTheSystemOfANewGame) {
    // The requests get ids 1, 2 and 3 in this order; 2 starts out disabled, and 3 is unrequested
    // before the save.
    Run("runs = ''\nfunction Cond(x) return x == 1 end\n"
        "function Act(tag) runs = runs .. tag; return 0 end\n"
        "Trigger.RequestTrigger(0x30000, 'Cond', 'Act', 1, {1}, {'a'})\n"
        "Trigger.RequestTrigger(0x30000, nil, 'Act', 0, {}, {'b'})\n"
        "Trigger.RequestTrigger(0x30001, nil, 'Act', 1, {}, {'c'})\n"
        "Trigger.UnrequestTrigger(3)\n"
        "Trigger.DisableTriggerSystem(1)");

    // The new game's system, bound to the same script state.
    CScriptTriggerSystem saved;
    // A first trip copies the live system into a holder, so that the live one can be destroyed
    // before its successor is created. The holder is never rebound, so the second trip also shows
    // that triggers still waiting to be taken are written out again.
    ASSERT_TRUE(RoundTrip(*m_system, saved, QN::IBinarySerializer::ReferenceInline));
    m_system->Destroy();
    m_system = CScriptTriggerSystem::CreateInstance(L);
    ASSERT_TRUE(RoundTrip(saved, *m_system, GetParam()));
    // Read but not yet taken: still none in the map.
    EXPECT_TRUE(m_system->GetTriggers().empty());
    m_system->RebindAfterLoad();

    ASSERT_EQ(m_system->GetTriggers().size(), 3u);
    EXPECT_EQ(m_system->GetNextUniqueID(), 4u);
    EXPECT_TRUE(m_system->IsDisabled());
    const EScr::CScriptTrigger& second = *m_system->GetTriggers().at(2);
    EXPECT_EQ(second.uniqueId, 2u);
    EXPECT_FALSE(second.enabled);
    EXPECT_FALSE(m_system->GetTriggers().at(3)->finished);  // not saved

    Run("Trigger.DisableTriggerSystem(0)\nTrigger.EnableTrigger(2)");
    Post(0x30000);
    Post(0x30001);
    // Trigger 1 adds "a" and then 2 adds "b" for the first event; 3 adds "c" for the second,
    // because its unrequested mark was lost in the save.
    EXPECT_EQ(Global("runs"), "abc");
    Run("id = Trigger.RequestTrigger(0x30000, nil, 'Act', 0)");
    // The id counter came back with the triggers, so numbering goes on after 3.
    EXPECT_EQ(Number("id"), 4.0);
}

INSTANTIATE_TEST_SUITE_P(References, TriggerSystemSaveTest,
                         ::testing::Values(QN::IBinarySerializer::ReferenceInline,
                                           QN::IBinarySerializer::ReferenceCopies));

// A system as a damaged save describes it: rows naming the system itself,
// another class, nothing, a trigger without an id, one trigger twice.
struct CFakeRow {
    uint32_t id = 0;
    QN::IObject* data = nullptr;
};

struct CFakeSystem : QN::IObject {
    // Gives the real system's class id, so the written data passes for a real system.
    uint32_t GetClassIdentifier() const override { return CScriptTriggerSystem::ClassId; }
    std::vector<CFakeRow> rows;

    static const QN::CFieldInfo* Table() {
        using QN::CFieldInfo;
        // Both tables are static, so they outlive the call that returns one of them. The field
        // names are part of a self-describing stream and have to match what the real system reads.
        static const CFieldInfo row[] = {
            CFieldInfo::Member("UniqueID", QN_FIELD_OFFSET(CFakeRow, id), 4, &QN::UIntFieldHandler),
            CFieldInfo::Pointer("Data", QN_FIELD_OFFSET(CFakeRow, data)),
            CFieldInfo::End(),
        };
        static const CFieldInfo table[] = {
            CFieldInfo::Embedded("Trigger", QN_FIELD_OFFSET(CFakeSystem, rows), sizeof(CFakeRow), row,
                                 QN::GetVectorListHandler<CFakeRow>()),
            CFieldInfo::End(),
        };
        return table;
    }
};

TEST_F(TriggerSystemTest, SavedRowsWithoutATriggerAreLeftOut) {
    Run("runs = 0\nfunction Act() runs = runs + 1 end");
    QN::CEvent event(1);
    EScr::CScriptTrigger trigger;
    trigger.eventType = 0x30000;
    trigger.enabled = true;
    trigger.action.SetName("Act");
    EScr::CScriptTrigger unnamed;
    CFakeSystem fake;
    // Just row 9 should survive. Rows 5 and 6 hold objects that are not triggers, 7 holds none, 0
    // is no valid id, and 10 repeats the trigger that 9 already brought.
    fake.rows = {{5, &fake}, {6, &event}, {7, nullptr}, {0, &unnamed}, {9, &trigger}, {10, &trigger}};

    // Numbered references let rows 9 and 10 come back as one shared object, and row 5 point to the
    // system itself.
    std::unique_ptr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
        QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceNumbered));
    QN::CMemoryStream stream;
    serializer->SerializeStruct(&stream, &fake, CFakeSystem::Table(), CScriptTriggerSystem::ClassId);
    stream.SetPosition(0);
    QNScriptTest::LogCapture log;
    ASSERT_TRUE(serializer->Deserialize(&stream, m_system));
    m_system->RebindAfterLoad();

    ASSERT_EQ(m_system->GetTriggers().size(), 1u);
    // The key comes from the row, as the trigger's own id was not set above.
    EXPECT_EQ(m_system->GetTriggers().begin()->first, 9u);
    EXPECT_NE(log.Text().find("saved trigger 6 is an object of class"), std::string::npos);
    EXPECT_NE(log.Text().find("a saved trigger without an id"), std::string::npos);
    Post(0x30000);
    // A single run shows that the shared trigger was attached once; had row 10 been taken too, the
    // post would have counted 2.
    EXPECT_EQ(Number("runs"), 1.0);
}

}  // namespace
