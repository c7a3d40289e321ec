#pragma once

#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"

// The game logic's half of the script table "Logic": two static lists of
// records, registered by GGL::CGLScripting under "Logic". The query list
// goes into every script state, the command list only into the full one.
//
// A function file adds its records with the macros below, in an array at
// namespace scope named after the file (files compiled in one batch keep
// theirs apart); each record's body is GGL::LuaFunc_<name>, called behind a
// wrapper that first sets the game's floating-point mode:
//
//     EScr::CLuaFunctionEntry s_heroRecords[] = {
//         QN_LOGIC_QUERY(IsDorvain),
//         QN_LOGIC_COMMAND(MoveDorvain),
//         QN_LOGIC_COMMAND_AS(HeroChangeActionPoints, HeroSetActionPoints),  // a second name of one body
//     };
namespace GGL {

// The list heads; each is empty before its first push whatever the order of
// the static initialisers.
EScr::CLuaFunctionEntry*& GetLogicQueryFunctionList();
EScr::CLuaFunctionEntry*& GetLogicCommandFunctionList();

// The registered function: the fixed floating-point mode, then the body. No
// object with a destructor lives here, as a Lua error may unwind past it.
template <EScr::LuaFunction Body>
int LogicFunction(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    return Body(L);
}

}  // namespace GGL

#define QN_LOGIC_RECORD(list, name, body) \
    {::GGL::list(), nullptr, #name, &::GGL::LogicFunction<&::GGL::LuaFunc_##body>}
#define QN_LOGIC_QUERY(name) QN_LOGIC_RECORD(GetLogicQueryFunctionList, name, name)
#define QN_LOGIC_COMMAND(name) QN_LOGIC_RECORD(GetLogicCommandFunctionList, name, name)
#define QN_LOGIC_QUERY_AS(name, body) QN_LOGIC_RECORD(GetLogicQueryFunctionList, name, body)
#define QN_LOGIC_COMMAND_AS(name, body) QN_LOGIC_RECORD(GetLogicCommandFunctionList, name, body)
