/*
 * Connects engine events to Lua scripts in two ways. The publishing functions write named numbers
 * into script tables, and RegisterEventGetters hands the trigger system functions that read data
 * from an event. Such a getter asks the event for an interface, reads one value through it and
 * returns it as a signed number, or 0 when the event cannot supply it. No state is kept between
 * calls.
 */
#include "logic/engine/ScriptEventTables.h"

#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"
#include "script/ScriptTriggerSystem.h"

namespace EGL {

namespace {

struct CEventsRow {
    const char* name;
    uint32_t value;
    const char* description;
};

// The names and descriptions are passed on to the script table at run time, so editing a string
// here changes what scripts are given, not just documentation.
const CEventsRow s_events[] = {
    {"LOGIC_EVENT_EVERY_TURN", EventId::EveryTurn,
     "\nScript Trigger Event that is send after a turn is gone *10 Truns = one second*\n"
     "             Event has no additional data\n"},
    {"LOGIC_EVENT_EVERY_SECOND", EventId::EverySecond,
     "\nScript Trigger Event that is send after a second is gone\n             Event has no additional data\n"},
    {"LOGIC_EVENT_ENTITY_CREATED", EventId::EntityCreated,
     "\nScript Trigger Event that is send after new entity is created\n"
     "You can use: GetEntityID()        ID of created Entity\n"
     "                                  It is possible to access entity type and some other data by using this ID\n"},
    {"LOGIC_EVENT_ENTITY_DESTROYED", EventId::EntityDestroyed,
     "\nScript Trigger Event that is send after an entity is destroyed\n"
     "You can use: GetEntityID()        ID of destroyed Entity\n"
     "                                  It is possible to access entity type and some other data by using this ID\n"},
    {"LOGIC_EVENT_PLAYER_DIED", EventId::PlayerDied,
     "\nScript Trigger Event that is send after a player is completely destroyed\n"
     "   This Event is not implemented yet!\n"},
    {"LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY", EventId::EntityInRange,
     "\nScript Trigger Event that is send after a registered entity comes into specific range to other entity\n"
     "You can use: GetEntityID1()       The distance of this entity to\n"
     "             GetEntityID2()       this entity is\n"
     "             GetDistance()        bellow or same this.\n"},
};

// Asks the event itself for the interface by id and gives null when there is no event or no such
// interface. The static_cast checks nothing at run time, so the id must belong to exactly the type
// named by Interface.
template <class Interface>
const Interface* Cast(QN::CEvent* event) {
    return event ? static_cast<const Interface*>(event->CastToIdentifier(Interface::InterfaceId)) : nullptr;
}

// Values above 2147483647 come out negative: 4294967295 becomes -1.
int32_t AsNumber(uint32_t value) {
    return static_cast<int32_t>(value);
}

// Any event class that offers the interface will do, not one particular event. A result of 0 does
// not tell a missing event from missing data.
int32_t GetEntityID(QN::CEvent* event) {
    const auto* data = Cast<IEventEntityID>(event);
    return data ? AsNumber(data->GetEntityID()) : 0;
}

int32_t GetPlayerID(QN::CEvent* event) {
    const auto* data = Cast<IEventPlayerID>(event);
    return data ? AsNumber(data->GetPlayerID()) : 0;
}

int32_t GetSourcePlayerID(QN::CEvent* event) {
    const auto* data = Cast<IEventSourcePlayerID>(event);
    return data ? AsNumber(data->GetSourcePlayerID()) : 0;
}

int32_t GetTargetPlayerID(QN::CEvent* event) {
    const auto* data = Cast<IEventTargetPlayerID>(event);
    return data ? AsNumber(data->GetTargetPlayerID()) : 0;
}

// Reads the same interface as GetEntityID2, so for a given event either both ids are available or
// both getters answer 0.
int32_t GetEntityID1(QN::CEvent* event) {
    const auto* data = Cast<IEvent2Entities>(event);
    return data ? AsNumber(data->GetEntityID1()) : 0;
}

int32_t GetEntityID2(QN::CEvent* event) {
    const auto* data = Cast<IEvent2Entities>(event);
    return data ? AsNumber(data->GetEntityID2()) : 0;
}

int32_t GetDistance(QN::CEvent* event) {
    // The distance is read from the concrete class, not from an interface, so the class id must
    // match exactly before the static_cast below is valid. An event with another class id gives 0,
    // even if it carries a distance.
    if (!event || event->GetClassIdentifier() != CEventEntityInRangeOfEntity::ClassId)
        return 0;
    // Truncated, and saturated where an int cannot hold it.
    return EScr::LuaNumberToInt(static_cast<CEventEntityInRangeOfEntity*>(event)->GetDistance());
}

}  // namespace

void PublishEventsTable(EScr::CLuaState* L) {
    if (!L)
        return;
    for (const CEventsRow& row : s_events)
        EScr::SetTableNumber(L, "Events", row.name, static_cast<int>(row.value), row.description);
}

// The string is the name given to the trigger system and is independent of the C++ function's
// name; renaming a function leaves scripts unaffected, while changing the string does not.
void RegisterEventGetters(EScr::CScriptTriggerSystem& triggers) {
    triggers.RegisterEventGetter("GetEntityID", &GetEntityID);
    triggers.RegisterEventGetter("GetPlayerID", &GetPlayerID);
    triggers.RegisterEventGetter("GetSourcePlayerID", &GetSourcePlayerID);
    triggers.RegisterEventGetter("GetTargetPlayerID", &GetTargetPlayerID);
    triggers.RegisterEventGetter("GetEntityID1", &GetEntityID1);
    triggers.RegisterEventGetter("GetEntityID2", &GetEntityID2);
    triggers.RegisterEventGetter("GetDistance", &GetDistance);
}

// These entries carry no description, hence the null last argument.
void PublishFeedbackSimpleTable(EScr::CLuaState* L) {
    if (!L)
        return;
    EScr::SetTableNumber(L, "FeedbackSimple", "TypeYes", 0, nullptr);
    EScr::SetTableNumber(L, "FeedbackSimple", "TypeNo", 1, nullptr);
}

}  // namespace EGL
