/*
 * Turns the logic's event ids into small consecutive feedback numbers and holds the two name
 * tables through which fields refer to events and states. The numbers live in one map seeded from
 * NamedEvents, apart from the names, so dropping the event names leaves them unchanged. Both name
 * tables are empty until the register or load function has run, and again after its counterpart.
 * The field tables describe the structures to the reader and writer, and reach the names through
 * the two ID field handlers.
 */
#include "gui/game/FeedbackEvents.h"

#include "core/Exception.h"
#include "core/IDListReader.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"

#include <cstring>
#include <map>

namespace GGUI {
namespace {

using QN::CFieldInfo;

constexpr const char* StatesPath = "Data\\Config\\FeedbackStates.xml";

// One row of the name table. The feedback id is not stored, because it follows from the row's
// position.
struct SNamedEvent {
    const char* name;
    uint32_t logicEventId;
};

// In this order: the order fixes the ids 1-30.
constexpr SNamedEvent NamedEvents[FeedbackEventCount] = {
    {"FEEDBACK_EVENT_SIMPLE", 0x23003},
    {"FEEDBACK_EVENT_ENTITY_HURT", 0x23004},
    {"FEEDBACK_EVENT_RESOURCE_MINED", 0x13001},
    {"FEEDBACK_EVENT_RESOURCE_RUNNING_OUT", 0x13002},
    {"FEEDBACK_EVENT_MINE_RESOURCE_GONE", 0x13003},
    {"FEEDBACK_EVENT_ENTITIES_EXCHANGED", 0x13004},
    {"FEEDBACK_EVENT_BATTLING", 0x13005},
    {"FEEDBACK_EVENT_DORVAIN_WALK", 0x13006},
    {"FEEDBACK_EVENT_TECHNOLOGY_RESEARCHED", 0x13007},
    {"FEEDBACK_EVENT_DORVAIN_GRIEVANCE", 0x13008},
    {"FEEDBACK_EVENT_DORVAIN_LEFT_SETTLEMENT", 0x13009},
    {"FEEDBACK_EVENT_DORVAIN_JOINED_SETTLEMENT", 0x1300A},
    {"FEEDBACK_EVENT_QUEST_CHANGED", 0x1300B},
    {"FEEDBACK_EVENT_MARKET_TRANSACTION_COMPLETE", 0x1300C},
    {"FEEDBACK_EVENT_NO_MONEY", 0x1300D},
    {"FEEDBACK_EVENT_PAYDAY", 0x1300E},
    {"FEEDBACK_EVENT_POPULATION_LIMIT_REACHED", 0x13017},
    {"FEEDBACK_EVENT_FARM_LIMIT_REACHED", 0x25001},
    {"FEEDBACK_EVENT_RESIDENCE_LIMIT_REACHED", 0x25002},
    {"FEEDBACK_EVENT_HQ_2_POSSIBLE", 0x25003},
    {"FEEDBACK_EVENT_HQ_3_POSSIBLE", 0x25004},
    {"FEEDBACK_EVENT_NOT_ENOUGH_RESOURCES", 0x13010},
    {"FEEDBACK_EVENT_BUILDING_UPGRADE_FINISHED", 0x25005},
    {"FEEDBACK_EVENT_LEADER_CHANGE_FORMATION", 0x25006},
    {"FEEDBACK_EVENT_LEADER_COMMAND", 0x13012},
    {"FEEDBACK_EVENT_HERO_ABILITY", 0x13013},
    {"FEEDBACK_EVENT_SEND_RESOURCES", 0x13014},
    {"FEEDBACK_EVENT_GOT_RESOURCES", 0x13015},
    {"FEEDBACK_EVENT_WEATHER_CHANGED", 0x13016},
    {"FEEDBACK_EVENT_WEATHER_FORECAST", 0x25007},
};

// The holder is created empty on first use and handed out by reference, so that registering can
// fill it and unregistering can clear it.
QN::TReleasePtr<QN::CIDManagerEx>& EventNames() {
    static QN::TReleasePtr<QN::CIDManagerEx> names;
    return names;
}

QN::TReleasePtr<QN::CIDManagerEx>& StateNames() {
    static QN::TReleasePtr<QN::CIDManagerEx> names;
    return names;
}

// The named events take their numbers first, in their order, so that no
// earlier lookup of another id can move them.
std::map<uint32_t, uint32_t>& FeedbackIds() {
    // The initializer runs once, on the first call, so the named events are in the map before any
    // caller can insert an id of its own.
    static std::map<uint32_t, uint32_t> ids = [] {
        std::map<uint32_t, uint32_t> named;
        // The size is read before the insertion: 0x23003 finds an empty map and gets 1, 0x23004
        // gets 2, and the last row, 0x25007, gets 30. This needs distinct logic ids; a repeated
        // one would not be inserted, and the rows after it would each move down by one.
        for (const SNamedEvent& event : NamedEvents)
            named.emplace(event.logicEventId, static_cast<uint32_t>(named.size() + 1));
        return named;
    }();
    return ids;
}

// A state name becomes a file name: one plain component.
bool IsPlainFileName(const char* name) {
    // The null and empty tests come first because strpbrk needs a valid string. Separators and the
    // drive colon are refused, as are the two directory names, so the name cannot lead to another
    // folder.
    return name && name[0] && std::strpbrk(name, "\\/:") == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

const CFieldInfo* PatternTable() {
    return SFeedbackEvent::GetFieldTable();
}

}  // namespace

int32_t SFeedbackEvent::Word(int32_t index) const {
    switch (index) {
    case 0:
        return static_cast<int32_t>(EventType);
    case 1:
        return Parameter1;
    case 2:
        return Parameter2;
    case 3:
        return Parameter3;
    default:
        return 0;
    }
}

bool Matches(const SFeedbackEvent& pattern, const SFeedbackEvent& event) {
    // A pattern with parameters -1, 3, 0 fits an event with 42, 3, 0 but not one with 42, 3, 1.
    // Zero is an ordinary value here, so a parameter left at its default must match exactly.
    const auto fits = [](int32_t want, int32_t have) { return want < 0 || want == have; };
    return pattern.EventType == event.EventType && fits(pattern.Parameter1, event.Parameter1) &&
           fits(pattern.Parameter2, event.Parameter2) && fits(pattern.Parameter3, event.Parameter3);
}

const CFieldInfo* SFeedbackEvent::GetFieldTable() {
    using S = SFeedbackEvent;
    // Static, because callers keep only a pointer to it. No count is returned with that pointer,
    // so the End entry must stay last.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("EventType", QN_FIELD_OFFSET(S, EventType), 4, &GetFeedbackEventIDFieldHandler()),
        CFieldInfo::Member("Parameter1", QN_FIELD_OFFSET(S, Parameter1), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Parameter2", QN_FIELD_OFFSET(S, Parameter2), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Parameter3", QN_FIELD_OFFSET(S, Parameter3), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SFeedbackQueueEntry::GetFieldTable() {
    using S = SFeedbackQueueEntry;
    // The event is described by its own table, so a field added to SFeedbackEvent appears here
    // without a change to this list.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Event", QN_FIELD_OFFSET(S, Event), sizeof(SFeedbackEvent), PatternTable()),
        CFieldInfo::Member("AppearanceTime", QN_FIELD_OFFSET(S, AppearanceTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("LifeTime", QN_FIELD_OFFSET(S, LifeTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Priority", QN_FIELD_OFFSET(S, Priority), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SFeedbackIgnorePattern::GetFieldTable() {
    using S = SFeedbackIgnorePattern;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Event", QN_FIELD_OFFSET(S, Event), sizeof(SFeedbackEvent), PatternTable()),
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(S, Time), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SFeedbackIgnoreEntry::GetFieldTable() {
    using S = SFeedbackIgnoreEntry;
    // "Event" holds a whole ignore pattern, which has an "Event" of its own, so the event type
    // lies two levels down and the pattern's "Time" beside the inner event.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Event", QN_FIELD_OFFSET(S, Event), sizeof(SFeedbackIgnorePattern),
                             SFeedbackIgnorePattern::GetFieldTable()),
        CFieldInfo::Member("AppearanceTime", QN_FIELD_OFFSET(S, AppearanceTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SFeedbackStateEntry::GetFieldTable() {
    using S = SFeedbackStateEntry;
    // StateType needs the state handler, not the event one: both are 32-bit ids counted from 1,
    // but the same number means different things in the two tables.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("AppearanceTimeStamp", QN_FIELD_OFFSET(S, AppearanceTimeStamp), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("StateType", QN_FIELD_OFFSET(S, StateType), 4, &GetFeedbackStateIDFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

uint32_t GetFeedbackEventID(uint32_t logicEventId) {
    std::map<uint32_t, uint32_t>& ids = FeedbackIds();
    // emplace leaves an existing entry alone and answers it, so the proposed number is used only
    // for a new id. As nothing is erased from the map, size plus one is always unused; the first
    // id outside NamedEvents gets 31.
    return ids.emplace(logicEventId, static_cast<uint32_t>(ids.size() + 1)).first->second;
}

void RegisterFeedbackEventNames() {
    // A manager that already exists is kept, and the loop then gives it the same pairs of name and
    // number again.
    if (!EventNames())
        EventNames().reset(QN::CIDManagerEx::Create());
    for (const SNamedEvent& event : NamedEvents)
        EventNames()->AddID(event.name, GetFeedbackEventID(event.logicEventId));
}

// Registering again later yields the same numbers, since those come from the map and not from the
// manager.
void UnregisterFeedbackEventNames() {
    EventNames().reset();
}

QN::IIDManager* GetFeedbackEventIDManager() {
    return EventNames().get();
}

void LoadFeedbackStateIDs() {
    // Filled and checked as a local, so that an exception on the way releases it and leaves the
    // state names in use as they were.
    QN::TReleasePtr<QN::CIDManagerEx> names(QN::CIDManagerEx::Create());
    // A missing file raises here.
    if (!QN::LoadIDsFromXmlFile(names.get(), StatesPath, "State") || names->GetCount() < 2) {
        QN::Log("The feedback states \"%s\" are damaged or name no state.\n", StatesPath);
        throw QN::CFileException(QN::CFileException::KindInvalid, StatesPath);
    }
    // Starts at 1 to pass over id 0, and one bad name rejects the whole file.
    for (uint32_t id = 1; id < names->GetCount(); ++id) {
        if (!IsPlainFileName(names->GetNameByID(id))) {
            QN::Log("The feedback states \"%s\": state %u is no plain file name.\n", StatesPath, id);
            throw QN::CFileException(QN::CFileException::KindInvalid, StatesPath);
        }
    }
    // Replaces the table of an earlier load, so a manager pointer fetched before this call must
    // not be used after it.
    StateNames() = std::move(names);
}

void UnloadFeedbackStateIDs() {
    StateNames().reset();
}

QN::IIDManager* GetFeedbackStateIDManager() {
    return StateNames().get();
}

// The handler is bound to the getter function and not to a manager, so the static field tables can
// hold it while managers come and go.
const QN::CFieldTypeHandler& GetFeedbackEventIDFieldHandler() {
    return QN::IDFieldHandler<&GetFeedbackEventIDManager>;
}

const QN::CFieldTypeHandler& GetFeedbackStateIDFieldHandler() {
    return QN::IDFieldHandler<&GetFeedbackStateIDManager>;
}

}  // namespace GGUI
