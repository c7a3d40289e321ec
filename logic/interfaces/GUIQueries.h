#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

// The queries the GUI interface asks entities: a query event with the start
// value false or 0, dispatched to the entity; an entity without a handler for
// the id (or null) leaves the start value.
namespace GGL::GUIQuery {

bool AskBool(EGL::CGLEEntity* entity, uint32_t id);
int32_t AskInt(EGL::CGLEEntity* entity, uint32_t id);
float AskFloat(EGL::CGLEEntity* entity, uint32_t id);

// The entity of a live id; null for 0 and stale ids.
EGL::CGLEEntity* Entity(uint32_t id);
// Links made by others to the entity under the type, and the first one (0 when none).
uint32_t CountLinksFrom(const EGL::CGLEEntity& entity, uint32_t type);
uint32_t FirstLinkFrom(const EGL::CGLEEntity& entity, uint32_t type);
// The first entity the entity is linked to under the type; 0 when none.
uint32_t FirstLinkTo(const EGL::CGLEEntity& entity, uint32_t type);

inline constexpr uint32_t IsSerf = 0x18002;
inline constexpr uint32_t IsWorker = 0x18003;
inline constexpr uint32_t IsLeader = 0x18004;
inline constexpr uint32_t IsSoldier = 0x18005;
inline constexpr uint32_t IsHero = 0x18006;
inline constexpr uint32_t CanBeHurt = 0x18008;
inline constexpr uint32_t IsRefiner = 0x1800C;
inline constexpr uint32_t IsThief = 0x1800D;
inline constexpr uint32_t IsConvertible = 0x1701D;
inline constexpr uint32_t IsCamouflaged = 0x16013;
inline constexpr uint32_t CarriesStolenGoods = 0x10106;
inline constexpr uint32_t IsArmedKeg = 0x1010D;
inline constexpr uint32_t SerfCanWorkOn = 0x1000A;
inline constexpr uint32_t MerchantOpenFor = 0x17021;
inline constexpr uint32_t MerchantCurrentPlayer = 0x17022;
inline constexpr uint32_t MerchantOffersLeft = 0x17024;
inline constexpr uint32_t IsMerchant = 0x1702A;
inline constexpr uint32_t MerchantBuilding = 0x1302A;
inline constexpr uint32_t WorkedGood = 0x1301E;
inline constexpr uint32_t SniperRange = 0x1602E;
inline constexpr uint32_t ShurikenRange = 0x16030;
inline constexpr uint32_t CamouflageDuration = 0x16016;
inline constexpr uint32_t CamouflageTimeLeft = 0x16017;
inline constexpr uint32_t ResurrectionElapsed = 0x16018;
inline constexpr uint32_t LifespanSecondsLeft = 0x16029;
inline constexpr uint32_t LifespanSeconds = 0x1602A;
inline constexpr uint32_t WorkerFleeing = 0x1301F;
inline constexpr uint32_t WorkTimeMax = 0x1301A;
inline constexpr uint32_t WorkTimeLeft = 0x1301B;
inline constexpr uint32_t KegValue = 0x10110;
inline constexpr uint32_t ThiefProgress = 0x10111;
inline constexpr uint32_t KegPlacerProgress = 0x10112;
inline constexpr uint32_t KegPlacerProgressAfter = 0x10113;
inline constexpr uint32_t TradeProgress = 0x17009;
inline constexpr uint32_t AttachmentLimit = 0x1A007;
inline constexpr uint32_t WorkTaskList = 0x13009;

}  // namespace GGL::GUIQuery
