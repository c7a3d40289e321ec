#pragma once

#include "script/ScriptTypes.h"

#include <cstddef>
#include <cstdint>

// Calls of global script functions by name. A call happens only when the
// global holds a function; otherwise nothing runs and the answer is 0 or an
// empty text. Failures are reported (ReportScriptError), never thrown. Every
// call leaves the stack as it found it.
namespace EScr {

void CallFunction(CLuaState* L, const char* name);
void CallFunction2Numbers(CLuaState* L, const char* name, int a, int b);
void CallFunction3Numbers(CLuaState* L, const char* name, int a, int b, int c);
void CallFunctionStringNumber(CLuaState* L, const char* name, const char* text, int n);
void CallFunction2Strings(CLuaState* L, const char* name, const char* text1, const char* text2);
void CallFunctionStringNumberNumber(CLuaState* L, const char* name, const char* text, int a, int b);

// The string result (or a number as text) copied into the buffer, cut to
// size - 1 characters; empty when nothing was called or the call failed.
void CallFunctionStringReturningString(CLuaState* L, const char* name, const char* text, char* result, size_t size);
void CallFunctionStringNumberReturningString(CLuaState* L, const char* name, const char* text, int n, char* result,
                                             size_t size);

// The result as an integer (truncated toward zero), 0 when not a number.
int32_t CallFunctionNumberReturningInt(CLuaState* L, const char* name, int n);
int32_t CallFunctionFloatReturningInt(CLuaState* L, const char* name, float x);
int32_t CallFunctionStringReturningInt(CLuaState* L, const char* name, const char* text);
int32_t CallFunction2StringsNumberReturningInt(CLuaState* L, const char* name, const char* text1, const char* text2,
                                               int n);
int32_t CallFunction2NumbersReturningInt(CLuaState* L, const char* name, int a, int b);
// Calls table[name] only when it is a native function.
int32_t CallTableCFunctionReturningInt(CLuaState* L, const char* table, const char* name);

}  // namespace EScr
