/*
 * Checks how events, tasks and state queries find their handlers, through entities and on the
 * handler tables alone. An event runs its handlers in order of registration; a task or a state has
 * one handler, and a second replaces it. Tables own the handlers they are given, while the
 * counters and answerers behind those belong to the test. Tables with the same registrations can
 * share one layout through a cache, each still calling its own owners. The last tests cover the
 * global event poster and the value modifiers kept by entity id.
 */
#include "EngineTestSupport.h"

#include "core/Event.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventIndex.h"
#include "logic/engine/EventPosting.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/HandlerTables.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using EngineTest::CCounter;
using EngineTest::CountingHandler;

using Handlers = EngineTest::WorldTest;

// A task handler that says when it is freed.
class CFreedTaskHandler : public EGL::ITaskHandler {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the handler.
    CFreedTaskHandler(bool& freed, int answer) : m_freed(freed), m_answer(answer) {}
    ~CFreedTaskHandler() override { m_freed = true; }
    // Ignores its arguments, which is why the tests may pass nullptr.
    int Handle(EGL::CGLETaskArgs*) override { return m_answer; }

private:
    bool& m_freed;
    int m_answer;
};

// Answers queries of its entity.
struct CAnswerer {
    // A query is answered by writing into the event itself; the sender reads the value from there
    // after the dispatch.
    void OnSpeed(EGL::CEventGetValueFloat* query) { query->SetValue(2.5f); }
    int OnState(int thousandths) { return thousandths / 2; }
    int OtherState(int) { return 7; }
};

// Counts its task calls.
struct CTaskCounter {
    int calls = 0;
    int OnTask(EGL::CGLETaskArgs*) { return ++calls; }
};

TEST_F(Handlers, TwoHandlersOfOneEventRunInRegistrationOrder) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(Create(1));
    std::vector<int> order;
    // The three values are the call count, the list shared by both counters and the tag each call
    // appends to it.
    CCounter first{0, &order, 1};
    CCounter second{0, &order, 2};
    entity->AddEventHandler(EGL::EventId::EverySecond, CountingHandler(first));
    entity->AddEventHandler(EGL::EventId::EverySecond, CountingHandler(second));
    QN::CEvent event(EGL::EventId::EverySecond);
    entity->DispatchEvent(event);
    QN::CEvent other(EGL::EventId::StopMoving);
    entity->DispatchEvent(other);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(Handlers, HandlerAddedDuringDispatchWaitsForTheNext) {
    struct CAdder {
        EGL::CGLEEntity* entity;
        CCounter* added;
        int calls = 0;
        void OnEvent(QN::CEvent*) {
            // Only the first call registers, so the second dispatch meets exactly two handlers.
            if (++calls == 1)
                entity->AddEventHandler(0x20003, CountingHandler(*added));
        }
    };
    EGL::CGLEEntity* entity = EGL::GetEntityByID(Create(1));
    CCounter added;
    CAdder adder{entity, &added};
    entity->AddEventHandler(0x20003, new EGL::TEventHandler<0x20003, QN::CEvent, CAdder>(&adder, &CAdder::OnEvent));
    EGL::CEventPosition event(0x20003, {1.0f, 2.0f});
    // The new handler is registered by now, but the dispatch already under way does not reach it;
    // it counts 1 only after the second.
    entity->DispatchEvent(event);
    EXPECT_EQ(added.calls, 0);
    entity->DispatchEvent(event);
    EXPECT_EQ(added.calls, 1);
    EXPECT_EQ(adder.calls, 2);
}

TEST(HandlerTables, SecondTaskHandlerFreesTheFirst) {
    // The flags outlive the table, whose handlers set them when it frees them.
    bool firstFreed = false;
    bool secondFreed = false;
    bool refusedFreed = false;
    EGL::CTaskHandlerTable table;
    table.Add(5, new CFreedTaskHandler(firstFreed, 1));
    EXPECT_EQ(table.Call(5, nullptr), 1);
    // The old handler is freed at once, not when the table goes.
    table.Add(5, new CFreedTaskHandler(secondFreed, 2));
    EXPECT_TRUE(firstFreed);
    EXPECT_FALSE(secondFreed);
    EXPECT_EQ(table.Call(5, nullptr), 2);
    EXPECT_EQ(table.Call(6, nullptr), 0) << "a task without a handler is skipped as done";
    table.SetEnabled(false);
    table.Add(6, new CFreedTaskHandler(refusedFreed, 3));
    EXPECT_TRUE(refusedFreed) << "a disabled table frees what it is given";
    EXPECT_FALSE(table.Has(6));
}

TEST(HandlerTables, EventIndexFindsTheRunOfEachId) {
    // Equal ids stand next to each other, so an id is found as a run with a first position and a
    // length: 0x20005 stands at 3, 4 and 5, which gives first 3 and count 3.
    const EGL::CEventIndex index({3, 3, 7, 0x20005, 0x20005, 0x20005, 0xFFFFFFFF});
    const struct {
        uint32_t eventId;
        uint32_t first;
        uint32_t count;
    } rows[] = {{3, 0, 2}, {7, 2, 1}, {0x20005, 3, 3}, {0xFFFFFFFF, 6, 1}, {0, 0, 0}, {4, 0, 0}, {0x20006, 0, 0}};
    for (const auto& row : rows) {
        const EGL::CEventIndex::CRange range = index.Find(row.eventId);
        EXPECT_EQ(range.count, row.count) << row.eventId;
        if (row.count != 0) {
            EXPECT_EQ(range.first, row.first) << row.eventId;
        }
    }
    EXPECT_EQ(EGL::CEventIndex({}).Find(3).count, 0u);

    // The cache hands out a layout only for the very same calls.
    using CCall = EGL::TDirectCall<int, int>;
    using CLayout = EGL::TCallLayout<CCall>;
    CLayout::CEntry one;
    one.key = 1;
    CLayout::CEntry two = one;
    two.key = 2;
    // Differs from two in its owner alone, to show that the owner is part of the comparison.
    CLayout::CEntry otherOwner = two;
    otherOwner.owner = 1;
    EGL::TCallLayoutCache<CCall> cache;
    auto kept = std::make_shared<const CLayout>(std::vector<CLayout::CEntry>{one, two, two});
    cache.Keep(kept);
    EXPECT_EQ(cache.Find({one, two, two}), kept);
    // A list that is shorter or longer than the kept one is no match, even where the part they
    // have in common agrees.
    EXPECT_EQ(cache.Find({one, two}), nullptr);
    EXPECT_EQ(cache.Find({one, two, otherOwner}), nullptr);
    EXPECT_EQ(cache.Find({one, two, two, two}), nullptr);
    // The list is {one, two, two}, so key 2 starts at 1 and runs for 2.
    EXPECT_EQ(kept->Find(2).first, 1u);
    EXPECT_EQ(kept->Find(2).count, 2u);
}

// An event handler not bound to a member: the handler itself is what its call is made on.
class CTagHandler : public EGL::IEventHandler {
public:
    CTagHandler(std::vector<int>& order, int tag) : m_order(order), m_tag(tag) {}
    void Handle(QN::CEvent*) override { m_order.push_back(m_tag); }

private:
    std::vector<int>& m_order;
    int m_tag;
};

// The tags the table's handlers wrote, in order, for one dispatch of the event.
std::vector<int> DispatchedOrder(EGL::CEventHandlerTable& table, std::vector<int>& order, uint32_t eventId) {
    // Emptied first so that the answer holds this dispatch only; order must be the list the
    // table's handlers write to.
    order.clear();
    QN::CEvent event(eventId);
    table.Dispatch(event);
    return order;
}

// The handlers one entity of a type registers: members of its two counters
// (the first twice) and a handler of its own.
struct CRegistrar {
    std::vector<int> order;
    CCounter first{0, &order, 1};
    CCounter second{0, &order, 2};
    // The handlers point to order and the counters inside this object, so it must stay where it
    // was built. The table comes last and is therefore destroyed first, while those members still
    // exist.
    EGL::CEventHandlerTable table;

    // Event 7 gets first, the own handler and first again, so a dispatch writes 1, ownTag, 1; the
    // registration for 3 in between must not disturb that order.
    explicit CRegistrar(int ownTag) {
        table.Add(7, CountingHandler(first));
        table.Add(3, CountingHandler(second));
        table.Add(7, new CTagHandler(order, ownTag));
        table.Add(7, CountingHandler(first));
    }
    std::vector<int> Dispatched(uint32_t eventId) { return DispatchedOrder(table, order, eventId); }
};

TEST(HandlerTables, TablesOfOneLayoutCallTheirOwnOwners) {
    EGL::TCallLayoutCache<EGL::CEventHandlerTable::CDirectCall> cache;
    CRegistrar a(10);
    CRegistrar b(20);
    EXPECT_EQ(a.Dispatched(7), (std::vector<int>{1, 10, 1})) << "unshared, the table's own calls";
    a.table.Share(cache);
    b.table.Share(cache);
    // The tables have different owners and still match, because the layout names an owner by its
    // place in the table's own list and not by its address.
    ASSERT_TRUE(a.table.SharesLayoutWith(b.table));
    EXPECT_EQ(a.Dispatched(7), (std::vector<int>{1, 10, 1}));
    EXPECT_EQ(b.Dispatched(7), (std::vector<int>{1, 20, 1}));
    EXPECT_EQ(b.Dispatched(3), (std::vector<int>{2}));
    // a has dispatched 7 twice since sharing and before, with two calls to first each time, b
    // once; a.second stays at 0 because only b has dispatched 3.
    EXPECT_EQ(a.first.calls, 4);
    EXPECT_EQ(b.first.calls, 2);
    EXPECT_EQ(a.second.calls, 0);

    // A late registration changes that table's calls only, and a third table
    // with the same registrations shares the new layout.
    a.table.Add(3, CountingHandler(a.first));
    EXPECT_FALSE(a.table.IsShared());
    EXPECT_EQ(a.Dispatched(3), (std::vector<int>{2, 1}));
    EXPECT_EQ(b.Dispatched(3), (std::vector<int>{2}));
    EXPECT_EQ(b.Dispatched(7), (std::vector<int>{1, 20, 1}));
    CRegistrar c(30);
    c.table.Add(3, CountingHandler(c.first));
    // a needs a new layout after its change and leaves it in the cache, where c then finds it.
    a.table.Share(cache);
    c.table.Share(cache);
    EXPECT_TRUE(a.table.SharesLayoutWith(c.table));
    EXPECT_FALSE(a.table.SharesLayoutWith(b.table));
    EXPECT_EQ(c.Dispatched(3), (std::vector<int>{2, 1}));
    EXPECT_EQ(c.Dispatched(7), (std::vector<int>{1, 30, 1}));
    EXPECT_EQ(a.table.Count(7), 3u);
    EXPECT_EQ(a.table.Count(3), 2u);
    EXPECT_EQ(a.table.Size(), 5u);
}

TEST(HandlerTables, EveryOwnerGetsItsCallsHoweverManyThereAre) {
    // More owners than an owner list keeps beside its entity.
    constexpr int Owners = 29;
    std::vector<int> order;
    EGL::CEventHandlerTable table;
    EGL::TCallLayoutCache<EGL::CEventHandlerTable::CDirectCall> cache;
    std::vector<int> expected;
    for (int tag = 1; tag <= Owners; ++tag) {
        // Even tags go to event 4 and odd ones to 5, alternating as they register, so each event
        // has to pick its calls from the whole length of the owner list.
        table.Add(tag % 2 == 0 ? 4 : 5, new CTagHandler(order, tag));
        if (tag % 2 != 0)
            expected.push_back(tag);
    }
    // The odd event is dispatched first below, so its 15 tags come first, followed by the 14 even
    // ones.
    for (int tag = 2; tag <= Owners; tag += 2)
        expected.push_back(tag);
    // The first pass uses the table's own calls, the second the shared layout; both must give the
    // same order.
    for (bool shared : {false, true}) {
        if (shared)
            table.Share(cache);
        order.clear();
        QN::CEvent odd(5);
        table.Dispatch(odd);
        QN::CEvent even(4);
        table.Dispatch(even);
        EXPECT_EQ(order, expected) << shared;
    }
}

// The three tables of one entity on its one list of owners: a registration
// in any table takes the owner's slot in the list, and the entities of one
// type, registering alike, share the layouts of each table.
struct CUnitTables {
    std::vector<int> order;
    CCounter first{0, &order, 1};
    CCounter second{0, &order, 2};
    CAnswerer answerer;
    CTaskCounter counterTask;
    // Declared before the tables, which hold its address, so it is built before them and destroyed
    // after them.
    EGL::CHandlerOwners owners;
    EGL::CStateHandlerTable states{&owners};
    EGL::CEventHandlerTable events{&owners};
    EGL::CTaskHandlerTable tasks{&owners};

    CUnitTables() {
        // The registrations of the three tables alternate, so the owners enter the list as
        // answerer, second, counterTask and first. The later ones for answerer and second find
        // their owner there already, which keeps the list at four.
        states.Add(3, new EGL::TStateHandler<CAnswerer>(&answerer, &CAnswerer::OnState));
        events.Add(7, CountingHandler(second));
        tasks.Add(9, new EGL::TTaskHandler<9, EGL::CGLETaskArgs, CTaskCounter>(&counterTask, &CTaskCounter::OnTask));
        events.Add(7, CountingHandler(first));
        states.Add(4, new EGL::TStateHandler<CAnswerer>(&answerer, &CAnswerer::OtherState));
        events.Add(5, CountingHandler(second));
    }
    std::vector<int> Dispatched(uint32_t eventId) { return DispatchedOrder(events, order, eventId); }
};

TEST(HandlerTables, TablesOnOneOwnerListCallTheirOwnOwners) {
    EGL::TCallLayoutCache<EGL::CEventHandlerTable::CDirectCall> eventCache;
    EGL::TCallLayoutCache<EGL::CTaskHandlerTable::CCall> taskCache;
    EGL::TCallLayoutCache<EGL::CStateHandlerTable::CCall> stateCache;
    CUnitTables units[2];
    for (CUnitTables& unit : units) {
        EXPECT_EQ(unit.owners.Size(), 4u) << "the answerer, two counters and the task's owner, once each";
        unit.events.Share(eventCache);
        unit.tasks.Share(taskCache);
        unit.states.Share(stateCache);
    }
    ASSERT_TRUE(units[0].events.SharesLayoutWith(units[1].events));
    ASSERT_TRUE(units[0].tasks.SharesLayoutWith(units[1].tasks));
    ASSERT_TRUE(units[0].states.SharesLayoutWith(units[1].states));
    for (CUnitTables& unit : units) {
        EXPECT_EQ(unit.Dispatched(7), (std::vector<int>{2, 1}));
        EXPECT_EQ(unit.Dispatched(5), (std::vector<int>{2}));
        EXPECT_EQ(unit.tasks.Call(9, nullptr), 1);
        // FindCall fills in the call together with the object to make it on; with a shared layout
        // this must still be the unit's own answerer. OnState halves 600 to 300, OtherState
        // answers 7 whatever it is given.
        EGL::CStateHandlerTable::CCall call;
        ASSERT_TRUE(unit.states.FindCall(3, call));
        EXPECT_EQ(call.object, &unit.answerer);
        EXPECT_EQ(call(600), 300);
        ASSERT_TRUE(unit.states.FindCall(4, call));
        EXPECT_EQ(call.object, &unit.answerer);
        EXPECT_EQ(call(600), 7);
    }
    EXPECT_EQ(units[1].first.calls, 1);
    EXPECT_EQ(units[1].second.calls, 2);
    EXPECT_EQ(units[0].counterTask.calls, 1);
}

TEST(HandlerTables, ReplacingASharedTaskOrStateHandlerChangesOneTable) {
    // freed[0] and freed[1] belong to task 9 of the two tables, freed[2] and freed[3] to task 4.
    // The flags stand before the tables, because the handlers set them when the tables go.
    bool freed[4] = {};
    bool replacedFreed = false;
    EGL::TCallLayoutCache<EGL::CTaskHandlerTable::CCall> taskCache;
    EGL::CTaskHandlerTable tasks[2];
    for (int i = 0; i < 2; ++i) {
        tasks[i].Add(9, new CFreedTaskHandler(freed[i], 9));
        // The answer 4 + i differs between the tables, so a call from tasks[1] that landed on the
        // other table's handler would show as 4 instead of 5.
        tasks[i].Add(4, new CFreedTaskHandler(freed[2 + i], 4 + i));
        tasks[i].Share(taskCache);
    }
    // Handlers with no member are each the owner of their call: the tables share.
    ASSERT_TRUE(tasks[0].SharesLayoutWith(tasks[1]));
    EXPECT_EQ(tasks[1].Call(4, nullptr), 5);
    // Replacing must leave the layout as it is for tasks[1]: only the first table's handler for
    // task 9 is freed, and both tables keep their task 4.
    tasks[0].Add(9, new CFreedTaskHandler(replacedFreed, 99));
    EXPECT_TRUE(freed[0]);
    EXPECT_FALSE(freed[1]);
    EXPECT_FALSE(replacedFreed);
    EXPECT_EQ(tasks[0].Call(9, nullptr), 99);
    EXPECT_EQ(tasks[0].Call(4, nullptr), 4);
    EXPECT_EQ(tasks[1].Call(9, nullptr), 9);
    EXPECT_EQ(tasks[1].Call(4, nullptr), 5);

    CAnswerer answerers[2];
    EGL::TCallLayoutCache<EGL::CStateHandlerTable::CCall> stateCache;
    EGL::CStateHandlerTable states[2];
    for (int i = 0; i < 2; ++i) {
        states[i].Add(3, new EGL::TStateHandler<CAnswerer>(&answerers[i], &CAnswerer::OnState));
        states[i].Add(1000, new EGL::TStateHandler<CAnswerer>(&answerers[i], &CAnswerer::OtherState));
        states[i].Share(stateCache);
    }
    EXPECT_TRUE(states[0].SharesLayoutWith(states[1]));
    // Here the second table is the one that changes: the first must still halve 600, and state
    // 1000 of the second stays as it was.
    states[1].Add(3, new EGL::TStateHandler<CAnswerer>(&answerers[1], &CAnswerer::OtherState));
    EGL::CStateHandlerTable::CCall call;
    ASSERT_TRUE(states[0].FindCall(3, call));
    EXPECT_EQ(call(600), 300);
    EXPECT_EQ(call.object, &answerers[0]);
    ASSERT_TRUE(states[1].FindCall(3, call));
    EXPECT_EQ(call(600), 7);
    EXPECT_EQ(call.object, &answerers[1]);
    ASSERT_NE(states[1].Find(1000), nullptr);
    EXPECT_EQ(states[1].Find(1000)->Handle(0), 7);
}

TEST_F(Handlers, UnansweredQueriesGiveTheirNeutralValue) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(Create(1));
    EGL::CEventGetValueInt sector(EGL::EventId::SectorOnBlockedCell);
    EGL::CEventGetValueFloat speed(EGL::EventId::GetMovementSpeed);
    EGL::CEventGetValueBool grid(EGL::EventId::KeepsToBlockingGrid);
    EGL::CEventGetValueMovementBehavior movement(EGL::EventId::GetMovementBehavior);
    // With no handler registered the event keeps the value it was created with, so the sender can
    // read it without asking whether anyone answered.
    entity->DispatchEvent(sector);
    entity->DispatchEvent(speed);
    entity->DispatchEvent(grid);
    entity->DispatchEvent(movement);
    EXPECT_EQ(sector.GetValue(), 0);
    EXPECT_EQ(speed.GetValue(), 0.0f);
    EXPECT_FALSE(grid.GetValue());
    EXPECT_EQ(movement.GetValue(), nullptr);

    CAnswerer answerer;
    entity->AddEventHandler(EGL::EventId::GetMovementSpeed,
                            new EGL::TEventHandler<EGL::EventId::GetMovementSpeed, EGL::CEventGetValueFloat, CAnswerer>(
                                &answerer, &CAnswerer::OnSpeed));
    // The same event object is sent again, so the answer replaces the neutral value.
    entity->DispatchEvent(speed);
    EXPECT_EQ(speed.GetValue(), 2.5f);
}

TEST_F(Handlers, SuspendedEntityDropsEventsAndTakesQueuedOnesAfterResuming) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(Create(1));
    CCounter suspending;
    CCounter moved;
    struct CTurns {
        // -1 tells a handler that was not called from one that was told 0 turns.
        int turns = -1;
        void OnResumed(EGL::CEventValueInt* event) { turns = event->GetValue(); }
    } turns;
    entity->AddEventHandler(EGL::EventId::Suspending, CountingHandler(suspending));
    entity->AddEventHandler(EGL::EventId::Resumed,
                            new EGL::TEventHandler<EGL::EventId::Resumed, EGL::CEventValueInt, CTurns>(
                                &turns, &CTurns::OnResumed));
    entity->AddEventHandler(EGL::EventId::MoveToEntity, CountingHandler(moved));
    m_world->Tick(nullptr);
    entity->Suspend();
    EXPECT_EQ(suspending.calls, 1) << "0x20015 reaches the entity before it is suspended";
    // Sent directly while the entity is suspended, the event is lost; the one queued below is
    // kept.
    EGL::CEvent1Entity direct(EGL::EventId::MoveToEntity, 1);
    entity->DispatchEvent(direct);
    entity->QueueEvent(EGL::NewEvent1Entity(EGL::EventId::MoveToEntity, 1), false);
    for (int turn = 0; turn < 30; ++turn)
        m_world->Tick(nullptr);
    EXPECT_EQ(moved.calls, 0);
    // Resuming moves the start of the task list by the turns spent suspended, so that the time
    // since the start leaves them out.
    const uint32_t startBefore = entity->GetTaskListStart();
    entity->Resume();
    EXPECT_EQ(turns.turns, 30);
    EXPECT_EQ(entity->GetTaskListStart(), startBefore + 30);
    EXPECT_EQ(moved.calls, 0) << "the dropped event is not delayed";
    // Resume itself does not work off the queue; the next tick does.
    m_world->Tick(nullptr);
    EXPECT_EQ(moved.calls, 1) << "the queued event arrives after resuming";
}

TEST_F(Handlers, QueuedEventsGoOneAtATickWithTheirChain) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(Create(1));
    std::vector<int> order;
    CCounter a{0, &order, 1};
    CCounter b{0, &order, 2};
    CCounter c{0, &order, 3};
    entity->AddEventHandler(0x20001, CountingHandler(a));
    entity->AddEventHandler(0x20016, CountingHandler(b));
    entity->AddEventHandler(0x20017, CountingHandler(c));
    // The flag true ties an event to the one queued after it: the first tick delivers 0x20001 and
    // 0x20016 together and stops there, since 0x20016 was queued with false. 0x20017 needs a tick
    // of its own.
    entity->QueueEvent(EGL::NewEvent1Entity(0x20001, 0), true);
    entity->QueueEvent(EGL::NewEvent1Entity(0x20016, 0), false);
    entity->QueueEvent(EGL::NewEvent1Entity(0x20017, 0), false);
    entity->Tick();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    entity->SetTaskState(1);
    entity->Tick();
    EXPECT_EQ(order.size(), 2u) << "task state 1 holds the queue";
    // The event held back is still in the queue and goes out as soon as the state allows it.
    entity->SetTaskState(6);
    entity->Tick();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Left in the queue when the entity dies: freed with it.
    entity->QueueEvent(EGL::NewEvent1Entity(0x20001, 0), false);
}

TEST_F(Handlers, PostingToAStaleIdDoesNothing) {
    const uint32_t id = Create(1);
    CCounter counter;
    EGL::GetEntityByID(id)->AddEventHandler(0x2000D, CountingHandler(counter));
    QN::CEvent stop(0x2000D);
    EGL::PostEventToEntity(stop, id);
    EXPECT_EQ(counter.calls, 1);
    EGL::GetEntityByID(id)->Kill(false);
    // The slot is used again under a new id, so an event for the old id would reach the wrong
    // entity if only the slot were compared.
    const uint32_t reused = Create(1);
    EXPECT_EQ(reused & 0xFFFF, id & 0xFFFF);
    // Besides the stale id these are 0, an id with the last slot number, and the right slot with
    // the top bit set; each must be ignored.
    for (uint32_t bad : {id, 0u, 0xFFFFFFFFu, id | 0x80000000u})
        EGL::PostEventToEntity(stop, bad);
    EGL::PostEventToEffect(stop, id);
    EXPECT_EQ(counter.calls, 1);
    m_world->Tick(nullptr);
}

TEST_F(Handlers, DestroyedEntityTakesNoHandlers) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(Create(1));
    entity->Kill(false);
    EXPECT_FALSE(entity->IsRegistered());
    bool freed = false;
    // The handler is refused and freed at once; the caller gives up ownership either way and must
    // not use it afterwards.
    entity->AddTaskHandler(3, new CFreedTaskHandler(freed, 0));
    EXPECT_TRUE(freed);
    CCounter counter;
    entity->AddEventHandler(0x20005, CountingHandler(counter));
    QN::CEvent event(0x20005);
    entity->DispatchEvent(event);
    EXPECT_EQ(counter.calls, 0);
}

// Records the events it is handed and the floating-point mode it saw.
class CListener : public QN::IPostEvent {
public:
    CListener(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void PostEvent(const QN::CEvent& event) override {
        m_log.push_back(m_name + " " + std::to_string(event.GetEventType()));
        // A listener may change the mode; the poster sets the logic's again.
        _mm_setcsr(_mm_getcsr() | 0x8040);
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(GlobalEventPoster, ListenersInOrderThenTheLogicsMode) {
    std::vector<std::string> log;
    CListener gui(log, "gui");
    CListener sound(log, "sound");
    const unsigned saved = _mm_getcsr();
    // The poster keeps the addresses of local listeners, so it must be destroyed before they go
    // out of scope.
    EGL::CGlobalEventPoster::GetInstance().AddListener(&gui);
    EGL::CGlobalEventPoster::GetInstance().AddListener(&sound);
    EGL::CGlobalEventPoster::GetInstance().Post(QN::CEvent(0x23003));
    EXPECT_EQ(log, (std::vector<std::string>{"gui " + std::to_string(0x23003), "sound " + std::to_string(0x23003)}));
    // Both listeners switched the two denormal bits on; Post puts the logic's mode in place before
    // it returns.
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
    EGL::CGlobalEventPoster::Destroy();
    EGL::CGlobalEventPoster::GetInstance().Post(QN::CEvent(1));
    EXPECT_EQ(log.size(), 2u) << "a new poster starts without listeners";
    EGL::CGlobalEventPoster::Destroy();
    _mm_setcsr(saved);
}

TEST(HandlerMap, ModifierAnswersForItsEntityOnly) {
    struct CDouble : EGL::IEntityValueModifier {
        float Modify(int kind, float value) override { return kind == 0 ? value * 2.0f : value; }
    } modifier;
    EXPECT_EQ(EGL::CHandlerMap::Call(0x10001, 0, 3.0f), 3.0f);
    EGL::CHandlerMap::Install(0x10001, &modifier);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x10001, 0, 3.0f), 6.0f);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x10002, 0, 3.0f), 3.0f);
    // The map is global and the modifier local, so leaving it installed would leave a dangling
    // pointer for later calls.
    EGL::CHandlerMap::Remove(0x10001, &modifier);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x10001, 0, 3.0f), 3.0f);
}

TEST(HandlerMap, IdsOfOneSlotKeepTheirOwnModifiers) {
    struct CTimes : EGL::IEntityValueModifier {
        explicit CTimes(float f) : factor(f) {}
        float Modify(int, float value) override { return value * factor; }
        float factor;
    } twice(2.0f), thrice(3.0f), other(5.0f);
    // 0x10005 and 0x20005 share slot 5: a stale id must not answer for the live one.
    EGL::CHandlerMap::Install(0x10005, &twice);
    EGL::CHandlerMap::Install(0x20005, &thrice);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x10005, 0, 1.0f), 2.0f);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x20005, 0, 1.0f), 3.0f);
    EGL::CHandlerMap::Remove(0x20005, &twice);  // not its modifier: kept
    EXPECT_EQ(EGL::CHandlerMap::Call(0x20005, 0, 1.0f), 3.0f);
    EGL::CHandlerMap::Remove(0x10005, &twice);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x10005, 0, 1.0f), 1.0f);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x20005, 0, 1.0f), 3.0f);
    // A new install replaces the id's modifier wherever it stands.
    EGL::CHandlerMap::Install(0x10005, &other);
    EGL::CHandlerMap::Install(0x20005, &other);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x20005, 0, 1.0f), 5.0f);
    EGL::CHandlerMap::Remove(0x20005, &other);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x20005, 0, 1.0f), 1.0f);
    EGL::CHandlerMap::Remove(0x10005, &other);
    EXPECT_EQ(EGL::CHandlerMap::Call(0x10005, 0, 1.0f), 1.0f);
}

TEST(HandlerMap, GrowingTableKeepsEarlierModifiers) {
    struct CPlus : EGL::IEntityValueModifier {
        float Modify(int, float value) override { return value + 1.0f; }
    } plus;
    // Each install lies beyond the table so far: the slots move as it grows.
    const uint32_t ids[] = {0x10003, 0x10040, 0x10900, 0x18000, 0x1FFFF};
    for (size_t i = 0; i < std::size(ids); ++i) {
        EGL::CHandlerMap::Install(ids[i], &plus);
        // Asks every earlier id again after each install, since growing could lose or misplace
        // them.
        for (size_t j = 0; j <= i; ++j)
            EXPECT_EQ(EGL::CHandlerMap::Call(ids[j], 0, 1.0f), 2.0f) << std::hex << ids[j];
    }
    for (uint32_t id : ids)
        EGL::CHandlerMap::Remove(id, &plus);
    for (uint32_t id : ids)
        EXPECT_EQ(EGL::CHandlerMap::Call(id, 0, 1.0f), 1.0f);
}

}  // namespace
