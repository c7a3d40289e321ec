#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "script/LuaFuncRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace EScr {

// One extra argument of a trigger's condition or action.
struct CTriggerParameter {
    enum Type : int32_t { None = 0, Number = 1, String = 2 };
    double value = 0.0;
    std::string text;
    int32_t type = None;
};

// A script condition and action bound to an event type.
class CScriptTrigger : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x772113A3;

    explicit CScriptTrigger(CLuaState* L = nullptr) : condition(L, nullptr), action(L, nullptr) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "EventType", "Switch", "ConditionFunc"/"ActionFunc" (by "FuncName"), "UniqueID",
    // "ConditionParameter", "ActionParameter" ("Value", "String", "Type").
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t eventType = 0;
    bool enabled = false;
    CLuaFuncRefGlobal condition;
    CLuaFuncRefGlobal action;
    bool finished = false;
    uint32_t uniqueId = 1;
    std::vector<CTriggerParameter> conditionParameters;
    std::vector<CTriggerParameter> actionParameters;
};

}  // namespace EScr
