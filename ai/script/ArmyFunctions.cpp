// The "AI" functions that steer an army, named by player and army slot 0-9:
// its anchor, waypoints, tolerance, layout and aggression and the leaders
// bought for it; and the switch that takes a leader out of the army's hands.
#include "ai/script/ScriptTable.h"

#include "ai/Army.h"
#include "ai/ArmySearch.h"
#include "ai/EntityDynamic.h"
#include "ai/EntityKinds.h"
#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <array>
#include <vector>

namespace GAI {

namespace {

// Grid cells of the scatter levels 0-5.
constexpr std::array<float, 6> ScatterCells{5.0f, 10.0f, 15.0f, 20.0f, 30.0f, 300.0f};

// The direction Army_SetAnchor gives to anchor and deployment, as the script passes only a
// position.
const CVector East{1.0f, 0.0f};

}  // namespace

// Stores the cell where the entity stands at the time of the call, not the entity itself, so the
// waypoint stays put if the entity later moves or dies.
int LuaFunc_Army_AddWaypoint(EScr::CLuaState* L) {
    const uint32_t entity = static_cast<uint32_t>(ScriptArgs::Int(L, 3));
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_AddWaypoint");
    if (!army)
        return 0;
    // The id comes straight from the script, so it is tested before its position is asked for. An
    // unknown id adds no waypoint.
    if (!IsEntityValid(entity)) {
        ScriptArgs::Error("Army_AddWaypoint", "the waypoint's entity does not exist");
        return 0;
    }
    CVector cell;
    GetEntityGridPosition(entity, cell.x, cell.y);
    CDeployment waypoint;
    waypoint.SetPosition(cell);
    army->GetFormation().GetWaypoints().Add(waypoint);
    return 0;
}

// The callback is given as the name of a script function, not as a function value. A missing name
// is reported and leaves the callback set before in place.
int LuaFunc_Army_SetWaypointCallback(EScr::CLuaState* L) {
    const char* name = ScriptArgs::String(L, 3);
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_SetWaypointCallback");
    if (!army)
        return 0;
    if (!name) {
        ScriptArgs::Error("Army_SetWaypointCallback", "the callback is not a function name");
        return 0;
    }
    army->GetFormation().GetWaypoints().SetCallback(name);
    return 0;
}

int LuaFunc_Army_ClearWaypoints(EScr::CLuaState* L) {
    if (CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_ClearWaypoints"))
        army->GetFormation().GetWaypoints().Clear();
    return 0;
}

// Takes x, y and rode length as arguments 3 to 5. They are all checked before the army is touched,
// so a bad rode length cannot leave a half-moved anchor behind.
int LuaFunc_Army_SetAnchor(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_SetAnchor");
    CVector cell;
    float rode = 0.0f;
    if (!army || !ScriptArgs::Cell(L, 3, "Army_SetAnchor", cell.x) || !ScriptArgs::Cell(L, 4, "Army_SetAnchor", cell.y) ||
        !ScriptArgs::Cell(L, 5, "Army_SetAnchor", rode))
        return 0;
    CAnchor& anchor = army->GetAnchor();
    anchor.GetPosition().SetPosition(cell);
    anchor.GetPosition().SetDirection(East);
    // The deployment moves along with the anchor. Army_GetPosition reads the deployment, so it
    // answers the new anchor position right after this call.
    CDeployment& deployment = army->GetFormation().GetDeployment();
    deployment.SetPosition(cell);
    deployment.SetDirection(East);
    anchor.SetRodeLength(rode);
    // Army_BuyLeader looks at this flag: only an anchored army has its recruiting building picked
    // by distance.
    anchor.SetAnchored(true);
    return 0;
}

// There is no switch argument, so this call can only turn the behaviour on.
int LuaFunc_Army_BeAlwaysAggressive(EScr::CLuaState* L) {
    if (CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_BeAlwaysAggressive"))
        army->SetAlwaysAggressive();
    return 0;
}

// Unlike most functions here it takes an entity, not a player and slot: argument 1 is the leader
// and argument 2 the switch, where any number but 0 means on. Serfs are refused with an error.
int LuaFunc_Army_EnableLeaderAi(EScr::CLuaState* L) {
    const bool on = ScriptArgs::Int(L, 2) != 0;
    CEntityDynamic* record = ScriptArgs::DynamicRecord(L, 1, "Army_EnableLeaderAi");
    if (!record)
        return 0;
    if (record->IsSerf()) {
        ScriptArgs::Error("Army_EnableLeaderAi", "the entity is no leader");
        return 0;
    }
    record->SetLeaderAiEnabled(on);
    // Only switching off invalidates the record's position; switching on leaves it as it was.
    if (!on)
        record->InvalidatePosition();
    return 0;
}

// The level is an index into ScatterCells: level 2 sets a radius of 15 cells and level 5 one of
// 300, while level 6 lies past the table and is dropped without an error. The entries are grid
// cells already and need no conversion.
int LuaFunc_Army_SetScatterTolerance(EScr::CLuaState* L) {
    const int32_t level = ScriptArgs::Int(L, 3);
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_SetScatterTolerance");
    // Other levels leave the tolerance as it is.
    if (army && level >= 0 && level < static_cast<int32_t>(ScatterCells.size()))
        army->GetFormation().GetConcentration().SetRadius(ScatterCells[static_cast<size_t>(level)]);
    return 0;
}

// Changes the length alone: the anchor's position and its anchored flag stay as they are, so an
// army without an anchor does not get one here.
int LuaFunc_Army_SetAnchorRodeLength(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_SetAnchorRodeLength");
    float rode = 0.0f;
    if (army && ScriptArgs::Cell(L, 3, "Army_SetAnchorRodeLength", rode))
        army->GetAnchor().SetRodeLength(rode);
    return 0;
}

// The size goes to the formation as its layout number. Values other than 0 and 1 change nothing
// and report nothing.
int LuaFunc_Army_SetSize(EScr::CLuaState* L) {
    const int32_t size = ScriptArgs::Int(L, 3);
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_SetSize");
    if (army && (size == 0 || size == 1))
        army->GetFormation().SetLayout(static_cast<uint32_t>(size));
    return 0;
}

// The script names the leader type to buy ("LeaderSword", ...). A foundry
// gets the cannon type; a barracks, archery or stable reads an upgrade
// category, so it gets the player's unit category that holds the type and
// trains the player's current level of it.
int LuaFunc_Army_BuyLeader(EScr::CLuaState* L) {
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Army_BuyLeader");
    // Type 0 stands for every failed check. Without an army the type argument is not even looked
    // at.
    const uint32_t type = army ? ScriptArgs::EntityType(L, 3, "Army_BuyLeader") : 0;
    if (type == 0)
        return 0;
    // The buildings that recruit the type; none, nothing is bought.
    const auto list = CPlayerComponentEntityLists::ListOfKind(GetTroopKind(type));
    if (list == CPlayerComponentEntityLists::ListCount)
        return 0;
    const std::vector<CEntity*>& buildings = army->GetOwner()->GetEntityLists().Get(list);
    if (buildings.empty())
        return 0;
    const CAnchor& anchor = army->GetAnchor();
    // An anchored army recruits at the building nearest its anchor, so the new leader has a short
    // way to it. Without an anchor the first building of the list serves. The list is not empty at
    // this point, which front() needs.
    const CEntity* building =
        anchor.IsAnchored() ? FindNearestRecord(buildings, anchor.GetPosition().GetPosition()) : buildings.front();
    const uint32_t buildingId = building->GetEntityId();
    // There is no second choice: if the chosen building is unfinished, nothing is ordered, even
    // when a finished one stands farther away. The script has to call again later.
    if (IsBuildingUnfinished(buildingId))
        return 0;
    const uint32_t player = army->GetOwner()->GetPlayerId();
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    // Cannons branch off before the category lookup, so a cannon type needs no unit upgrade
    // category.
    if (EGL::IsTypeInCategory(type, GGL::CategoryCannon.GetID())) {
        QN::Log("Computer player %u's army %d orders a unit of %s at building %u.\n", player, army->GetSlot(),
                types->GetNameByID(type), buildingId);
        BuildCannon(type, buildingId);
        return 0;
    }
    const uint32_t category = GetUpgradeCategoryOfUnitType(static_cast<int32_t>(player), type);
    if (category == 0) {
        QN::Log("Script error: AI.Army_BuyLeader: player %u has no unit upgrade category of %s\n", player,
                types->GetNameByID(type));
        return 0;
    }
    QN::Log("Computer player %u's army %d orders a unit of %s at building %u.\n", player, army->GetSlot(),
            types->GetNameByID(type), buildingId);
    // The order carries only the category and the building, not the army's slot. The leader is not
    // put into the army here; that takes a separate step such as the Entity_Connect functions.
    BuyLeader(category, buildingId);
    return 0;
}

}  // namespace GAI

namespace {

// Lists the functions by the part of their name after LuaFunc_. A new function needs its entry
// here as well. The unnamed namespace lets each script file have its own s_records.
EScr::CLuaFunctionEntry s_records[] = {
    QN_AI_FUNCTION(Army_AddWaypoint),
    QN_AI_FUNCTION(Army_SetWaypointCallback),
    QN_AI_FUNCTION(Army_ClearWaypoints),
    QN_AI_FUNCTION(Army_SetAnchor),
    QN_AI_FUNCTION(Army_BeAlwaysAggressive),
    QN_AI_FUNCTION(Army_EnableLeaderAi),
    QN_AI_FUNCTION(Army_SetScatterTolerance),
    QN_AI_FUNCTION(Army_SetAnchorRodeLength),
    QN_AI_FUNCTION(Army_SetSize),
    QN_AI_FUNCTION(Army_BuyLeader),
};

}  // namespace
