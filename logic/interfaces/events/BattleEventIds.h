#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Battle, leaders, soldiers and barracks (block 0x15000).
namespace GGL::BattleEvents {

inline constexpr uint32_t Attack = 0x15004;                     // EGL::CEvent1Entity (leaders, workers in battle)
inline constexpr uint32_t CommandTargetGone = 0x15005;          // EGL::CEvent1Entity
inline constexpr uint32_t AttackAnimation = 0x15006;            // EGL::CEvent1Entity: the attacker swings at the target
inline constexpr uint32_t SoldierLinked = 0x15007;              // EGL::CEvent1Entity: for the soldier's side
inline constexpr uint32_t SoldierLinkRemoved = 0x15008;         // EGL::CEvent1Entity
inline constexpr uint32_t TakeSoldier = 0x15009;                // EGL::CEvent1Entity
inline constexpr uint32_t GroupHealth = 0x1500A;                // EGL::CEventGetValueInt
inline constexpr uint32_t GroupMaxHealth = 0x1500B;             // EGL::CEventGetValueInt
inline constexpr uint32_t SetTarget = 0x1500C;                  // EGL::CEvent1Entity
inline constexpr uint32_t TargetGone = 0x1500D;                 // EGL::CEvent1Entity
inline constexpr uint32_t AttackedBy = 0x1500E;                 // EGL::CEvent1Entity: the attacker
inline constexpr uint32_t GetBattleStatus = 0x15011;            // EGL::CEventGetValueInt
inline constexpr uint32_t SetBattleStatus = 0x15012;            // EGL::CEventValueInt
inline constexpr uint32_t DamageClass = 0x15013;                // EGL::CEventGetValueInt
inline constexpr uint32_t SoldierCount = 0x15016;               // EGL::CEventGetValueInt
inline constexpr uint32_t SoldierJoined = 0x15017;              // QN::CEvent
inline constexpr uint32_t SetFormationType = 0x15018;           // EGL::CEventValueInt
inline constexpr uint32_t GetFormationType = 0x15019;           // EGL::CEventGetValueInt
inline constexpr uint32_t SoldierAttack = 0x1501C;              // EGL::CEvent1Entity
inline constexpr uint32_t EnterBattle = 0x1501D;                // QN::CEvent
inline constexpr uint32_t SoldierType = 0x1501E;                // EGL::CEventGetValueInt
inline constexpr uint32_t SoldierLimit = 0x1501F;               // EGL::CEventGetValueInt
inline constexpr uint32_t ArmorClass = 0x15020;                 // int
inline constexpr uint32_t CommandTarget = 0x15021;              // EGL::CEventGetValueInt
inline constexpr uint32_t GroupDamage = 0x15023;                // EGL::CEventValueInt
inline constexpr uint32_t GetLatestAttacker = 0x15024;          // EGL::CEventGetValueInt
inline constexpr uint32_t GetLatestHitTurn = 0x15025;           // EGL::CEventGetValueInt
inline constexpr uint32_t GetBattleBehavior = 0x15026;          // CEventGetValueBattle
inline constexpr uint32_t GetLeaderBehavior = 0x15027;          // CEventGetValueLeader
inline constexpr uint32_t GetSoldierBehavior = 0x15028;
inline constexpr uint32_t GetLeaderId = 0x15029;
inline constexpr uint32_t Experience = 0x1502A;                 // EGL::CEventGetValueInt
inline constexpr uint32_t SetExperience = 0x1502B;              // EGL::CEventValueInt
inline constexpr uint32_t KilledSoldier = 0x1502C;              // QN::CEvent
inline constexpr uint32_t CurrentCommand = 0x1502D;             // EGL::CEventGetValueInt
inline constexpr uint32_t AttackMove = 0x1502E;                 // EGL::CEventPosition
inline constexpr uint32_t Stand = 0x1502F;                      // QN::CEvent
inline constexpr uint32_t Aggressive = 0x15030;                 // QN::CEvent
inline constexpr uint32_t Guard = 0x15031;                      // EGL::CEvent1Entity
inline constexpr uint32_t Defend = 0x15032;                     // QN::CEvent
inline constexpr uint32_t PlaceBombOrder = 0x15033;
inline constexpr uint32_t Patrol = 0x15034;                     // EGL::CEventPosition: the first point
inline constexpr uint32_t BuyLeader = 0x15035;
inline constexpr uint32_t NearestBarracks = 0x15036;            // EGL::CEventGetValueInt
inline constexpr uint32_t BuySoldier = 0x15037;                 // EGL::CEvent1Entity: the leader
inline constexpr uint32_t GuardLinkBroken = 0x15038;            // EGL::CEvent1Entity
inline constexpr uint32_t GuardedAttacked = 0x15039;            // EGL::CEvent1Entity: the attacker
inline constexpr uint32_t AddPatrolPoint = 0x1503A;             // EGL::CEventPosition
inline constexpr uint32_t SetUsingTargetOrientation = 0x1503B;  // EGL::CEventValueBool
inline constexpr uint32_t StopFighting = 0x1503C;
inline constexpr uint32_t Damage = 0x1503D;                     // EGL::CEventGetValueInt: damage without chance
inline constexpr uint32_t Armor = 0x1503E;                      // int
inline constexpr uint32_t TrainingTaskList = 0x1503F;
inline constexpr uint32_t TrainingTime = 0x15040;               // EGL::CEventGetValueFloat
inline constexpr uint32_t QueryFreePlace = 0x15041;
inline constexpr uint32_t StartTraining = 0x15042;              // EGL::CEventValueInt: a task-list id
inline constexpr uint32_t LeaveTaskList = 0x15043;              // EGL::CEventGetValueInt
inline constexpr uint32_t PlaceBombTask = 0x15043;
inline constexpr uint32_t LeftBarracks = 0x15044;               // QN::CEvent
inline constexpr uint32_t CallForHelp = 0x15045;                // EGL::CEvent1Entity: the enemy
inline constexpr uint32_t ReleaseOneSoldier = 0x15046;          // EGL::CEventValueBool: with effect
inline constexpr uint32_t AlarmOn = 0x15047;
inline constexpr uint32_t AlarmOff = 0x15048;
inline constexpr uint32_t InBattleList = 0x15049;               // EGL::CEventGetValueBool
inline constexpr uint32_t Camouflaged = 0x1504A;                // EGL::CEventGetValueBool
inline constexpr uint32_t LeaderUpkeep = 0x1504C;               // EGL::CEventGetValueFloat

}  // namespace GGL::BattleEvents
