#pragma once

#include <cstdint>

// The events of heroes and their abilities. The payload class of each is
// given beside it; handlers still check it, since commands come from peers.
namespace GGL::HeroEvent {

inline constexpr uint32_t AbilitySupported = 0x16008;    // CEventHeroAbilityGetInteger: 1 when the hero has it
inline constexpr uint32_t HeroWoke = 0x16009;            // QN::CEvent
inline constexpr uint32_t ChargeSeconds = 0x16010;       // CEventHeroAbilityGetInteger
inline constexpr uint32_t RechargeTime = 0x16011;        // CEventHeroAbilityGetInteger
inline constexpr uint32_t SetChargeSeconds = 0x16012;    // CEventHeroAbilityInteger
inline constexpr uint32_t IsCamouflaged = 0x16013;       // EGL::CEventGetValueBool
inline constexpr uint32_t Camouflage = 0x16015;          // QN::CEvent: the order
inline constexpr uint32_t CamouflageDuration = 0x16016;  // EGL::CEventGetValueInt
inline constexpr uint32_t CamouflageLeft = 0x16017;      // EGL::CEventGetValueInt
inline constexpr uint32_t ComaTime = 0x16018;            // EGL::CEventGetValueInt
inline constexpr uint32_t Summon = 0x1601A;              // QN::CEvent: the order
inline constexpr uint32_t SummonerGone = 0x1601B;        // to a summoned entity when its tie is cut
inline constexpr uint32_t TalkTo = 0x16021;              // EGL::CEvent1Entity: the character
inline constexpr uint32_t SpawnTurn = 0x1602B;           // EGL::CEventGetValueInt

inline constexpr uint32_t IsLeader = 0x18004;            // EGL::CEventGetValueBool
inline constexpr uint32_t IsSerf = 0x18002;              // EGL::CEventGetValueBool
inline constexpr uint32_t IsHero = 0x18006;              // EGL::CEventGetValueBool

inline constexpr uint32_t AttackOrder = 0x15004;         // EGL::CEvent1Entity
inline constexpr uint32_t AttackerTargetGone = 0x1500D;  // EGL::CEvent1Entity
inline constexpr uint32_t CommandTargetGone = 0x15005;   // EGL::CEvent1Entity
inline constexpr uint32_t GuardedGone = 0x15038;         // EGL::CEvent1Entity
inline constexpr uint32_t WasHurt = 0x1500E;             // EGL::CEvent1Entity
inline constexpr uint32_t BattleAsksCamouflage = 0x1504A;  // EGL::CEventGetValueBool
inline constexpr uint32_t GoIdle = 0x12002;              // QN::CEvent

// The battle commands an ability or a talk sets.
inline constexpr int32_t CommandTalk = 8;
inline constexpr int32_t CommandAbility = 10;

}  // namespace GGL::HeroEvent
