/*
 * Carries script orders and questions to single entities, mostly leaders with their attached
 * soldiers. Orders take one of three routes: an event dispatched straight to the entity, a net
 * event posted through PostLogicCommand, or a direct call such as Kill. Questions ask the entity
 * through an event or read its attachments, which link leaders with soldiers and fighters with
 * barracks. The answer for an id that does not resolve depends on the function: some push 0,
 * others push nothing and leave the script with nil.
 */
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/LogicScriptSupport.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/scripting/LogicArgs.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"
#include "script/LuaValues.h"

// The "Logic" functions of groups of soldiers, abilities, thieves, unit
// costs and the global invulnerability.
namespace GGL {

namespace {

using namespace LogicArgs;

// Read from both ends: asked of a leader this kind gives its soldiers, asked of a soldier it gives
// the leader.
constexpr uint32_t AttachmentLeaderSoldier = 31;
// Also read from both ends: from the leader it leads to the barracks, from the building to the
// fighters attached there.
constexpr uint32_t AttachmentFighterBarracks = 42;

// Null both for an id that does not resolve and for an entity that is no leader, so callers need
// one test. Functions that call ArgEntity directly accept other entities too.
EGL::CGLEEntity* Leader(EScr::CLuaState* L) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return entity && IsLeader(*entity) ? entity : nullptr;
}

// The id goes out as given, without a lookup here, so a command is posted even when the entity no
// longer exists.
void PostEntityCommand(uint32_t commandId, uint32_t entity) {
    EGL::CNetEventEntityID command(commandId);
    command.entityId = entity;
    PostLogicCommand(command);
}

// Takes a temporary, so callers can build the event inside the call. It is passed by reference and
// keeps its derived type, but it dies when the calling statement ends, so a receiver must not hold
// on to it.
void Send(EGL::CGLEEntity& entity, QN::CEvent&& event) {
    entity.DispatchEvent(event);
}

// Sends a position near (x, y) that the leader can reach; nothing without one.
void SendFreePosition(EScr::CLuaState* L, uint32_t eventId) {
    // The event carries the position that was found, not the one the script asked for. The leader
    // is tested first because the search dereferences it.
    EGL::CGLEEntity* leader = ArgEntity(L, 1);
    EGL::C2DVector free;
    if (leader && FindFreePositionNear(*leader, {EScr::LuaGetFloat(L, 2), EScr::LuaGetFloat(L, 3)}, free))
        Send(*leader, EGL::CEventPosition(eventId, free));
}

// The answer to an integer query; no result when the id does not resolve.
int QueryOrNothing(EScr::CLuaState* L, uint32_t eventId) {
    // Returning 0 tells Lua that nothing was pushed, so the script gets nil where QueryOrZero
    // would give it a 0.
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return entity ? PushNumber(L, AskInt(entity, eventId)) : 0;
}

// Gives the script a number in both cases, at the price that an id that does not resolve looks the
// same as a real answer of 0.
int QueryOrZero(EScr::CLuaState* L, uint32_t eventId) {
    EGL::CGLEEntity* entity = ArgEntity(L, 1);
    return PushNumber(L, entity ? AskInt(entity, eventId) : 0);
}

// Type 0 means no type and is not handed to the upgrade manager. It gives category 0, and so does
// a player without a manager.
uint32_t CategoryOfUnitType(CPlayerStatus* status, uint32_t type) {
    const CUpgradeManager* units = UnitUpgrades(status);
    return units && type != 0 ? units->GetCategoryOfType(type) : 0;
}

}  // namespace

// Goes from category to type to cost: the player's manager turns the category in argument 2 into a
// type, and the cost of that type goes into the script's table at argument 3. The result count is
// 0 because the answer travels in that table. Without a manager or a type, FillCostTable still
// runs, with a null cost.
int LuaFunc_FillLeaderCostsTable(EScr::CLuaState* L) {
    const CUpgradeManager* units = UnitUpgrades(ArgPlayer(L, 1));
    const uint32_t type = units ? units->GetTypeOfCategory(static_cast<uint32_t>(EScr::LuaGetInt(L, 2))) : 0;
    FillCostTable(L, 3, type != 0 ? GetDorvainCostOfType(type) : nullptr);
    return 0;
}

int LuaFunc_GetGlobalInvulnerability(EScr::CLuaState* L) {
    const CGLGameLogic* logic = GetGameLogic();
    return PushNumber(L, logic && logic->GetGlobalInvulnerability() ? 1 : 0);
}

// Any nonzero number switches it on, so 2 works as well as 1. Without a game logic the call does
// nothing.
int LuaFunc_SetGlobalInvulnerability(EScr::CLuaState* L) {
    if (CGLGameLogic* logic = GetGameLogic())
        logic->SetGlobalInvulnerability(EScr::LuaGetInt(L, 1) != 0);
    return 0;
}

// Posted as a command and not dispatched to the leader, so the script is not told whether a
// soldier was gained.
int LuaFunc_LeaderGetOneSoldier(EScr::CLuaState* L) {
    PostEntityCommand(Commands::LeaderGetOneSoldier, static_cast<uint32_t>(EScr::LuaGetInt(L, 1)));
    return 0;
}

int LuaFunc_LeaderReleaseOneSoldier(EScr::CLuaState* L) {
    PostEntityCommand(Commands::LeaderReleaseOneSoldier, static_cast<uint32_t>(EScr::LuaGetInt(L, 1)));
    return 0;
}

// Builds its own command because PostEntityCommand carries only an id, and the formation number
// has to travel with it.
int LuaFunc_LeaderChangeFormationType(EScr::CLuaState* L) {
    EGL::CNetEventEntityIDAndInteger command(Commands::ChangeFormation);
    command.entityId = ArgID(L, 1);
    command.value = EScr::LuaGetInt(L, 2);
    PostLogicCommand(command);
    return 0;
}

// The territory is set by two events, first the centre and then the radius. The centre is used
// exactly as given, without the search for a free position that patrols go through.
int LuaFunc_LeaderSetTerritory(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* leader = ArgEntity(L, 1)) {
        Send(*leader, EGL::CEventPosition(MovementEvents::SetTerritoryCenter,
                                          {EScr::LuaGetFloat(L, 2), EScr::LuaGetFloat(L, 3)}));
        Send(*leader, EGL::CEventValueFloat(MovementEvents::SetTerritoryRadius, EScr::LuaGetFloat(L, 4)));
    }
    return 0;
}

// Only a moving entity gets the order. The cast turns a null pointer into null, so an id that does
// not resolve ends the same way. The target travels as an id and is not looked up here.
int LuaFunc_GroupAttack(EScr::CLuaState* L) {
    if (auto* leader = dynamic_cast<EGL::CMovingEntity*>(ArgEntity(L, 1)))
        Send(*leader, EGL::CEvent1Entity(BattleEvents::Attack, static_cast<uint32_t>(EScr::LuaGetInt(L, 2))));
    return 0;
}

// Unlike GroupAttack this has no test for a moving entity, so whatever argument 1 resolves to
// receives the event.
int LuaFunc_GroupGuard(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* leader = ArgEntity(L, 1))
        Send(*leader, EGL::CEvent1Entity(BattleEvents::Guard, static_cast<uint32_t>(EScr::LuaGetInt(L, 2))));
    return 0;
}

int LuaFunc_GroupDefend(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* leader = ArgEntity(L, 1))
        Send(*leader, QN::CEvent(BattleEvents::Defend));
    return 0;
}

int LuaFunc_GroupStand(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* leader = ArgEntity(L, 1))
        Send(*leader, QN::CEvent(BattleEvents::Stand));
    return 0;
}

// A point for which no free position is found is dropped without a sign to the script. The same
// holds for GroupAddPatrolPoint, which differs only in the event it sends.
int LuaFunc_GroupPatrol(EScr::CLuaState* L) {
    SendFreePosition(L, BattleEvents::Patrol);
    return 0;
}

int LuaFunc_GroupAddPatrolPoint(EScr::CLuaState* L) {
    SendFreePosition(L, BattleEvents::AddPatrolPoint);
    return 0;
}

// Sends the move first and settles the facing afterwards. Argument 4 is an angle in degrees, or -1
// for no fixed facing: 90 is stored as about 1.57 radians, while -1 only switches the use of the
// target orientation off.
int LuaFunc_GroupAttackMove(EScr::CLuaState* L) {
    auto* leader = dynamic_cast<EGL::CMovingEntity*>(ArgEntity(L, 1));
    EGL::C2DVector free;
    // Without a free position the whole order is dropped, facing included, so an earlier
    // orientation setting stays as it was.
    if (!leader || !FindFreePositionNear(*leader, {EScr::LuaGetFloat(L, 2), EScr::LuaGetFloat(L, 3)}, free))
        return 0;
    Send(*leader, EGL::CEventPosition(BattleEvents::AttackMove, free));
    const float orientation = EScr::LuaGetFloat(L, 4);
    // Here -1 is a marker and not an angle. A float holds it exactly, so the plain comparison
    // works. A script that wants this heading can pass 359.
    if (orientation == -1.0f) {
        Send(*leader, EGL::CEventValueBool(BattleEvents::SetUsingTargetOrientation, false));
        return 0;
    }
    // The angle is stored before the event switches its use on, so whoever handles the event
    // already finds the new value.
    leader->SetTargetOrientation(orientation * EGL::DegreesToRadians);
    Send(*leader, EGL::CEventValueBool(BattleEvents::SetUsingTargetOrientation, true));
    return 0;
}

// Kills the soldiers first and the leader last. Each soldier is looked up by id just before its
// turn, so one that is already gone is skipped.
int LuaFunc_DestroyGroupByLeader(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = Leader(L);
    if (!leader)
        return 0;
    // Killing a soldier cuts its link: the list is taken first.
    for (uint32_t soldierId : AttachedEntities(*leader, AttachmentLeaderSoldier))
        if (EGL::CGLEEntity* soldier = EGL::GetEntityByID(soldierId))
            soldier->Kill(false);
    leader->Kill(false);
    return 0;
}

// An entity that is no leader gives no result at all, so the script sees nil and not command 0.
int LuaFunc_LeaderGetCurrentCommand(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = Leader(L);
    return leader ? PushNumber(L, AskInt(leader, BattleEvents::CurrentCommand)) : 0;
}

// Counts the soldiers attached now. A leader without soldiers and an entity that is no leader both
// read 0; GetSoldiersAttachedToLeader can tell them apart, since it returns nothing for the
// second.
int LuaFunc_LeaderGetNumberOfSoldiers(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = Leader(L);
    return PushNumber(L, leader ? static_cast<double>(AttachedEntities(*leader, AttachmentLeaderSoldier).size()) : 0.0);
}

int LuaFunc_GetSoldiersAttachedToLeader(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = Leader(L);
    return leader ? PushIDList(L, AttachedEntities(*leader, AttachmentLeaderSoldier)) : 0;
}

// Asks for the limit of the soldier attachment, not for the number in use. There is no leader
// test, so the question goes to any entity that resolves.
int LuaFunc_LeaderGetMaxNumberOfSoldiers(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = ArgEntity(L, 1);
    return PushNumber(L, leader ? AskAttachmentInt(*leader, AttachmentEvents::GetLimit, AttachmentLeaderSoldier) : 0);
}

// The soldier test matters because the attachment is read from both ends: asked of a leader, the
// same lookup could hand back one of its soldiers as if it were the leader.
int LuaFunc_SoldierGetLeaderEntityID(EScr::CLuaState* L) {
    EGL::CGLEEntity* soldier = ArgEntity(L, 1);
    const bool isSoldier = soldier && IsSoldier(*soldier);
    EGL::PushEntityID(L, isSoldier ? FirstAttached(*soldier, AttachmentLeaderSoldier) : 0);
    return 1;
}

int LuaFunc_LeaderGetBarrack(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = ArgEntity(L, 1);
    EGL::PushEntityID(L, leader ? FirstAttached(*leader, AttachmentFighterBarracks) : 0);
    return 1;
}

// Reads the barracks attachment from the building's side and reports only the first entry, even
// when several fighters are attached. The empty list for a missing building lets one test cover
// both cases that give 0.
int LuaFunc_GetLeaderTrainingAtBuilding(EScr::CLuaState* L) {
    EGL::CGLEEntity* building = ArgEntity(L, 1);
    const std::vector<uint32_t> trained =
        building ? AttachedEntities(*building, AttachmentFighterBarracks) : std::vector<uint32_t>{};
    EGL::PushEntityID(L, trained.empty() ? 0 : trained.front());
    return 1;
}

int LuaFunc_LeaderGetNearbyBarracks(EScr::CLuaState* L) {
    return QueryOrZero(L, BattleEvents::NearestBarracks);
}

int LuaFunc_LeaderGetSoldiersType(EScr::CLuaState* L) {
    return QueryOrZero(L, BattleEvents::SoldierType);
}

// Works in two steps: the leader names the type of its soldiers, then the manager of the leader's
// own player turns that type into a category. The script passes no player.
int LuaFunc_LeaderGetSoldierUpgradeCategory(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = ArgEntity(L, 1);
    if (!leader)
        return PushNumber(L, 0);
    const uint32_t soldierType = static_cast<uint32_t>(AskInt(leader, BattleEvents::SoldierType));
    // A leader of an absent player (a neutral one) has no manager to ask.
    return PushNumber(L, CategoryOfUnitType(GetPresentPlayer(leader->GetPlayer()), soldierType));
}

// Does the second step of the function above alone, for a script that knows the player and the
// soldier type but has no leader to ask.
int LuaFunc_LeaderGetUpgradeCategoryFromSoldierType(EScr::CLuaState* L) {
    return PushNumber(L, CategoryOfUnitType(ArgPlayer(L, 1), static_cast<uint32_t>(EScr::LuaGetInt(L, 2))));
}

// The upkeep is asked for as a float, so QueryOrZero, which asks for an integer, would not fit.
int LuaFunc_LeaderGetUpkeepCost(EScr::CLuaState* L) {
    EGL::CGLEEntity* leader = ArgEntity(L, 1);
    return PushNumber(L, leader ? static_cast<double>(AskFloat(leader, BattleEvents::LeaderUpkeep)) : 0.0);
}

// This query and the three after it return nothing when the id does not resolve, so a script has
// to expect nil once the entity is gone.
int LuaFunc_GetCamouflageDuration(EScr::CLuaState* L) {
    return QueryOrNothing(L, HeroEvents::CamouflageDuration);
}

int LuaFunc_GetCamouflageTimeLeft(EScr::CLuaState* L) {
    return QueryOrNothing(L, HeroEvents::CamouflageLeft);
}

int LuaFunc_GetRangedEffectDuration(EScr::CLuaState* L) {
    return QueryOrNothing(L, HeroEvents::RangedEffectDuration);
}

int LuaFunc_GetRangedEffectTimeLeft(EScr::CLuaState* L) {
    return QueryOrNothing(L, HeroEvents::RangedEffectTimeLeft);
}

int LuaFunc_GetCannonProgress(EScr::CLuaState* L) {
    return QueryOrZero(L, BuildingEvents::CannonProgress);
}

// Returns two values in the order they are pushed, the type and then the amount. An id that does
// not resolve gives 0 and 0, so the result count stays 2.
int LuaFunc_GetStolenResourceInfo(EScr::CLuaState* L) {
    EGL::CGLEEntity* thief = ArgEntity(L, 1);
    PushNumber(L, thief ? AskInt(thief, SabotageEvents::StolenType) : 0);
    PushNumber(L, thief ? AskInt(thief, SabotageEvents::StolenAmount) : 0);
    return 2;
}

namespace {

// FillSoldierCostsTable runs the same function as FillLeaderCostsTable. This works because the
// lookup starts from whatever category the script passes, so a change to that function affects
// both names.
EScr::CLuaFunctionEntry s_militaryRecords[] = {
    QN_LOGIC_QUERY_AS(FillLeaderCostsTable, FillLeaderCostsTable),
    QN_LOGIC_QUERY_AS(FillSoldierCostsTable, FillLeaderCostsTable),
    QN_LOGIC_COMMAND(GetGlobalInvulnerability),
    QN_LOGIC_COMMAND(SetGlobalInvulnerability),
    QN_LOGIC_COMMAND(LeaderGetOneSoldier),
    QN_LOGIC_COMMAND(LeaderReleaseOneSoldier),
    QN_LOGIC_COMMAND(LeaderChangeFormationType),
    QN_LOGIC_COMMAND(LeaderSetTerritory),
    QN_LOGIC_COMMAND(GroupAttack),
    QN_LOGIC_COMMAND(GroupGuard),
    QN_LOGIC_COMMAND(GroupDefend),
    QN_LOGIC_COMMAND(GroupStand),
    QN_LOGIC_COMMAND(GroupPatrol),
    QN_LOGIC_COMMAND(GroupAddPatrolPoint),
    QN_LOGIC_COMMAND(GroupAttackMove),
    QN_LOGIC_COMMAND(DestroyGroupByLeader),
    QN_LOGIC_QUERY(LeaderGetCurrentCommand),
    QN_LOGIC_QUERY(LeaderGetNumberOfSoldiers),
    QN_LOGIC_COMMAND(GetSoldiersAttachedToLeader),
    QN_LOGIC_QUERY(LeaderGetMaxNumberOfSoldiers),
    QN_LOGIC_QUERY(SoldierGetLeaderEntityID),
    QN_LOGIC_QUERY(LeaderGetBarrack),
    QN_LOGIC_QUERY(GetLeaderTrainingAtBuilding),
    QN_LOGIC_QUERY(LeaderGetNearbyBarracks),
    QN_LOGIC_QUERY(LeaderGetSoldiersType),
    QN_LOGIC_QUERY(LeaderGetSoldierUpgradeCategory),
    QN_LOGIC_QUERY(LeaderGetUpgradeCategoryFromSoldierType),
    QN_LOGIC_QUERY(LeaderGetUpkeepCost),
    QN_LOGIC_QUERY(GetCamouflageDuration),
    QN_LOGIC_QUERY(GetCamouflageTimeLeft),
    QN_LOGIC_QUERY(GetRangedEffectDuration),
    QN_LOGIC_QUERY(GetRangedEffectTimeLeft),
    QN_LOGIC_QUERY(GetCannonProgress),
    QN_LOGIC_QUERY(GetStolenResourceInfo),
};

}  // namespace

}  // namespace GGL
