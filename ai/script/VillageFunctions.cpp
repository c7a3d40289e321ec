// The "Village_*" functions of the script table "AI": a computer player's
// construction, upgrade and research queues, its serfs and its rebuilding.

#include "ai/AgentResearch.h"
#include "ai/EntityKinds.h"
#include "ai/EntityStatic.h"
#include "ai/LogicQueries.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "ai/script/ScriptTable.h"
#include "core/IDManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/game/TechnologyServices.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <cmath>
#include <cstdio>

namespace GAI {

namespace {

// What a saved game accepts as a cell or a radius limit: a script must not
// leave a village that its own save cannot load.
constexpr float MaxCell = 1.0e6f;

// The format must hold exactly one floating-point conversion such as %g or %.0f, since the value
// is passed as a double. Text beyond 95 characters is cut off by snprintf.
void ErrorWithNumber(const char* function, const char* format, double value) {
    char what[96];
    std::snprintf(what, sizeof what, format, value);
    ScriptArgs::Error(function, what);
}

// Scripts name entity types by number; only a type of the game's table
// that has props reaches the queues.
bool IsKnownEntityType(int32_t type, const char* function) {
    // The error is already logged when this returns false, so callers just stop.
    return ScriptArgs::KnownEntityType(type, function) != 0;
}

// The research states look technologies up by id - 1.
bool IsKnownTechnology(int32_t technology, const char* function) {
    // Testing the sign first keeps 0 and negative ids away from the lookup; id 0 would also have
    // no place in a table indexed by id - 1.
    if (technology > 0 && GGL::GetTechnologyServices().GetTechnology(static_cast<uint32_t>(technology)))
        return true;
    ErrorWithNumber(function, "technology %.0f is unknown", technology);
    return false;
}

// Both ends belong to the range: 1,000,000 and -1,000,000 are accepted. NaN and infinities are
// not.
bool IsStorableCell(float cell) {
    return std::isfinite(cell) && std::fabs(cell) <= MaxCell;
}

// A length from a script in whole cells; NaN reads 0, the rest saturates.
int32_t WholeCells(float worldUnits) {
    return EScr::LuaNumberToInt(WorldToGrid(worldUnits));
}

// Argument 1 is the player in these functions. Null means that the error is already logged, so
// callers return without another message.
CVillage* Village(EScr::CLuaState* L, const char* function) {
    CPlayer* player = ScriptArgs::Player(L, 1, function);
    return player ? &player->GetVillage() : nullptr;
}

}  // namespace

int LuaFunc_Village_LimitExpansionRadius(EScr::CLuaState* L) {
    CVillage* village = Village(L, "Village_LimitExpansionRadius");
    const float radius = ScriptArgs::Float(L, 2);
    if (!village)
        return 0;
    const int32_t cells = WholeCells(radius);
    // The test runs on the converted cells, not on the world units of the argument. An infinite
    // radius saturates far above MaxCell and is refused here, while the message shows the radius
    // as the script gave it.
    if (cells < 0 || static_cast<float>(cells) > MaxCell) {
        ErrorWithNumber("Village_LimitExpansionRadius", "radius %g is out of range", radius);
        return 0;
    }
    village->GetExpansion().SetRadiusLimit(cells);
    return 0;
}

// Empties the constructions only; upgrades and research are cleared by functions of their own.
int LuaFunc_Village_ClearConstructionQueue(EScr::CLuaState* L) {
    if (CVillage* village = Village(L, "Village_ClearConstructionQueue"))
        village->GetExpansion().ClearConstructionQueue();
    return 0;
}

int LuaFunc_Village_DeactivateRebuildBehaviour(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Village_DeactivateRebuildBehaviour");
    if (!player)
        return 0;
    // Two steps are needed: the switch belongs to the player, but each static record also keeps
    // rebuild data of its own, which the loop below drops. No function in the list at the end of
    // this file switches rebuilding on again.
    player->GetRebuild().SetOn(false);
    // The cast in the loop relies on the Statics list holding nothing but CEntityStatic records.
    for (CEntity* record : player->GetEntityLists().Get(CPlayerComponentEntityLists::Statics))
        static_cast<CEntityStatic*>(record)->ForgetRebuild();
    return 0;
}

int LuaFunc_Village_ClearUpgradeQueue(EScr::CLuaState* L) {
    if (CVillage* village = Village(L, "Village_ClearUpgradeQueue"))
        village->GetExpansion().ClearUpgradeQueue();
    return 0;
}

int LuaFunc_Village_ClearResearchQueue(EScr::CLuaState* L) {
    if (CVillage* village = Village(L, "Village_ClearResearchQueue"))
        village->GetExpansion().ClearResearchQueue();
    return 0;
}

int LuaFunc_Village_StartConstruction(EScr::CLuaState* L) {
    static constexpr const char* Name = "Village_StartConstruction";
    CVillage* village = Village(L, Name);
    const int32_t type = ScriptArgs::Int(L, 2);
    const float x = ScriptArgs::Float(L, 3);
    const float y = ScriptArgs::Float(L, 4);
    const int32_t upgradeLevels = ScriptArgs::Int(L, 5);
    // The type is tested only when the village exists, so a call with a bad player and a bad type
    // logs one error.
    if (!village || !IsKnownEntityType(type, Name))
        return 0;
    // x = -1 (or less) leaves the place to the village and is kept as it is.
    const CVector position = x > -1.0f ? CVector{WorldToGrid(x), WorldToGrid(y)} : CVector{x, y};
    // Tests the position in the form that would be stored. With x = -1 both numbers are still
    // unconverted, and y must be in range even though the village picks the place. A NaN x fails
    // the comparison with -1, is kept as it is and is caught here.
    if (!IsStorableCell(position.x) || !IsStorableCell(position.y)) {
        ScriptArgs::Error(Name, "the position is not on any map");
        return 0;
    }
    village->GetExpansion().AddConstruction(static_cast<uint32_t>(type), position, upgradeLevels);
    return 0;
}

int LuaFunc_Village_StartResearch(EScr::CLuaState* L) {
    static constexpr const char* Name = "Village_StartResearch";
    CVillage* village = Village(L, Name);
    const int32_t id = ScriptArgs::Int(L, 2);
    const float priority = ScriptArgs::Float(L, 3);
    const int32_t mode = ScriptArgs::Int(L, 4);
    const int32_t value = ScriptArgs::Int(L, 5);
    if (!village)
        return 0;
    if (!std::isfinite(priority)) {
        ScriptArgs::Error(Name, "the priority is not a number");
        return 0;
    }
    // Scripts give the priority in percent: 50 becomes 0.5.
    const float probability = priority * 0.01f;
    // The mode decides what the id means and which test it must pass: 0 takes an entity type to
    // upgrade, 1 a technology to research. The fifth argument counts only for mode 1; an upgrade
    // is queued with 0 in its place. Another mode queues nothing.
    if (mode == 0 && IsKnownEntityType(id, Name))
        village->GetExpansion().AddResearch(CAgentResearch::KindUpgrade, static_cast<uint32_t>(id), 0, probability);
    else if (mode == 1 && IsKnownTechnology(id, Name))
        village->GetExpansion().AddResearch(CAgentResearch::KindResearch, static_cast<uint32_t>(id),
                                            static_cast<uint32_t>(value), probability);
    return 0;
}

int LuaFunc_Village_ConstructionQueueIsEmpty(EScr::CLuaState* L) {
    CVillage* village = Village(L, "Village_ConstructionQueueIsEmpty");
    // The answer is a number, and Lua treats 0 as true, so a script has to compare it with 1. A
    // player without a computer player gives 0, the same as a queue with entries.
    EScr::LuaPushInt(L, village && village->GetExpansion().GetConstructions().empty() ? 1 : 0);
    return 1;
}

int LuaFunc_Village_GetConstructionsInQueue(EScr::CLuaState* L) {
    CVillage* village = Village(L, "Village_GetConstructionsInQueue");
    // Here 0 can mean an empty queue or a missing computer player;
    // Village_ConstructionQueueIsEmpty tells the two apart, as it gives 1 only for the empty
    // queue.
    const size_t count = village ? village->GetExpansion().GetConstructions().size() : 0;
    EScr::LuaPushInt(L, static_cast<int32_t>(count));
    return 1;
}

int LuaFunc_Village_GetNumberOfMilitaryBuildings(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Village_GetNumberOfMilitaryBuildings");
    // The order of this list is the order of the results in Lua: barracks, archeries, stables,
    // foundries. Without a player the loop still runs and pushes four zeros.
    for (CPlayerComponentEntityLists::EList list :
         {CPlayerComponentEntityLists::Barracks, CPlayerComponentEntityLists::Archeries,
          CPlayerComponentEntityLists::Stables, CPlayerComponentEntityLists::Foundries}) {
        const size_t count = player ? player->GetEntityLists().Get(list).size() : 0;
        EScr::LuaPushInt(L, static_cast<int32_t>(count));
    }
    // Must equal the number of lists above, since Lua takes that many values from the top of the
    // stack as the results.
    return 4;
}

int LuaFunc_Village_IgnoreReconstructionForBuildingType(EScr::CLuaState* L) {
    static constexpr const char* Name = "Village_IgnoreReconstructionForBuildingType";
    CPlayer* player = ScriptArgs::Player(L, 1, Name);
    const int32_t type = ScriptArgs::Int(L, 2);
    // The player is tested first, so the type is checked, and its error logged, only for a valid
    // player.
    if (player && IsKnownEntityType(type, Name))
        player->GetRebuild().Ignore(static_cast<uint32_t>(type));
    return 0;
}

int LuaFunc_Village_SetSerfLimit(EScr::CLuaState* L) {
    CVillage* village = Village(L, "Village_SetSerfLimit");
    const int32_t limit = ScriptArgs::Int(L, 2);
    if (village)
        village->GetSerf().SetSerfLimit(limit);
    return 0;
}

int LuaFunc_Village_SetResourceFocus(EScr::CLuaState* L) {
    static constexpr const char* Name = "Village_SetResourceFocus";
    CVillage* village = Village(L, Name);
    const int32_t type = ScriptArgs::Int(L, 2);
    // The village is given the kind derived from the type, not the type number itself, so the type
    // has to be a known one before GetKindOfType sees it.
    if (village && IsKnownEntityType(type, Name))
        village->GetSerf().SetResourceFocus(GetKindOfType(static_cast<uint32_t>(type)));
    return 0;
}

int LuaFunc_Village_EnableConstructing(EScr::CLuaState* L) {
    CVillage* village = Village(L, "Village_EnableConstructing");
    // Any number other than 0 switches on, so 2 and -1 work like 1. A missing argument reads 0 and
    // switches constructing off.
    const bool on = ScriptArgs::Int(L, 2) != 0;
    if (village)
        village->GetSerf().EnableConstructing(on);
    return 0;
}

int LuaFunc_Village_EnableExtracting(EScr::CLuaState* L) {
    CVillage* village = Village(L, "Village_EnableExtracting");
    // Follows the same number rule as Village_EnableConstructing, but sets a separate switch, so
    // extracting can go on while constructing is off.
    const bool on = ScriptArgs::Int(L, 2) != 0;
    if (village)
        village->GetSerf().EnableExtracting(on);
    return 0;
}

int LuaFunc_Village_EnableRepairing(EScr::CLuaState* L) {
    CVillage* village = Village(L, "Village_EnableRepairing");
    const bool on = ScriptArgs::Int(L, 2) != 0;
    if (village)
        village->GetSerf().EnableRepairing(on);
    return 0;
}

namespace {

// QN_AI_FUNCTION makes both the Lua name and the C++ function name from its one argument, so
// renaming a function here also renames it for scripts, and existing scripts that call the old
// name would fail.
EScr::CLuaFunctionEntry s_villageFunctions[] = {
    QN_AI_FUNCTION(Village_LimitExpansionRadius),
    QN_AI_FUNCTION(Village_ClearConstructionQueue),
    QN_AI_FUNCTION(Village_DeactivateRebuildBehaviour),
    QN_AI_FUNCTION(Village_ClearUpgradeQueue),
    QN_AI_FUNCTION(Village_ClearResearchQueue),
    QN_AI_FUNCTION(Village_StartConstruction),
    QN_AI_FUNCTION(Village_StartResearch),
    QN_AI_FUNCTION(Village_ConstructionQueueIsEmpty),
    QN_AI_FUNCTION(Village_GetConstructionsInQueue),
    QN_AI_FUNCTION(Village_GetNumberOfMilitaryBuildings),
    QN_AI_FUNCTION(Village_IgnoreReconstructionForBuildingType),
    QN_AI_FUNCTION(Village_SetSerfLimit),
    QN_AI_FUNCTION(Village_SetResourceFocus),
    QN_AI_FUNCTION(Village_EnableConstructing),
    QN_AI_FUNCTION(Village_EnableExtracting),
    QN_AI_FUNCTION(Village_EnableRepairing),
};

}  // namespace

}  // namespace GAI
