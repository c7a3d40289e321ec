#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// What an entity is (block 0x18000): queries answered with a bool by the
// behaviours that make it so.
namespace GGL::KindQueries {

inline constexpr uint32_t IsSerf = 0x18002;                // EGL::CEventGetValueBool
inline constexpr uint32_t IsWorker = 0x18003;
inline constexpr uint32_t IsLeader = 0x18004;              // EGL::CEventGetValueBool
inline constexpr uint32_t IsSoldier = 0x18005;             // EGL::CEventGetValueBool
inline constexpr uint32_t IsHero = 0x18006;                // EGL::CEventGetValueBool
inline constexpr uint32_t HasBattleBehavior = 0x18007;     // EGL::CEventGetValueBool
inline constexpr uint32_t CanBeHurt = 0x18008;             // EGL::CEventGetValueBool
inline constexpr uint32_t WorkerOrSerfInBattle = 0x18009;  // EGL::CEventGetValueBool
inline constexpr uint32_t IsDefendable = 0x1800A;
inline constexpr uint32_t IsMilitaryBuilding = 0x1800B;    // EGL::CEventGetValueBool
inline constexpr uint32_t IsRefiner = 0x1800C;
inline constexpr uint32_t IsThief = 0x1800D;

}  // namespace GGL::KindQueries
