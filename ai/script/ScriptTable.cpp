/*
 * Fills the Lua table "AI" from a linked list of function entries and turns the raw arguments of
 * those functions into checked values. Static arrays beside the functions put their entries on the
 * list, which must be complete when the table is registered. The argument readers build on each
 * other: plain numbers come first, then range and finiteness tests, then lookups of players,
 * armies and records. A failed check logs the error itself and returns null, false, 0 or -1, so a
 * caller only has to test the result and stop.
 */
#include "ai/script/ScriptTable.h"

#include "ai/EntityDynamic.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <cmath>

namespace GAI {

// The head is a local static, so it is ready on first use, whichever file's static entries are
// constructed first. It is returned by reference so that an entry can replace it.
EScr::CLuaFunctionEntry*& GetAILuaFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

void RegisterScriptFunctions(EScr::CLuaState* state) {
    SetScriptState(state);
    EScr::RegisterLuaFunctionList(GetAILuaFunctionList(), state, "AI");
}

namespace ScriptArgs {

int32_t Int(EScr::CLuaState* L, int index) {
    return EScr::LuaGetInt(L, index);
}

float Float(EScr::CLuaState* L, int index) {
    return EScr::LuaGetFloat(L, index);
}

bool Finite(EScr::CLuaState* L, int index, const char* function, float& value) {
    // The value is written before the test, so after a false return it holds the NaN or infinity.
    value = Float(L, index);
    if (std::isfinite(value))
        return true;
    QN::Log("Script error: AI.%s: argument %d is not a finite number\n", function, index);
    return false;
}

bool Cell(EScr::CLuaState* L, int index, const char* function, float& cell) {
    // Reads into a local first, so the caller's cell stays unchanged on failure.
    float world = 0.0f;
    if (!Finite(L, index, function, world))
        return false;
    cell = WorldToGrid(world);
    return true;
}

const char* String(EScr::CLuaState* L, int index) {
    return EScr::LuaIsString(L, index) ? EScr::LuaGetString(L, index) : nullptr;
}

void Error(const char* function, const char* what) {
    QN::Log("Script error: AI.%s: %s\n", function, what);
}

CPlayer* Player(EScr::CLuaState* L, int index, const char* function) {
    const int32_t id = Int(L, index);
    // The sign is tested before the cast, as -1 would otherwise be looked up as 4294967295.
    CPlayer* player = id > 0 ? CManager::GetInstance().FindPlayer(static_cast<uint32_t>(id)) : nullptr;
    if (!player)
        QN::Log("Script error: AI.%s: player %d has no computer player\n", function, id);
    return player;
}

CArmyFighting* Army(EScr::CLuaState* L, int playerIndex, int armyIndex, const char* function) {
    // The slot is checked before the player, so a call with both wrong logs the army error only.
    const int32_t slot = ArmySlot(L, armyIndex, function);
    if (slot < 0)
        return nullptr;
    CPlayer* player = Player(L, playerIndex, function);
    return player ? &player->GetArmy(slot) : nullptr;
}

CEntityDynamic* DynamicRecord(EScr::CLuaState* L, int index, const char* function) {
    const int32_t id = Int(L, index);
    // Only 0 is ruled out here; a negative number is looked up as its unsigned bit pattern.
    CEntityDynamic* record =
        id != 0 ? CManager::GetInstance().FindDynamicEntityRecord(static_cast<uint32_t>(id)) : nullptr;
    if (!record)
        QN::Log("Script error: AI.%s: entity %d has no leader or serf record\n", function, id);
    return record;
}

int32_t ArmySlot(EScr::CLuaState* L, int index, const char* function) {
    const int32_t slot = Int(L, index);
    if (slot >= 0 && slot < CPlayer::ArmyCount)
        return slot;
    QN::Log("Script error: AI.%s: army %d is not 0-9\n", function, slot);
    // Failure is -1 because 0 is a valid slot.
    return -1;
}

uint32_t EntityType(EScr::CLuaState* L, int index, const char* function) {
    return KnownEntityType(Int(L, index), function);
}

uint32_t KnownEntityType(int32_t id, const char* function) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    const uint32_t type = id > 0 ? static_cast<uint32_t>(id) : 0;
    // The order matters: the name is asked for only when the table exists, and the props only for
    // an id the table names.
    if (type != 0 && types && types->GetNameByID(type) && EGL::GetEntityTypeProps(type))
        return type;
    QN::Log("Script error: AI.%s: %d is no entity type\n", function, id);
    return 0;
}

}  // namespace ScriptArgs

}  // namespace GAI
