#pragma once

#include "script/ScriptTypes.h"

#include <cstddef>
#include <cstdint>

namespace EScr {

// A script number as a 32-bit integer: truncated toward zero, saturated at
// the integer's limits, NaN as 0.
int32_t LuaNumberToInt(double value);

// Readers of the arguments of native script functions (index as in Lua).
bool LuaIsNumber(CLuaState* L, int index);  // a numeric string counts
bool LuaIsString(CLuaState* L, int index);  // a number counts
bool LuaIsTable(CLuaState* L, int index);
int32_t LuaGetInt(CLuaState* L, int index);  // 0 when not a number
float LuaGetFloat(CLuaState* L, int index);  // 0 when not a number
const char* LuaGetString(CLuaState* L, int index);  // null when neither string nor number
void* LuaGetUserData(CLuaState* L, int index);
bool LuaGetBool(CLuaState* L, int index);  // only nil and false are false
void LuaPushInt(CLuaState* L, int32_t value);
void LuaPushDouble(CLuaState* L, double value);
void LuaPushString(CLuaState* L, const char* text);
void LuaPushBool(CLuaState* L, uint8_t value);
int LuaGetTop(CLuaState* L);
// Makes room for `count` more values on the stack (a native function is sure
// of only 20); false when the stack cannot grow that far.
bool LuaCheckStack(CLuaState* L, size_t count);

// Base of the objects that fill a table a script passed in.
class ATableBase {
public:
    virtual ~ATableBase() = default;
    // Stores the value on top of the stack as the table's next entry and pops it.
    virtual void StoreTop() = 0;
};

// Fills a script's table with a list at the keys 1, 2, ...; entries beyond
// the list keep what the script put there.
class CTableParamManipulator : public ATableBase {
public:
    // A relative table index is taken as the position it has now.
    CTableParamManipulator(CLuaState* L, int tableIndex);

    void StoreTop() override;
    void PushNumber(double x);
    int Count() const { return m_count; }

private:
    int m_count = 0;
    CLuaState* m_state;
    int m_tableIndex;
};

}  // namespace EScr
