/*
 * Places cannons on foundations for the selected actors, and stays current after a click so that
 * more can follow. OnMouseMove picks a place, moves the preview and sets its look from
 * CheckTarget; Execute repeats that check before posting. PickTarget keeps the last snapped cell
 * and the place found for it, which OnEnter must drop because the foundation type may have
 * changed.
 */
#include "gui/game/PlaceCannonState.h"

#include "gui/game/Manager.h"
#include "gui/game/StateRegistry.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/events/CommandIds.h"
#include "script/ScriptCallbacks.h"

namespace GGUI {
namespace {

constexpr uint32_t PreviewValid = 1;
constexpr uint32_t PreviewInvalid = 2;
// A negative radius leaves the distance to the logic's own search.
constexpr float FoundationSearchRadius = -1.0f;

}  // namespace

void CPlaceCannonState::OnEnter(const SStateParameters* parameters) {
    const auto* place = dynamic_cast<const SPlaceCannonStateParameters*>(parameters);
    m_cannonType = place ? place->cannonType : 0;
    m_foundationType = place ? place->foundationType : 0;
    m_hasLast = false;
    Manager().GetViewServices().SetPreviewModel(m_cannonType, 0.0f);
}

// Tests the foundation, not the cannon, since the foundation is what needs free ground. A
// foundation type of 0, as left by unsuitable parameters, fails here.
bool CPlaceCannonState::CheckTarget(const SCommandTarget& target, uint32_t) {
    GGL::IGLGUIInterface* logic = Logic();
    if (!logic || m_foundationType == 0)
        return false;
    const int32_t player = Manager().GetControlledPlayer();
    const EGL::C2DVector& at = target.position;
    return logic->CanPlayerPlaceBuilding(player, m_foundationType, at.x, at.y, 0.0f) &&
           logic->IsPositionExplored(player, at);
}

// Posts one command for the given actor on each call. The preview and both types stay as they are,
// ready for the next click, and a refused target still returns true.
bool CPlaceCannonState::Execute(const SCommandTarget& target, SActorRecord* actor) {
    if (!CheckTarget(target, 0))
        return true;
    GGL::CNetEventCannonCreator command(GGL::Commands::PlaceCannon);
    command.entityId = ActorOf(actor);
    command.foundationType = m_foundationType;
    command.cannonType = m_cannonType;
    command.position = target.position;
    command.orientation = 0.0f;
    Post(command);
    if (EScr::CLuaState* script = Manager().GetScriptState())
        EScr::CallFunction(script, "GameCallback_GUI_AfterCannonPlacement");
    return true;
}

void CPlaceCannonState::PickTarget(SCommandTarget& target, int32_t x, int32_t y) {
    target = SCommandTarget{};
    float hit[3] = {0.0f, 0.0f, 0.0f};
    if (!PickPosition(x, y, hit))
        return;
    target.position = {hit[0], hit[1]};
    for (int i = 0; i < 3; ++i)
        target.point[i] = hit[i];
    GGL::IGLGUIInterface* logic = Logic();
    if (!logic)
        return;
    float snappedX = target.position.x;
    float snappedY = target.position.y;
    logic->SnapToGrid(target.position.x, target.position.y, snappedX, snappedY);
    // The search runs again only when the snapped cell differs from the last one; otherwise the
    // stored place is used.
    if (!m_hasLast || snappedX != m_lastSnappedX || snappedY != m_lastSnappedY) {
        m_hasLast = true;
        m_lastSnappedX = snappedX;
        m_lastSnappedY = snappedY;
        m_placeX = snappedX;
        m_placeY = snappedY;
        logic->FindBuildingPosition(m_foundationType, snappedX, snappedY, m_placeX, m_placeY, FoundationSearchRadius);
    }
    // Only the position takes the found place. The point keeps the ground hit, and that is what
    // OnMouseMove passes to the preview.
    target.position = {m_placeX, m_placeY};
}

void CPlaceCannonState::OnMouseMove(int32_t x, int32_t y) {
    IViewServices& view = Manager().GetViewServices();
    view.SetPreviewModel(m_cannonType, 0.0f);
    SCommandTarget target;
    PickTarget(target, x, y);
    view.SetPreviewPosition(target.point[0], target.point[1], target.point[2]);
    m_look = CheckTarget(target, 0) ? PreviewValid : PreviewInvalid;
    view.SetPreviewLook(m_look);
}

// The script hears of the cancel first. If its callback activated another state, the preview and
// the state request are left alone.
bool CPlaceCannonState::ReturnToSelection() {
    if (EScr::CLuaState* script = Manager().GetScriptState())
        EScr::CallFunction(script, "GameCallback_GUI_ConstructCannonAbort");
    if (!IsCurrent())
        return true;
    SwitchPreviewOff();
    GetHandler()->RequestState(C3DViewHandler::SelectionStateId);
    return true;
}

// m_look is cleared along with the shown look so that the two stay in step.
void CPlaceCannonState::SwitchPreviewOff() {
    m_look = 0;
    Manager().GetViewServices().SetPreviewLook(0);
}

}  // namespace GGUI

GGUI_REGISTER_STATE(GGUI::CPlaceCannonState);
