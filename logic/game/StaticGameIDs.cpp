/*
 * Registers names under numbers that are fixed in code, for armor classes, hero abilities and
 * attachment types. Each constant stores its name, its number and a function that finds its
 * manager, and adds itself to the list of its kind. When that list is resolved, Register fetches
 * the manager and asks for exactly that number. Armor classes differ in that their manager is
 * reachable only while RegisterArmorClasses runs.
 */
#include "logic/game/StaticGameIDs.h"

#include "core/IDManager.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

// Takes a function and not a manager because these constants are built before a manager need
// exist; the function is called only in Register.
CStaticFixedID::CStaticFixedID(const char* name, uint32_t fixedId, ManagerGetter manager)
    : EGL::CStaticEntry(name), m_fixedId(fixedId), m_manager(manager) {}

// Answers 0 when there is no getter or the getter has no manager to give, and Resolve then stores
// that 0 as the entry's number.
uint32_t CStaticFixedID::Register() {
    QN::IIDManager* manager = m_manager ? m_manager() : nullptr;
    return manager ? manager->AddID(GetName(), m_fixedId) : 0;
}

void CStaticFixedID::Resolve() {
    SetResolvedID(Register());
}

namespace {

// Set only for the duration of RegisterArmorClasses. Resolving an armor class at another time
// finds null here and yields 0.
QN::IIDManager* s_armorClassesInMaking = nullptr;

}  // namespace

QN::IIDManager* GetArmorClassIDManagerInMaking() {
    return s_armorClassesInMaking;
}

// Created on first use, so a constant built early in another source file still finds a list to
// join.
EGL::CStaticListEx& StaticArmorClassList() {
    static EGL::CStaticListEx list;
    return list;
}

CStaticArmorClassID::CStaticArmorClassID(const char* name, uint32_t fixedId)
    : CStaticFixedID(name, fixedId, &GetArmorClassIDManagerInMaking) {
    StaticArmorClassList().Add(this);
}

void RegisterArmorClasses(QN::IIDManager* manager) {
    // Cleared also when an entry's name is held under another number.
    struct CInMaking {
        // The constructor publishes the manager and the destructor withdraws it on every way out,
        // an exception included, so no stale pointer is left behind.
        explicit CInMaking(QN::IIDManager* m) { s_armorClassesInMaking = m; }
        ~CInMaking() { s_armorClassesInMaking = nullptr; }
    } inMaking(manager);
    // Must run while inMaking is alive, as each entry reaches the manager through the getter.
    StaticArmorClassList().ResolveAll();
}

EGL::CStaticListEx& StaticHeroAbilityList() {
    static EGL::CStaticListEx list;
    return list;
}

EGL::CStaticListEx& StaticAttachmentTypeList() {
    static EGL::CStaticListEx list;
    return list;
}

// The ability manager is fetched through its accessor at resolve time, so it must be available
// there before StaticHeroAbilityList is resolved.
CStaticHeroAbilityID::CStaticHeroAbilityID(const char* name, uint32_t fixedId)
    : CStaticFixedID(name, fixedId, &GetAbilityIDManager) {
    StaticHeroAbilityList().Add(this);
}

CStaticAttachmentTypeID::CStaticAttachmentTypeID(const char* name, uint32_t fixedId)
    : CStaticFixedID(name, fixedId, &GetAttachmentTypeIDManager) {
    StaticAttachmentTypeList().Add(this);
}

// The numbers are written out, so the order of these lines has no effect on them; a new class
// needs a number not yet used.
const CStaticArmorClassID ArmorClassNone("ArmorClassNone", 1);
const CStaticArmorClassID ArmorClassJerkin("ArmorClassJerkin", 2);
const CStaticArmorClassID ArmorClassLeather("ArmorClassLeather", 3);
const CStaticArmorClassID ArmorClassIron("ArmorClassIron", 4);
const CStaticArmorClassID ArmorClassFortification("ArmorClassFortification", 5);
const CStaticArmorClassID ArmorClassHero("ArmorClassHero", 6);
const CStaticArmorClassID ArmorClassFur("ArmorClassFur", 7);

// Abilities have a number range of their own: 1 is AbilitySendHawk here and ArmorClassNone above,
// which does not clash because each kind asks its own manager.
const CStaticHeroAbilityID AbilitySendHawk("AbilitySendHawk", 1);
const CStaticHeroAbilityID AbilityPlaceBomb("AbilityPlaceBomb", 2);
const CStaticHeroAbilityID AbilityBuildCannon("AbilityBuildCannon", 3);
const CStaticHeroAbilityID AbilitySummon("AbilitySummon", 4);
const CStaticHeroAbilityID AbilityCamouflage("AbilityCamouflage", 5);
const CStaticHeroAbilityID AbilityRangedEffect("AbilityRangedEffect", 6);
const CStaticHeroAbilityID AbilityCircularAttack("AbilityCircularAttack", 7);
const CStaticHeroAbilityID AbilityInflictFear("AbilityInflictFear", 8);
const CStaticHeroAbilityID AbilityConvertBuildings("AbilityConvertBuildings", 9);
const CStaticHeroAbilityID AbilityConvertDorvains("AbilityConvertDorvains", 10);
const CStaticHeroAbilityID AbilityScoutBinoculars("AbilityScoutBinoculars", 11);
const CStaticHeroAbilityID AbilityScoutTorches("AbilityScoutTorches", 12);
const CStaticHeroAbilityID AbilityScoutFindResources("AbilityScoutFindResources", 13);
const CStaticHeroAbilityID AbilitySniper("AbilitySniper", 14);
const CStaticHeroAbilityID AbilityShuriken("AbilityShuriken", 15);
const CStaticHeroAbilityID AbilityPlaceKeg("AbilityPlaceKeg", 16);
const CStaticHeroAbilityID AbilityMotivateWorkers("AbilityMotivateWorkers", 17);

}  // namespace GGL
