#pragma once

#include "core/PlatformUtils.h"
#include "script/ScriptTypes.h"

#include <cstdint>

namespace EScr {
struct CLuaFunctionEntry;
}

namespace GAI {

class CArmyFighting;
class CEntityDynamic;
class CPlayer;

// The records of the script table "AI", linked before main runs.
EScr::CLuaFunctionEntry*& GetAILuaFunctionList();

// Keeps the state for the computer players' own script calls (time line,
// waypoint callbacks) and registers the table "AI" in it.
void RegisterScriptFunctions(EScr::CLuaState* state);

// The conventions of the "AI" functions: arguments by position (integers
// truncated toward zero, a missing argument reads 0), positions and lengths
// in world units. Arguments are untrusted: a player without computer player,
// an army outside 0-9, an entity without the record a function needs, an
// unknown entity type or upgrade category or a position that is not a finite number logs one
// script error naming the function, and the function does nothing.
namespace ScriptArgs {

int32_t Int(EScr::CLuaState* L, int index);
float Float(EScr::CLuaState* L, int index);
// A number that must be finite; false (and one error) otherwise.
bool Finite(EScr::CLuaState* L, int index, const char* function, float& value);
// A position or length in world units as cells (WorldToGrid); false (and
// one error) when it is not a finite number.
bool Cell(EScr::CLuaState* L, int index, const char* function, float& cell);
// Null when the argument is not a text.
const char* String(EScr::CLuaState* L, int index);

// Logs "Script error: AI.<function>: <what>".
void Error(const char* function, const char* what);

// The computer player of a player-id argument; null (and one error) otherwise.
CPlayer* Player(EScr::CLuaState* L, int index, const char* function);
// The army of a player and an army-slot argument; null (and one error) otherwise.
CArmyFighting* Army(EScr::CLuaState* L, int playerIndex, int armyIndex, const char* function);
// The leader or serf record of an entity-id argument; null (and one error) otherwise.
CEntityDynamic* DynamicRecord(EScr::CLuaState* L, int index, const char* function);
// An army-slot argument 0-9; -1 (and one error) otherwise.
int32_t ArmySlot(EScr::CLuaState* L, int index, const char* function);
// An entity-type argument that the game's id table names and that has
// props; 0 (and one error) otherwise.
uint32_t EntityType(EScr::CLuaState* L, int index, const char* function);
// The same test for an id already read.
uint32_t KnownEntityType(int32_t id, const char* function);

}  // namespace ScriptArgs

// The registered function: the fixed floating-point mode, then the body. No
// object with a destructor lives in a body, as a Lua error may unwind past it.
template <int (*Body)(EScr::CLuaState*)>
int ScriptFunction(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return Body(L);
}

}  // namespace GAI

// One static record of the table "AI": QN_AI_FUNCTION(Army_GetPosition)
// registers GAI::LuaFunc_Army_GetPosition as AI.Army_GetPosition.
#define QN_AI_FUNCTION(name) \
    {::GAI::GetAILuaFunctionList(), "AI", #name, &::GAI::ScriptFunction<&::GAI::LuaFunc_##name>}
