#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Player commands (block 0x11000): posted to the game logic's event sink
// through the lock step.
namespace GGL::Commands {

inline constexpr uint32_t Move = 0x11002;                     // EGL::CNetEventEntityAndPosArray
inline constexpr uint32_t PlaceBuilding = 0x11003;            // GGL::CNetEventBuildingCreator
inline constexpr uint32_t BuySerf = 0x11004;                  // EGL::CNetEventEntityIDAndPlayerID
inline constexpr uint32_t Sell = 0x11006;                     // EGL::CNetEventEntityIDAndPlayerID
inline constexpr uint32_t Upgrade = 0x11007;                  // EGL::CNetEventEntityIDAndPlayerID
inline constexpr uint32_t UpgradeSingle = 0x11008;            // EGL::CNetEventEntityID
inline constexpr uint32_t UpgradeBuildingCategory = 0x11009;  // EGL::CNetEventIntegerAndPlayerID
inline constexpr uint32_t UpgradeUnitCategory = 0x1100A;      // EGL::CNetEventIntegerAndPlayerID
inline constexpr uint32_t BuyLeader = 0x1100B;                // GGL::CNetEventEntityIDAndUpgradeCategory
inline constexpr uint32_t LevyTax = 0x1100D;                  // EGL::CNetEventPlayerID
inline constexpr uint32_t SetTaxLevel = 0x1100E;              // EGL::CNetEventIntegerAndPlayerID
inline constexpr uint32_t Attack = 0x11012;                   // EGL::CNetEvent2Entities
inline constexpr uint32_t LeaderGetOneSoldier = 0x11013;      // EGL::CNetEventEntityID
inline constexpr uint32_t LeaderReleaseOneSoldier = 0x11014;  // EGL::CNetEventEntityID
inline constexpr uint32_t ChangeFormation = 0x11015;          // EGL::CNetEventEntityIDAndInteger
inline constexpr uint32_t Construct = 0x11017;                // EGL::CNetEvent2Entities
inline constexpr uint32_t Repair = 0x11018;                   // EGL::CNetEvent2Entities
inline constexpr uint32_t Extract = 0x11019;                  // GGL::CNetEventExtractResource
inline constexpr uint32_t AttackMove = 0x1101F;               // EGL::CNetEventEntityAndPos
inline constexpr uint32_t Guard = 0x11020;                    // EGL::CNetEvent2Entities
inline constexpr uint32_t Aggressive = 0x11022;               // EGL::CNetEventEntityID
inline constexpr uint32_t Defensive = 0x11023;                // EGL::CNetEventEntityID
inline constexpr uint32_t PlaceBomb = 0x11024;                // EGL::CNetEventEntityAndPos
inline constexpr uint32_t Patrol = 0x11025;                   // EGL::CNetEventEntityAndPosArray
inline constexpr uint32_t SetDiplomacy = 0x11027;             // EGL::CNetEvent2PlayerIDsAndInteger
inline constexpr uint32_t SendHawk = 0x1102C;                 // EGL::CNetEventEntityAndPos
inline constexpr uint32_t PlaceCannon = 0x1102F;              // GGL::CNetEventCannonCreator
inline constexpr uint32_t WorkerAlarmOn = 0x11030;            // EGL::CNetEventPlayerID
inline constexpr uint32_t Camouflage = 0x11032;               // EGL::CNetEventEntityID
inline constexpr uint32_t Summon = 0x11035;                   // EGL::CNetEventEntityID
inline constexpr uint32_t TalkToNpc = 0x11038;                // EGL::CNetEvent2Entities
inline constexpr uint32_t Donation = 0x1103B;                 // GGL::CNetEventPlayerResourceDonation
inline constexpr uint32_t ConvertBuilding = 0x1103D;          // EGL::CNetEvent2Entities
inline constexpr uint32_t ConvertUnit = 0x1103F;              // EGL::CNetEvent2Entities
inline constexpr uint32_t Steal = 0x11043;                    // EGL::CNetEvent2Entities
inline constexpr uint32_t Secure = 0x11044;                   // EGL::CNetEvent2Entities
inline constexpr uint32_t PlaceKeg = 0x11045;                 // EGL::CNetEvent2Entities
inline constexpr uint32_t Disarm = 0x11046;                   // EGL::CNetEvent2Entities
inline constexpr uint32_t Binoculars = 0x11048;               // EGL::CNetEventEntityAndPos
inline constexpr uint32_t Snipe = 0x11049;                    // EGL::CNetEvent2Entities
inline constexpr uint32_t PlaceTorch = 0x1104A;
inline constexpr uint32_t Shuriken = 0x1104C;

}  // namespace GGL::Commands

// Unit orders and movement (block 0x11000): entity events on the unit's own
// path; the same numbers mean player commands only on the command path.
namespace GGL::MovementEvents {

inline constexpr uint32_t WalkOrder = 0x11002;                 // EGL::CEventPosition
inline constexpr uint32_t SetTerritoryCenter = 0x11003;        // EGL::CEventPosition
inline constexpr uint32_t SetTerritoryRadius = 0x11004;        // EGL::CEventValueFloat
inline constexpr uint32_t FollowCancelled = 0x11009;           // EGL::CEvent1Entity: the followed entity vanished
inline constexpr uint32_t Follow = 0x1100A;                    // CEventFollowInfo
inline constexpr uint32_t CancelFollow = 0x1100B;              // QN::CEvent
inline constexpr uint32_t GetFollowBehavior = 0x1100C;         // CEventGetValueFollow
inline constexpr uint32_t PathMove = 0x1100D;
inline constexpr uint32_t GetWayPoint = 0x1100E;
inline constexpr uint32_t WayPointReached = 0x1100F;
inline constexpr uint32_t EvadeStartRequest = 0x1100F;         // QN::CEvent: the unit's way is blocked
inline constexpr uint32_t MadeWayFor = 0x11010;                // QN::CEvent: priority + 1
inline constexpr uint32_t EvadeResume = 0x11011;               // QN::CEvent: the last wait ended
inline constexpr uint32_t StepAsideFor = 0x11012;              // EGL::CEvent1Entity: step aside for W
inline constexpr uint32_t AddWait = 0x11013;                   // EGL::CEvent1Entity: wait for W
inline constexpr uint32_t RemoveWait = 0x11014;                // EGL::CEvent1Entity: W let go
inline constexpr uint32_t ReplaceWaitId = 0x11015;             // EGL::CEvent2Entities: W (old) is now new
inline constexpr uint32_t WaiterGone = 0x11016;                // EGL::CEvent1Entity: a waiter let go
inline constexpr uint32_t MakeWay = 0x11017;                   // QN::CEvent to the movement
inline constexpr uint32_t IsWithinReach = 0x11018;             // EGL::CEventEntityGetBool: W within 150
inline constexpr uint32_t GetEvadeStateAndPriority = 0x11019;  // CEventGetEvadeStateAndPriority
inline constexpr uint32_t Nudge = 0x1101A;                     // EGL::CEventPosition
inline constexpr uint32_t FollowStep = 0x1101B;                // EGL::CEventGetValueInt: one step, its result
inline constexpr uint32_t StopBattle = 0x1101C;                // QN::CEvent to the battle behaviour
inline constexpr uint32_t CanEvade = 0x1101D;                  // EGL::CEventGetValue<bool>
inline constexpr uint32_t GetFormationPlace = 0x1101E;
inline constexpr uint32_t BinocularsOrder = 0x11102;
inline constexpr uint32_t PlaceTorchOrder = 0x11103;
inline constexpr uint32_t PointToResourceOrder = 0x11104;

}  // namespace GGL::MovementEvents
