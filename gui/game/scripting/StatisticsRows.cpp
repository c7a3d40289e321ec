// The statistics window's rows, the menu list: the table "GUI" of the main
// menu holds these alone. They read their arguments and do nothing while
// there is no statistics window.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "script/LuaFunctionEntry.h"

namespace GGUI::StatisticsRows {

namespace {

using namespace ScriptRows;

int ReadsNumber(EScr::CLuaState* L) {
    Enter();
    IntArg(L, 1);
    return 0;
}

}  // namespace

}  // namespace GGUI::StatisticsRows

namespace GGUI {

void AddStatisticsRows(EScr::CLuaFunctionEntry*& head) {
    using namespace StatisticsRows;
    const char* const gui = ScriptRows::GuiTable;
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "StatisticsWindow_SelectStatistics", &ReadsNumber},
        {head, gui, "StatisticsWindow_ToggleTimeScale", &ReadsNumber},
        {head, gui, "StatisticsWindow_PostGame_SetPlayerID", &ReadsNumber},
    };
    (void)rows;
}

}  // namespace GGUI
