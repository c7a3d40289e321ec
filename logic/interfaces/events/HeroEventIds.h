#pragma once

#include <cstdint>

// An id means something only on the path that carries it; the payload class
// of each is given beside it where the id has one.

// Heroes and their abilities (block 0x16000).
namespace GGL::HeroEvents {

inline constexpr uint32_t SendHawk = 0x16002;                  // EGL::CEventPosition: the order, also to the hawk
inline constexpr uint32_t ActionPoints = 0x16003;
inline constexpr uint32_t MaxActionPoints = 0x16004;
inline constexpr uint32_t SetActionPoints = 0x16006;
inline constexpr uint32_t AbilityActionPointCost = 0x16007;
inline constexpr uint32_t AbilitySupported = 0x16008;          // CEventHeroAbilityGetInteger: 1 when the hero has it
inline constexpr uint32_t HeroWoke = 0x16009;                  // QN::CEvent
inline constexpr uint32_t BuildCannon = 0x1600A;               // CEventPositionAnd2EntityTypes: the order
inline constexpr uint32_t FoundationLinkDropped = 0x1600B;     // told to the top entity
inline constexpr uint32_t TopEntityLinkDropped = 0x1600C;
inline constexpr uint32_t AbilityInterrupted = 0x1600D;        // QN::CEvent: another command replaced 10
inline constexpr uint32_t BuilderLinkDropped = 0x1600E;
inline constexpr uint32_t HawkLinkDropped = 0x1600F;           // to the hawk when its hero lets go
inline constexpr uint32_t ChargeSeconds = 0x16010;             // CEventHeroAbilityGetInteger
inline constexpr uint32_t RechargeTime = 0x16011;              // CEventHeroAbilityGetInteger
inline constexpr uint32_t SetChargeSeconds = 0x16012;          // CEventHeroAbilityInteger
inline constexpr uint32_t IsCamouflaged = 0x16013;             // EGL::CEventGetValueBool
inline constexpr uint32_t Revealed = 0x16014;
inline constexpr uint32_t Camouflage = 0x16015;                // QN::CEvent: the order
inline constexpr uint32_t CamouflageDuration = 0x16016;        // EGL::CEventGetValueInt
inline constexpr uint32_t CamouflageLeft = 0x16017;            // EGL::CEventGetValueInt
inline constexpr uint32_t ComaTime = 0x16018;                  // EGL::CEventGetValueInt
inline constexpr uint32_t Urgency = 0x16019;
inline constexpr uint32_t Summon = 0x1601A;                    // QN::CEvent: the order
inline constexpr uint32_t SummonerGone = 0x1601B;              // to a summoned entity when its tie is cut
inline constexpr uint32_t UseRangedEffect = 0x1601C;
inline constexpr uint32_t HeroDamageFactor = 0x1601D;          // EGL::CEventGetValueFloat
inline constexpr uint32_t AuraArmorFactor = 0x1601E;           // float, asked with 0.0
inline constexpr uint32_t RangedEffectDuration = 0x1601F;
inline constexpr uint32_t RangedEffectTimeLeft = 0x16020;
inline constexpr uint32_t TalkTo = 0x16021;                    // EGL::CEvent1Entity: the character
inline constexpr uint32_t CircularAttack = 0x16022;            // QN::CEvent: the order
inline constexpr uint32_t ConvertBuilding = 0x16023;           // EGL::CEvent1Entity: the order
inline constexpr uint32_t ConvertedBuildingDropped = 0x16024;
inline constexpr uint32_t Fearless = 0x16025;                  // EGL::CEventGetValueBool: immune to fear
inline constexpr uint32_t InflictFear = 0x16026;               // QN::CEvent: the order
inline constexpr uint32_t ConvertUnit = 0x16027;               // EGL::CEvent1Entity: the order
inline constexpr uint32_t ConvertedUnitDropped = 0x16028;
inline constexpr uint32_t LifespanSecondsLeft = 0x16029;
inline constexpr uint32_t LifespanSeconds = 0x1602A;
inline constexpr uint32_t SpawnTurn = 0x1602B;                 // EGL::CEventGetValueInt
inline constexpr uint32_t MotivateWorkersOrder = 0x1602C;
inline constexpr uint32_t SnipeOrder = 0x1602D;
inline constexpr uint32_t SniperRange = 0x1602E;
inline constexpr uint32_t ShurikenOrder = 0x1602F;
inline constexpr uint32_t ShurikenRange = 0x16030;

}  // namespace GGL::HeroEvents
