/*
 * Builds the two function lists of the table "GUI" and registers them into script states. Each
 * list is built once, on the first call of its getter, by passing one head pointer through the Add
 * functions; a static in this file makes that first call during start-up. The two scripting
 * classes then only hand the finished list to the registrar, so many states can share the same
 * entries.
 */
#include "gui/game/scripting/GuiScriptLists.h"

#include "gui/game/scripting/GDScripting.h"
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "script/LuaFunctionEntry.h"

namespace GGUI {

namespace {

// The themes in the order of the table; each pushes at the front, so the
// last row pushed is registered first.
EScr::CLuaFunctionEntry* BuildGameList() {
    // Must start as null, since the first row pushed takes it as its successor and so becomes the
    // list's end.
    EScr::CLuaFunctionEntry* head = nullptr;
    AddQueryRows(head);
    AddStateRows(head);
    AddCommandRows(head);
    AddFeedbackRows(head);
    AddWindowRows(head);
    AddMiniMapRows(head);
    return head;
}

EScr::CLuaFunctionEntry* BuildMenuList() {
    EScr::CLuaFunctionEntry* head = nullptr;
    AddStatisticsRows(head);
    return head;
}

// Fills both lists before main.
[[maybe_unused]] const bool s_listsFilled = GetGameGuiFunctionList() && GetMenuGuiFunctionList();

}  // namespace

// The local static makes the order of start-up harmless: whoever calls first builds the list, and
// later callers get the same head.
EScr::CLuaFunctionEntry* GetGameGuiFunctionList() {
    static EScr::CLuaFunctionEntry* const head = BuildGameList();
    return head;
}

EScr::CLuaFunctionEntry* GetMenuGuiFunctionList() {
    static EScr::CLuaFunctionEntry* const head = BuildMenuList();
    return head;
}

int32_t MiniMapSignalKind(int32_t scriptKind) {
    switch (scriptKind) {
    case 0:
        return 4;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 0;
    }
}

}  // namespace GGUI

// The table name is passed along because some query rows carry a null table name.
CGDScripting::CGDScripting(EScr::CLuaState* state) : m_state(state) {
    if (m_state)
        EScr::RegisterLuaFunctionList(GGUI::GetGameGuiFunctionList(), m_state, GGUI::ScriptRows::GuiTable);
}

CGGUIStaticScripting::CGGUIStaticScripting(EScr::CLuaState* state) : m_state(state) {
    if (m_state)
        EScr::RegisterLuaFunctionList(GGUI::GetMenuGuiFunctionList(), m_state, GGUI::ScriptRows::GuiTable);
}
