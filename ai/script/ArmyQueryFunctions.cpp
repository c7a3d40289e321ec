// The "AI" functions that read an army: its position, rode, members and
// enemy. A failed argument check answers 0 for every number due.
#include "ai/script/ScriptTable.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/TargetFinder.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GAI {

namespace {

// Returns 1, the number of results Lua is to take from the stack, so a function can end with
// "return PushInt(...)".
int PushInt(EScr::CLuaState* L, int32_t value) {
    EScr::LuaPushInt(L, value);
    return 1;
}

int PushNumber(EScr::CLuaState* L, double value) {
    EScr::LuaPushDouble(L, value);
    return 1;
}

// The army's usable target record; null without one.
CEntity* TargetOf(const CArmyFighting* army) {
    // Accepts a null army, so the result of ScriptArgs::Army can be passed in directly and one
    // null test covers both a failed argument and a missing target.
    return army ? army->GetFormation().GetTarget().GetRecord() : nullptr;
}

// Any state but Idle counts, whatever stage the refresh has reached.
bool IsRefreshing(const CEntityDynamic& leader) {
    return leader.GetRefresh().GetState() != CEntityComponentRefresh::Idle;
}

// A member of the army's lines refreshes, or a leader of the army that left
// its line to refill (it joins again once idle).
bool IsRefreshing(CArmyFighting& army, uint32_t slot) {
    // An empty place is null and does not end a line, so every place of every line is looked at.
    for (int line = 0; line < CLine::Count; ++line) {
        for (int index = 0; index < CLine::SlotCount; ++index) {
            const CEntityDynamic* member = army.GetFormation().GetLine(line).Get(index);
            if (member && IsRefreshing(*member))
                return true;
        }
    }
    // A leader outside the lines is tied to the army only by its slot, hence the search through
    // all leaders of the player. Leaders still in a line come up a second time, which does not
    // change the answer. The cast below relies on this list holding dynamic records only.
    for (const CEntity* entry : army.GetOwner()->GetEntityLists().Get(CPlayerComponentEntityLists::Leaders)) {
        const auto* leader = static_cast<const CEntityDynamic*>(entry);
        if (leader->GetArmySlot() == slot && IsRefreshing(*leader))
            return true;
    }
    return false;
}

}  // namespace

int LuaFunc_Army_GetWaypointRuns(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_GetWaypointRuns");
    return PushInt(L, army ? army->GetFormation().GetWaypoints().GetRuns() : 0);
}

// The answer 0 means either a failed argument check or an army without a target; the script cannot
// tell them apart.
int LuaFunc_Army_GetEntityIdOfEnemy(EScr::CLuaState* L) {
    const CEntity* target = TargetOf(ScriptArgs::Army(L, 1, 2, "Army_GetEntityIdOfEnemy"));
    return PushInt(L, target ? static_cast<int32_t>(target->GetEntityId()) : 0);
}

int LuaFunc_Army_GetPlayerIdOfEnemy(EScr::CLuaState* L) {
    const CEntity* target = TargetOf(ScriptArgs::Army(L, 1, 2, "Army_GetPlayerIdOfEnemy"));
    return PushInt(L, target ? static_cast<int32_t>(target->GetPlayerId()) : 0);
}

// Leaves two results, x and y, in world units. The position is that of the formation's deployment,
// not an average over the members, so leaders on the march may be elsewhere.
int LuaFunc_Army_GetPosition(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_GetPosition");
    const CVector cell = army ? army->GetFormation().GetDeployment().GetPosition() : CVector{0.0f, 0.0f};
    EScr::LuaPushDouble(L, GridToWorld(cell.x));
    EScr::LuaPushDouble(L, GridToWorld(cell.y));
    return 2;
}

// The rode is held in grid cells and turned into world units for the script.
int LuaFunc_Army_GetAnchorRodeLength(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_GetAnchorRodeLength");
    return PushNumber(L, army ? GridToWorld(army->GetAnchor().GetRodeLength()) : 0.0);
}

// Gives 0 for a failed argument check, 1 for an army without a target and otherwise the distance
// in world units. A script should not take the 1 for a measured distance.
int LuaFunc_Army_GetDistanceBetweenAnchorAndEnemy(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_GetDistanceBetweenAnchorAndEnemy");
    if (!army)
        return PushNumber(L, 0.0);
    const CEntity* target = TargetOf(army);
    if (!target)
        return PushNumber(L, 1.0);
    // The length is taken in cells and converted afterwards: a target 3 cells to one side and 4
    // cells up is 5 cells away, and those 5 are turned into world units. The anchor's position is
    // used whether or not the army is anchored.
    const CVector anchor = army->GetAnchor().GetPosition().GetPosition();
    return PushNumber(L, GridToWorld(Length(Difference(target->GetPosition(), anchor))));
}

// Searches around the point given by the script, not around the army, which supplies only the
// player whose enemies are meant. The enemy found is returned and does not become the army's
// target.
int LuaFunc_Army_SearchClosestEnemy(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_SearchClosestEnemy");
    CVector cell;
    float range = 0.0f;
    if (!army || !ScriptArgs::Cell(L, 3, "Army_SearchClosestEnemy", cell.x) ||
        !ScriptArgs::Cell(L, 4, "Army_SearchClosestEnemy", cell.y) ||
        !ScriptArgs::Cell(L, 5, "Army_SearchClosestEnemy", range))
        return PushInt(L, 0);
    // The army's current target acts as a gate: without one the answer is 0 and no search is made,
    // even if an enemy stands at the given point.
    if (!TargetOf(army))
        return PushInt(L, 0);
    const uint32_t player = army->GetOwner()->GetPlayerId();
    const CEntity* enemy = CTargetFinder::GetInstance().FindEnemy(cell, player, range, true);
    return PushInt(L, enemy ? static_cast<int32_t>(enemy->GetEntityId()) : 0);
}

int LuaFunc_Army_GetNumberOfTroops(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_GetNumberOfTroops");
    return PushInt(L, army ? static_cast<int32_t>(army->GetFormation().GetMemberCount()) : 0);
}

int LuaFunc_Army_GetOccupancyRate(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_GetOccupancyRate");
    if (!army)
        return PushInt(L, 0);
    // The count is multiplied by 100 before the division; the other way round, any army short of
    // full would come out as 0. The division relies on a capacity above zero.
    const CFormation& formation = army->GetFormation();
    // Whole percent, cut: 3 of 8 is 37.
    return PushInt(L, static_cast<int32_t>(formation.GetMemberCount() * 100 / formation.GetCapacity()));
}

// The slot is read again as a plain number because the army lookup hands back only the army. It is
// used only once that lookup has accepted it, so a negative slot never reaches the cast. The
// result is a Lua boolean, not a number as in the other queries.
int LuaFunc_Army_IsRefreshing(EScr::CLuaState* L) {
    const int32_t slot = ScriptArgs::Int(L, 2);
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_IsRefreshing");
    EScr::LuaPushBool(L, army && IsRefreshing(*army, static_cast<uint32_t>(slot)) ? 1 : 0);
    return 1;
}

}  // namespace GAI

namespace {

// A query missing from this list is compiled but not entered for scripts.
EScr::CLuaFunctionEntry s_records[] = {
    QN_AI_FUNCTION(Army_GetWaypointRuns),
    QN_AI_FUNCTION(Army_GetEntityIdOfEnemy),
    QN_AI_FUNCTION(Army_GetPlayerIdOfEnemy),
    QN_AI_FUNCTION(Army_GetPosition),
    QN_AI_FUNCTION(Army_GetAnchorRodeLength),
    QN_AI_FUNCTION(Army_GetDistanceBetweenAnchorAndEnemy),
    QN_AI_FUNCTION(Army_SearchClosestEnemy),
    QN_AI_FUNCTION(Army_GetNumberOfTroops),
    QN_AI_FUNCTION(Army_GetOccupancyRate),
    QN_AI_FUNCTION(Army_IsRefreshing),
};

}  // namespace
