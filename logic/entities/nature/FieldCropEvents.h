#pragma once

#include "core/Event.h"
#include "logic/interfaces/events/FieldEventIds.h"

#include <cstdint>

// The events between a field and its crops, and the farming interface they
// offer to other entities. All are entity events, dispatched at once.
namespace GGL {

// A row index.
class CEventIndex : public QN::CEvent {
public:
    CEventIndex(uint32_t eventId, int32_t index) : QN::CEvent(eventId), m_index(index) {}
    int32_t GetIndex() const { return m_index; }

private:
    int32_t m_index;
};

// Query: a crop's row and place in the row (0, 0 when unanswered).
class CEventGetRowColumn : public QN::CEvent {
public:
    explicit CEventGetRowColumn(uint32_t eventId = FieldEvents::GetRowColumn) : QN::CEvent(eventId) {}
    uint32_t row = 0;
    uint32_t column = 0;
};

// Query: a good type (0 when unanswered).
class CEventGetGoodType : public QN::CEvent {
public:
    explicit CEventGetGoodType(uint32_t eventId = FieldEvents::GetGood) : QN::CEvent(eventId) {}
    uint32_t good = 0;
};

}  // namespace GGL
