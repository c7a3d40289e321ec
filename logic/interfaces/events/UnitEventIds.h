#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Units in general (block 0x12000).
namespace GGL::UnitEvents {

inline constexpr uint32_t GoIdle = 0x12002;        // QN::CEvent
inline constexpr uint32_t CamperLeft = 0x12003;    // camp: CEvent1Entity
inline constexpr uint32_t StartWaiting = 0x12004;  // CEventValueInt, milliseconds
inline constexpr uint32_t SetAnimSet = 0x12007;
inline constexpr uint32_t ChangePlayer = 0x12008;  // EGL::CEventValueInt: the new player

}  // namespace GGL::UnitEvents
