#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Fields and their crops (block 0x1B000).
namespace GGL::FieldEvents {

inline constexpr uint32_t FirstSowableCrop = 0x1B002;  // EGL::CEventGetValueInt: first crop of the first sowable row
inline constexpr uint32_t FirstResource = 0x1B003;     // EGL::CEventGetValueInt: first planted resource doodad
inline constexpr uint32_t Sow = 0x1B004;               // QN::CEvent
inline constexpr uint32_t CanBeSown = 0x1B005;         // EGL::CEventGetValueBool
inline constexpr uint32_t CropLinkEnded = 0x1B008;     // EGL::CEvent1Entity
inline constexpr uint32_t SetRowColumn = 0x1B00A;      // EGL::CEventRowColumn
inline constexpr uint32_t GetRowColumn = 0x1B00B;      // CEventGetRowColumn
inline constexpr uint32_t ReleaseRow = 0x1B00C;        // QN::CEvent
inline constexpr uint32_t SowRow = 0x1B00D;            // CEventIndex
inline constexpr uint32_t LockRow = 0x1B00E;           // CEventIndex
inline constexpr uint32_t Lock = 0x1B00F;              // QN::CEvent
inline constexpr uint32_t UnlockRow = 0x1B010;         // CEventIndex
inline constexpr uint32_t Unlock = 0x1B011;            // QN::CEvent
inline constexpr uint32_t ToFlowers = 0x1B012;         // QN::CEvent
inline constexpr uint32_t ToCrops = 0x1B013;           // QN::CEvent
inline constexpr uint32_t GetGood = 0x1B014;           // CEventGetGoodType
inline constexpr uint32_t Grow = 0x1B015;              // EGL::CEventGetValueInt: the next phase's id or 0

}  // namespace GGL::FieldEvents
