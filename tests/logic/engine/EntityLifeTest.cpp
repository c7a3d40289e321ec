/*
 * Follows an entity from its creator through its turns to its deletion, and checks what it keeps
 * when saved and loaded. Tests create entities through the live world, attach counting handlers or
 * probe behaviours, run turns or dispatch events by hand, and then compare health, player, names,
 * handler order and the triggers that were recorded. Several cases depend on global state, such as
 * the entity callbacks, the name lookup or static variables used by lambdas without captures, and
 * these are reset inside the test.
 */
#include "EngineTestSupport.h"
#include "LiveWorldSupport.h"

#include "core/ClassFactory.h"
#include "logic/engine/Handlers.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityCallbacks.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehavior.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/RegionLists.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "tests/logic/world/StandInBehaviors.h"

namespace EngineTest {

namespace {

using EGL::CGLEEntity;
namespace EventId = EGL::EventId;

// Counts the events of one id reaching an entity.
struct CEventCount {
    int calls = 0;
    int lastValue = 0;
    void OnEvent(QN::CEvent*) { ++calls; }
    // The cast is unchecked, so this may be bound only to events that carry an integer, such as
    // Resumed.
    void OnValue(QN::CEvent* event) {
        ++calls;
        lastValue = static_cast<EGL::CEventValueInt*>(event)->GetValue();
    }
};

// The handler keeps a pointer to `count`, so `count` must stay alive as long as the event can
// still be dispatched to the entity.
void Count(CGLEEntity& entity, uint32_t eventId, CEventCount& count) {
    entity.AddEventHandler(eventId, new EGL::TEventHandler<0, QN::CEvent, CEventCount>(&count, &CEventCount::OnEvent));
}

class EntityLife : public LiveWorldTest {};

TEST_F(EntityLife, ScriptCommandLineSeesTheEntityIdAndTheGlobalIsResetAfter) {
    EGL::CGLEEntityCreator creator;
    creator.type = AddType();
    // The command line runs while the entity is being created, when the global holds the new id.
    // Copying it into another variable keeps the value for checking after the global has gone back
    // to 0.
    creator.scriptCommandLine = "copied = __LOGIC_CREATE_CURRENT_ENTITY_ID";
    const uint32_t id = m_world->CreateEntity(creator, true);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ScriptNumber(m_script, "copied"), static_cast<double>(id));
    EXPECT_EQ(ScriptNumber(m_script, "__LOGIC_CREATE_CURRENT_ENTITY_ID"), 0.0);
    ASSERT_EQ(m_triggers.eventIds, std::vector<uint32_t>{EventId::EntityCreated});
    EXPECT_EQ(m_triggers.entityIds, std::vector<uint32_t>{id});
}

TEST_F(EntityLife, HealthFromTheCreatorOrTheTypeMaximum) {
    const uint32_t type = AddType(200);
    // Only -1 asks for the type's maximum, here 200. A 0 is a real value and is kept, so an entity
    // can be created with no health.
    const struct {
        int32_t created;
        int32_t expected;
    } rows[] = {{-1, 200}, {7, 7}, {0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(Entity(Create(type, 0, row.created)).GetHealth(), row.expected) << row.created;
}

TEST_F(EntityLife, PlayerRulesOfTheType) {
    // needsPlayer turns player 0 into 1 but leaves a given player alone; forceNoPlayer turns any
    // player into 0, here 3. With neither flag the creator's player stands.
    const struct {
        bool needsPlayer;
        bool forceNoPlayer;
        int created;
        int expected;
    } rows[] = {
        {true, false, 0, 1},
        {true, false, 3, 3},
        {false, true, 3, 0},
        {false, false, 0, 0},
        {false, false, 5, 5},
    };
    for (const auto& row : rows) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->needsPlayer = row.needsPlayer;
        props->forceNoPlayer = row.forceNoPlayer;
        const uint32_t id = Create(AddType(std::move(props)), row.created);
        EXPECT_EQ(Entity(id).GetPlayer(), row.expected) << row.needsPlayer << row.forceNoPlayer << row.created;
    }
}

TEST_F(EntityLife, HurtToZeroTellsOnceAndInvulnerableKeepsItsHealth) {
    CGLEEntity& entity = Entity(Create(AddType(10)));
    CEventCount zero;
    Count(entity, EventId::HealthReachedZero, zero);
    EXPECT_FALSE(entity.Hurt(4));
    EXPECT_EQ(entity.GetHealth(), 6);
    // From 6 a hurt of 10 stops at 0 and does not go to -4. True is returned only for the hurt
    // that reaches zero; the next one returns false and sends no second event.
    EXPECT_TRUE(entity.Hurt(10));
    EXPECT_EQ(entity.GetHealth(), 0);
    EXPECT_FALSE(entity.Hurt(10));
    EXPECT_EQ(entity.GetHealth(), 0);
    EXPECT_EQ(zero.calls, 1);

    CGLEEntity& guarded = Entity(Create(AddType(10)));
    guarded.SetInvulnerable(true);
    EXPECT_FALSE(guarded.Hurt(10));
    EXPECT_EQ(guarded.GetHealth(), 10);
}

TEST_F(EntityLife, HealStopsAtTheMaximum) {
    CGLEEntity& entity = Entity(Create(AddType(100), 0, 50));
    EXPECT_FALSE(entity.Heal(20));
    EXPECT_EQ(entity.GetHealth(), 70);
    // 70 + 500 is cut to the maximum of 100, and true reports that the maximum was reached. The
    // earlier 50 + 20 = 70 stayed below it and gave false.
    EXPECT_TRUE(entity.Heal(500));
    EXPECT_EQ(entity.GetHealth(), 100);
}

TEST_F(EntityLife, ResumeMovesTheTaskListStartByTheTurnsSuspended) {
    CGLEEntity& entity = Entity(Create(AddType()));
    CEventCount suspending;
    CEventCount resumed;
    Count(entity, EventId::Suspending, suspending);
    entity.AddEventHandler(EventId::Resumed,
                           new EGL::TEventHandler<0, QN::CEvent, CEventCount>(&resumed, &CEventCount::OnValue));
    Ticks(5);
    const uint32_t start = entity.GetTaskListStart();
    entity.Suspend();
    // A second Suspend or Resume must do nothing, otherwise the counts below would be 2 and the
    // start would be moved twice.
    entity.Suspend();
    Ticks(30);
    entity.Resume();
    entity.Resume();
    // The start moves on by the 30 turns spent suspended, so the time the task list seems to have
    // run is the same as before the pause. The Resumed event carries the same 30.
    EXPECT_EQ(entity.GetTaskListStart(), start + 30);
    EXPECT_EQ(suspending.calls, 1);
    EXPECT_EQ(resumed.calls, 1);
    EXPECT_EQ(resumed.lastValue, 30);
}

TEST_F(EntityLife, CopyStateFromKeepsTheShareOfHealth) {
    // The share is carried over and rounded down: 50 of 100 becomes 150 of 300, and 1 of 3 becomes
    // 33 of 100.
    const struct {
        int32_t otherMaximum;
        int32_t otherHealth;
        int32_t maximum;
        int32_t expected;
    } rows[] = {
        {100, 50, 300, 150},
        {3, 1, 100, 33},
        {0, 0, 300, 300},  // no maximum to divide by: the health is kept
    };
    for (const auto& row : rows) {
        CGLEEntity& other = Entity(Create(AddType(row.otherMaximum), 0, row.otherHealth));
        CGLEEntity& entity = Entity(Create(AddType(row.maximum)));
        other.SetScriptingValue(2, 77);
        other.SetName("Copied");
        entity.CopyStateFrom(other);
        EXPECT_EQ(entity.GetHealth(), row.expected) << row.otherMaximum;
        EXPECT_EQ(entity.GetScriptingValue(2), 77u);
        // Both entities were given the name, and the lookup must now find the one copied to.
        EXPECT_EQ(EGL::GetEntityManager()->GetEntityIDByName("Copied"), entity.GetID());
        // The names are cleared so that the next row's lookup cannot find an entity from this row.
        other.SetName("");
        entity.SetName("");
    }
}

TEST_F(EntityLife, DoNotExecuteIsNeverTickedNorToldEverySecondButFoundById) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->doNotExecute = true;
    const uint32_t id = Create(AddType(std::move(props)));
    CGLEEntity& entity = Entity(id);
    CEventCount everySecond;
    Count(entity, EventId::EverySecond, everySecond);
    CProbeBehavior* probe = new CProbeBehavior;
    entity.AddBehavior(probe);
    // The probe's state is made the current one, so a single tick would have left an entry in its
    // budgets. An empty list therefore proves that no tick came.
    entity.SetTaskState(probe->probedState);
    Ticks(25);
    EXPECT_EQ(everySecond.calls, 0);
    EXPECT_TRUE(probe->budgets.empty());
    EXPECT_EQ(EGL::GetEntityByID(id), &entity);
}

// The tick loop looks at entities ahead of their ticks: one that an earlier
// tick kills is no longer ticked, and the others still go in slot order.
std::vector<uint32_t> s_tickedIds;
// The lambda below captures nothing, so the victim's id and the list of ticked ids live outside
// the test and must be set before the turn runs.
uint32_t s_idToKill = 0;

TEST_F(EntityLife, TicksGoBySlotAndSkipAnEntityAnEarlierTickKilled) {
    const uint32_t type = AddType();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(Create(type));
        CProbeBehavior* probe = new CProbeBehavior;
        Entity(ids.back()).AddBehavior(probe);
        Entity(ids.back()).SetTaskState(probe->probedState);
        probe->inState = [](CGLEEntity& entity) {
            s_tickedIds.push_back(entity.GetID());
            // The first entity to tick kills the victim. For the later ones the lookup gives null,
            // and an entity does not kill itself.
            if (CGLEEntity* victim = EGL::GetEntityByID(s_idToKill); victim && victim != &entity)
                victim->Kill(false);
        };
    }
    s_tickedIds.clear();
    s_idToKill = ids[2];
    Ticks(1);
    // The first entity kills the third within the same turn, so the third leaves no entry although
    // the loop had already looked ahead to it, and the fourth still gets its tick.
    EXPECT_EQ(s_tickedIds, (std::vector<uint32_t>{ids[0], ids[1], ids[3]}));
    EXPECT_EQ(EGL::GetEntityByID(ids[2]), nullptr);
}

// Records its own destruction in a static flag, because the object can no longer be asked once it
// is gone. The flag outlives a test and has to be cleared before use.
struct CDeletionWitness : CGLEEntity {
    static bool deleted;
    ~CDeletionWitness() override { deleted = true; }
};
bool CDeletionWitness::deleted = false;

TEST_F(EntityLife, KilledIsUnregisteredAtOnceAndDeletedAtTheTurnsEnd) {
    CDeletionWitness::deleted = false;
    auto* entity = new CDeletionWitness;
    EGL::CGLEEntityCreator creator;
    creator.type = AddType();
    // CreateEntity picks the class from the type, so an entity of a test class is built by hand:
    // first its data from the creator, which also gives it an id, then its behaviours.
    entity->InitFromCreator(creator);
    entity->CreateBehaviors();
    const uint32_t id = entity->GetID();
    ASSERT_NE(EGL::GetEntityByID(id), nullptr);
    entity->Kill(false);
    entity->Kill(false);  // queued for deletion once
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
    // The id is gone but the object still exists, so code holding a pointer during this turn does
    // not touch freed memory. The destroyed trigger has already been sent by now.
    EXPECT_FALSE(CDeletionWitness::deleted);
    EXPECT_EQ(m_triggers.eventIds.back(), EventId::EntityDestroyed);
    Ticks(1);
    EXPECT_TRUE(CDeletionWitness::deleted);
}

TEST_F(EntityLife, BehavioursComeInTheTypesOrderWithTheirSlotsAndProps) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->entityClass = EGL::CMovingEntity::ClassId;
    auto setList = std::make_unique<EGL::CGLEBehaviorProps>();
    setList->behaviorClass = EGL::CSetTaskListBehavior::ClassId;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
    movement->speed = 250.0f;
    auto twice = std::make_unique<EGL::CGLEBehaviorProps>();
    twice->behaviorClass = EGL::CSetTaskListBehavior::ClassId;
    props->AddBehaviorProps(std::move(setList));
    props->AddBehaviorProps(std::move(movement));
    props->AddBehaviorProps(std::move(twice));
    CGLEEntity& entity = Entity(Create(AddType(std::move(props))));
    ASSERT_EQ(entity.GetBehaviorCount(), 2u);  // the second of one class is refused
    EXPECT_EQ(entity.GetBehavior(0)->GetClassIdentifier(), EGL::CSetTaskListBehavior::ClassId);
    // The slot index counts the behaviours that were accepted, so the movement is in slot 1. An
    // index past the last slot answers null.
    EXPECT_EQ(entity.GetBehavior(1)->GetSlotIndex(), 1u);
    EXPECT_EQ(entity.GetBehavior(1)->GetEntityID(), entity.GetID());
    EXPECT_NE(entity.GetBehaviorSlot(1), nullptr);
    EXPECT_EQ(entity.GetBehaviorSlot(7), nullptr);
    EGL::CEventGetValueFloat speed(EventId::GetMovementSpeed);
    // The movement behaviour answers this query, so getting 250 back proves that its props reached
    // it.
    entity.DispatchEvent(speed);
    EXPECT_EQ(speed.GetValue(), 250.0f);
}

// A moving type whose entities carry the stand-in movement at `speed`.
std::unique_ptr<EGL::CGLEEntityProps> MovingProps(float speed) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->entityClass = EGL::CMovingEntity::ClassId;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
    movement->speed = speed;
    props->AddBehaviorProps(std::move(movement));
    return props;
}

// Asks through an event, as other code would: each handler may write the value, and the last one
// to do so decides the answer.
float SpeedFactorOf(CGLEEntity& entity) {
    EGL::CEventGetValueFloat query(EventId::GetSpeedFactor);
    entity.DispatchEvent(query);
    return query.GetValue();
}

TEST_F(EntityLife, EntitiesOfATypeShareTheirEventLayoutUntilOneAddsAHandler) {
    const uint32_t type = AddType(MovingProps(250.0f));
    CGLEEntity& first = Entity(Create(type));
    CGLEEntity& second = Entity(Create(type));
    // Makes both entities dispatch an event before their layouts are compared.
    EXPECT_EQ(SpeedFactorOf(first), SpeedFactorOf(second));
    EXPECT_TRUE(first.GetEventHandlers().SharesLayoutWith(second.GetEventHandlers()));
    struct CCalls {
        int calls = 0;
        void OnEvent(QN::CEvent*) { ++calls; }
    } counted;
    second.AddEventHandler(EventId::EverySecond,
                           new EGL::TEventHandler<0, QN::CEvent, CCalls>(&counted, &CCalls::OnEvent));
    QN::CEvent everySecond(EventId::EverySecond);
    // The same event goes to both entities. A count of 1 shows that the handler added to the
    // second did not get into the first, even though they shared a layout until then.
    second.DispatchEvent(everySecond);
    first.DispatchEvent(everySecond);
    EXPECT_EQ(counted.calls, 1);
    EXPECT_FALSE(first.GetEventHandlers().SharesLayoutWith(second.GetEventHandlers()));
}

// Entities of one type share the lookup of their handlers: each must still
// reach its own behaviours, and a handler or behaviour added to one entity
// later reaches that entity only, behind those there before.
TEST_F(EntityLife, EachEntityOfATypeReachesItsOwnHandlersAfterLaterAdditions) {
    const uint32_t type = AddType(MovingProps(250.0f));
    CGLEEntity& first = Entity(Create(type));
    CGLEEntity& second = Entity(Create(type));
    EGL::CEventValueFloat slow(EventId::SetSpeedFactor, 0.5f);
    // The factor is kept in each entity's own behaviour, so the second stays at 1.0 even though
    // its lookup is shared with the first.
    first.DispatchEvent(slow);
    EXPECT_EQ(SpeedFactorOf(first), 0.5f);
    EXPECT_EQ(SpeedFactorOf(second), 1.0f);

    struct COrder {
        std::vector<std::string> seen;
        // Notes the value it finds and then overwrites it, which makes the order visible: seeing
        // 0.5 means the behaviour had answered first, and the final 2.0 means this handler ran
        // last.
        void OnFactor(EGL::CEventGetValueFloat* query) {
            seen.push_back("added saw " + std::to_string(query->GetValue()));
            query->SetValue(2.0f);
        }
    } order;
    first.AddEventHandler(EventId::GetSpeedFactor,
                          new EGL::TEventHandler<EventId::GetSpeedFactor, EGL::CEventGetValueFloat, COrder>(
                              &order, &COrder::OnFactor));
    EXPECT_EQ(SpeedFactorOf(first), 2.0f) << "the later handler runs after the behaviour's";
    // The expected text is also built with to_string, so both sides format the number alike.
    EXPECT_EQ(order.seen, std::vector<std::string>{"added saw " + std::to_string(0.5f)});
    EXPECT_EQ(SpeedFactorOf(second), 1.0f);
    EXPECT_EQ(order.seen.size(), 1u) << "the other entity of the type does not have it";

    // A third entity made after the change has the type's handlers only.
    CGLEEntity& third = Entity(Create(type));
    EXPECT_EQ(SpeedFactorOf(third), 1.0f);
    EXPECT_EQ(order.seen.size(), 1u);

    // A behaviour added at run time to an entity of a type without it.
    CGLEEntity& plain = Entity(Create(AddType()));
    EGL::CEventGetValueFloat speed(EventId::GetMovementSpeed);
    // No handler answers yet, so the query keeps its starting value of 0. The same event object is
    // sent again once the movement is there.
    plain.DispatchEvent(speed);
    EXPECT_EQ(speed.GetValue(), 0.0f);
    auto* movement = static_cast<EGL::CGLEBehavior*>(
        QN::GetClassFactory()->CreateObject(EGL::CStraightMovementBehavior::ClassId));
    // The behaviour is added before it gets its props, and its handlers must answer with the speed
    // set afterwards.
    plain.AddBehavior(movement);
    EGL::CMovementBehaviorProps movementProps;
    movementProps.speed = 120.0f;
    movement->SetProps(&movementProps);
    plain.DispatchEvent(speed);
    EXPECT_EQ(speed.GetValue(), 120.0f);
    EXPECT_EQ(SpeedFactorOf(plain), 1.0f);
}

// Handlers of many ids, some with several handlers, added in mixed order:
// every id reaches its handlers in registration order, other ids none.
TEST_F(EntityLife, ManyEventIdsEachReachTheirHandlersInOrder) {
    CGLEEntity& entity = Entity(Create(AddType()));
    std::vector<int> order;
    std::vector<std::unique_ptr<CCounter>> counters;
    const uint32_t ids[] = {0x20005, 0x15013, 0x20005, 0x18005, 0x1100E, 0x15013, 0x20005, 0x2000E, 0x18005};
    for (size_t i = 0; i < std::size(ids); ++i) {
        // Each counter's tag is its position in `ids`. The counters are held by pointer because
        // the handlers keep their addresses, which would change if the vector moved the counters
        // themselves while growing.
        counters.push_back(std::make_unique<CCounter>(CCounter{0, &order, static_cast<int>(i)}));
        entity.AddEventHandler(ids[i], CountingHandler(*counters.back()));
    }
    // 0x20005 stands at positions 0, 2 and 6 of `ids`, hence {0, 2, 6}. The empty rows try an id
    // right next to a registered one and both ends of the number range, where a lookup could
    // wrongly settle on a neighbour.
    const struct {
        uint32_t eventId;
        std::vector<int> expected;
    } rows[] = {
        {0x20005, {0, 2, 6}}, {0x15013, {1, 5}}, {0x18005, {3, 8}}, {0x1100E, {4}}, {0x2000E, {7}},
        {0x20006, {}},        {0, {}},           {0xFFFFFFFF, {}},
    };
    for (const auto& row : rows) {
        order.clear();
        QN::CEvent event(row.eventId);
        entity.DispatchEvent(event);
        EXPECT_EQ(order, row.expected) << std::hex << row.eventId;
    }
}

TEST_F(EntityLife, DestroyRunsOnceAndCallbacksSeeTheProxy) {
    // Static so that the lambdas can use it without captures. Its address also serves as the
    // proxy, which lets each callback check that it was handed the right one.
    static std::vector<std::string> calls;
    calls.clear();
    EGL::CGLEEntityCallbacks& callbacks = EGL::GetEntityCallbacks();
    callbacks.createProxy = [](CGLEEntity*) -> void* {
        calls.push_back("create");
        return &calls;
    };
    callbacks.entityCreated = [](void* proxy) { calls.push_back(proxy == &calls ? "created" : "?"); };
    callbacks.entityDestroyed = [](void* proxy) { calls.push_back(proxy == &calls ? "destroyed" : "?"); };
    callbacks.deleteProxy = [](void* proxy) { calls.push_back(proxy == &calls ? "delete" : "?"); };
    const uint32_t id = Create(AddType());
    CGLEEntity& entity = Entity(id);
    entity.Destroy(false);
    entity.Destroy(false);
    // Destroy does not free the object, so the test deletes it by hand. The proxy is deleted after
    // the destroyed callback, which can still use it.
    delete &entity;
    // The callbacks are global and would otherwise go on writing to `calls` for entities of later
    // tests.
    callbacks = EGL::CGLEEntityCallbacks{};
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "created", "destroyed", "delete"}));
    EXPECT_EQ(std::count(m_triggers.eventIds.begin(), m_triggers.eventIds.end(), EventId::EntityDestroyed), 1);
}

TEST_F(EntityLife, CategoriesAndAccessCategoryOfTheType) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->categories = {3, 5};
    props->accessCategory = 4;
    const uint32_t type = AddType(std::move(props));
    CGLEEntity& entity = Entity(Create(type));
    // Category 4 is refused although the access category is 4, because the two are kept apart.
    const struct {
        uint32_t category;
        bool expected;
    } rows[] = {{3, true}, {5, true}, {4, false}, {0, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(entity.IsInCategory(row.category), row.expected) << row.category;
        EXPECT_EQ(EGL::IsTypeInCategory(type, row.category), row.expected) << row.category;
    }
    EXPECT_EQ(entity.GetAccessCategory(), 4);
    // A type id that does not exist answers false.
    EXPECT_FALSE(EGL::IsTypeInCategory(999, 3));
}

TEST_F(EntityLife, FieldsWriteAndReadBack) {
    const uint32_t id = Create(AddType(300), 4, 123, {250.5f, -75.0f});
    CGLEEntity& entity = Entity(id);
    // Indexes 0 and 3 are the first and last scripting values that are kept, so a list cut short
    // or shifted would show.
    entity.SetScriptingValue(0, 11);
    entity.SetScriptingValue(3, 44);
    entity.SetName("Keeper");
    entity.SetEntityState(CGLEEntity::StateMoving);
    const std::string xml = WriteXml(entity);

    CGLEEntity copy;  // no id: made outside the store's reach is fine for fields
    ASSERT_TRUE(ReadXml(xml, copy));
    EXPECT_EQ(copy.GetHealth(), 123);
    EXPECT_EQ(copy.GetPlayer(), 4);
    EXPECT_EQ(copy.GetPosition().x, 250.5f);
    EXPECT_EQ(copy.GetPosition().y, -75.0f);
    EXPECT_EQ(copy.GetScriptingValue(0), 11u);
    EXPECT_EQ(copy.GetScriptingValue(3), 44u);
    EXPECT_EQ(copy.GetName(), "Keeper");
    EXPECT_EQ(copy.GetEntityState(), CGLEEntity::StateMoving);
    // Equal offsets mean that the text written before the first scripting value has the same
    // length for the copy as for the original.
    EXPECT_EQ(WriteXml(copy).find("<ScriptingValue>"), xml.find("<ScriptingValue>"));
    // The original still has this name, so the copy gives it up before it goes out of scope.
    copy.SetName("");
}

TEST_F(EntityLife, MadeAndLoadedEntitiesKnowTheirWorld) {
    CGLEEntity& made = Entity(Create(AddType()));
    EXPECT_EQ(made.GetWorld(), m_world);
    CGLEEntity loaded;  // as a saved game makes it: by the class factory, then its fields
    ASSERT_TRUE(ReadXml(WriteXml(made), loaded));
    // The loaded entity was not created through the world, yet it must answer the same one.
    EXPECT_EQ(loaded.GetWorld(), m_world);
}

TEST_F(EntityLife, SavedListsAreCapped) {
    std::string xml = "<CGLEEntity>";
    // Writes nine values where four are kept: index 3 still holds its 3, and index 4 answers 0
    // because the surplus is dropped.
    for (int i = 0; i < 9; ++i)
        xml += "<ScriptingValue>" + std::to_string(i) + "</ScriptingValue>";
    xml += "<Health>5</Health></CGLEEntity>";
    CGLEEntity entity;
    ReadXml(xml, entity);
    EXPECT_EQ(entity.GetScriptingValue(3), 3u);
    EXPECT_EQ(entity.GetScriptingValue(4), 0u);
}

TEST_F(EntityLife, CreatorWritesAndReadsBack) {
    EGL::CGLEEntityCreator creator;
    creator.position = {10.0f, 20.0f};
    creator.health = 9;
    creator.name = "Named";
    creator.scale = 1.5f;
    EGL::CGLEEntityCreator copy;
    ASSERT_TRUE(ReadXml(WriteXml(creator), copy));
    EXPECT_EQ(copy.position.y, 20.0f);
    EXPECT_EQ(copy.health, 9);
    EXPECT_EQ(copy.name, "Named");
    EXPECT_EQ(copy.scale, 1.5f);
    // Reset puts health back to -1, the value that asks for the type's maximum, so a reused
    // creator does not carry over the old 9.
    copy.Reset();
    EXPECT_EQ(copy.health, -1);
    EXPECT_TRUE(copy.name.empty());
}

// A blocking entity is snapped onto the grid when it is made; the region
// lists must file it where it ends up, not where it was asked for.
TEST_F(EntityLife, ASnappedEntityIsFiledInTheRegionOfItsSnappedPosition) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->maxHealth = 100;
    props->accessCategory = 2;
    // One blocked point is what makes the type blocking, and therefore snapped to the grid on
    // creation.
    props->numBlockedPoints = 1;
    props->snapTolerance = 0.0f;
    const uint32_t type = AddType(std::move(props));
    EGL::CRegionArray& regions = *m_world->GetRegionArray();
    // Just below the first region boundary: the snap crosses it.
    const EGL::C2DVector asked{3190.0f, 1000.0f};
    const EGL::C2DVector snapped = m_world->GetLandscape()->SnapAndClamp(1, asked, 0.0f);
    // If the snap stayed within one region, both checks below would look at the same list and
    // could not tell right from wrong, so the test stops here.
    ASSERT_NE(regions.GetRegionIndexAt(asked), regions.GetRegionIndexAt(snapped));

    EGL::CGLEEntity& entity = Entity(Create(type, 1, -1, asked));
    EXPECT_EQ(entity.GetPosition().x, snapped.x);
    // List 2 belongs to the type's access category, and the entity must be in that list of the
    // region it was moved to.
    const auto& filed = regions.GetRegion(regions.GetRegionIndexAt(snapped))->GetList(2);
    EXPECT_NE(std::find(filed.begin(), filed.end(), &entity), filed.end());
    // The region first asked for must hold no entry either. An entity filed before the snap would
    // be found here.
    const auto& left = regions.GetRegion(regions.GetRegionIndexAt(asked))->GetList(2);
    EXPECT_EQ(std::find(left.begin(), left.end(), &entity), left.end());
}

}  // namespace

}  // namespace EngineTest
