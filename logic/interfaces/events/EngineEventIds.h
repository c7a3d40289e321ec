#pragma once

#include <cstdint>

// The engine logic's event ids (block 0x20000). An id means something only on
// the path that carries it; the payload class of each is given beside it.
namespace EGL::EventId {

inline constexpr uint32_t MoveToEntity = 0x20001;            // CEvent1Entity
inline constexpr uint32_t MoveToEntityRelative = 0x20002;    // CEventPositionAndEntity
inline constexpr uint32_t MoveToPosition = 0x20003;          // CEventPosition
inline constexpr uint32_t SubAnim = 0x20004;                 // CEventSubAnim
inline constexpr uint32_t EverySecond = 0x20005;             // QN::CEvent
inline constexpr uint32_t EveryTurn = 0x20006;               // script event only
inline constexpr uint32_t AdvanceMovement = 0x20008;         // CEventThousandthsGetInteger
inline constexpr uint32_t HasLeftStartPosition = 0x20009;    // CEventGetValue<bool>
inline constexpr uint32_t HealthReachedZero = 0x2000A;       // QN::CEvent
inline constexpr uint32_t GetMovementSpeed = 0x2000B;        // CEventGetValue<float>
inline constexpr uint32_t GetMoveTaskList = 0x2000C;         // CEventGetValue<int>
inline constexpr uint32_t StopMoving = 0x2000D;              // QN::CEvent
inline constexpr uint32_t SetSpeedFactor = 0x2000E;          // CEventValue<float>
inline constexpr uint32_t MoveToPositionInState = 0x2000F;   // CEventPositionAndTaskState
inline constexpr uint32_t TurnTo = 0x20010;                  // CEventValue<float>
inline constexpr uint32_t AdvanceTurning = 0x20011;          // CEventThousandthsGetInteger
inline constexpr uint32_t GetMovementBehavior = 0x20012;     // CEventGetValue<CMovementBehavior*>
inline constexpr uint32_t GetAnimation = 0x20013;            // CEventGetValue<int>
inline constexpr uint32_t Resumed = 0x20014;                 // CEventValue<int>: turns suspended
inline constexpr uint32_t Suspending = 0x20015;              // QN::CEvent
inline constexpr uint32_t EntityCreated = 0x20016;           // CEvent1Entity
inline constexpr uint32_t EntityDestroyed = 0x20017;         // CEvent1Entity
inline constexpr uint32_t PlayerDied = 0x20018;              // script event only
inline constexpr uint32_t EntityInRange = 0x20019;           // CEventEntityInRangeOfEntity
inline constexpr uint32_t ParticleSlotOn = 0x2001A;          // CEventValue<int>
inline constexpr uint32_t ParticleSlotOff = 0x2001B;         // CEventValue<int>
inline constexpr uint32_t AttachParticleEffect = 0x2001C;    // CEventIndexAndEffectType
inline constexpr uint32_t PlayAnimation = 0x2001D;           // CEventAnimation
inline constexpr uint32_t EndAnimation = 0x2001E;            // QN::CEvent
inline constexpr uint32_t PauseMovement = 0x2001F;           // QN::CEvent
inline constexpr uint32_t ResumeMovement = 0x20020;          // QN::CEvent
inline constexpr uint32_t GetSpeedFactor = 0x20022;          // CEventGetValue<float>
inline constexpr uint32_t KeepsToBlockingGrid = 0x20023;     // CEventGetValue<bool>
inline constexpr uint32_t SectorOnBlockedCell = 0x20024;     // CEventGetValue<int>
inline constexpr uint32_t BeforeReplace = 0x20025;           // QN::CEvent
inline constexpr uint32_t UVAnim = 0x20026;                  // CEventUVAnim
inline constexpr uint32_t ShowSuspensionAnimation = 0x20027; // QN::CEvent

}  // namespace EGL::EventId
