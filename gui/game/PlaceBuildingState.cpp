/*
 * Lets the player put up a building with the selected serfs, showing a preview until a click posts
 * the command. Mouse and camera moves both end in UpdatePreview, which picks a place, moves the
 * preview there and takes its look from CheckTarget. Execute applies the same check again before
 * it posts. m_category acts as the switch: OnEnter sets it, and at zero the preview updates, the
 * grid search and the placing all stop. Script callbacks may change the current state, so the code
 * after them tests IsCurrent before it touches the preview.
 */
#include "gui/game/PlaceBuildingState.h"

#include "gui/game/Manager.h"
#include "gui/game/StateRegistry.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/events/CommandIds.h"
#include "render/ext/tools/CameraTools.h"
#include "script/ScriptCallbacks.h"

namespace GGUI {
namespace {

// Look 0 is kept apart from these two: it is what hides the preview.
constexpr uint32_t LookValid = 1;
constexpr uint32_t LookInvalid = 2;
// The logic's free-building-position search takes its own snap distance for a negative radius.
constexpr float DefaultSearchRadius = -1.0f;

// Both coordinates and the entity must be zero, so a point such as (0, 5) without an entity still
// counts as a target.
bool IsNoTarget(const SCommandTarget& target) {
    return target.entity == 0 && target.position.x == 0.0f && target.position.y == 0.0f;
}

}  // namespace

// The connection lasts as long as the object, not just while the state is current, which is why
// OnCameraMoved tests IsCurrent.
CPlaceBuildingState::CPlaceBuildingState() : m_camera(ERwTools::GetCameraHandle()) {
    if (m_camera)
        m_camera->GetLookAtChangedSignal().Connect(this, &CPlaceBuildingState::OnCameraMoved);
}

// The handler takes the preview away when it replaces the state.
CPlaceBuildingState::~CPlaceBuildingState() {
    // The tools may have shut down before the state; their handle is gone then.
    if (m_camera && ERwTools::GetCameraHandle() == m_camera)
        m_camera->GetLookAtChangedSignal().DisconnectTarget(this);
}

void CPlaceBuildingState::OnEnter(const SStateParameters* parameters) {
    const auto* place = dynamic_cast<const SPlaceBuildingStateParameters*>(parameters);
    // Missing parameters or ones of another type give category 0, and UpdatePreview below then
    // returns at once.
    m_category = place ? place->upgradeCategory : 0;
    // Forces a new position search on the first pick, since the cached place may belong to another
    // building type.
    m_hasLast = false;
    // Has to be set before UpdatePreview, because RefreshPreviewModel applies m_look before the
    // first check has run.
    m_look = LookValid;
    Manager().GetViewServices().SetPreviewModel(BuildingType(), 0.0f);
    // No mouse move has reached the state yet, so the handler's position serves for the first
    // preview.
    m_mouseX = GetHandler()->GetMouseX();
    m_mouseY = GetHandler()->GetMouseY();
    UpdatePreview();
}

void CPlaceBuildingState::OnSelectionChanged(bool) {
    const std::vector<uint32_t> selected = Manager().GetSelectedEntities();
    GGL::IGLGUIInterface* logic = Logic();
    // Starting at false for an empty selection or a null logic also keeps the loop from calling
    // through the null pointer.
    bool allSerfs = !selected.empty() && logic;
    for (uint32_t id : selected)
        allSerfs = allSerfs && logic->IsSerf(id);
    if (!allSerfs)
        ReturnToSelection();
}

bool CPlaceBuildingState::CheckTarget(const SCommandTarget& target, uint32_t) {
    GGL::IGLGUIInterface* logic = Logic();
    if (m_category == 0 || !logic || IsNoTarget(target))
        return false;
    const int32_t player = Manager().GetControlledPlayer();
    const EGL::C2DVector& at = target.position;
    if (!logic->CanPlayerPlaceBuilding(player, BuildingType(), at.x, at.y, 0.0f))
        return false;
    // The serfs must be able to walk there.
    const int32_t serfSector = FirstSerfSector();
    const int32_t sector = logic->GetSectorAt(at);
    // A place with a sector must share the first serf's: with serfs in sector 4, sector 4 passes
    // and 5 fails. For sector 0 the answer comes from CanBuildingWork, asked about the entity
    // under the mouse.
    if (sector != 0 ? sector != serfSector : !logic->CanBuildingWork(target.entity, serfSector))
        return false;
    return logic->IsPositionExplored(player, at);
}

// One command names all the serfs, so calls for actors with index 1 and up do nothing. The result
// is true on every path, whether or not a command was posted.
bool CPlaceBuildingState::Execute(const SCommandTarget& target, SActorRecord* actor) {
    if (actor && actor->index != 0)
        return true;
    GGL::IGLGUIInterface* logic = Logic();
    // CheckTarget fails on a null logic, so the loop below needs no test of its own.
    if (!CheckTarget(target, 0) || Manager().GetSelection().IsEmpty())
        return true;
    GGL::CNetEventBuildingCreator command(GGL::Commands::PlaceBuilding);
    command.playerId = Manager().GetControlledPlayer();
    // The command carries the upgrade category, while the checks and the preview use the entity
    // type from BuildingType().
    command.entityType = m_category;
    command.position = target.position;
    command.orientation = 0.0f;
    for (uint32_t id : Manager().GetSelectedEntities()) {
        if (logic->IsSerf(id))
            command.serfs.push_back(id);
    }
    Manager().PostCommand(command);
    if (EScr::CLuaState* script = Manager().GetScriptState())
        EScr::CallFunction(script, "GameCallback_GUI_AfterBuildingPlacement");
    // If the callback switched to another state, the preview is no longer this state's to hide.
    if (!IsCurrent())
        return true;
    SwitchPreviewOff();
    m_category = 0;
    return true;
}

void CPlaceBuildingState::PickTarget(SCommandTarget& target, int32_t x, int32_t y) {
    target = SCommandTarget{};
    IViewServices& view = Manager().GetViewServices();
    float hit[3] = {0.0f, 0.0f, 0.0f};
    const bool onGround = PickPosition(x, y, hit);
    // The preview must not stand between the mouse and the entity under it.
    view.SetPreviewLook(0);
    target.entity = view.PickEntity(x, y, nullptr);
    // Done before the early return below, so that a miss on the ground does not leave the preview
    // hidden.
    RefreshPreviewModel();
    if (!onGround)
        return;
    target.position = {hit[0], hit[1]};
    target.point[0] = hit[0];
    target.point[1] = hit[1];
    target.point[2] = hit[2];
    GGL::IGLGUIInterface* logic = Logic();
    if (m_category == 0 || !logic)
        return;

    float snappedX = hit[0];
    float snappedY = hit[1];
    logic->SnapToGrid(hit[0], hit[1], snappedX, snappedY);
    // Moves inside one grid cell reuse the cached place and height. Only the search is saved this
    // way: CheckTarget still asks the logic on each update.
    if (!m_hasLast || snappedX != m_lastSnappedX || snappedY != m_lastSnappedY) {
        m_hasLast = true;
        m_lastSnappedX = snappedX;
        m_lastSnappedY = snappedY;
        // The snapped position is the result if the search leaves its outputs untouched.
        m_placeX = snappedX;
        m_placeY = snappedY;
        logic->FindBuildingPosition(BuildingType(), snappedX, snappedY, m_placeX, m_placeY, DefaultSearchRadius);
        m_placeHeight = view.GetSurfaceHeight(m_placeX, m_placeY);
    }
    // Position and point both take the found place, so the check, the posted command and the
    // preview use the same spot.
    target.position = {m_placeX, m_placeY};
    target.point[0] = m_placeX;
    target.point[1] = m_placeY;
    target.point[2] = m_placeHeight;
}

void CPlaceBuildingState::OnMouseMove(int32_t x, int32_t y) {
    m_mouseX = x;
    m_mouseY = y;
    UpdatePreview();
}

bool CPlaceBuildingState::ReturnToSelection() {
    if (EScr::CLuaState* script = Manager().GetScriptState())
        EScr::CallFunction(script, "GameCallback_GUI_ConstructBuildAbort");
    if (!IsCurrent())
        return true;
    SwitchPreviewOff();
    GetHandler()->RequestState(C3DViewHandler::SelectionStateId);
    m_category = 0;
    return true;
}

// Looked up on each call, so the type follows the player controlled at that moment.
uint32_t CPlaceBuildingState::BuildingType() const {
    GGL::IGLGUIInterface* logic = Logic();
    return logic && m_category != 0 ? logic->GetTypeOfBuildingUpgradeCategory(Manager().GetControlledPlayer(), m_category)
                                    : 0;
}

void CPlaceBuildingState::OnCameraMoved() {
    if (IsCurrent())
        UpdatePreview();
}

void CPlaceBuildingState::UpdatePreview() {
    if (m_category == 0)
        return;
    RefreshPreviewModel();
    SCommandTarget target;
    PickTarget(target, m_mouseX, m_mouseY);
    IViewServices& view = Manager().GetViewServices();
    view.SetPreviewPosition(target.point[0], target.point[1], target.point[2]);
    // The new look comes last, because PickTarget hides the preview and then restores the previous
    // one.
    m_look = CheckTarget(target, 0) ? LookValid : LookInvalid;
    view.SetPreviewLook(m_look);
}

void CPlaceBuildingState::RefreshPreviewModel() {
    if (m_category == 0)
        return;
    IViewServices& view = Manager().GetViewServices();
    view.SetPreviewModel(BuildingType(), 0.0f);
    view.SetPreviewLook(m_look);
}

// Clearing m_look too keeps a later RefreshPreviewModel from bringing the old look back.
void CPlaceBuildingState::SwitchPreviewOff() {
    m_look = 0;
    Manager().GetViewServices().SetPreviewLook(0);
}

// Uses logic without a test; CheckTarget, its caller, has already ruled out null.
int32_t CPlaceBuildingState::FirstSerfSector() const {
    GGL::IGLGUIInterface* logic = Logic();
    for (uint32_t id : Manager().GetSelectedEntities()) {
        if (logic->IsSerf(id))
            return logic->GetSector(id);
    }
    return 0;
}

}  // namespace GGUI

GGUI_REGISTER_STATE(GGUI::CPlaceBuildingState);
