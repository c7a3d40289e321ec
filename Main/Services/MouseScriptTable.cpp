// The script table "Mouse": the cursor manager's visibility, cursor and display mode.
#include "Main/Framework/MouseCursorManager.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "core/PlatformUtils.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace Framework {

// Hands out the head of this table's function list by reference, so that the entries below and
// code elsewhere reach the same list. As a local static it is ready whenever the first caller
// comes, also during start-up.
EScr::CLuaFunctionEntry*& MouseTableList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

int CursorHide(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    // The manager may be absent; the script's call then has no effect and raises no error.
    if (g_MouseCursorManager != nullptr) {
        g_MouseCursorManager->SetVisible(false);
    }
    // Lua takes the returned number as the count of results; no function of this table has one.
    return 0;
}

int CursorShow(EScr::CLuaState*) {
    QN::SetFloatingPointMode();
    if (g_MouseCursorManager != nullptr) {
        g_MouseCursorManager->SetVisible(true);
    }
    return 0;
}

int CursorSet(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (g_MouseCursorManager != nullptr) {
        // Argument 1 is the script's first; the id goes on unchanged.
        g_MouseCursorManager->SetCursor(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

int CursorSetDisplayMode(EScr::CLuaState* L) {
    QN::SetFloatingPointMode();
    if (g_MouseCursorManager != nullptr) {
        g_MouseCursorManager->SetDisplayMode(EScr::LuaGetInt(L, 1));
    }
    return 0;
}

EScr::CLuaFunctionEntry s_mouse[] = {
    {MouseTableList(), "Mouse", "CursorHide", &CursorHide, "Hides the mouse cursor."},
    {MouseTableList(), "Mouse", "CursorShow", &CursorShow, "Shows the mouse cursor."},
    {MouseTableList(), "Mouse", "CursorSet", &CursorSet, "Selects a cursor by its id."},
    {MouseTableList(), "Mouse", "CursorSetDisplayMode", &CursorSetDisplayMode, "Sets the cursor's display mode."},
};

}  // namespace

}  // namespace Framework
