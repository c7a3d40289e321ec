#pragma once

#include <cstdint>

// The events a leader answers or sends beside the battle behaviour's.
namespace GGL::LeaderEvent {

// Orders.
inline constexpr uint32_t Move = 0x11002;                // EGL::CEventPosition
inline constexpr uint32_t SetTerritoryCenter = 0x11003;  // EGL::CEventPosition
inline constexpr uint32_t SetTerritoryRadius = 0x11004;  // EGL::CEventValueFloat
inline constexpr uint32_t Nudge = 0x1101A;               // EGL::CEventPosition
inline constexpr uint32_t AttackMove = 0x1502E;          // EGL::CEventPosition
inline constexpr uint32_t Stand = 0x1502F;               // QN::CEvent
inline constexpr uint32_t Aggressive = 0x15030;          // QN::CEvent
inline constexpr uint32_t Guard = 0x15031;               // EGL::CEvent1Entity
inline constexpr uint32_t Defend = 0x15032;              // QN::CEvent
inline constexpr uint32_t Patrol = 0x15034;              // EGL::CEventPosition: the first point
inline constexpr uint32_t AddPatrolPoint = 0x1503A;      // EGL::CEventPosition
inline constexpr uint32_t StartTraining = 0x15042;       // EGL::CEventValueInt: a task-list id
// Notices.
inline constexpr uint32_t GuardLinkBroken = 0x15038;     // EGL::CEvent1Entity
inline constexpr uint32_t GuardedAttacked = 0x15039;     // EGL::CEvent1Entity: the attacker
inline constexpr uint32_t BarracksLinkBroken = 0x15044;  // QN::CEvent
inline constexpr uint32_t SoldierLinkRemoved = 0x15008;  // EGL::CEvent1Entity
inline constexpr uint32_t KilledSoldier = 0x1502C;       // QN::CEvent
// Group.
inline constexpr uint32_t TakeSoldier = 0x15009;         // EGL::CEvent1Entity
inline constexpr uint32_t GroupDamage = 0x15023;         // EGL::CEventValueInt
inline constexpr uint32_t ReleaseOneSoldier = 0x15046;   // EGL::CEventValueBool: with effect
inline constexpr uint32_t ChangePlayer = 0x12008;        // EGL::CEventValueInt: the new player
// Queries.
inline constexpr uint32_t GetCommand = 0x1502D;          // EGL::CEventGetValueInt
inline constexpr uint32_t GetCommandTarget = 0x15021;    // EGL::CEventGetValueInt
inline constexpr uint32_t GetSoldierType = 0x1501E;      // EGL::CEventGetValueInt
inline constexpr uint32_t GetGroupHealth = 0x1500A;      // EGL::CEventGetValueInt
inline constexpr uint32_t GetGroupMaxHealth = 0x1500B;   // EGL::CEventGetValueInt
inline constexpr uint32_t GetSoldierLimit = 0x1501F;     // EGL::CEventGetValueInt
inline constexpr uint32_t GetSoldierCount = 0x15016;     // EGL::CEventGetValueInt
inline constexpr uint32_t GetNearestBarracks = 0x15036;  // EGL::CEventGetValueInt
inline constexpr uint32_t GetBehavior = 0x15027;         // CEventGetValueLeader
inline constexpr uint32_t GetExperience = 0x1502A;       // EGL::CEventGetValueInt
inline constexpr uint32_t SetExperience = 0x1502B;       // EGL::CEventValueInt
inline constexpr uint32_t SetUsingTargetOrientation = 0x1503B;  // EGL::CEventValueBool
inline constexpr uint32_t GetFormationType = 0x15019;    // EGL::CEventGetValueInt
inline constexpr uint32_t SetFormationType = 0x15018;    // EGL::CEventValueInt
inline constexpr uint32_t GetUpkeepCost = 0x1504C;       // EGL::CEventGetValueFloat
inline constexpr uint32_t IsLeader = 0x18004;            // EGL::CEventGetValueBool
// Sent to soldiers.
inline constexpr uint32_t SoldierToFormation = 0x15017;  // QN::CEvent
inline constexpr uint32_t SoldierAttack = 0x1501C;       // EGL::CEvent1Entity
inline constexpr uint32_t SoldierLinked = 0x15007;       // EGL::CEvent1Entity: for the soldier's side
// Sent to barracks.
inline constexpr uint32_t BarracksTrainingTime = 0x15040;  // EGL::CEventGetValueFloat
inline constexpr uint32_t BarracksLeaveTaskList = 0x15043;  // EGL::CEventGetValueInt
inline constexpr uint32_t BarracksAutoFill = 0x17020;    // EGL::CEventGetValueBool
inline constexpr uint32_t BarracksBuySoldier = 0x15037;  // EGL::CEvent1Entity: the leader
// Questions to other entities.
inline constexpr uint32_t IsSoldier = 0x18005;           // EGL::CEventGetValueBool
inline constexpr uint32_t CanBeHurt = 0x18008;           // EGL::CEventGetValueBool
inline constexpr uint32_t InCivilianBattle = 0x18009;    // EGL::CEventGetValueBool
inline constexpr uint32_t IsMilitaryBuilding = 0x1800B;  // EGL::CEventGetValueBool
inline constexpr uint32_t IsCamouflaged = 0x16013;       // EGL::CEventGetValueBool
inline constexpr uint32_t GetAttachmentLimit = 0x1A007;  // CEventAttachmentTypeGetInteger
// The unit goes idle.
inline constexpr uint32_t GoIdle = 0x12002;              // QN::CEvent
inline constexpr uint32_t CancelFollow = 0x1100B;        // QN::CEvent

}  // namespace GGL::LeaderEvent
