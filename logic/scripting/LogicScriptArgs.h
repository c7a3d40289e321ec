#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>
#include <vector>

namespace EGL {
class CGLEEntity;
}

namespace QN {
class CEvent;
}

// The conventions every function of the game logic's "Logic" table follows:
// arguments by position (an integer is the number truncated toward zero, a
// missing or non-numeric one reads 0; a text is null when missing), ids
// resolved through the engine's store and the player manager, results as
// numbers with lists as count then elements. Script arguments are untrusted:
// every id is looked up before use and nothing indexes past a table.
namespace GGL {

class CDorvain;
class CGLGameLogic;
class CPlayerStatus;
class CResourceRecord;

inline constexpr int NumberOfGoods = 17;

// Arguments.
int32_t ArgInt(EScr::CLuaState* L, int index);
uint32_t ArgID(EScr::CLuaState* L, int index);  // an id or type: the integer's 32 bits
float ArgFloat(EScr::CLuaState* L, int index);
const char* ArgString(EScr::CLuaState* L, int index);
// A flag: an integer other than 0.
bool ArgFlag(EScr::CLuaState* L, int index);
// An optional trailing flag: true only when the argument is a number whose integer is not 0.
bool ArgOptionalFlag(EScr::CLuaState* L, int index);

// The live entity of an id argument; null for 0 or an id whose slot holds another entity.
EGL::CGLEEntity* ArgEntity(EScr::CLuaState* L, int index);
// The same, only when the entity is a person unit.
CDorvain* ArgDorvain(EScr::CLuaState* L, int index);
// The status of a player 1-8 present in the game; null otherwise.
CPlayerStatus* ArgPlayer(EScr::CLuaState* L, int index);
CPlayerStatus* GetPresentPlayer(int32_t player);
// The game logic; null while there is none.
CGLGameLogic* ScriptGameLogic();

// Results; each answers the number of results pushed.
int PushNumber(EScr::CLuaState* L, double value);
int PushInt(EScr::CLuaState* L, int32_t value);
int PushID(EScr::CLuaState* L, uint32_t id);
int PushFlag(EScr::CLuaState* L, bool value);  // the numbers 0 and 1
int PushBool(EScr::CLuaState* L, bool value);  // a boolean
// The count, then each id as a further result (the count 0 when the stack has no room).
int PushIDList(EScr::CLuaState* L, const std::vector<uint32_t>& ids);
// Goods 1-17 of the record as 17 results (zeros for null).
int PushCosts(EScr::CLuaState* L, const CResourceRecord* costs);
// Writes entries 1, 2, ... of the table argument with raw sets, leaving the others.
void FillTable(EScr::CLuaState* L, int tableIndex, const std::vector<double>& values);
// Entries 1-17 of the table argument: the goods 1-17 of the record (zeros for null).
void FillCostTable(EScr::CLuaState* L, int tableIndex, const CResourceRecord* costs);

// Entity events sent at once; answers start at the neutral value, and a null entity answers it.
bool AskBool(EGL::CGLEEntity* entity, uint32_t eventId);
int32_t AskInt(EGL::CGLEEntity* entity, uint32_t eventId);
float AskFloat(EGL::CGLEEntity* entity, uint32_t eventId);
// The first entity attached to the entity with the type (it -> other); 0 when none.
uint32_t FirstAttached(const EGL::CGLEEntity& entity, uint32_t attachmentType);

// Hands a player command to the game logic on the trusted path (the command's
// own checks still apply); nothing without a game logic.
void PostLogicCommand(const QN::CEvent& command);

}  // namespace GGL
