#pragma once

#include "logic/engine/StaticEntry.h"

#include <cstdint>

// Named ids of the game with fixed numbers: hero abilities and attachment
// types. Each entry registers its name with its number into the id manager
// the game logic makes for its kind (GetAbilityIDManager,
// GetAttachmentTypeIDManager) when the game logic resolves the list.
namespace GGL {

// Registers (name, fixed id) into the manager the getter answers; without a
// manager the id stays 0. Throws QN::CInvalidIDException when another name
// holds the id.
class CStaticFixedID : public EGL::CStaticEntry {
public:
    using ManagerGetter = QN::IIDManager* (*)();

    CStaticFixedID(const char* name, uint32_t fixedId, ManagerGetter manager);
    void Resolve() override;
    uint32_t GetFixedID() const { return m_fixedId; }

private:
    uint32_t m_fixedId;
    ManagerGetter m_manager;
};

class CStaticHeroAbilityID final : public CStaticFixedID {
public:
    CStaticHeroAbilityID(const char* name, uint32_t fixedId);
};

class CStaticAttachmentTypeID final : public CStaticFixedID {
public:
    CStaticAttachmentTypeID(const char* name, uint32_t fixedId);
};

EGL::CStaticListEx& StaticHeroAbilityList();
EGL::CStaticListEx& StaticAttachmentTypeList();

// The seventeen hero abilities, 1 to 17.
extern const CStaticHeroAbilityID AbilitySendHawk;
extern const CStaticHeroAbilityID AbilityPlaceBomb;
extern const CStaticHeroAbilityID AbilityBuildCannon;
extern const CStaticHeroAbilityID AbilitySummon;
extern const CStaticHeroAbilityID AbilityCamouflage;
extern const CStaticHeroAbilityID AbilityRangedEffect;
extern const CStaticHeroAbilityID AbilityCircularAttack;
extern const CStaticHeroAbilityID AbilityInflictFear;
extern const CStaticHeroAbilityID AbilityConvertBuildings;
extern const CStaticHeroAbilityID AbilityConvertDorvains;
extern const CStaticHeroAbilityID AbilityScoutBinoculars;
extern const CStaticHeroAbilityID AbilityScoutTorches;
extern const CStaticHeroAbilityID AbilityScoutFindResources;
extern const CStaticHeroAbilityID AbilitySniper;
extern const CStaticHeroAbilityID AbilityShuriken;
extern const CStaticHeroAbilityID AbilityPlaceKeg;
extern const CStaticHeroAbilityID AbilityMotivateWorkers;

}  // namespace GGL
