#include "logic/game/StaticGameIDs.h"

#include "core/IDManager.h"
#include "logic/game/GameLogicAccessors.h"

namespace GGL {

CStaticFixedID::CStaticFixedID(const char* name, uint32_t fixedId, ManagerGetter manager)
    : EGL::CStaticEntry(name), m_fixedId(fixedId), m_manager(manager) {}

void CStaticFixedID::Resolve() {
    QN::IIDManager* manager = m_manager ? m_manager() : nullptr;
    SetResolvedID(manager ? manager->AddID(GetName(), m_fixedId) : 0);
}

EGL::CStaticListEx& StaticHeroAbilityList() {
    static EGL::CStaticListEx list;
    return list;
}

EGL::CStaticListEx& StaticAttachmentTypeList() {
    static EGL::CStaticListEx list;
    return list;
}

CStaticHeroAbilityID::CStaticHeroAbilityID(const char* name, uint32_t fixedId)
    : CStaticFixedID(name, fixedId, &GetAbilityIDManager) {
    StaticHeroAbilityList().Add(this);
}

CStaticAttachmentTypeID::CStaticAttachmentTypeID(const char* name, uint32_t fixedId)
    : CStaticFixedID(name, fixedId, &GetAttachmentTypeIDManager) {
    StaticAttachmentTypeList().Add(this);
}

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
