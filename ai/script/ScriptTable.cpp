#include "ai/script/ScriptTable.h"

#include "ai/EntityDynamic.h"
#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "core/Log.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GAI {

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

const char* String(EScr::CLuaState* L, int index) {
    return EScr::LuaIsString(L, index) ? EScr::LuaGetString(L, index) : nullptr;
}

void Error(const char* function, const char* what) {
    QN::Log("Script error: AI.%s: %s\n", function, what);
}

CPlayer* Player(EScr::CLuaState* L, int index, const char* function) {
    const int32_t id = Int(L, index);
    CPlayer* player = id > 0 ? CManager::GetInstance().FindPlayer(static_cast<uint32_t>(id)) : nullptr;
    if (!player)
        QN::Log("Script error: AI.%s: player %d has no computer player\n", function, id);
    return player;
}

CArmyFighting* Army(EScr::CLuaState* L, int playerIndex, int armyIndex, const char* function) {
    const int32_t slot = Int(L, armyIndex);
    if (slot < 0 || slot >= CPlayer::ArmyCount) {
        QN::Log("Script error: AI.%s: army %d is not 0-9\n", function, slot);
        return nullptr;
    }
    CPlayer* player = Player(L, playerIndex, function);
    return player ? &player->GetArmy(slot) : nullptr;
}

CEntityDynamic* DynamicRecord(EScr::CLuaState* L, int index, const char* function) {
    const int32_t id = Int(L, index);
    CEntityDynamic* record =
        id != 0 ? CManager::GetInstance().FindDynamicEntityRecord(static_cast<uint32_t>(id)) : nullptr;
    if (!record)
        QN::Log("Script error: AI.%s: entity %d has no leader or serf record\n", function, id);
    return record;
}

}  // namespace ScriptArgs

}  // namespace GAI
