/*
 * Gives scripts the names of the game logic's trigger events and the functions to read their data.
 * One table pairs event names with numbers and help texts and is written into a Lua state. The
 * getters are registered with the trigger system and receive the event as a base pointer; they
 * find the data through an interface or by exact class, and answer 0 when the event is null or of
 * another kind.
 */
#include "logic/scripting/LogicEventTables.h"

#include "logic/entities/MarketBehavior.h"
#include "logic/game/DiplomacyEvents.h"
#include "logic/game/ResearchDoneEvent.h"
#include "logic/game/WeatherEvents.h"
#include "logic/interfaces/events/GameEventIds.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"
#include "script/ScriptTriggerSystem.h"

namespace GGL {

namespace {

// One constant of the Events table: the key scripts use, the event number behind it and the help
// text handed over with it.
struct CEventsRow {
    const char* name;
    uint32_t value;
    const char* description;
};

// The texts name the getters a handler may call, such as GetSellAmount, so renaming one in
// RegisterLogicEventAccessors means changing its text as well.
const CEventsRow s_events[] = {
    {"LOGIC_EVENT_DIPLOMACY_CHANGED", GameEvents::DiplomacyChanged,
     "\nScript Trigger Event that is send after diplomacy between two players has changed.\n"
     "You can use: GetSourcePlayerID()  Player A diplomacy to\n"
     "             GetTargetPlayerID()  Player B has changed to\n"
     "             GetDiplomacyState()  this diplomacy state\n"},
    {"LOGIC_EVENT_TRIBUTE_PAID", GameEvents::TributePaid,
     "\nScript Trigger Event that is send after player has paid a tribute.\n"
     "You can use: GetSourcePlayerID()  Player A paid a tribute to\n"
     "             GetTargetPlayerID()  Player B, if Player B is zero, tribute is paid to virtual Player\n"
     "             GetTributeUniqueID() This Id is the tribute Unique ID and can be used to get more information "
     "about tribute\n"},
    {"LOGIC_EVENT_RESEARCH_DONE", GameEvents::ResearchDone,
     "\nScript Trigger Event that is send after a research is completely done.\n"
     "You can use: GetPlayerID()        This Player has researched\n"
     "             GetTechnologyType()  this technology type\n"},
    {"LOGIC_EVENT_GOODS_TRADED", 0x1C005,
     "\nScript Trigger Event that is send after goods are traded with a markplace\n"
     "You can use: GetEntityID()        This markplace\n"
     "             GetSellAmount()      Sells amount of\n"
     "             GetSellResource()    Resources with type Y\n"
     "             GetBuyAmount()       to get amount of\n"
     "             GetBuyResource()     Resources with type Z\n"},
    {"LOGIC_EVENT_WEATHER_STATE_CHANGED", GameEvents::WeatherStateChanged,
     "\nScript Trigger Event that is send after weather state has changed\n"
     "You can use: GetOldWeatherState() Weather changed from StateY\n"
     "             GetNewWeatherState() to StateX, both states can be same than nothing happend!\n"},
    {"LOGIC_EVENT_ENTITY_HURT_ENTITY", 0x1C007,
     "\nScript Trigger Event that is send after an entity has hurt another one\n"
     "You can use: GetEntity1()         This entity hurts  *attacker*\n"
     "             GetEntity2()         this entity        *target*\n"},
};

// Asks the event for an interface, so events of different classes can answer as long as they offer
// it. A null event gives null, and so does a null answer to the cast.
template <class Interface>
const Interface* Cast(QN::CEvent* event) {
    return event ? static_cast<const Interface*>(event->CastToIdentifier(Interface::InterfaceId)) : nullptr;
}

// Matches the exact class id, so a subclass with an id of its own is not accepted. The comparison
// has to come first, because static_cast does not check the type itself.
template <class T>
const T* OfClass(QN::CEvent* event) {
    return event && event->GetClassIdentifier() == T::ClassId ? static_cast<const T*>(event) : nullptr;
}

int32_t GetDiplomacyState(QN::CEvent* event) {
    const auto* data = Cast<IEventDiplomacyState>(event);
    // A 0 can be the state itself or mean that the event has no such data, so a script has to know
    // which trigger it is in.
    return data ? data->GetDiplomacyState() : 0;
}

int32_t GetTributeUniqueID(QN::CEvent* event) {
    const auto* data = Cast<IEventTributeUniqueID>(event);
    return data ? data->GetTributeUniqueID() : 0;
}

// The tribute's id during a tribute trigger, the technology during a research trigger.
int32_t GetTechnologyType(QN::CEvent* event) {
    // Research is tried first. Other events fall through to the tribute question, which ends in 0
    // if they carry no tribute id either.
    if (const auto* research = OfClass<CEventResearchDone>(event))
        return static_cast<int32_t>(research->GetTechnologyType());
    return GetTributeUniqueID(event);
}

int32_t GetSellResource(QN::CEvent* event) {
    const auto* traded = OfClass<CEventGoodsTraded>(event);
    return traded ? static_cast<int32_t>(traded->sellGood) : 0;
}

int32_t GetSellAmount(QN::CEvent* event) {
    const auto* traded = OfClass<CEventGoodsTraded>(event);
    // Amounts go through double and the script system's own number conversion, whereas the
    // resource types are plain casts.
    return traded ? EScr::LuaNumberToInt(static_cast<double>(traded->sellAmount)) : 0;
}

int32_t GetBuyResource(QN::CEvent* event) {
    const auto* traded = OfClass<CEventGoodsTraded>(event);
    return traded ? static_cast<int32_t>(traded->buyGood) : 0;
}

int32_t GetBuyAmount(QN::CEvent* event) {
    const auto* traded = OfClass<CEventGoodsTraded>(event);
    // The bought quantity is the event's field amount, the counterpart of sellAmount.
    return traded ? EScr::LuaNumberToInt(static_cast<double>(traded->amount)) : 0;
}

int32_t GetOldWeatherState(QN::CEvent* event) {
    // Both weather getters read the same event, so a handler can compare the old state with the
    // new one.
    const auto* weather = OfClass<CEventWeatherStateChanged>(event);
    return weather ? weather->GetOldWeatherState() : 0;
}

int32_t GetNewWeatherState(QN::CEvent* event) {
    const auto* weather = OfClass<CEventWeatherStateChanged>(event);
    return weather ? weather->GetNewWeatherState() : 0;
}

}  // namespace

void RegisterLogicEventAccessors(EScr::CScriptTriggerSystem& triggers) {
    // The strings are the names scripts call. The functions share one signature, event in and
    // integer out, and a new one should test for null and for the wrong kind of event as these do.
    triggers.RegisterEventGetter("GetDiplomacyState", &GetDiplomacyState);
    triggers.RegisterEventGetter("GetTributeUniqueID", &GetTributeUniqueID);
    triggers.RegisterEventGetter("GetTechnologyType", &GetTechnologyType);
    triggers.RegisterEventGetter("GetSellResource", &GetSellResource);
    triggers.RegisterEventGetter("GetSellAmount", &GetSellAmount);
    triggers.RegisterEventGetter("GetBuyResource", &GetBuyResource);
    triggers.RegisterEventGetter("GetBuyAmount", &GetBuyAmount);
    triggers.RegisterEventGetter("GetOldWeatherState", &GetOldWeatherState);
    triggers.RegisterEventGetter("GetNewWeatherState", &GetNewWeatherState);
}

void RegisterLogicEventsTable(EScr::CLuaState* L) {
    if (!L)
        return;
    // The number is converted to int on its way into the table: the row LOGIC_EVENT_GOODS_TRADED
    // with 0x1C005 arrives as 114693.
    for (const CEventsRow& row : s_events)
        EScr::SetTableNumber(L, "Events", row.name, static_cast<int>(row.value), row.description);
}

}  // namespace GGL
