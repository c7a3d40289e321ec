// The statistics window's rows, the menu list: the table "GUI" of the main
// menu holds these alone. They do nothing while there is no statistics window.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/StatisticsRendererWidget.h"

#include "script/LuaFunctionEntry.h"

namespace GGUI {

void AddStatisticsRows(EScr::CLuaFunctionEntry*& head) {
    const char* const gui = ScriptRows::GuiTable;
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "StatisticsWindow_SelectStatistics", &StatisticsSelectStatistics},
        {head, gui, "StatisticsWindow_ToggleTimeScale", &StatisticsToggleTimeScale},
        {head, gui, "StatisticsWindow_PostGame_SetPlayerID", &StatisticsPostGameSetPlayerID},
    };
    (void)rows;
}

}  // namespace GGUI
