// The field tables of the weather handler and its records ("WeatherHandler.bin").
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/game/WeatherHandler.h"

namespace GGL {

namespace {

using QN::CFieldInfo;

// Describes the weather handler's saved state as field tables: each row pairs a saved name with an
// offset, a size and a value handler. The tables nest from the handler's own table down to single
// ids, and each outer table calls the accessor of an inner one while it is being built, so the
// inner table exists before its address is stored. The element map cannot be reached by offsets,
// so a set of list callbacks moves its entries in and out through a staging entry when reading and
// an iterator when writing.
const CFieldInfo* IDFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("UniqueID", QN_FIELD_OFFSET(SWeatherID, id), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Shared by the running transition and by the transition data of each weather element, so a change
// to these rows alters the saved form of both.
const CFieldInfo* TransitionDataFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("State", QN_FIELD_OFFSET(SWeatherTransitionData, state), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(SWeatherTransitionData, duration), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The target's state and duration sit one level deeper, under "TargetTransition", because that
// member is a record with its own table.
const CFieldInfo* TransitionFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PrevState", QN_FIELD_OFFSET(SWeatherTransition, prevState), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("StartTurn", QN_FIELD_OFFSET(SWeatherTransition, startTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("TargetTransition", QN_FIELD_OFFSET(SWeatherTransition, targetTransition),
                             sizeof(SWeatherTransitionData), TransitionDataFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// Adds the current state around the transition table. Both tables have the same shape of row, but
// their offsets count from different structs, so rows cannot be moved between them.
const CFieldInfo* TransitionManagerFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("CurrentState", QN_FIELD_OFFSET(SWeatherTransitionManager, currentState), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Embedded("Transition", QN_FIELD_OFFSET(SWeatherTransitionManager, transition),
                             sizeof(SWeatherTransition), TransitionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// One list entry as saved. The id appears twice, once here as the key and once inside the
// element's own table; on reading, EntryAfterAdd lets the key win.
const CFieldInfo* EntryFieldTable() {
    using SEntry = CWeatherElementList::SEntry;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("ID", QN_FIELD_OFFSET(SEntry, id), sizeof(SWeatherID), IDFieldTable()),
        CFieldInfo::Embedded("WeatherElement", QN_FIELD_OFFSET(SEntry, element), sizeof(SWeatherElement),
                             GetWeatherElementFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// Walks the map in id order; each entry is copied out for writing.
struct EntryIterator {
    // Points at the list's own map, so the list must outlive the iterator.
    const CWeatherElementList::Map* elements;
    CWeatherElementList::Map::const_iterator position;
    // Tells a fresh iterator, whose position is already the first entry, from one that has been
    // stepped.
    bool started;
    // Holds the entry EntryCurrent hands out; the next successful step overwrites it.
    CWeatherElementList::SEntry current;
};

// Hands out the staging entry instead of a map slot, because the key is not known until the
// entry's fields have been read. EntryAfterAdd must follow before the next call, or the entry is
// lost.
void* EntryAddElement(void* container) {
    auto& list = *static_cast<CWeatherElementList*>(container);
    // Clears the staging entry so that fields absent from the file get defaults and not values of
    // an earlier entry.
    list.pending = {};
    return &list.pending;
}

// Second half of adding: moves the filled staging entry into the map, once its id is known.
void EntryAfterAdd(void* container) {
    auto& list = *static_cast<CWeatherElementList*>(container);
    // The key names the element: a damaged file cannot make the two disagree.
    list.pending.element.id = list.pending.id;
    // Assigning through the index makes a repeated id replace the earlier element: two entries
    // with id 5 leave one element, the later one.
    list.Elements()[list.pending.id.id] = list.pending.element;
    list.pending = {};
}

// The caller owns the iterator and must give it back to EntryDestroyIterator. It starts on the
// first entry but unstarted, so EntryNext has to be called before EntryCurrent yields anything.
void* EntryCreateIterator(void* container) {
    const auto& elements = static_cast<CWeatherElementList*>(container)->Elements();
    return new EntryIterator{&elements, elements.begin(), false, {}};
}

// Steps to the next entry and answers whether there is one. With ids 3 and 7, the first call stays
// on 3, the second moves to 7, and the third reaches the end and answers false; further calls do
// the same, since the end is not stepped past.
bool EntryNext(void* iterator) {
    auto& it = *static_cast<EntryIterator*>(iterator);
    if (!it.started)
        it.started = true;
    else if (it.position != it.elements->end())
        ++it.position;
    if (it.position == it.elements->end())
        return false;
    // The saved id comes from the map key, not from the element's own id. The copy is needed
    // because the map stores key and element in a layout other than SEntry, which the field
    // offsets are based on.
    it.current = {SWeatherID{it.position->first}, it.position->second};
    return true;
}

// Null before the first step and after the last entry. Otherwise the pointer refers to the
// iterator's copy, so writing through it does not change the map.
void* EntryCurrent(void* iterator) {
    auto& it = *static_cast<EntryIterator*>(iterator);
    return it.started && it.position != it.elements->end() ? &it.current : nullptr;
}

void EntryDestroyIterator(void* iterator) {
    delete static_cast<EntryIterator*>(iterator);
}

// Counts the entries in the map only; a staged entry counts after EntryAfterAdd has stored it.
uint32_t EntrySize(const void* container) {
    return static_cast<uint32_t>(static_cast<const CWeatherElementList*>(container)->Elements().size());
}

// The callbacks are matched to the handler's members by position, so their order here must follow
// the declaration of CFieldListHandler.
constexpr QN::CFieldListHandler EntryListHandler = {
    &EntryAddElement,      nullptr,        &EntryCreateIterator, &EntryNext, &EntryCurrent,
    &EntryDestroyIterator, &EntryAfterAdd, &EntrySize,
};

}  // namespace

// The size and handler of a row have to fit the member: isPeriodic is a bool and takes one byte,
// where the plain numbers take four.
const CFieldInfo* GetWeatherElementFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("StartTime", QN_FIELD_OFFSET(SWeatherElement, startTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(SWeatherElement, duration), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("WeatherState", QN_FIELD_OFFSET(SWeatherElement, weatherState), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Priority", QN_FIELD_OFFSET(SWeatherElement, priority), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("IsPeriodic", QN_FIELD_OFFSET(SWeatherElement, isPeriodic), 1, &QN::BoolFieldHandler),
        CFieldInfo::Embedded("ID", QN_FIELD_OFFSET(SWeatherElement, id), sizeof(SWeatherID), IDFieldTable()),
        CFieldInfo::Member("TransitionForeRun", QN_FIELD_OFFSET(SWeatherElement, transitionForeRun), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::Embedded("TransitionData", QN_FIELD_OFFSET(SWeatherElement, transitionData),
                             sizeof(SWeatherTransitionData), TransitionDataFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* GetWeatherChangeFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("TransitionMangager", QN_FIELD_OFFSET(SWeatherChange, transitionManager),
                             sizeof(SWeatherTransitionManager), TransitionManagerFieldTable()),
        CFieldInfo::Member("OldState", QN_FIELD_OFFSET(SWeatherChange, oldState), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TargetState", QN_FIELD_OFFSET(SWeatherChange, targetState), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("SwitchTimeStamp", QN_FIELD_OFFSET(SWeatherChange, switchTimeStamp), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Embedded("TargetID", QN_FIELD_OFFSET(SWeatherChange, targetId), sizeof(SWeatherID),
                             IDFieldTable()),
        CFieldInfo::Member("State", QN_FIELD_OFFSET(SWeatherChange, state), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// In the list row the offset leads to the whole CWeatherElementList, which the callbacks get as
// their container, while the size and the table describe a single SEntry.
const CFieldInfo* GetWeatherElementsFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Element", QN_FIELD_OFFSET(SWeatherElements, element), sizeof(CWeatherElementList::SEntry),
                             EntryFieldTable(), &EntryListHandler),
        CFieldInfo::Member("PeriodDuration", QN_FIELD_OFFSET(SWeatherElements, periodDuration), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The outermost table, with the elements and the change in progress nested below. The handler's
// ids are saved as records of their own through the id table, not as bare numbers.
const CFieldInfo* CWeatherHandler::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("CurrentWeatherState", QN_FIELD_OFFSET(CWeatherHandler, m_currentWeatherState), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Embedded("CurrentWeatherElementID", QN_FIELD_OFFSET(CWeatherHandler, m_currentWeatherElementId),
                             sizeof(SWeatherID), IDFieldTable()),
        CFieldInfo::Member("NonPeriodicPriority", QN_FIELD_OFFSET(CWeatherHandler, m_nonPeriodicPriority), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Embedded("ElementUniqueID", QN_FIELD_OFFSET(CWeatherHandler, m_elementUniqueId),
                             sizeof(SWeatherID), IDFieldTable()),
        CFieldInfo::Member("WeatherPeriodTurn", QN_FIELD_OFFSET(CWeatherHandler, m_weatherPeriodTurn), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Embedded("WeatherElements", QN_FIELD_OFFSET(CWeatherHandler, m_weatherElements),
                             sizeof(SWeatherElements), GetWeatherElementsFieldTable()),
        CFieldInfo::Embedded("WeatherInChange", QN_FIELD_OFFSET(CWeatherHandler, m_weatherInChange),
                             sizeof(SWeatherChange), GetWeatherChangeFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
