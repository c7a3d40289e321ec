#pragma once

#include "core/Event.h"

#include <cstdint>

// The events between a field and its crops, and the farming interface they
// offer to other entities. All are entity events, dispatched at once.
namespace GGL {

namespace FieldEvent {
// To the field.
inline constexpr uint32_t FirstSowableCrop = 0x1B002;  // EGL::CEventGetValueInt: first crop of the first sowable row
inline constexpr uint32_t FirstResource = 0x1B003;     // EGL::CEventGetValueInt: first planted resource doodad
inline constexpr uint32_t CropLinkEnded = 0x1B008;     // EGL::CEvent1Entity
inline constexpr uint32_t SowRow = 0x1B00D;            // CEventIndex
inline constexpr uint32_t LockRow = 0x1B00E;           // CEventIndex
inline constexpr uint32_t UnlockRow = 0x1B010;         // CEventIndex
inline constexpr uint32_t ToFlowers = 0x1B012;         // QN::CEvent
inline constexpr uint32_t ToCrops = 0x1B013;           // QN::CEvent
inline constexpr uint32_t GetGood = 0x1B014;           // CEventGetGoodType
// To a crop.
inline constexpr uint32_t Grow = 0x1B015;              // EGL::CEventGetValueInt: the next phase's id or 0
inline constexpr uint32_t CanBeSown = 0x1B005;         // EGL::CEventGetValueBool
inline constexpr uint32_t Sow = 0x1B004;               // QN::CEvent
inline constexpr uint32_t ReleaseRow = 0x1B00C;        // QN::CEvent
inline constexpr uint32_t Lock = 0x1B00F;              // QN::CEvent
inline constexpr uint32_t Unlock = 0x1B011;            // QN::CEvent
inline constexpr uint32_t SetRowColumn = 0x1B00A;      // EGL::CEventRowColumn
inline constexpr uint32_t GetRowColumn = 0x1B00B;      // CEventGetRowColumn
}  // namespace FieldEvent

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
    explicit CEventGetRowColumn(uint32_t eventId = FieldEvent::GetRowColumn) : QN::CEvent(eventId) {}
    uint32_t row = 0;
    uint32_t column = 0;
};

// Query: a good type (0 when unanswered).
class CEventGetGoodType : public QN::CEvent {
public:
    explicit CEventGetGoodType(uint32_t eventId = FieldEvent::GetGood) : QN::CEvent(eventId) {}
    uint32_t good = 0;
};

}  // namespace GGL
