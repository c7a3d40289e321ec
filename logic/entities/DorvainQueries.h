#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

// The questions and orders a person unit sends to itself and others, which
// the behaviours answer (a unit without such a behaviour keeps the default:
// false, 0 or the start value).
namespace GGL::DorvainEvent {

// Roles (bool).
inline constexpr uint32_t IsSerf = 0x18002;
inline constexpr uint32_t IsWorker = 0x18003;
inline constexpr uint32_t IsLeader = 0x18004;
inline constexpr uint32_t IsSoldier = 0x18005;
inline constexpr uint32_t IsHero = 0x18006;
inline constexpr uint32_t CanBeHurt = 0x18008;
// Leaders (int): number of soldiers, group damage base, experience, 0x1501F.
inline constexpr uint32_t NumberOfSoldiers = 0x15016;
inline constexpr uint32_t GroupDamageBase = 0x1500A;
inline constexpr uint32_t ExperiencePoints = 0x1502A;
inline constexpr uint32_t SetExperiencePoints = 0x1502B;  // CEventValueInt
inline constexpr uint32_t LeaderValue = 0x1501F;
// Orders to leaders and soldiers.
inline constexpr uint32_t ExpelSoldiers = 0x15046;   // CEventValueBool
inline constexpr uint32_t GroupDamage = 0x15023;     // CEventValueInt
inline constexpr uint32_t SoldierJoined = 0x15017;   // QN::CEvent
// Battle answers.
inline constexpr uint32_t BlocksBuildingPlace = 0x15049;  // bool
inline constexpr uint32_t AuraArmorFactor = 0x1601E;      // float, asked with 0.0
inline constexpr uint32_t DropTarget = 0x1500D;           // CEvent1Entity
inline constexpr uint32_t DropCommandTarget = 0x15005;    // CEvent1Entity
inline constexpr uint32_t StopBattle = 0x1101C;           // QN::CEvent
// The unit's own events and queries.
inline constexpr uint32_t GoIdle = 0x12002;
inline constexpr uint32_t StartWaiting = 0x12004;   // CEventValueInt, milliseconds
inline constexpr uint32_t ArmorClass = 0x15020;      // int
inline constexpr uint32_t GoToBuilding = 0x1700E;    // CEvent1Entity
inline constexpr uint32_t Armor = 0x1503E;           // int
inline constexpr uint32_t Fearless = 0x16025;        // bool
inline constexpr uint32_t Bless = 0x13015;
inline constexpr uint32_t Convertible = 0x1701D;     // bool
inline constexpr uint32_t Motivation = 0x13007;      // float, asked with 10000.0
inline constexpr uint32_t Upgraded = 0x20025;
inline constexpr uint32_t WalkCommand = 0x11002;     // CEventPosition

// The answer of the entity to a yes/no question (false when null).
bool AskBool(EGL::CGLEEntity* entity, uint32_t eventId);
// The answer of the entity to a number question (0 when null).
int32_t AskInt(EGL::CGLEEntity* entity, uint32_t eventId);

}  // namespace GGL::DorvainEvent
