/*
 * Bodies of the script functions for leaders, unit upgrades and heroes, with the records that list
 * them for registration. Leaders and heroes are found through entity categories and the shared
 * walks over a player's entities. Upgrade questions go to the upgrade manager in a player's
 * status, and hero values travel in events that the entity fills in or acts on. GetHeroes also
 * keeps its sorted result in a list that outlives the call.
 */
#include "logic/engine/Attachable.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EntityProfile.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/scripting/LogicEntityWalks.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"

#include <algorithm>
#include <utility>
#include <vector>

// The functions of "Logic" about leaders, unit upgrades and heroes.
namespace GGL {

namespace {

constexpr uint32_t AttachmentSoldier = 31;
constexpr int ExperienceLevelKind = 108;

// The dynamic_cast turns a manager of another type into null, so callers need one test for a
// missing player, a missing manager and a wrong type.
CUpgradeManager* DorvainUpgradeManagerOf(CPlayerStatus* status) {
    return status ? dynamic_cast<CUpgradeManager*>(status->dorvainUpgradeManager) : nullptr;
}

// The upgrade chains are the same for every player: the first present one's.
CUpgradeManager* AnyDorvainUpgradeManager() {
    // Player numbers start at 1 and MaxPlayer is included. A present player without a usable
    // manager is passed over.
    for (int player = 1; player <= CPlayerManager::MaxPlayer; ++player)
        if (CUpgradeManager* manager = DorvainUpgradeManagerOf(GetPresentPlayer(player)))
            return manager;
    return nullptr;
}

int AskAbility(EScr::CLuaState* L, uint32_t eventId) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    if (!entity)
        return 0;
    // The query carries the ability from argument 2 out and brings the answer back in value, which
    // may therefore be read only after the dispatch.
    CEventHeroAbilityGetInteger query(eventId, ArgID(L, 2));
    entity->DispatchEvent(query);
    return PushInt(L, query.value);
}

// The program-wide hero list of GetHeroes, emptied at every call.
std::vector<uint32_t>& HeroList() {
    static std::vector<uint32_t> heroes;
    return heroes;
}

}  // namespace

int LuaFunc_GetNextLeader(EScr::CLuaState* L) {
    const uint32_t category = CategoryLeader.GetID();
    // Category 0 names no types, so the walk is skipped and the script gets 0.
    if (category == 0)
        return PushID(L, 0);
    // Passing the last answer back as argument 2 steps through the leaders. After the last one the
    // walk starts over at the first, so a script loop must stop itself when the first id returns.
    return PushID(L, NextPlayerEntity(ArgInt(L, 1), EGL::GetCategoryEntityTypes(category), nullptr, ArgID(L, 2)));
}

int LuaFunc_GetLeaderExperienceLevel(EScr::CLuaState* L) {
    CDorvain* unit = ArgDorvain(L, 1);
    // The profile is given a base of 0, so the result is its own contribution. The cast drops a
    // fraction: 2.9 becomes 2.
    return PushInt(L, unit ? static_cast<int32_t>(unit->GetProfile().Modify(ExperienceLevelKind, 0.0f)) : 0);
}

int LuaFunc_GetLeadersGroupAttractionLimitValue(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = ArgEntity(L, 1);
    if (!AskBool(leader, KindQueries::IsLeader))
        return PushInt(L, 0);
    // An entity that is no unit, or has no properties, counts as 0 slots instead of ending the
    // sum.
    auto slotsOf = [](EGL::CGLEEntity* entity) {
        const CDorvain* unit = dynamic_cast<CDorvain*>(entity);
        const CGLDorvainProps* props = unit ? unit->GetProps() : nullptr;
        return props ? props->attractionSlots : 0;
    };
    // A leader of 1 slot with three linked soldiers of 1 slot each gives 4. A link whose entity is
    // gone adds nothing.
    int32_t slots = slotsOf(leader);
    const EGL::CAttachmentMap& links = leader->GetAttachable().LinksFromEntities();
    const auto [first, last] = links.equal_range(AttachmentSoldier);
    for (auto it = first; it != last; ++it)
        if (EGL::CGLEEntity* soldier = EGL::GetEntityByID(it->second.id))
            slots += slotsOf(soldier);
    return PushInt(L, slots);
}

int LuaFunc_GetDorvainTypeByUpgradeCategory(EScr::CLuaState* L) {
    // The answer depends on the player in argument 2, unlike the list of types below, which takes
    // no player.
    CUpgradeManager* manager = DorvainUpgradeManagerOf(ArgPlayer(L, 2));
    return PushID(L, manager ? manager->GetTypeOfCategory(ArgID(L, 1)) : 0);
}

int LuaFunc_GetDorvainTypesInUpgradeCategory(EScr::CLuaState* L) {
    std::vector<uint32_t> types;
    if (CUpgradeManager* manager = AnyDorvainUpgradeManager())
        manager->GetTypesInCategory(ArgID(L, 1), types);
    return PushIDList(L, types);
}

int LuaFunc_UpgradeDorvain(EScr::CLuaState* L) {
    // Calls the player's manager directly, while UpgradeDorvainCategory posts a command built from
    // the same two arguments.
    if (CUpgradeManager* manager = DorvainUpgradeManagerOf(ArgPlayer(L, 2)))
        manager->UpgradeCategory(ArgID(L, 1));
    return 0;
}

int LuaFunc_UpgradeDorvainCategory(EScr::CLuaState* L) {
    EGL::CNetEventIntegerAndPlayerID command(Commands::UpgradeUnitCategory);
    command.playerId = ArgInt(L, 2);
    command.value = ArgInt(L, 1);
    PostLogicCommand(command);
    return 0;
}

int LuaFunc_GetHeroes(EScr::CLuaState* L) {
    std::vector<uint32_t>& heroes = HeroList();
    heroes = PlayerEntitiesOfCategory(ArgInt(L, 1), CategoryHero.GetID());
    std::vector<std::pair<int32_t, uint32_t>> keyed;
    for (uint32_t id : heroes)
        keyed.emplace_back(AskInt(EGL::GetEntityByID(id), HeroEvents::SpawnTurn), id);
    // Orders by spawn turn, and the stable sort keeps the walk's order among equal turns. Ids 30,
    // 20 and 10 with turns 5, 2 and 5 come out as 20, 30, 10.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> ids;
    for (size_t i = 0; i < keyed.size(); ++i) {
        // The kept list is brought into the same order; keyed has one entry per hero, so the index
        // fits. The script's copy goes through int32_t, so an id with the top bit set arrives
        // negative: 0x80000001 becomes -2147483647.
        heroes[i] = keyed[i].second;
        ids.push_back(static_cast<int32_t>(keyed[i].second));
    }
    FillTable(L, 2, ids);
    return 0;
}

int LuaFunc_HeroGetActionPoints(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    // No entity gives no result instead of 0, which could be taken for a hero without action
    // points.
    return entity ? PushInt(L, AskInt(entity, HeroEvents::ActionPoints)) : 0;
}

int LuaFunc_HeroGetMaxActionPoints(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return entity ? PushInt(L, AskInt(entity, HeroEvents::MaxActionPoints)) : 0;
}

int LuaFunc_HeroSetActionPoints(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* entity = ArgEntity(L, 1)) {
        // No range is applied here; the number goes to the entity as the script gave it.
        EGL::CEventValueInt event(HeroEvents::SetActionPoints, ArgInt(L, 2));
        entity->DispatchEvent(event);
    }
    return 0;
}

int LuaFunc_HeroGetActionPointCostForAbility(EScr::CLuaState* L) {
    return AskAbility(L, HeroEvents::AbilityActionPointCost);
}

int LuaFunc_HeroIsAbilitySupported(EScr::CLuaState* L) {
    return AskAbility(L, HeroEvents::AbilitySupported);
}

int LuaFunc_HeroGetAbiltityChargeSeconds(EScr::CLuaState* L) {
    return AskAbility(L, HeroEvents::ChargeSeconds);
}

int LuaFunc_HeroGetAbilityRechargeTime(EScr::CLuaState* L) {
    return AskAbility(L, HeroEvents::RechargeTime);
}

int LuaFunc_HeroSetAbilityChargeSeconds(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    if (!entity)
        return 0;
    // The script passes the ability second and the seconds third, but the event takes the seconds
    // first. The result is read from the event after the dispatch, so a handler that changes value
    // decides what the script sees.
    CEventHeroAbilityInteger event(HeroEvents::SetChargeSeconds, ArgInt(L, 3), ArgID(L, 2));
    entity->DispatchEvent(event);
    return PushInt(L, event.value);
}

namespace {

// HeroChangeActionPoints and HeroSetActionPoints run one body, so a change to it alters both
// script names.
EScr::CLuaFunctionEntry s_heroRecords[] = {
    QN_LOGIC_QUERY(GetNextLeader),
    QN_LOGIC_QUERY(GetLeaderExperienceLevel),
    QN_LOGIC_QUERY(GetLeadersGroupAttractionLimitValue),
    QN_LOGIC_QUERY(GetDorvainTypeByUpgradeCategory),
    QN_LOGIC_QUERY(GetDorvainTypesInUpgradeCategory),
    QN_LOGIC_COMMAND(UpgradeDorvain),
    QN_LOGIC_COMMAND(UpgradeDorvainCategory),
    QN_LOGIC_QUERY(GetHeroes),
    QN_LOGIC_QUERY(HeroGetActionPoints),
    QN_LOGIC_QUERY(HeroGetMaxActionPoints),
    QN_LOGIC_COMMAND(HeroSetActionPoints),
    QN_LOGIC_COMMAND_AS(HeroChangeActionPoints, HeroSetActionPoints),
    QN_LOGIC_QUERY(HeroGetActionPointCostForAbility),
    QN_LOGIC_QUERY(HeroIsAbilitySupported),
    QN_LOGIC_QUERY(HeroGetAbiltityChargeSeconds),
    QN_LOGIC_QUERY(HeroGetAbilityRechargeTime),
    QN_LOGIC_QUERY(HeroSetAbilityChargeSeconds),
};

}  // namespace

}  // namespace GGL
