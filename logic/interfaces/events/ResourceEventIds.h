#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Resources (block 0x10000): piles, mines, refiners and the serfs that work
// them.
namespace GGL::ResourceEvents {

inline constexpr uint32_t TakeOne = 0x10002;
inline constexpr uint32_t PileGone = 0x10003;
inline constexpr uint32_t MineStep = 0x10004;
inline constexpr uint32_t MineAmount = 0x10007;
inline constexpr uint32_t FollowStatus = 0x10008;  // EGL::CEventGetValueInt: the follow state
inline constexpr uint32_t WorkResource = 0x10009;
inline constexpr uint32_t CanWork = 0x1000A;
inline constexpr uint32_t RefineStep = 0x1000B;
inline constexpr uint32_t TakeOverTree = 0x1000C;
inline constexpr uint32_t WoodLow = 0x1000D;
inline constexpr uint32_t ApplyOwnBlocking = 0x1000E;

}  // namespace GGL::ResourceEvents

// Thieves and kegs (block 0x10000, from 0x10102).
namespace GGL::SabotageEvents {

inline constexpr uint32_t StealOrder = 0x10102;
inline constexpr uint32_t SecureOrder = 0x10103;
inline constexpr uint32_t StealTargetLinkGone = 0x10104;
inline constexpr uint32_t SecureLinkGone = 0x10105;
inline constexpr uint32_t CarriesGoods = 0x10106;
inline constexpr uint32_t PlaceKegOrder = 0x10107;
inline constexpr uint32_t KegTargetInfo = 0x10108;
inline constexpr uint32_t ArmerGone = 0x10109;
inline constexpr uint32_t Armed = 0x1010A;
inline constexpr uint32_t Disarmed = 0x1010B;
inline constexpr uint32_t KegTargetLinkGone = 0x1010C;
inline constexpr uint32_t CanBeDisarmed = 0x1010D;
inline constexpr uint32_t DisarmOrder = 0x1010E;
inline constexpr uint32_t DisarmLinkGone = 0x1010F;
inline constexpr uint32_t SecondsToBlast = 0x10110;
inline constexpr uint32_t StealProgress = 0x10111;
inline constexpr uint32_t ArmingProgress = 0x10112;
inline constexpr uint32_t DisarmingProgress = 0x10113;
inline constexpr uint32_t StolenAmount = 0x10114;
inline constexpr uint32_t StolenType = 0x10115;

}  // namespace GGL::SabotageEvents
