// The rows that ask about the mouse, the screen, the time, the selection and
// the players, and that change the selection and the controlled player.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/Manager.h"
#include "gui/game/SelectionState.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/PlatformUtils.h"
#include "render/ext/PlayerColors.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <memory>
#include <vector>

namespace GGUI::QueryRows {

namespace {

using namespace ScriptRows;

// Pushes a before b, so the script receives them in that order; the 2 returned tells Lua how many
// values to take.
int PushPair(EScr::CLuaState* L, double a, double b) {
    EScr::LuaPushDouble(L, a);
    EScr::LuaPushDouble(L, b);
    return 2;
}

// Without a manager the script still gets two numbers, 0 and 0, so an assignment to x and y never
// leaves nil.
int GetMousePosition(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (!manager)
        return PushPair(L, 0, 0);
    const C3DViewHandler& handler = manager->Get3DViewHandler();
    return PushPair(L, handler.GetMouseX(), handler.GetMouseY());
}

// Arguments are screen x and y. It gives one number in every case, and 0 when there is no manager.
int GetEntityAtPosition(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (!manager) {
        EScr::LuaPushInt(L, 0);
        return 1;
    }
    // The filter is owned here and lent to PickEntity as a raw pointer; it must stay alive until
    // the pick is done.
    const std::unique_ptr<IPickFilter> filter = MakePickFilter(*manager, false);
    const uint32_t id = manager->GetViewServices().PickEntity(IntArg(L, 1), IntArg(L, 2), filter.get());
    // Pushed as a double, which holds every 32-bit id exactly; a signed integer would turn ids
    // from 0x80000000 upwards negative.
    EScr::LuaPushDouble(L, id);
    return 1;
}

int GetScreenSize(EScr::CLuaState* L) {
    CManager* manager = Enter();
    // Both start at 0, so the script gets 0, 0 when there is no manager to ask.
    int32_t width = 0;
    int32_t height = 0;
    if (manager)
        manager->GetViewServices().GetScreenSize(width, height);
    return PushPair(L, width, height);
}

int GetTime(EScr::CLuaState* L) {
    Enter();
    EScr::LuaPushDouble(L, QN::GetTimeSeconds());
    return 1;
}

// The same clock as GetTime, scaled: 1.5 seconds gives 1500. The fraction of a millisecond is
// kept.
int GetTimeMS(EScr::CLuaState* L) {
    Enter();
    EScr::LuaPushDouble(L, QN::GetTimeSeconds() * 1000.0);
    return 1;
}

// Gives the first entity of the selection, or no result at all when nothing is selected, which a
// script's assignment sees as nil rather than 0.
int GetSelectedEntity(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (!manager)
        return 0;
    // Purging comes before the copy is taken, so the entity returned is the front of the purged
    // selection.
    manager->PurgeSelection();
    const std::vector<uint32_t> selected = manager->GetSelectedEntities();
    if (selected.empty())
        return 0;
    EScr::LuaPushDouble(L, selected.front());
    return 1;
}

int GetSelectedEntities(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (!manager)
        return 0;
    const std::vector<uint32_t> selected = manager->GetSelectedEntities();
    // More results than a native function's stack holds at first.
    if (!lua_checkstack(L, static_cast<int>(selected.size())))
        return 0;
    // The ids go out as separate results in selection order, not as a table: three selected
    // entities give three return values.
    for (uint32_t id : selected)
        EScr::LuaPushDouble(L, id);
    return static_cast<int>(selected.size());
}

int ClearSelection(EScr::CLuaState*) {
    CManager* manager = Enter();
    // Listeners are told only if ClearSelection reports a change; clearing an empty selection
    // should not count as one.
    if (manager && manager->ClearSelection())
        manager->OnSelectionChanged(false);
    return 0;
}

// Selects what a click on the entity would select; false when that is nothing.
bool Select(CManager& manager, uint32_t id, bool clearFirst) {
    // Resolved before anything is cleared, so an entity that can't be selected leaves the old
    // selection untouched.
    const uint32_t selectable = manager.GetSelectableEntity(id, true);
    if (selectable == 0)
        return false;
    // Replacing reports true without looking at the result of AddToSelection, because the old
    // selection has already been cleared and the caller has to announce that.
    if (clearFirst) {
        manager.ClearSelection();
        manager.AddToSelection(selectable);
        return true;
    }
    // When adding, the answer is that of AddToSelection, so the caller announces nothing if it
    // reports no addition.
    return manager.AddToSelection(selectable);
}

// Replaces the selection with the entity in argument 1, and tells the manager once, after both the
// clearing and the adding are done.
int SetSelectedEntity(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (manager && Select(*manager, EntityArg(L, 1), true))
        manager->OnSelectionChanged(false);
    return 0;
}

int SelectEntity(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (manager && Select(*manager, EntityArg(L, 1), false))
        manager->OnSelectionChanged(false);
    return 0;
}

// Removes the id exactly as given, without the GetSelectableEntity step that Select makes.
int DeselectEntity(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (manager && manager->RemoveFromSelection(EntityArg(L, 1)))
        manager->OnSelectionChanged(false);
    return 0;
}

int GetPlayerID(EScr::CLuaState* L) {
    CManager* manager = Enter();
    if (!manager)
        return 0;
    EScr::LuaPushInt(L, manager->GetControlledPlayer());
    return 1;
}

// Later command rows that ask for the controlled player will act for the one set here; the number
// is passed on unchecked.
int SetControlledPlayer(EScr::CLuaState* L) {
    if (CManager* manager = Enter())
        manager->SetControlledPlayer(IntArg(L, 1));
    return 0;
}

int SetPlayerControlFlag(EScr::CLuaState* L) {
    if (CManager* manager = Enter())
        manager->SetPlayerControlFlag(IntArg(L, 1), FlagArg(L, 2));
    return 0;
}

// Gives red, green and blue as three integers from 0 to 255. A player out of range, or a missing
// colour table, gives 0, 0, 0.
int GetPlayerColor(EScr::CLuaState* L) {
    Enter();
    const int32_t player = IntArg(L, 1);
    const uint32_t* colors = ED::CPlayerColors::GetPackedTable();
    uint32_t argb = 0;
    if (colors && player >= 0 && player < static_cast<int32_t>(ED::CPlayerColors::Count))
        argb = colors[player];
    // The packed value holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF3366CC
    // gives 51, 102, 204. The top byte is left out.
    EScr::LuaPushInt(L, static_cast<int32_t>((argb >> 16) & 0xFF));
    EScr::LuaPushInt(L, static_cast<int32_t>((argb >> 8) & 0xFF));
    EScr::LuaPushInt(L, static_cast<int32_t>(argb & 0xFF));
    return 3;
}

// Gives the ground position under the mouse, or -1, -1 when there is no manager or the pick finds
// no ground.
int Debug_GetMapPositionUnderMouse(EScr::CLuaState* L) {
    CManager* manager = Enter();
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (!manager)
        return PushPair(L, -1, -1);
    const C3DViewHandler& handler = manager->Get3DViewHandler();
    if (!manager->GetViewServices().PickGround(handler.GetMouseX(), handler.GetMouseY(), 3, point))
        return PushPair(L, -1, -1);
    // Only the first two coordinates go to the script; the third is filled by the pick and
    // dropped.
    return PushPair(L, point[0], point[1]);
}

}  // namespace

}  // namespace GGUI::QueryRows

namespace GGUI {

// Called first by BuildGameList, so these rows end up at the back of the list, with
// GetMousePosition as its very last entry.
void AddQueryRows(EScr::CLuaFunctionEntry*& head) {
    using namespace QueryRows;
    // The first eleven rows name no table of their own; the registrar names "GUI" for all.
    static EScr::CLuaFunctionEntry rows[] = {
        {head, nullptr, "GetMousePosition", &GetMousePosition},
        {head, nullptr, "GetEntityAtPosition", &GetEntityAtPosition},
        {head, nullptr, "GetScreenSize", &GetScreenSize},
        {head, nullptr, "GetTime", &GetTime},
        {head, nullptr, "GetTimeMS", &GetTimeMS},
        {head, nullptr, "GetSelectedEntity", &GetSelectedEntity},
        {head, nullptr, "GetSelectedEntities", &GetSelectedEntities},
        {head, nullptr, "ClearSelection", &ClearSelection},
        {head, nullptr, "SetSelectedEntity", &SetSelectedEntity},
        {head, nullptr, "SelectEntity", &SelectEntity},
        {head, nullptr, "DeselectEntity", &DeselectEntity},
        {head, ScriptRows::GuiTable, "GetPlayerID", &GetPlayerID},
        {head, ScriptRows::GuiTable, "SetControlledPlayer", &SetControlledPlayer},
        {head, ScriptRows::GuiTable, "SetPlayerControlFlag", &SetPlayerControlFlag},
        {head, ScriptRows::GuiTable, "GetPlayerColor", &GetPlayerColor},
        {head, ScriptRows::GuiTable, "Debug_GetMapPositionUnderMouse", &Debug_GetMapPositionUnderMouse},
    };
    (void)rows;
}

}  // namespace GGUI
