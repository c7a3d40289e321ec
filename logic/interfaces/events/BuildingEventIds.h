#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Buildings: construction, work places, trade, research, foundries and
// merchants (block 0x17000).
namespace GGL::BuildingEvents {

inline constexpr uint32_t WorkerAdded = 0x17003;
inline constexpr uint32_t WorkerRemoved = 0x17004;
inline constexpr uint32_t ConstructionComplete = 0x17005;
inline constexpr uint32_t WorkerLeft = 0x17006;
inline constexpr uint32_t TradeStep = 0x17007;
inline constexpr uint32_t ResearchStep = 0x17008;
inline constexpr uint32_t TradeProgress = 0x17009;
inline constexpr uint32_t StartTrade = 0x1700A;
inline constexpr uint32_t CancelTrade = 0x1700B;
inline constexpr uint32_t ResearchProgress = 0x1700C;
inline constexpr uint32_t BuildingLinkEnded = 0x1700D;
inline constexpr uint32_t GoToBuilding = 0x1700E;           // CEvent1Entity
inline constexpr uint32_t BuildingLinkBroke = 0x1700F;
inline constexpr uint32_t MotivationEffect = 0x17010;
inline constexpr uint32_t Supplier = 0x17011;
inline constexpr uint32_t SupplierGone = 0x17012;
inline constexpr uint32_t CannonProgress = 0x17014;
inline constexpr uint32_t SetCannonProgress = 0x17015;
inline constexpr uint32_t BuildCannon = 0x17016;
inline constexpr uint32_t OrderedCannonType = 0x17017;
inline constexpr uint32_t UpgradeForbidden = 0x17017;
inline constexpr uint32_t CannonComplete = 0x17018;
inline constexpr uint32_t RestoreTopEntity = 0x17019;
inline constexpr uint32_t ApplyMotivationAgain = 0x17019;
inline constexpr uint32_t UpgradeStarted = 0x1701A;
inline constexpr uint32_t BaseReleased = 0x1701B;
inline constexpr uint32_t UpgradeCancelled = 0x1701C;
inline constexpr uint32_t Convertible = 0x1701D;            // EGL::CEventGetValueBool
inline constexpr uint32_t AutoFillOn = 0x1701E;
inline constexpr uint32_t AutoFillOff = 0x1701F;
inline constexpr uint32_t AutoFillActive = 0x17020;         // EGL::CEventGetValueBool
inline constexpr uint32_t MerchantOpenFor = 0x17021;        // EGL::CEventPlayerGetBool
inline constexpr uint32_t MerchantCurrentPlayer = 0x17022;  // EGL::CEventGetValueInt
inline constexpr uint32_t MerchantProps = 0x17023;          // CEventGetMerchantProps
inline constexpr uint32_t MerchantOffersLeft = 0x17024;     // EGL::CEventGetValueBool
inline constexpr uint32_t AddMercenaryOffer = 0x17025;      // CEventMercenaryOffer
inline constexpr uint32_t GetMercenaryOffer = 0x17026;      // CEventGetMercenaryOffer
inline constexpr uint32_t BuyOffer = 0x17027;               // CEventPlayerIDInteger (player, 0-based index)
inline constexpr uint32_t IsMercenary = 0x17028;            // EGL::CEventGetValueBool
inline constexpr uint32_t MerchantOfferCount = 0x17029;     // EGL::CEventGetValueInt
inline constexpr uint32_t IsMerchant = 0x1702A;             // EGL::CEventGetValueBool
inline constexpr uint32_t AddTechOffer = 0x1702B;           // CEventTechOffer
inline constexpr uint32_t GetTechOffer = 0x1702C;           // CEventGetTechOffer
inline constexpr uint32_t IsTechTrader = 0x1702D;           // EGL::CEventGetValueBool

}  // namespace GGL::BuildingEvents
