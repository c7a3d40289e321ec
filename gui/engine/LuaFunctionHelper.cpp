/*
 * Holds a widget's script command as text and builds the callable object only when the command is
 * run. Run takes the state from the GUI's script object and sets the current widget id around the
 * call. The text alone is copied and listed in the field table.
 */
#include "gui/engine/LuaFunctionHelper.h"

#include "core/TypeHandler.h"
#include "gui/engine/LuaHelper.h"
#include "script/LuaFuncRef.h"

namespace EGUIX {

CLuaFunctionHelper::CLuaFunctionHelper() = default;

// The compiled object has a single owner and is tied to one state, so the copy starts without one
// and builds its own on its first Run.
CLuaFunctionHelper::CLuaFunctionHelper(const CLuaFunctionHelper& other) : QN::IObject(), m_command(other.m_command) {}

CLuaFunctionHelper& CLuaFunctionHelper::operator=(const CLuaFunctionHelper& other) {
    if (this != &other)
        SetCommand(other.m_command.c_str());
    return *this;
}

CLuaFunctionHelper::~CLuaFunctionHelper() = default;

void CLuaFunctionHelper::SetCommand(const char* command) {
    m_command = command ? command : "";
    if (m_compiled)
        m_compiled->SetName(m_command.c_str());
}

void CLuaFunctionHelper::Run(uint32_t widgetId) {
    CLuaHelper* helper = CLuaHelper::GetInstance();
    lua_State* state = helper ? helper->GetLuaState() : nullptr;
    if (!state || m_command.empty())
        return;
    // A compiled command belongs to the state it was made in; a different state needs a new one.
    if (!m_compiled || m_compiled->GetLuaState() != state)
        m_compiled = std::make_unique<EScr::CLuaFuncRefCommand>(state, m_command.c_str(), 0);
    helper->SetCurrentWidgetID(widgetId);
    m_compiled->Call(0, 0);
    // The command may have destroyed the script object (leaving the menu).
    if (CLuaHelper* after = CLuaHelper::GetInstance())
        after->SetCurrentWidgetID(0);
}

const QN::CFieldInfo* CLuaFunctionHelper::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("LuaCommand", QN_FIELD_OFFSET(CLuaFunctionHelper, m_command), sizeof(std::string),
                               &QN::StdStringFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
