// The rows that switch the mouse state of the 3D view and tell which it is.
#include "gui/game/scripting/ScriptRowHelpers.h"

#include "gui/game/BasicStates.h"
#include "gui/game/EntityCommandStates.h"
#include "gui/game/Manager.h"
#include "gui/game/PositionCommandStates.h"
#include "gui/game/SelectionState.h"
#include "gui/game/State.h"
#include "gui/game/ViewHandler.h"

#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

namespace GGUI::StateRows {

namespace {

using namespace ScriptRows;

// A row that makes the state of the class current, without parameters.
template <class TState>
int Activate(EScr::CLuaState*) {
    // Enter sets the floating-point mode even when it answers null; the row then does nothing
    // more. TState contributes its ClassId alone, so a further state without parameters needs just
    // one more line in the table below.
    if (CManager* manager = Enter())
        manager->Get3DViewHandler().SetState(TState::ClassId);
    // The return value is the number of results left for the script, here none.
    return 0;
}

// Kept apart from the Activate template because it goes through RequestState, where the template
// calls SetState.
int ActivateCutSceneState(EScr::CLuaState*) {
    if (CManager* manager = Enter())
        manager->Get3DViewHandler().RequestState(CCutsceneState::ClassId);
    return 0;
}

// Cancels whatever state is current; without a manager or a current state nothing happens.
int CancelState(EScr::CLuaState*) {
    CManager* manager = Enter();
    // Folds both absences into one null pointer, so a single test covers them.
    CState* state = manager ? manager->Get3DViewHandler().GetState() : nullptr;
    if (state) {
        // Built before Cancel and destroyed at the closing brace after it, so the whole call runs
        // within the lifetime of this object. Keep the order and the braces when adding code here.
        const C3DViewHandler::CStateCall call(manager->Get3DViewHandler());
        state->Cancel();
    }
    return 0;
}

// Passes the entity id in argument 1 to the current state as its fixed actor.
int State_SetExclusiveMessageRecipient(EScr::CLuaState* L) {
    CManager* manager = Enter();
    // The cast of a null state gives null as well, so no manager, no state and a state that is no
    // CCommandState all end in doing nothing.
    auto* command = manager ? dynamic_cast<CCommandState*>(manager->Get3DViewHandler().GetState()) : nullptr;
    if (command)
        command->SetFixedActor(EntityArg(L, 1));
    return 0;
}

// Works in two steps: the handler tells the number of the shown state, then the name that belongs
// to that number.
int GetCurrentStateName(EScr::CLuaState* L) {
    CManager* manager = Enter();
    const char* name = nullptr;
    if (manager) {
        C3DViewHandler& handler = manager->Get3DViewHandler();
        name = handler.GetStateNameByID(handler.GetShownStateNumber());
    }
    // No manager and a number without a name both become empty text, so the script gets a string
    // in either case.
    EScr::LuaPushString(L, name ? name : "");
    return 1;
}

// Pushes the same number from which GetCurrentStateName derives its name, or 0 without a manager.
int GetCurrentStateID(EScr::CLuaState* L) {
    CManager* manager = Enter();
    EScr::LuaPushDouble(L, manager ? manager->Get3DViewHandler().GetShownStateNumber() : 0);
    return 1;
}

// Takes a state's name in argument 1 and pushes the number the handler has for it.
int GetStateNameByID(EScr::CLuaState* L) {
    CManager* manager = Enter();
    // The argument is read only when there is a manager to look it up; otherwise the answer is 0.
    EScr::LuaPushDouble(L, manager ? manager->Get3DViewHandler().GetStateNumber(EScr::LuaGetString(L, 1)) : 0);
    return 1;
}

}  // namespace

}  // namespace GGUI::StateRows

namespace GGUI {

// Needs no manager: it only links the entries into the list, and the functions behind them look
// for the manager each time a script calls them.
void AddStateRows(EScr::CLuaFunctionEntry*& head) {
    using namespace StateRows;
    const char* const gui = ScriptRows::GuiTable;
    // Static because the list goes on using these entries after the function has returned. They
    // are constructed on the first call only, so a second call would link nothing, even with
    // another head. As each goes to the front, the last row of the table ends up first.
    static EScr::CLuaFunctionEntry rows[] = {
        {head, gui, "ActivateSelectionState", &Activate<CSelectionState>},
        {head, gui, "WalkCommand", &Activate<CWalkCommandState>},
        {head, gui, "ActivateAttackCommandState", &Activate<CAttackCommandState>},
        {head, gui, "ActivateAttackMoveCommandState", &Activate<CAttackMoveCommandState>},
        {head, gui, "ActivateGuardCommandState", &Activate<CGuardCommandState>},
        {head, gui, "ActivatePatrolCommandState", &Activate<CPatrolCommandState>},
        {head, gui, "ActivatePlaceBombCommandState", &Activate<CPlaceBombCommandState>},
        {head, gui, "ActivatePlaceTorchState", &Activate<CPlaceTorchState>},
        {head, gui, "ActivateScoutBinocularsCommandState", &Activate<CScoutBinocularsCommandState>},
        {head, gui, "ActivateSendHawkCommandState", &Activate<CSendHawkCommandState>},
        {head, gui, "ActivateShurikenCommandState", &Activate<CShurikenCommandState>},
        {head, gui, "ActivateSnipeCommandState", &Activate<CSnipeCommandState>},
        {head, gui, "ActivateStealGoodsState", &Activate<CStealGoodsState>},
        {head, gui, "ActivateSecureStolenGoodsState", &Activate<CSecureStolenGoodsState>},
        {head, gui, "ActivateDisarmKegCommandState", &Activate<CDisarmKegCommandState>},
        {head, gui, "ActivatePlaceKegCommandState", &Activate<CPlaceKegCommandState>},
        {head, gui, "ActivateNPCInteractionState", &Activate<CNPCInteractionState>},
        {head, gui, "ActivateSerfConstructBuildingState", &Activate<CSerfConstructBuildingState>},
        {head, gui, "ActivateSerfRepairBuildingState", &Activate<CSerfRepairBuildingState>},
        {head, gui, "ActivateSerfExtractResourceState", &Activate<CSerfExtractResourceState>},
        {head, gui, "ActivateConvertDorvainCommandState", &Activate<CConvertDorvainCommandState>},
        {head, gui, "ActivateConvertBuildingCommandState", &Activate<CConvertBuildingCommandState>},
        {head, gui, "ActivateBlessDorvainState", &Activate<CBlessDorvainState>},
        {head, gui, "ActivateForceWorkerToWorkState", &Activate<CForceWorkerToWorkState>},
        {head, gui, "ActivateExpelDorvainState", &Activate<CExpelDorvainState>},
        {head, gui, "ActivateBuySoldierState", &Activate<CBuySoldierState>},
        {head, gui, "ActivateBuyLeaderState", &Activate<CBuyLeaderState>},
        {head, gui, "ActivateUpgradeBuildingState", &Activate<CUpgradeBuildingState>},
        {head, gui, "DEBUG_ActivateUpgradeSingleBuildingState", &Activate<CUpgradeSingleBuildingState>},
        {head, gui, "ActivateSellBuildingState", &Activate<CSellBuildingState>},
        {head, gui, "ActivateCutSceneState", &ActivateCutSceneState},
        {head, gui, "ActivatePlaceBuildingState", &PlacementRows::ActivatePlaceBuildingState},
        {head, gui, "ActivatePlaceCannonState", &PlacementRows::ActivatePlaceCannonState},
        {head, gui, "CancelState", &CancelState},
        {head, gui, "State_SetExclusiveMessageRecipient", &State_SetExclusiveMessageRecipient},
        {head, gui, "GetCurrentStateName", &GetCurrentStateName},
        {head, gui, "GetCurrentStateID", &GetCurrentStateID},
        {head, gui, "GetStateNameByID", &GetStateNameByID},
    };
    (void)rows;
}

}  // namespace GGUI
