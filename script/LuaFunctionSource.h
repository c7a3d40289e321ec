#pragma once

#include "script/LuaCompat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace EScr {

using CLuaState = lua_State;

// The source form of a script function, for saved globals: the text
// "return function(...) ... end" that, compiled under the chunk name with
// firstLine - 1 line breaks before it, yields the very function again.
struct CLuaFunctionSource {
    const char* chunkName = nullptr;  // the function's chunk name
    int32_t firstLine = 0;            // the line the function starts on
    const char* head = nullptr;       // "return function(", with "self" for a method
    const char* body = nullptr;       // the rest of the definition, in the chunk's text
    size_t bodyLength = 0;
};

// Finds the source of the script function at index: the form it was loaded
// from, or its definition among the chunk texts the state's record kept. A
// definition counts only when it compiles to the same code as the function. False for native functions, functions with
// upvalues and functions whose text is not known. Leaves the stack as it is.
// The two strings are work space, kept by the caller outside any Lua call.
bool FindFunctionSource(CLuaState* L, int index, CLuaFunctionSource* source, std::string& original,
                        std::string& candidate);

// Compiles a function's source form (text only, binary chunks refused) and
// pushes the function, with the globals as its environment. The text runs
// with no globals and a budget of two instructions, enough to make the
// function and nothing more. The function keeps its source form for a later
// save. False (nothing pushed) when that fails.
bool PushFunctionFromSource(CLuaState* L, const char* chunkName, int32_t firstLine, const char* text, size_t length);

// The most lines before a function that a saved source form may claim.
constexpr int32_t MaxFunctionLine = 1 << 20;

}  // namespace EScr
