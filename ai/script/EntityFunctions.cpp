// The "AI" functions that make leaders, connect them to armies and test
// entities, and the switch that rebuilds a player's destroyed buildings.
#include "ai/script/ScriptTable.h"

#include "ai/Army.h"
#include "ai/ArmySearch.h"
#include "ai/EntityDynamic.h"
#include "ai/EntityKinds.h"
#include "ai/EntityStatic.h"
#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GAI {

namespace {

// The experience of the levels 0-3 in percent of the rules' maximum.
constexpr int32_t ExperiencePercent[] = {0, 50, 75, 100};

int PushInt(EScr::CLuaState* L, int32_t value) {
    EScr::LuaPushInt(L, value);
    return 1;
}

// The leader record of an entity argument; null (and one error) for none or a serf's.
CEntityDynamic* LeaderRecord(EScr::CLuaState* L, int index, const char* function) {
    CEntityDynamic* record = ScriptArgs::DynamicRecord(L, index, function);
    if (record && record->IsSerf()) {
        ScriptArgs::Error(function, "the entity is no leader");
        return nullptr;
    }
    return record;
}

// Puts the leader into the army and records the slot. A leader that stands
// in another army's line leaves it first: a record is a member of one line only.
void Connect(CEntityDynamic& record, CArmy& army, int32_t slot) {
    // A leader already in this army's formation keeps its place in the line; taking it out and
    // adding it again could move it.
    if (record.GetLineLink().GetFormation() != &army.GetFormation()) {
        record.GetLineLink().Leave();
        army.AddLeader(record);
    }
    // Written in either case, because slot and line can disagree: Entity_ConnectWithArmy sets the
    // slot without touching a line.
    record.SetArmySlot(static_cast<uint32_t>(slot));
}

// The wanted soldiers of a leader connected by a script; cannons keep theirs.
void SetWantedSoldiers(CEntityDynamic& record, int32_t soldiers) {
    // Only the two functions for unemployed leaders go through this test.
    // Entity_SetMaxNumberOfSoldiers and Entity_CreateFormation set the number for cannons too.
    if (!IsCannon(record.GetEntityId()))
        record.GetRefresh().SetMaxNumberOfSoldiers(soldiers);
}

}  // namespace

// The script passes player, type, one number handed on as it is, soldiers, position x and y, the
// point to look at as x and y, experience level and wanted soldiers. The answer is the new
// leader's id, or 0 when an argument fails or nothing was created.
int LuaFunc_Entity_CreateFormation(EScr::CLuaState* L) {
    // Despite its name the value is used: it goes on to CreateFormation unchanged.
    const int32_t unused = ScriptArgs::Int(L, 3);
    const int32_t soldiers = ScriptArgs::Int(L, 4);
    const int32_t level = ScriptArgs::Int(L, 9);
    const int32_t maxSoldiers = ScriptArgs::Int(L, 10);
    CPlayer* player = ScriptArgs::Player(L, 1, "Entity_CreateFormation");
    // A failed player check also ends up as type 0, so the one test below covers both.
    const uint32_t type = player ? ScriptArgs::EntityType(L, 2, "Entity_CreateFormation") : 0;
    CVector at;
    CVector lookAt;
    if (type == 0 || !ScriptArgs::Cell(L, 5, "Entity_CreateFormation", at.x) ||
        !ScriptArgs::Cell(L, 6, "Entity_CreateFormation", at.y) ||
        !ScriptArgs::Cell(L, 7, "Entity_CreateFormation", lookAt.x) ||
        !ScriptArgs::Cell(L, 8, "Entity_CreateFormation", lookAt.y))
        return PushInt(L, 0);
    const int32_t playerId = static_cast<int32_t>(player->GetPlayerId());
    const uint32_t leader = CreateFormation(type, unused, playerId, soldiers, at.x, at.y, lookAt.x, lookAt.y);
    if (leader == 0)
        return PushInt(L, 0);
    // Other levels give no experience.
    if (level >= 0 && level < 4) {
        // Multiplying first keeps the fraction: with a maximum of 1000, level 2 gives 1000 * 75 /
        // 100 = 750 points. The product is formed in 64 bits because a maximum above about 21
        // million times 100 would not fit into 32.
        const int64_t points = static_cast<int64_t>(GetMaxExperiencePoints()) * ExperiencePercent[level] / 100;
        SetExperience(leader, static_cast<int32_t>(points));
    }
    // If the manager holds no record for the new leader, the wanted number of soldiers is dropped
    // and the script still gets the id.
    if (CEntityDynamic* record = CManager::GetInstance().FindDynamicEntityRecord(leader))
        record->GetRefresh().SetMaxNumberOfSoldiers(maxSoldiers);
    return PushInt(L, static_cast<int32_t>(leader));
}

// Takes any dynamic record, without the leader test that Entity_ConnectLeader makes.
int LuaFunc_Entity_SetMaxNumberOfSoldiers(EScr::CLuaState* L) {
    const int32_t soldiers = ScriptArgs::Int(L, 2);
    if (CEntityDynamic* record = ScriptArgs::DynamicRecord(L, 1, "Entity_SetMaxNumberOfSoldiers"))
        record->GetRefresh().SetMaxNumberOfSoldiers(soldiers);
    return 0;
}

// The script names the army and the search picks the leader, the first of the army's owner that
// stands in no line. With none free the call ends without an error.
int LuaFunc_Entity_ConnectUnemployedLeaderToArmy(EScr::CLuaState* L) {
    const int32_t slot = ScriptArgs::Int(L, 2);
    const int32_t soldiers = ScriptArgs::Int(L, 3);
    CArmyFighting* army = ScriptArgs::Army(L, 1, 2, "Entity_ConnectUnemployedLeaderToArmy");
    CEntityDynamic* record = army ? FindFirstLeaderWithoutLine(*army->GetOwner()) : nullptr;
    if (!record)
        return 0;
    Connect(*record, *army, slot);
    SetWantedSoldiers(*record, soldiers);
    return 0;
}

// Here the script names neither leader nor army: the search picks the leader and writes the slot
// of the matching army into its second argument. The slot is good for GetArmy only when a record
// came back, so the null test has to stay in front.
int LuaFunc_Entity_ConnectUnemployedLeader(EScr::CLuaState* L) {
    const int32_t soldiers = ScriptArgs::Int(L, 2);
    CPlayer* player = ScriptArgs::Player(L, 1, "Entity_ConnectUnemployedLeader");
    int32_t slot = -1;
    CEntityDynamic* record = player ? FindNearestLeaderToAnchor(*player, slot) : nullptr;
    if (!record)
        return 0;
    Connect(*record, player->GetArmy(slot), slot);
    SetWantedSoldiers(*record, soldiers);
    return 0;
}

// The slot is looked up among the armies of the leader's own player, so a leader cannot be put
// under another player. The wanted soldiers stay as they were, unlike with the two functions
// above.
int LuaFunc_Entity_ConnectLeader(EScr::CLuaState* L) {
    CEntityDynamic* record = LeaderRecord(L, 1, "Entity_ConnectLeader");
    // The -1 stands for a missing leader as well as a bad slot, so the test below also guards the
    // use of the record.
    const int32_t slot = record ? ScriptArgs::ArmySlot(L, 2, "Entity_ConnectLeader") : -1;
    if (slot < 0)
        return 0;
    Connect(*record, record->GetPlayer()->GetArmy(slot), slot);
    return 0;
}

// Records the slot and nothing else: the leader enters no line and leaves none.
// Entity_GetConnectedArmy then answers the new slot, while Army_GetNumberOfTroops does not count
// the leader until it joins a line.
int LuaFunc_Entity_ConnectWithArmy(EScr::CLuaState* L) {
    CEntityDynamic* record = ScriptArgs::DynamicRecord(L, 1, "Entity_ConnectWithArmy");
    const int32_t slot = record ? ScriptArgs::ArmySlot(L, 2, "Entity_ConnectWithArmy") : -1;
    if (slot >= 0)
        record->SetArmySlot(static_cast<uint32_t>(slot));
    return 0;
}

// A bad entity leaves no result at all, which a script sees as nil. A good one without an army
// gives -1, since 0 is a valid slot.
int LuaFunc_Entity_GetConnectedArmy(EScr::CLuaState* L) {
    const CEntityDynamic* record = ScriptArgs::DynamicRecord(L, 1, "Entity_GetConnectedArmy");
    if (!record)
        return 0;
    const uint32_t slot = record->GetArmySlot();
    return PushInt(L, slot == CEntityDynamic::NoArmy ? -1 : static_cast<int32_t>(slot));
}

int LuaFunc_Entity_IsValid(EScr::CLuaState* L) {
    const uint32_t entity = static_cast<uint32_t>(ScriptArgs::Int(L, 1));
    return PushInt(L, IsEntityValid(entity) ? 1 : 0);
}

// This is a test of its own, not the reverse of Entity_IsValid, so one answer should not be
// derived from the other.
int LuaFunc_Entity_IsDead(EScr::CLuaState* L) {
    const uint32_t entity = static_cast<uint32_t>(ScriptArgs::Int(L, 1));
    return PushInt(L, IsEntityUnusable(entity) ? 1 : 0);
}

// Both delay numbers are checked before anything changes. The switch and the delay are set ahead
// of the loop, so they are in force when the buildings are armed.
int LuaFunc_Entity_ActivateRebuildBehaviour(EScr::CLuaState* L) {
    CPlayer* player = ScriptArgs::Player(L, 1, "Entity_ActivateRebuildBehaviour");
    float minimum = 0.0f;
    float range = 0.0f;
    if (!player || !ScriptArgs::Finite(L, 2, "Entity_ActivateRebuildBehaviour", minimum) ||
        !ScriptArgs::Finite(L, 3, "Entity_ActivateRebuildBehaviour", range))
        return 0;
    player->GetRebuild().SetOn(true);
    player->GetRebuild().SetDelay(minimum, range);
    // Arms the buildings that stand now. The manager's list covers all players, hence the owner
    // test, and buildings of upgrade level 0 are passed over.
    for (const auto& record : CManager::GetInstance().GetStaticRecords()) {
        if (record->GetPlayer() == player && GetBuildingUpgradeLevel(record->GetEntityId()) >= 1)
            record->ArmRebuild();
    }
    return 0;
}

}  // namespace GAI

namespace {

// Names here must match the LuaFunc_ functions above, as the entries are formed from them.
EScr::CLuaFunctionEntry s_records[] = {
    QN_AI_FUNCTION(Entity_CreateFormation),
    QN_AI_FUNCTION(Entity_SetMaxNumberOfSoldiers),
    QN_AI_FUNCTION(Entity_ConnectUnemployedLeaderToArmy),
    QN_AI_FUNCTION(Entity_ConnectUnemployedLeader),
    QN_AI_FUNCTION(Entity_ConnectLeader),
    QN_AI_FUNCTION(Entity_ConnectWithArmy),
    QN_AI_FUNCTION(Entity_GetConnectedArmy),
    QN_AI_FUNCTION(Entity_IsValid),
    QN_AI_FUNCTION(Entity_IsDead),
    QN_AI_FUNCTION(Entity_ActivateRebuildBehaviour),
};

}  // namespace
