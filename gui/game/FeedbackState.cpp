/*
 * Reads a feedback state from XML and answers the manager's questions about it: which events pass,
 * with what lifetime and priority, which state comes next and when this one expires. The field
 * tables map the file onto the structs; Read then has BuildMaps sort the filter and build lookups
 * by event type, which the queries depend on. After reading, the queries change nothing: the time
 * of entry is held in the manager's stack, and the event counts come from the manager's lists.
 */
#include "gui/game/FeedbackState.h"

#include "gui/game/FeedbackManager.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"

#include <algorithm>
#include <tuple>

namespace GGUI {
namespace {

using QN::CFieldInfo;

// Type ascending; then parameters in turn, greater first, so that a concrete
// value comes before the wildcard in the same place.
bool FilterBefore(const SFeedbackFilterElement& a, const SFeedbackFilterElement& b) {
    const SFeedbackEvent& x = a.Event;
    const SFeedbackEvent& y = b.Event;
    if (x.EventType != y.EventType)
        return x.EventType < y.EventType;
    // The operands are swapped to sort downwards: a Parameter1 of 7 comes before -1, and
    // Parameter2 decides only when the first parameters are equal.
    return std::tie(y.Parameter1, y.Parameter2, y.Parameter3) < std::tie(x.Parameter1, x.Parameter2, x.Parameter3);
}

// Equality is derived from the sort order, so entries that count as the same are sure to be
// neighbours after sorting, as std::unique needs. The Data is not compared.
bool SameKey(const SFeedbackFilterElement& a, const SFeedbackFilterElement& b) {
    return !FilterBefore(a, b) && !FilterBefore(b, a);
}

const SFeedbackFilterData& NoFilterData() {
    // Static, because FindFilterData returns a reference that must outlive the call.
    static const SFeedbackFilterData none;
    return none;
}

}  // namespace

const CFieldInfo* SFeedbackFilterData::GetFieldTable() {
    using S = SFeedbackFilterData;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("LifeTime", QN_FIELD_OFFSET(S, LifeTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Priority", QN_FIELD_OFFSET(S, Priority), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("Ignore", QN_FIELD_OFFSET(S, Ignore), sizeof(SFeedbackIgnorePattern),
                             SFeedbackIgnorePattern::GetFieldTable(),
                             QN::GetVectorListHandler<SFeedbackIgnorePattern>()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SFeedbackFilterElement::GetFieldTable() {
    using S = SFeedbackFilterElement;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Event", QN_FIELD_OFFSET(S, Event), sizeof(SFeedbackEvent),
                             SFeedbackEvent::GetFieldTable()),
        CFieldInfo::Embedded("Data", QN_FIELD_OFFSET(S, Data), sizeof(SFeedbackFilterData),
                             SFeedbackFilterData::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SFeedbackTransitionData::GetFieldTable() {
    using S = SFeedbackTransitionData;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("NumberOfEvents", QN_FIELD_OFFSET(S, NumberOfEvents), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(S, Duration), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* SFeedbackTransitionElement::GetFieldTable() {
    using S = SFeedbackTransitionElement;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("EventType", QN_FIELD_OFFSET(S, EventType), 4, &GetFeedbackEventIDFieldHandler()),
        CFieldInfo::Embedded("Data", QN_FIELD_OFFSET(S, Data), sizeof(SFeedbackTransitionData),
                             SFeedbackTransitionData::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// The byEvent map has no entry here: it is derived from the elements by BuildMaps and not part of
// the file.
const CFieldInfo* SFeedbackTransition::GetFieldTable() {
    using S = SFeedbackTransition;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("EventDataMapElement", QN_FIELD_OFFSET(S, EventDataMapElement),
                             sizeof(SFeedbackTransitionElement), SFeedbackTransitionElement::GetFieldTable(),
                             QN::GetVectorListHandler<SFeedbackTransitionElement>()),
        CFieldInfo::Member("TargetState", QN_FIELD_OFFSET(S, TargetState), 4, &GetFeedbackStateIDFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

// The increases are read as a list, since the file may name an event twice; BuildMaps settles
// which one counts.
const CFieldInfo* SFeedbackLifeTimeIncrease::GetFieldTable() {
    using S = SFeedbackLifeTimeIncrease;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("EventType", QN_FIELD_OFFSET(S, EventType), 4, &GetFeedbackEventIDFieldHandler()),
        CFieldInfo::Member("IncreasingTime", QN_FIELD_OFFSET(S, IncreasingTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// As a member, this function may take the offsets of the private fields. The separate filter table
// mirrors the extra level that "Filter" has in the file.
const CFieldInfo* CFeedbackState::GetFieldTable() {
    using S = CFeedbackState;
    static const CFieldInfo filter[] = {
        CFieldInfo::Embedded("EventDataMapElement", QN_FIELD_OFFSET(SFilter, EventDataMapElement),
                             sizeof(SFeedbackFilterElement), SFeedbackFilterElement::GetFieldTable(),
                             QN::GetVectorListHandler<SFeedbackFilterElement>()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("LifeTime", QN_FIELD_OFFSET(S, m_lifeTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Filter", QN_FIELD_OFFSET(S, m_filter), sizeof(SFilter), filter),
        CFieldInfo::Embedded("Transition", QN_FIELD_OFFSET(S, m_transitions), sizeof(SFeedbackTransition),
                             SFeedbackTransition::GetFieldTable(), QN::GetVectorListHandler<SFeedbackTransition>()),
        CFieldInfo::Embedded("EventIncreaseLifeTimeMapElement", QN_FIELD_OFFSET(S, m_increases),
                             sizeof(SFeedbackLifeTimeIncrease), SFeedbackLifeTimeIncrease::GetFieldTable(),
                             QN::GetVectorListHandler<SFeedbackLifeTimeIncrease>()),
        CFieldInfo::End(),
    };
    return table;
}

// Meant for a freshly made object, as LoadStates uses it: the maps keep keys they already hold, so
// values from an earlier read would win over new ones.
void CFeedbackState::Read(QN::IStream& stream, const char* path) {
    QN::TReleasePtr<QN::CXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    if (!serializer->DeserializeStruct(&stream, this, GetFieldTable())) {
        QN::Log("The feedback state \"%s\" is damaged.\n", path);
        throw QN::CFileException(QN::CFileException::KindInvalid, path);
    }
    // Runs only after a successful read. Without it the filter would be unsorted and no transition
    // or lifetime increase would be found.
    BuildMaps();
}

void CFeedbackState::BuildMaps() {
    std::vector<SFeedbackFilterElement>& filter = m_filter.EventDataMapElement;
    // The sort has to be stable so that of several entries with the same key the first one read
    // comes first and is the one std::unique keeps.
    std::stable_sort(filter.begin(), filter.end(), FilterBefore);
    filter.erase(std::unique(filter.begin(), filter.end(), SameKey), filter.end());
    for (SFeedbackTransition& transition : m_transitions) {
        for (const SFeedbackTransitionElement& element : transition.EventDataMapElement)
            transition.byEvent.emplace(element.EventType, element.Data);
    }
    for (const SFeedbackLifeTimeIncrease& increase : m_increases)
        m_increaseByEvent.emplace(increase.EventType, increase.IncreasingTime);
}

uint32_t CFeedbackState::FindTransition(const SFeedbackStateEntry&, uint32_t eventType,
                                        const CFeedbackManager& manager, float time) const {
    for (const SFeedbackTransition& transition : m_transitions) {
        // A transition without a target is passed over, so a later one for the same event can
        // still fire.
        if (transition.TargetState == 0)
            continue;
        const auto found = transition.byEvent.find(eventType);
        if (found == transition.byEvent.end())
            continue;
        const SFeedbackTransitionData& data = found->second;
        // The event at hand is not queued yet and does not count. With NumberOfEvents 2 and
        // Duration 10, queued events at 0 and 4 make one at 9 fire; one at 11 finds only the event
        // from 4 and does not. The signed 64-bit comparison keeps a negative number below every
        // count, where an unsigned one would turn it into a huge value.
        if (static_cast<int64_t>(manager.CountRecentEvents(eventType, data.Duration, time)) >= data.NumberOfEvents)
            return transition.TargetState;
    }
    return 0;
}

bool CFeedbackState::HasExpired(const SFeedbackStateEntry& entry, float time) const {
    // A LifeTime of 0 or less means no expiry. With 20 and an entry at 40 the state expires at 60;
    // an increase of 5 moves the stamp to 45 and the end to 65.
    return m_lifeTime > 0.0f && time >= entry.AppearanceTimeStamp + m_lifeTime;
}

float CFeedbackState::GetMaxTransitionDuration() const {
    float longest = 0.0f;
    for (const SFeedbackTransition& transition : m_transitions) {
        // Looks at the maps, so durations of dropped duplicates do not count. The manager uses the
        // result to decide how long played entries are kept for counting.
        for (const auto& [type, data] : transition.byEvent)
            longest = std::max(longest, data.Duration);
    }
    return longest;
}

const SFeedbackFilterData& CFeedbackState::FindFilterData(const SFeedbackEvent& event) const {
    // The sort order makes the first match the most specific by parameter order. With entries for
    // Parameter1 7 and -1 of one type, an event with 7 gets the first entry's data and one with 5
    // the wildcard's.
    for (const SFeedbackFilterElement& element : m_filter.EventDataMapElement) {
        if (Matches(element.Event, event))
            return element.Data;
    }
    return NoFilterData();
}

bool CFeedbackState::PassesFilter(const SFeedbackEvent& event) const {
    // Asked separately because the empty record of FindFilterData looks the same as an entry whose
    // values are all 0. An empty filter lets nothing through.
    return std::any_of(m_filter.EventDataMapElement.begin(), m_filter.EventDataMapElement.end(),
                       [&](const SFeedbackFilterElement& element) { return Matches(element.Event, event); });
}

float CFeedbackState::GetLifeTimeIncrease(uint32_t eventType) const {
    const auto found = m_increaseByEvent.find(eventType);
    // EventStep adds this to the entry's time stamp at each such event, so repeated events add up.
    return found == m_increaseByEvent.end() ? 0.0f : found->second;
}

}  // namespace GGUI
