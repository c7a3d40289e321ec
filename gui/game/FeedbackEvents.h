#pragma once

#include "core/FieldTable.h"

#include <cstdint>

namespace QN {
class IIDManager;
}

// Feedback events: what the player is told about, numbered by a process-wide
// map from the logic's event id (the first lookup of an id gives it the next
// number from 1; the same id always answers the same number for the whole
// run). The feedback event ID manager names them so that configuration files
// write events by name. State ids name the feedback states of
// "Data\Config\FeedbackStates.xml".
namespace GGUI {

// The number of feedback events that have names (ids 1 to this).
inline constexpr uint32_t FeedbackEventCount = 30;

// A feedback event; in patterns read from configuration a negative parameter
// is a wildcard. Field table: "EventType" (by name), "Parameter1" - "Parameter3".
struct SFeedbackEvent {
    uint32_t EventType = 0;
    int32_t Parameter1 = 0;
    int32_t Parameter2 = 0;
    int32_t Parameter3 = 0;

    static const QN::CFieldInfo* GetFieldTable();
    // Word 0 is the type, 1-3 the parameters; any other index answers 0.
    int32_t Word(int32_t index) const;
};

// True when the pattern's type equals the event's and every parameter of the
// pattern that is 0 or more equals the event's in that place.
bool Matches(const SFeedbackEvent& pattern, const SFeedbackEvent& event);

// A queued or played feedback: "Event", "AppearanceTime" and "LifeTime"
// (seconds of the feedback clock), "Priority" (smaller is more urgent).
struct SFeedbackQueueEntry {
    SFeedbackEvent Event;
    float AppearanceTime = 0.0f;
    float LifeTime = 0.0f;
    int32_t Priority = 0;

    static const QN::CFieldInfo* GetFieldTable();
};

// A pattern and how long it holds: "Event", "Time" (seconds).
struct SFeedbackIgnorePattern {
    SFeedbackEvent Event;
    float Time = 0.0f;

    static const QN::CFieldInfo* GetFieldTable();
};

// A suppression rule in force since "AppearanceTime".
struct SFeedbackIgnoreEntry {
    SFeedbackIgnorePattern Event;
    float AppearanceTime = 0.0f;

    static const QN::CFieldInfo* GetFieldTable();
};

// One entry of the state stack: "AppearanceTimeStamp" (when the state was
// entered, shifted by lifetime increases) and "StateType" (by name).
struct SFeedbackStateEntry {
    float AppearanceTimeStamp = 0.0f;
    uint32_t StateType = 0;

    static const QN::CFieldInfo* GetFieldTable();
};

// The feedback event id of a logic event id, the next number on first use.
uint32_t GetFeedbackEventID(uint32_t logicEventId);
// Makes the feedback event ID manager when there is none and names the 30 events.
void RegisterFeedbackEventNames();
// Deletes the feedback event ID manager; the ids stay as the map gave them.
void UnregisterFeedbackEventNames();
// Null while there is none.
QN::IIDManager* GetFeedbackEventIDManager();

// Makes the feedback state ID manager and fills it from
// "Data\Config\FeedbackStates.xml" ("State" elements, ids 1, 2, ... in file
// order). A missing file raises QN::CFileException; so does a damaged one,
// one without states and a state name that is not one plain file name.
void LoadFeedbackStateIDs();
void UnloadFeedbackStateIDs();
// Null while there is none.
QN::IIDManager* GetFeedbackStateIDManager();

// Field handlers of feedback event ids and state ids: the name in XML, the id
// (with its name table) in binary streams; unknown names read as 0.
const QN::CFieldTypeHandler& GetFeedbackEventIDFieldHandler();
const QN::CFieldTypeHandler& GetFeedbackStateIDFieldHandler();

}  // namespace GGUI
