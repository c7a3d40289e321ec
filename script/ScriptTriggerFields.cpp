#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "script/ScriptTrigger.h"
#include "script/ScriptTriggerSystem.h"

namespace EScr {

using QN::CFieldInfo;

namespace {

// Reaches the function name of a reference for its one saved field.
struct CFuncRefFields : CLuaFuncRefGlobal {
    static uint32_t NameOffset() { return QN_FIELD_OFFSET(CFuncRefFields, m_name); }
};

const CFieldInfo* FuncRefFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("FuncName", CFuncRefFields::NameOffset(), sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* ParameterFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(CTriggerParameter, value), 8, &QN::DoubleFieldHandler),
        CFieldInfo::Member("String", QN_FIELD_OFFSET(CTriggerParameter, text), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(CTriggerParameter, type), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

const CFieldInfo* CScriptTrigger::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("EventType", QN_FIELD_OFFSET(CScriptTrigger, eventType), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Switch", QN_FIELD_OFFSET(CScriptTrigger, enabled), 1, &QN::BoolFieldHandler),
        CFieldInfo::Embedded("ConditionFunc", QN_FIELD_OFFSET(CScriptTrigger, condition), sizeof(CLuaFuncRefGlobal),
                             FuncRefFieldTable()),
        CFieldInfo::Embedded("ActionFunc", QN_FIELD_OFFSET(CScriptTrigger, action), sizeof(CLuaFuncRefGlobal),
                             FuncRefFieldTable()),
        CFieldInfo::Member("UniqueID", QN_FIELD_OFFSET(CScriptTrigger, uniqueId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Embedded("ConditionParameter", QN_FIELD_OFFSET(CScriptTrigger, conditionParameters),
                             sizeof(CTriggerParameter), ParameterFieldTable(),
                             QN::GetVectorListHandler<CTriggerParameter>()),
        CFieldInfo::Embedded("ActionParameter", QN_FIELD_OFFSET(CScriptTrigger, actionParameters),
                             sizeof(CTriggerParameter), ParameterFieldTable(),
                             QN::GetVectorListHandler<CTriggerParameter>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EScr
