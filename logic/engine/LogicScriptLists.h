#pragma once

namespace EScr {
struct CLuaFunctionEntry;
}

namespace EGL {

// The engine logic's records of the script table "Logic": the query list
// goes into every script state, the command list (functions that change the
// game, such as a random draw) only into the main one. Whoever makes the
// script states registers the lists under "Logic" (RegisterLuaFunctionList).
EScr::CLuaFunctionEntry*& LogicQueryList();
EScr::CLuaFunctionEntry*& LogicCommandList();
// Development functions that change the game from any state; registered with
// the queries only on a development machine.
EScr::CLuaFunctionEntry*& LogicDevelopmentList();

}  // namespace EGL
