/*
 * Bodies of the script functions that question and change single entities, plus the records that
 * list them for registration. A body reads its arguments from the Lua state, acts, and returns the
 * number of results it pushed. Answers come from events put to the entity or from unit and rule
 * properties. Changes take three routes: direct calls and dispatched events, events queued on the
 * entity, and commands posted to the game logic. A change of player replaces entities, so that
 * code works from lists of ids and looks them up again before use.
 */
#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicScriptSupport.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "script/LuaCompat.h"

#include <vector>

// The functions of "Logic" about single entities and person units, their
// roles and stances.
namespace GGL {

namespace {

constexpr uint32_t AttachmentSoldier = 31;

// Posts the id as given, without looking the entity up here. The effect is left to whoever handles
// the command, unlike the functions below that send an event to the entity themselves.
void PostEntityCommand(uint32_t eventId, uint32_t entityId) {
    EGL::CNetEventEntityID command(eventId);
    command.entityId = entityId;
    PostLogicCommand(command);
}

// A number answer of the entity, or no result without one.
int AnswerIntOrNothing(EScr::CLuaState* L, uint32_t eventId) {
    // Without an entity nothing is pushed and the count 0 tells Lua there is no result, so a
    // script can tell a missing entity from an answer of 0.
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return entity ? PushInt(L, AskInt(entity, eventId)) : 0;
}

// The soldiers linked to the leader (type 31), in link order.
std::vector<uint32_t> SoldiersOf(EGL::CGLEEntity& leader) {
    std::vector<uint32_t> soldiers;
    const EGL::CAttachmentMap& links = leader.GetAttachable().LinksFromEntities();
    // Ids are copied out of the range, so the list stays usable when the links change later. A
    // leader without soldiers has an empty range and gives an empty list.
    const auto [first, last] = links.equal_range(AttachmentSoldier);
    for (auto it = first; it != last; ++it)
        soldiers.push_back(it->second.id);
    return soldiers;
}

// An entity without type properties counts as saved, so ChangeAllEntitiesPlayerID moves it too.
bool IsNotSavedInMaps(const EGL::CGLEEntity& entity) {
    const EGL::CGLEEntityProps* props = entity.GetTypeProps();
    return props && props->mapFileDontSave;
}

// A leader goes over with its former soldiers, each of which is replaced in
// turn; the new leader then asks once per former soldier for the nearest
// free soldier of its player.
void ChangeLeaderPlayer(uint32_t leaderId, int32_t player) {
    EGL::CGLEEntity* leader = EGL::GetEntityByID(leaderId);
    if (!leader)
        return;
    // Taken before the change of player, which replaces the leader: the links belong to the old
    // entity, and its pointer is not used afterwards.
    const std::vector<uint32_t> soldiers = SoldiersOf(*leader);
    const uint32_t newLeader = EGL::ChangeEntityPlayer(leaderId, player);
    for (uint32_t soldier : soldiers) {
        // A soldier that vanished in the meantime is skipped and brings no request. With former
        // soldiers 12, 13 and 14 of which 13 is gone, two change over and the new leader asks
        // twice.
        if (!EGL::GetEntityByID(soldier))
            continue;
        EGL::ChangeEntityPlayer(soldier, player);
        // Posted after the soldier's change, so that it already belongs to the new player when the
        // request goes out.
        PostEntityCommand(Commands::LeaderGetOneSoldier, newLeader);
    }
}

}  // namespace

int LuaFunc_IsDorvain(EScr::CLuaState* L) {
    return PushFlag(L, ArgDorvain(L, 1) != nullptr);
}

int LuaFunc_SetOnScreenInformation(EScr::CLuaState* L) {
    if (CDorvain* unit = ArgDorvain(L, 1))
        unit->SetScriptInformation(ArgInt(L, 2));
    return 0;
}

int LuaFunc_GetCurrentTaskList(EScr::CLuaState* L) {
    CDorvain* unit = ArgDorvain(L, 1);
    // An argument that is no unit gives no result, while a unit whose task list has no name, or a
    // missing name table, gives nil.
    if (!unit)
        return 0;
    const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
    const char* name = lists ? lists->GetNameByID(unit->GetTaskListID()) : nullptr;
    if (name)
        lua_pushstring(L, name);
    else
        lua_pushnil(L);
    return 1;
}

int LuaFunc_FillDorvainUpgradeCostsTable(EScr::CLuaState* L) {
    // Argument 1 is the type and argument 2 the table to fill. For a type without properties, null
    // is handed on in place of a cost.
    const CGLDorvainProps* props = GetDorvainPropsOfType(ArgID(L, 1));
    FillCostTable(L, 2, props ? &props->upgrade.cost : nullptr);
    return 0;
}

int LuaFunc_FillSerfCostsTable(EScr::CLuaState* L) {
    // The serf type is found by name at each call, so this relies on PU_Serf being in the table of
    // entity types.
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    FillCostTable(L, 1, types ? GetDorvainCostOfType(types->GetIDByName("PU_Serf")) : nullptr);
    return 0;
}

int LuaFunc_DEBUG_UpgradeDorvain(EScr::CLuaState* L) {
    if (CDorvain* unit = ArgDorvain(L, 1))
        unit->Upgrade();
    return 0;
}

int LuaFunc_GetAttractionLimitValueByEntityType(EScr::CLuaState* L) {
    // Works from a type id, so no entity of that type has to exist. A type without unit properties
    // yields 0.
    const CGLDorvainProps* props = GetDorvainPropsOfType(ArgID(L, 1));
    return PushInt(L, props ? props->attractionSlots : 0);
}

int LuaFunc_GetDorvainsAttractionLimitValue(EScr::CLuaState* L) {
    // Reads the same attractionSlots as the function above, but starts from an existing unit. No
    // unit or no properties yields 0, so the script gets a number either way.
    const CDorvain* unit = ArgDorvain(L, 1);
    const CGLDorvainProps* props = unit ? unit->GetProps() : nullptr;
    return PushInt(L, props ? props->attractionSlots : 0);
}

int LuaFunc_ChangeDorvainPlayerID(EScr::CLuaState* L) {
    // The answer is the id after the change. A script has to go on with that one, as the old id
    // may no longer name an entity.
    return PushID(L, ChangeEntityPlayer(ArgID(L, 1), ArgInt(L, 2)));
}

// Works in two passes, first collecting ids and then changing owners. Changing them during the
// walk would alter the very set of entities the iterator is going through.
int LuaFunc_ChangeAllEntitiesPlayerID(EScr::CLuaState* L) {
    const int32_t from = ArgInt(L, 1);
    const int32_t to = ArgInt(L, 2);
    // Checked before anything is touched: without a present target player no entity changes hands.
    if (!GetPresentPlayer(to))
        return 0;
    // Leaders first, each new one before the earlier ones; the others after.
    std::vector<uint32_t> leaders;
    std::vector<uint32_t> others;
    EGL::CPlayerEntityIterator it(from, 0u);
    while (it.Next()) {
        EGL::CGLEEntity& entity = *it.Current();
        if (IsNotSavedInMaps(entity))
            continue;
        // Inserting at the front reverses the leaders. If the walk meets leader 5, soldier 6,
        // leader 9 and building 10, the order of work becomes 9, 5, 6, 10.
        if (AskBool(&entity, KindQueries::IsLeader))
            leaders.insert(leaders.begin(), entity.GetID());
        else
            others.push_back(entity.GetID());
    }
    leaders.insert(leaders.end(), others.begin(), others.end());
    for (uint32_t id : leaders) {
        // Ids go stale on the way: a soldier that went over with its leader has been replaced, so
        // when its old id no longer finds an entity it is skipped here.
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        if (!entity)
            continue;
        // The merged list does not say which ids are leaders, so the question is asked again.
        if (AskBool(entity, KindQueries::IsLeader))
            ChangeLeaderPlayer(id, to);
        else
            EGL::ChangeEntityPlayer(id, to);
    }
    return 0;
}

int LuaFunc_CheckDorvainPlacement(EScr::CLuaState*) {
    ResolveAllBlockedDorvains();
    return 0;
}

int LuaFunc_MoveDorvain(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    if (!entity)
        return 0;
    EGL::C2DVector free;
    // The order leads to the free position found near arguments 2 and 3, not to the wanted point
    // itself; if none is found the entity gets no order. The event is made with new because it has
    // to outlive this call in the queue.
    if (FindFreePositionNear(*entity, {ArgFloat(L, 2), ArgFloat(L, 3)}, free))
        entity->QueueEvent(new EGL::CEventPosition(MovementEvents::WalkOrder, free), false);
    return 0;
}

int LuaFunc_GetNumberOfDorvains(EScr::CLuaState* L) {
    const int32_t player = ArgInt(L, 1);
    int32_t count = 0;
    if (const EGL::CGLEEntityManager* store = EGL::GetEntityManager()) {
        // Slots count from 1 and the highest used one is included; a slot may have no item. Player
        // 0 matches every owner: with two units of player 1 and three of player 2 the answer is 5
        // for player 0 and 2 for player 1.
        for (int32_t slot = 1; slot <= store->GetHighestUsedSlot(); ++slot) {
            const EGL::CGLEEntity* entity = store->GetSlot(slot).item;
            if (entity && entity->GetClassIdentifier() == CDorvain::ClassId &&
                (player == 0 || entity->GetPlayer() == player))
                ++count;
        }
    }
    return PushInt(L, count);
}

int LuaFunc_GetEntityDamage(EScr::CLuaState* L) {
    return AnswerIntOrNothing(L, BattleEvents::Damage);
}

int LuaFunc_GetEntityArmor(EScr::CLuaState* L) {
    return AnswerIntOrNothing(L, BattleEvents::Armor);
}

int LuaFunc_SetSpeedFactor(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* entity = ArgEntity(L, 1)) {
        EGL::CEventValueFloat event(EGL::EventId::SetSpeedFactor, ArgFloat(L, 2));
        entity->DispatchEvent(event);
    }
    return 0;
}

int LuaFunc_SetModelAndAnimSet(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    if (!entity)
        return 0;
    // Argument 3, the animation set, is applied before argument 2, the model. The idle event is
    // sent in between, so it goes out after the new set but while the entity still has its old
    // model.
    EGL::CEventValueInt animSet(UnitEvents::SetAnimSet, ArgInt(L, 3));
    entity->DispatchEvent(animSet);
    QN::CEvent idle(UnitEvents::GoIdle);
    entity->DispatchEvent(idle);
    entity->SetModel(ArgID(L, 2));
    return 0;
}

int LuaFunc_IsWorker(EScr::CLuaState* L) {
    return PushFlag(L, AskBool(ArgEntity(L, 1), KindQueries::IsWorker));
}

int LuaFunc_IsSerf(EScr::CLuaState* L) {
    return PushFlag(L, AskBool(ArgEntity(L, 1), KindQueries::IsSerf));
}

int LuaFunc_IsLeader(EScr::CLuaState* L) {
    return PushFlag(L, AskBool(ArgEntity(L, 1), KindQueries::IsLeader));
}

int LuaFunc_IsHero(EScr::CLuaState* L) {
    return PushFlag(L, AskBool(ArgEntity(L, 1), KindQueries::IsHero));
}

int LuaFunc_DorvainStand(EScr::CLuaState* L) {
    // Stand is queued on the entity itself, while the aggressive and defensive orders below go out
    // by id as commands to the game logic.
    if (EGL::CGLEEntity* entity = ArgEntity(L, 1))
        entity->QueueEvent(new QN::CEvent(BattleEvents::Stand), false);
    return 0;
}

int LuaFunc_DorvainAggressive(EScr::CLuaState* L) {
    PostEntityCommand(Commands::Aggressive, ArgID(L, 1));
    return 0;
}

int LuaFunc_DorvainDefend(EScr::CLuaState* L) {
    PostEntityCommand(Commands::Defensive, ArgID(L, 1));
    return 0;
}

int LuaFunc_GetDorvainsMotivation(EScr::CLuaState* L) {
    return PushNumber(L, AskFloat(ArgDorvain(L, 1), WorkerEvents::Motivation));
}

int LuaFunc_GetMerchantBuildingId(EScr::CLuaState* L) {
    // The answer goes straight to PushInt, so this leaves a number in every case, unlike the
    // functions built on AnswerIntOrNothing.
    return PushInt(L, AskInt(EGL::GetEntityFromLuaArg(L, 1), WorkerEvents::MerchantBuilding));
}

int LuaFunc_SentinelGetUrgency(EScr::CLuaState* L) {
    return AnswerIntOrNothing(L, HeroEvents::Urgency);
}

int LuaFunc_GetBattleSerfMaxSeconds(EScr::CLuaState* L) {
    // A rule of the whole game, hence no entity argument, with 0 when there are no rules.
    // GetBattleSerfSecondsLeft asks the single entity instead.
    const CLogicProperties* rules = GetLogicProperties();
    return PushInt(L, rules ? rules->battleSerfMaxSeconds : 0);
}

int LuaFunc_GetBattleSerfSecondsLeft(EScr::CLuaState* L) {
    return AnswerIntOrNothing(L, SerfEvents::BattleSerfSecondsLeft);
}

int LuaFunc_GetBlessCostByBlessCategory(EScr::CLuaState* L) {
    const CLogicProperties* rules = GetLogicProperties();
    // Either the rules or the category's record can be absent, and both cases lead to a cost of 0.
    const CLogicProperties::SBlessCategory* record = rules ? rules->FindBlessCategory(ArgID(L, 1)) : nullptr;
    return PushNumber(L, record ? record->requiredFaith : 0.0f);
}

int LuaFunc_GetMaximumFaith(EScr::CLuaState* L) {
    const CLogicProperties* rules = GetLogicProperties();
    return PushNumber(L, rules ? rules->maximumFaith : 0.0f);
}

namespace {

// The macros take the address of a body as a template argument, so the body must be declared above
// this array. Switching a record between QUERY and COMMAND changes which script states know the
// function.
EScr::CLuaFunctionEntry s_entityRecords[] = {
    QN_LOGIC_QUERY(IsDorvain),
    QN_LOGIC_QUERY(SetOnScreenInformation),
    QN_LOGIC_QUERY(GetCurrentTaskList),
    QN_LOGIC_QUERY(FillDorvainUpgradeCostsTable),
    QN_LOGIC_QUERY(FillSerfCostsTable),
    QN_LOGIC_COMMAND(DEBUG_UpgradeDorvain),
    QN_LOGIC_QUERY(GetAttractionLimitValueByEntityType),
    QN_LOGIC_QUERY(GetDorvainsAttractionLimitValue),
    QN_LOGIC_COMMAND(ChangeDorvainPlayerID),
    QN_LOGIC_COMMAND(ChangeAllEntitiesPlayerID),
    QN_LOGIC_COMMAND(CheckDorvainPlacement),
    QN_LOGIC_COMMAND(MoveDorvain),
    QN_LOGIC_QUERY(GetNumberOfDorvains),
    QN_LOGIC_QUERY(GetEntityDamage),
    QN_LOGIC_QUERY(GetEntityArmor),
    QN_LOGIC_COMMAND(SetSpeedFactor),
    QN_LOGIC_COMMAND(SetModelAndAnimSet),
    QN_LOGIC_QUERY(IsWorker),
    QN_LOGIC_QUERY(IsSerf),
    QN_LOGIC_QUERY(IsLeader),
    QN_LOGIC_QUERY(IsHero),
    QN_LOGIC_COMMAND(DorvainStand),
    QN_LOGIC_COMMAND(DorvainAggressive),
    QN_LOGIC_COMMAND(DorvainDefend),
    QN_LOGIC_QUERY(GetDorvainsMotivation),
    QN_LOGIC_QUERY(GetMerchantBuildingId),
    QN_LOGIC_QUERY(SentinelGetUrgency),
    QN_LOGIC_QUERY(GetBattleSerfMaxSeconds),
    QN_LOGIC_QUERY(GetBattleSerfSecondsLeft),
    QN_LOGIC_COMMAND(GetBlessCostByBlessCategory),
    QN_LOGIC_COMMAND(GetMaximumFaith),
};

}  // namespace

}  // namespace GGL
