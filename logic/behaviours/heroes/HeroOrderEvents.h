#pragma once

#include <cstdint>

// The orders and links of the hawk, conversion, circular attack, fear and
// cannon abilities (more of the heroes' events in HeroEvents.h).
namespace GGL::HeroEvent {

inline constexpr uint32_t SendHawk = 0x16002;           // EGL::CEventPosition: the order, also to the hawk
inline constexpr uint32_t BuildCannon = 0x1600A;        // CEventPositionAnd2EntityTypes: the order
inline constexpr uint32_t FoundationLinkDropped = 0x1600B;
inline constexpr uint32_t TopEntityLinkDropped = 0x1600C;
inline constexpr uint32_t AbilityInterrupted = 0x1600D;  // QN::CEvent: another command replaced 10
inline constexpr uint32_t BuilderLinkDropped = 0x1600E;
inline constexpr uint32_t HawkLinkDropped = 0x1600F;     // to the hawk when its hero lets go
inline constexpr uint32_t CircularAttack = 0x16022;      // QN::CEvent: the order
inline constexpr uint32_t ConvertBuilding = 0x16023;     // EGL::CEvent1Entity: the order
inline constexpr uint32_t ConvertedBuildingDropped = 0x16024;
inline constexpr uint32_t InflictFear = 0x16026;         // QN::CEvent: the order
inline constexpr uint32_t ConvertUnit = 0x16027;         // EGL::CEvent1Entity: the order
inline constexpr uint32_t ConvertedUnitDropped = 0x16028;
inline constexpr uint32_t Fearless = 0x16025;            // EGL::CEventGetValueBool: immune to fear
inline constexpr uint32_t IsSoldier = 0x18005;           // EGL::CEventGetValueBool
inline constexpr uint32_t StopBattle = 0x1101C;          // QN::CEvent to the battle behaviour
inline constexpr uint32_t Follow = 0x1100A;              // CEventFollowInfo
inline constexpr uint32_t WalkOrder = 0x11002;           // EGL::CEventPosition
inline constexpr uint32_t BuildingConverted = 0x13011;   // EGL::CNetEventEntityID, posted
inline constexpr uint32_t HeroDamageFactor = 0x1601D;    // EGL::CEventGetValueFloat
inline constexpr uint32_t Convertible = 0x1701D;         // EGL::CEventGetValueBool

}  // namespace GGL::HeroEvent
