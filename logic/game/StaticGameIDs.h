#pragma once

#include "logic/engine/StaticEntry.h"

#include <cstdint>

// Named ids of the game with fixed numbers: armour classes, hero abilities
// and attachment types. Each entry registers its name with its number into
// the id manager of its kind (the armour-class manager while it is made,
// GetAbilityIDManager, GetAttachmentTypeIDManager) when its list is resolved.
namespace GGL {

// Registers (name, fixed id) into the manager the getter answers; without a
// manager the id stays 0. Throws QN::CInvalidIDException when another name
// holds the id.
class CStaticFixedID : public EGL::CStaticEntry {
public:
    using ManagerGetter = QN::IIDManager* (*)();

    CStaticFixedID(const char* name, uint32_t fixedId, ManagerGetter manager);
    // Adds (name, fixed id) to the manager of the entry's kind and answers
    // the number the manager holds for the name (0 without a manager).
    virtual uint32_t Register();
    void Resolve() override;
    uint32_t GetFixedID() const { return m_fixedId; }

private:
    uint32_t m_fixedId;
    ManagerGetter m_manager;
};

class CStaticArmorClassID final : public CStaticFixedID {
public:
    CStaticArmorClassID(const char* name, uint32_t fixedId);
};

class CStaticHeroAbilityID final : public CStaticFixedID {
public:
    CStaticHeroAbilityID(const char* name, uint32_t fixedId);
};

class CStaticAttachmentTypeID final : public CStaticFixedID {
public:
    CStaticAttachmentTypeID(const char* name, uint32_t fixedId);
};

EGL::CStaticListEx& StaticArmorClassList();
EGL::CStaticListEx& StaticHeroAbilityList();
// The armour-class manager being filled by CreateArmorClassIDManager; null otherwise.
QN::IIDManager* GetArmorClassIDManagerInMaking();
// Registers the armour classes into a new armour-class manager.
void RegisterArmorClasses(QN::IIDManager* manager);
EGL::CStaticListEx& StaticAttachmentTypeList();

// The seven armour classes, 1 to 7.
extern const CStaticArmorClassID ArmorClassNone;
extern const CStaticArmorClassID ArmorClassJerkin;
extern const CStaticArmorClassID ArmorClassLeather;
extern const CStaticArmorClassID ArmorClassIron;
extern const CStaticArmorClassID ArmorClassFortification;
extern const CStaticArmorClassID ArmorClassHero;
extern const CStaticArmorClassID ArmorClassFur;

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
