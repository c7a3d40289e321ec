#pragma once

#include "gui/game/FeedbackEvents.h"

#include <cstdint>
#include <map>
#include <vector>

namespace QN {
class IStream;
}

namespace GGUI {

class CFeedbackManager;

// What a feedback that passes a state's filter gets: how long it may wait
// ("LifeTime", seconds), how urgent it is ("Priority", smaller first) and
// what is suppressed after it played ("Ignore").
struct SFeedbackFilterData {
    float LifeTime = 0.0f;
    int32_t Priority = 0;
    std::vector<SFeedbackIgnorePattern> Ignore;

    static const QN::CFieldInfo* GetFieldTable();
};

struct SFeedbackFilterElement {
    SFeedbackEvent Event;
    SFeedbackFilterData Data;

    static const QN::CFieldInfo* GetFieldTable();
};

// "NumberOfEvents" queued within "Duration" seconds before the event fire a transition.
struct SFeedbackTransitionData {
    int32_t NumberOfEvents = 0;
    float Duration = 0.0f;

    static const QN::CFieldInfo* GetFieldTable();
};

struct SFeedbackTransitionElement {
    uint32_t EventType = 0;
    SFeedbackTransitionData Data;

    static const QN::CFieldInfo* GetFieldTable();
};

// The events that fire a transition and the state it enters (0: none).
struct SFeedbackTransition {
    std::vector<SFeedbackTransitionElement> EventDataMapElement;
    uint32_t TargetState = 0;
    // The first element of each event type, built after reading.
    std::map<uint32_t, SFeedbackTransitionData> byEvent;

    static const QN::CFieldInfo* GetFieldTable();
};

struct SFeedbackLifeTimeIncrease {
    uint32_t EventType = 0;
    float IncreasingTime = 0.0f;

    static const QN::CFieldInfo* GetFieldTable();
};

// One state of the feedback state machine, read from its file. A state with
// a LifeTime above 0 expires that long (seconds of the feedback clock) after
// it was entered. Its filter is kept ordered by event type, and within one
// type an entry with a concrete parameter before one with a wildcard in the
// same place (parameters compared in turn, greater first); of two entries
// with equal keys the first read stays. Transitions keep their file order.
class CFeedbackState {
public:
    // Reads the state's file; raises QN::CFileException naming `path` when the
    // stream is damaged.
    void Read(QN::IStream& stream, const char* path);

    // The target state of the first transition that the event fires, 0 for none.
    uint32_t FindTransition(const SFeedbackStateEntry& entry, uint32_t eventType, const CFeedbackManager& manager,
                            float time) const;
    bool HasExpired(const SFeedbackStateEntry& entry, float time) const;
    // The longest Duration of any transition; 0 when there is none.
    float GetMaxTransitionDuration() const;
    // The data of the first filter entry matching the event; an empty record
    // (LifeTime 0, Priority 0, no Ignore) when none does.
    const SFeedbackFilterData& FindFilterData(const SFeedbackEvent& event) const;
    // True when a filter entry matches the event.
    bool PassesFilter(const SFeedbackEvent& event) const;
    // Seconds the event adds to the state's life; 0 when it adds none.
    float GetLifeTimeIncrease(uint32_t eventType) const;

    float GetLifeTime() const { return m_lifeTime; }
    const std::vector<SFeedbackFilterElement>& GetFilter() const { return m_filter.EventDataMapElement; }
    const std::vector<SFeedbackTransition>& GetTransitions() const { return m_transitions; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    struct SFilter {
        std::vector<SFeedbackFilterElement> EventDataMapElement;
    };

    // Orders the filter and keeps the first of each event type in the maps.
    void BuildMaps();

    float m_lifeTime = 0.0f;
    SFilter m_filter;
    std::vector<SFeedbackTransition> m_transitions;
    std::vector<SFeedbackLifeTimeIncrease> m_increases;
    std::map<uint32_t, float> m_increaseByEvent;
};

}  // namespace GGUI
