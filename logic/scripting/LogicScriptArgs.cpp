/*
 * Gives the script functions one way to read arguments, push results and question entities.
 * Arguments come off the Lua stack by position, and ids and player numbers become pointers that
 * are null when nothing fits, so callers test the pointer instead of the number. The push helpers
 * return how many results they pushed, which is what a native Lua function must return, so a
 * caller can end with "return PushInt(...)". The table writers fill a table the script passed in
 * and push no results.
 */
#include "logic/scripting/LogicScriptArgs.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/ResourceRecord.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "script/LuaCompat.h"
#include "script/LuaValues.h"

namespace GGL {

int32_t ArgInt(EScr::CLuaState* L, int index) {
    return EScr::LuaGetInt(L, index);
}

// The cast keeps the bit pattern, so a script's -1 becomes 4294967295.
uint32_t ArgID(EScr::CLuaState* L, int index) {
    return static_cast<uint32_t>(EScr::LuaGetInt(L, index));
}

float ArgFloat(EScr::CLuaState* L, int index) {
    return EScr::LuaGetFloat(L, index);
}

const char* ArgString(EScr::CLuaState* L, int index) {
    return EScr::LuaGetString(L, index);
}

// Goes through the integer, so 0.5 truncates to 0 and reads as false.
bool ArgFlag(EScr::CLuaState* L, int index) {
    return ArgInt(L, index) != 0;
}

bool ArgOptionalFlag(EScr::CLuaState* L, int index) {
    // lua_type looks at the stored type without converting, so the string "1" counts as no flag
    // here.
    return lua_type(L, index) == LUA_TNUMBER && ArgInt(L, index) != 0;
}

EGL::CGLEEntity* ArgEntity(EScr::CLuaState* L, int index) {
    const uint32_t id = ArgID(L, index);
    return id != 0 ? EGL::GetEntityByIDChecked(id) : nullptr;
}

CDorvain* ArgDorvain(EScr::CLuaState* L, int index) {
    // dynamic_cast passes null through, so a dead id and an entity of another class both end as
    // null.
    return dynamic_cast<CDorvain*>(ArgEntity(L, index));
}

CPlayerStatus* GetPresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    // The range test comes before the lookup, so GetPlayer is asked only for 1 to MaxPlayer.
    if (!logic || player < 1 || player > CPlayerManager::MaxPlayer)
        return nullptr;
    return logic->GetPlayerManager().GetPlayer(player);
}

CPlayerStatus* ArgPlayer(EScr::CLuaState* L, int index) {
    return GetPresentPlayer(ArgInt(L, index));
}

CGLGameLogic* ScriptGameLogic() {
    return GetGameLogic();
}

int PushNumber(EScr::CLuaState* L, double value) {
    EScr::LuaPushDouble(L, value);
    return 1;
}

int PushInt(EScr::CLuaState* L, int32_t value) {
    EScr::LuaPushInt(L, value);
    return 1;
}

// The inverse of ArgID: 4294967295 is pushed as -1, which ArgID turns back into the same id.
int PushID(EScr::CLuaState* L, uint32_t id) {
    EScr::LuaPushInt(L, static_cast<int32_t>(id));
    return 1;
}

// Lua treats the number 0 as true, so scripts must compare this result with 1; only PushBool's
// result can stand alone in a condition.
int PushFlag(EScr::CLuaState* L, bool value) {
    EScr::LuaPushInt(L, value ? 1 : 0);
    return 1;
}

int PushBool(EScr::CLuaState* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int PushIDList(EScr::CLuaState* L, const std::vector<uint32_t>& ids) {
    // A native function is only sure of 20 free slots.
    const int count = static_cast<int>(ids.size());
    if (!lua_checkstack(L, count + 1))
        return PushInt(L, 0);
    // The ids 7 and 9 give the results 2, 7, 9 and a return value of 3.
    PushInt(L, count);
    for (uint32_t id : ids)
        PushID(L, id);
    return count + 1;
}

int PushCosts(EScr::CLuaState* L, const CResourceRecord* costs) {
    lua_checkstack(L, NumberOfGoods);
    for (int good = 1; good <= NumberOfGoods; ++good)
        PushNumber(L, costs ? costs->Get(good) : 0.0f);
    return NumberOfGoods;
}

void FillTable(EScr::CLuaState* L, int tableIndex, const std::vector<double>& values) {
    if (!lua_istable(L, tableIndex))
        return;
    // A relative index would move as values are pushed.
    if (tableIndex < 0)
        tableIndex = lua_gettop(L) + tableIndex + 1;
    int key = 1;
    for (double value : values) {
        lua_pushnumber(L, value);
        // lua_rawseti pops the value it stores, so the stack is level again after each round.
        lua_rawseti(L, tableIndex, key++);
    }
}

void FillCostTable(EScr::CLuaState* L, int tableIndex, const CResourceRecord* costs) {
    std::vector<double> values;
    for (int good = 1; good <= NumberOfGoods; ++good)
        values.push_back(costs ? costs->Get(good) : 0.0f);
    FillTable(L, tableIndex, values);
}

bool AskBool(EGL::CGLEEntity* entity, uint32_t eventId) {
    if (!entity)
        return false;
    // The event object carries the answer: handlers write into it during the dispatch, and it is
    // read back right after.
    EGL::CEventGetValueBool query(eventId);
    entity->DispatchEvent(query);
    return query.GetValue();
}

int32_t AskInt(EGL::CGLEEntity* entity, uint32_t eventId) {
    if (!entity)
        return 0;
    EGL::CEventGetValueInt query(eventId);
    entity->DispatchEvent(query);
    return query.GetValue();
}

float AskFloat(EGL::CGLEEntity* entity, uint32_t eventId) {
    if (!entity)
        return 0.0f;
    EGL::CEventGetValueFloat query(eventId);
    entity->DispatchEvent(query);
    return query.GetValue();
}

uint32_t FirstAttached(const EGL::CGLEEntity& entity, uint32_t attachmentType) {
    // The const_cast is needed only to reach the accessor; the links are read, not changed.
    return EGL::GetFirst(const_cast<EGL::CGLEEntity&>(entity).GetAttachable().LinksToEntities(), attachmentType);
}

void PostLogicCommand(const QN::CEvent& command) {
    if (CGLGameLogic* logic = GetGameLogic())
        logic->PostTrustedCommand(command);
}

}  // namespace GGL
