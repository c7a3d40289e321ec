// The rows of the notes, the on-screen information and debug, the short
// messages and the game's windows. The notes go to the view services' notes;
// the rows of the notes window, the on-screen information, the short
// messages, the network window and the donations do nothing while their
// widget does not exist.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/DiplomacyWindowController.h"
#include "gui/game/Manager.h"
#include "gui/game/NetworkInfoWidget.h"
#include "gui/game/NotesWindowController.h"
#include "gui/game/OnScreenDebugWidget.h"
#include "gui/game/OnScreenInformationWidget.h"
#include "gui/game/ShortMessagesWindowController.h"
#include "gui/game/ViewServices.h"

#include "core/InputEvent.h"
#include "gui/engine/EventManager.h"

#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GGUI::WindowRows {

namespace {

using namespace ScriptRows;

// Stands in when argument 2 of AddNote is not a number.
constexpr float DefaultNoteSeconds = 15.0f;

// Hands the text in argument 1 and a duration in seconds to the view services; without a manager
// or a text nothing is added.
int AddNote(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const char* text = EScr::LuaGetString(L, 1);
    // The type is tested first because a missing argument would read as 0, the duration
    // AddStaticNote uses. A call with the text alone gets 15 seconds, while an explicit 0 is
    // passed on as 0.
    const float seconds = EScr::LuaIsNumber(L, 2) ? FloatArg(L, 2) : DefaultNoteSeconds;
    if (manager && text)
        manager->GetViewServices().AddNote(text, seconds);
    return 0;
}

// Takes the same path as AddNote but with the duration fixed at 0, so a second argument has no
// effect.
int AddStaticNote(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const char* text = EScr::LuaGetString(L, 1);
    if (manager && text)
        manager->GetViewServices().AddNote(text, 0.0f);
    return 0;
}

// Acts on the widget of the notes window, not on the view services that AddNote feeds, so it needs
// the widget but no manager; what Enter answers is dropped.
int ClearNotes(EScr::CLuaState*) {
    Enter();
    if (CNotesWindowControllerCustomWidget* notes = CNotesWindowControllerCustomWidget::GetInstance())
        notes->ClearNotes();
    return 0;
}

// The buttons of the mouse event the GUI is dispatching; none outside a dispatch.
uint32_t CurrentMouseButtons() {
    // An event of another class, such as one from the keyboard, gives 0 just as a missing event
    // manager does.
    const EGUIX::CEventManager* events = EGUIX::CEventManager::GetInstance();
    const auto* mouse = events ? QN::CastByClassId<QN::CMouseEvent>(events->GetEventInProgress()) : nullptr;
    return mouse ? mouse->GetKeyData() : 0;
}

// The index goes to the widget as it was read, so a call without an argument asks for index 0.
int ShortMessagesButtonUpdateInfoString(EScr::CLuaState* L) {
    Enter();
    const int32_t index = IntArg(L, 1);
    if (auto* messages = CShortMessagesWindowControllerCustomWidget::GetInstance())
        messages->UpdateInfoString(index);
    return 0;
}

// The script names only the button's index; which mouse buttons were used is taken from the event
// being dispatched.
int ShortMessagesButtonClicked(EScr::CLuaState* L) {
    Enter();
    const int32_t index = IntArg(L, 1);
    // Has to run while the click is still being dispatched, since CurrentMouseButtons finds no
    // event afterwards and would pass 0.
    if (auto* messages = CShortMessagesWindowControllerCustomWidget::GetInstance())
        messages->ButtonClicked(index, CurrentMouseButtons());
    return 0;
}

int ShortMessagesGetLastPosition(EScr::CLuaState* L) {
    Enter();
    // Preset so that the script gets 0 and 0 while the widget does not exist.
    float x = 0.0f;
    float y = 0.0f;
    if (const auto* messages = CShortMessagesWindowControllerCustomWidget::GetInstance())
        messages->GetLastPosition(x, y);
    EScr::LuaPushDouble(L, x);
    EScr::LuaPushDouble(L, y);
    // Two results, with x pushed first, so a script receives them in the order x, y.
    return 2;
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
    // Static because the list keeps using the entries after the return. They are constructed once,
    // on the first call, and a later call links nothing more.
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "AddNote", &AddNote},
        {head, gui, "AddStaticNote", &AddStaticNote},
        {head, gui, "ClearNotes", &ClearNotes},
        {head, gui, "Debug_OnScreenInformation_ShowAllInformation", &DebugOnScreenShowAll},
        {head, gui, "Debug_OnScreenInformation_ShowEffects", &DebugOnScreenShowEffects},
        {head, gui, "Debug_OnScreenDebug_ShowTileInfo", &DebugShowTileInfo},
        {head, gui, "Debug_OnScreenDebug_ShowDorvainInfo", &DebugShowDorvainInfo},
        {head, gui, "Debug_OnScreenDebug_ShowBuildingInfo", &DebugShowBuildingInfo},
        {head, gui, "LockVillageCenters", &LockVillageCenters},
        {head, gui, "ShortMessages_ButtonUpdateInfoString", &ShortMessagesButtonUpdateInfoString},
        {head, gui, "ShortMessages_ButtonClicked", &ShortMessagesButtonClicked},
        {head, gui, "ShortMessages_GetLastPosition", &ShortMessagesGetLastPosition},
        {head, gui, "NetworkWindow_ToggleDebug", &NetworkWindowToggleDebug},
        {head, gui, "MPTrade_ChangeResourceType", &MPTradeChangeResourceType},
        {head, gui, "MPTrade_ChangeResourceAmount", &MPTradeChangeResourceAmount},
        {head, gui, "MPTrade_SendResource", &MPTradeSendResource},
    };
    (void)rows;
}

}  // namespace GGUI
