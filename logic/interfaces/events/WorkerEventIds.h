#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Workers and their places (block 0x13000): entity events and queries.
namespace GGL::WorkerEvents {

inline constexpr uint32_t WorkplaceLost = 0x13002;
inline constexpr uint32_t FarmLost = 0x13003;
inline constexpr uint32_t ResidenceLost = 0x13004;
inline constexpr uint32_t Motivation = 0x13007;             // float, asked with 10000.0
inline constexpr uint32_t WorkWaitUntil = 0x13008;
inline constexpr uint32_t WorkTaskList = 0x13009;
inline constexpr uint32_t PayDay = 0x1300A;
inline constexpr uint32_t GoToWorkNow = 0x1300B;
inline constexpr uint32_t SendAway = 0x1300C;
inline constexpr uint32_t StepStartsAtBuilding = 0x13012;
inline constexpr uint32_t Activity = 0x13013;
inline constexpr uint32_t WorkTaskListsPerCycle = 0x13014;
inline constexpr uint32_t Bless = 0x13015;
inline constexpr uint32_t Advance = 0x13016;
inline constexpr uint32_t RestartCycle = 0x13017;
inline constexpr uint32_t LeaveSettlement = 0x13018;
inline constexpr uint32_t ChangeMotivation = 0x13019;
inline constexpr uint32_t MaxWorkTime = 0x1301A;
inline constexpr uint32_t WorkTimeLeft = 0x1301B;
inline constexpr uint32_t FoundryTaskList = 0x1301C;
inline constexpr uint32_t BuildingNotice = 0x1301D;
inline constexpr uint32_t ResourceToRefine = 0x1301E;
inline constexpr uint32_t Fleeing = 0x1301F;
inline constexpr uint32_t Afraid = 0x13020;
inline constexpr uint32_t Leaving = 0x13021;
inline constexpr uint32_t Carrying = 0x13022;               // EGL::CEventGetValue<bool>
inline constexpr uint32_t TraderMoveIn = 0x13023;           // QN::CEvent
inline constexpr uint32_t TraderMoveOut = 0x13024;          // QN::CEvent
inline constexpr uint32_t BuilderReleased = 0x13025;
inline constexpr uint32_t IncreaseProgress = 0x13026;
inline constexpr uint32_t GetBridgeBehavior = 0x13027;
inline constexpr uint32_t BridgeProgress = 0x13028;
inline constexpr uint32_t SetWorkTime = 0x13029;
inline constexpr uint32_t MerchantBuilding = 0x1302A;

}  // namespace GGL::WorkerEvents

// Camps and their campers (block 0x13000): entity events between a camp and its
// campers.
namespace GGL::CampEvents {

inline constexpr uint32_t FirstFreeSlot = 0x1300D;  // camp: CEventGetValueInt
inline constexpr uint32_t SlotPosition = 0x1300E;   // camp: CEventGetPositionFromID
inline constexpr uint32_t Occupy = 0x1300F;         // camp: CEventEntityIndex
inline constexpr uint32_t HasFreeSlot = 0x13010;    // camp: CEventGetValueBool
inline constexpr uint32_t CampLost = 0x13011;       // camper: CEvent1Entity
inline constexpr uint32_t LeaveCamp = 0x13012;      // camper: QN::CEvent

}  // namespace GGL::CampEvents

// Feedback to the player (block 0x13000): posted through the global event
// poster; the GUI knows them by these numbers.
namespace GGL::FeedbackEvents {

inline constexpr uint32_t ResourceMined = 0x13001;
inline constexpr uint32_t ResourceRunningOut = 0x13002;
inline constexpr uint32_t MineResourceGone = 0x13003;
inline constexpr uint32_t EntitiesExchanged = 0x13004;
inline constexpr uint32_t Battling = 0x13005;
inline constexpr uint32_t UnitSent = 0x13006;
inline constexpr uint32_t TechnologyResearched = 0x13007;
inline constexpr uint32_t LeftSettlement = 0x13009;
inline constexpr uint32_t Grievance = 0x13008;
inline constexpr uint32_t JoinedSettlement = 0x1300A;
inline constexpr uint32_t QuestChanged = 0x1300B;
inline constexpr uint32_t TransactionComplete = 0x1300C;
inline constexpr uint32_t NoMoney = 0x1300D;
inline constexpr uint32_t Payday = 0x1300E;
inline constexpr uint32_t NotEnoughResources = 0x13010;
inline constexpr uint32_t EntityRemoved = 0x13011;           // EGL::CNetEventEntityID, posted
inline constexpr uint32_t LeaderCommand = 0x13012;
inline constexpr uint32_t HeroAbility = 0x13013;
inline constexpr uint32_t GoodsSent = 0x13014;
inline constexpr uint32_t GoodsReceived = 0x13015;
inline constexpr uint32_t WeatherChanged = 0x13016;
inline constexpr uint32_t PopulationLimitReached = 0x13017;

}  // namespace GGL::FeedbackEvents
