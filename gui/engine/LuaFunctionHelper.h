#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace EScr {
class CLuaFuncRefCommand;
}

namespace EGUIX {

// A script command of a widget ("LuaCommand"), run in the GUI script
// object's state. It is compiled on its first run in a state (again after
// the state changed or the command was set anew); a command that does not
// compile is reported once by the script layer and then does nothing, as do
// an empty command and a run without script object or state. A copy takes
// the command only.
class CLuaFunctionHelper : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xCBC5B326;

    CLuaFunctionHelper();
    CLuaFunctionHelper(const CLuaFunctionHelper& other);
    CLuaFunctionHelper& operator=(const CLuaFunctionHelper& other);
    ~CLuaFunctionHelper() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Runs the command with the script object's current widget id set to
    // `widgetId` (back to 0 afterwards).
    void Run(uint32_t widgetId);
    void SetCommand(const char* command);
    const std::string& GetCommand() const { return m_command; }
    bool IsEmpty() const { return m_command.empty(); }

    // "LuaCommand".
    static const QN::CFieldInfo* GetFieldTable();

private:
    std::string m_command;
    std::unique_ptr<EScr::CLuaFuncRefCommand> m_compiled;
};

}  // namespace EGUIX
