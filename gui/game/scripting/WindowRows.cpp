// The rows of the notes, the on-screen information and debug, and the game's
// windows. The notes go to the view services' notes; the rows of the
// on-screen information and the short messages read their arguments and do
// nothing while those do not exist; the network window's and the donation
// rows act on their widgets.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/DiplomacyWindowController.h"
#include "gui/game/Manager.h"
#include "gui/game/NetworkInfoWidget.h"
#include "gui/game/OnScreenDebugWidget.h"
#include "gui/game/ViewServices.h"

#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GGUI::WindowRows {

namespace {

using namespace ScriptRows;

constexpr float DefaultNoteSeconds = 15.0f;

int AddNote(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const char* text = EScr::LuaGetString(L, 1);
    const float seconds = EScr::LuaIsNumber(L, 2) ? FloatArg(L, 2) : DefaultNoteSeconds;
    if (manager && text)
        manager->GetViewServices().AddNote(text, seconds);
    return 0;
}

int AddStaticNote(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const char* text = EScr::LuaGetString(L, 1);
    if (manager && text)
        manager->GetViewServices().AddNote(text, 0.0f);
    return 0;
}

// A row of an object that has not come yet: the mode and the arguments only.
int ReadsNumbers(EScr::CLuaState* L) {
    Enter();
    for (int index = 1; index <= EScr::LuaGetTop(L) && index <= 4; ++index)
        IntArg(L, index);
    return 0;
}

int LockVillageCenters(EScr::CLuaState*) {
    Enter();
    return 0;
}

}  // namespace

}  // namespace GGUI::WindowRows

namespace GGUI {

void AddWindowRows(EScr::CLuaFunctionEntry*& head) {
    using namespace WindowRows;
    const char* const gui = ScriptRows::GuiTable;
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "AddNote", &AddNote},
        {head, gui, "AddStaticNote", &AddStaticNote},
        {head, gui, "ClearNotes", &ReadsNumbers},
        {head, gui, "Debug_OnScreenInformation_ShowAllInformation", &ReadsNumbers},
        {head, gui, "Debug_OnScreenInformation_ShowEffects", &ReadsNumbers},
        {head, gui, "Debug_OnScreenDebug_ShowTileInfo", &DebugShowTileInfo},
        {head, gui, "Debug_OnScreenDebug_ShowDorvainInfo", &DebugShowDorvainInfo},
        {head, gui, "Debug_OnScreenDebug_ShowBuildingInfo", &DebugShowBuildingInfo},
        {head, gui, "LockVillageCenters", &LockVillageCenters},
        {head, gui, "ShortMessages_ButtonUpdateInfoString", &ReadsNumbers},
        {head, gui, "ShortMessages_ButtonClicked", &ReadsNumbers},
        {head, gui, "ShortMessages_GetLastPosition", &ReadsNumbers},
        {head, gui, "NetworkWindow_ToggleDebug", &NetworkWindowToggleDebug},
        {head, gui, "MPTrade_ChangeResourceType", &MPTradeChangeResourceType},
        {head, gui, "MPTrade_ChangeResourceAmount", &MPTradeChangeResourceAmount},
        {head, gui, "MPTrade_SendResource", &MPTradeSendResource},
    };
    (void)rows;
}

}  // namespace GGUI
