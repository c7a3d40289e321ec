/*
 * Turns mouse presses and releases in the 3D view into selection changes and commands. A press
 * records its position, arms a drag and takes the mouse flag from the camera; the release decides
 * between click, rectangle and command, and gives the flag back. The armed flag tells that a drag
 * is running, the pending flag that a release is still owed an action, and the two buttons' drags
 * exclude each other. Picking goes through a filter over the game logic, while rectangles project
 * each entity of the player to the screen.
 */
#include "gui/game/SelectionState.h"

#include "gui/game/Manager.h"
#include "gui/game/StateRegistry.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/InputEvent.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"

#include <algorithm>
#include <cmath>

namespace GGUI {
namespace {

constexpr double DoubleClickSeconds = 0.4;
// Press and release closer than this on both axes make a click.
constexpr float ClickDistance = 21.0f;
// A right drag farther than this gives an orientation (squared design units).
constexpr float OrientationDragSquared = 400.0f;
constexpr float DesignWidth = 1024.0f;
constexpr float DesignHeight = 768.0f;

// Decides which entities a pick may hit. It asks the engine first whether the id is valid, so the
// logic is never queried about a dead one, and it refuses everything when either interface is
// missing.
class CSelectionPickFilter final : public IPickFilter {
public:
    CSelectionPickFilter(CManager& manager, bool rightClick) : m_manager(manager), m_rightClick(rightClick) {}

    bool Accept(uint32_t id, bool& solid) override {
        EGL::IGLEGUIInterface* engine = m_manager.GetEngineInterface();
        GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface();
        if (!engine || !logic || !engine->IsEntityIDValid(id))
            return false;
        if (logic->IsBuilding(id) || logic->IsConstructionSite(id) || logic->GetResourceTypeOfEntity(id) >= 1) {
            solid = true;
            return true;
        }
        // Animals and armed kegs pass for the right button alone: they can be the target of a
        // command but are not picked for selection.
        if (logic->IsDorvain(id) || (m_rightClick && (logic->IsAnimal(id) || logic->IsArmedKeg(id)))) {
            solid = false;
            return true;
        }
        return false;
    }

private:
    CManager& m_manager;
    bool m_rightClick;
};

}  // namespace

std::unique_ptr<IPickFilter> MakePickFilter(CManager& manager, bool rightClick) {
    return std::make_unique<CSelectionPickFilter>(manager, rightClick);
}

bool CSelectionState::OnEvent(const QN::CEvent& event) {
    const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event);
    // Returning false here, before any state is touched, leaves the event to others while the
    // camera is in its mode.
    if (!mouse || !GetHandler() || GetHandler()->GetCameraMode())
        return false;
    // The low 16 bits of the key data hold the button; the modifiers are tested as separate flags
    // in the same value.
    const uint32_t button = mouse->GetKeyData() & 0xFFFF;
    const bool shift = (mouse->GetKeyData() & QN::ModifierShift) != 0;
    const bool control = (mouse->GetKeyData() & QN::ModifierControl) != 0;
    const int32_t x = mouse->GetX();
    const int32_t y = mouse->GetY();
    switch (event.GetEventType()) {
    case QN::EventButtonDown:
        if (button == QN::MouseButtonLeft)
            return OnLeftDown(x, y, shift);
        if (button == QN::MouseButtonRight)
            return OnRightDown(x, y);
        return false;
    case QN::EventButtonUp:
        if (button == QN::MouseButtonLeft)
            return OnLeftUp(x, y, shift, control);
        if (button == QN::MouseButtonRight)
            return OnRightUp(x, y);
        return false;
    default:
        return false;
    }
}

bool CSelectionState::OnLeftDown(int32_t x, int32_t y, bool shift) {
    const double now = Manager().GetViewServices().GetTimeSeconds();
    // Presses at 10.0 and 10.3 seconds are 0.3 apart and count as a double click. The time is
    // stored on every press, so a third quick press counts as one again.
    const bool doubleClick = now - m_lastLeftPress < DoubleClickSeconds;
    m_lastLeftPress = now;
    // When no person is under the mouse the second press falls through and starts an ordinary
    // drag. When it succeeds nothing is armed or pending, so the release that follows is ignored.
    if (doubleClick && SelectSameTypeOnScreen(x, y, shift))
        return true;
    // During a right drag the left press is consumed but records nothing, so its release does
    // nothing either.
    if (!m_rightArmed) {
        m_leftArmed = true;
        Manager().GetViewServices().SetCameraMouseFlag(false);
        m_leftX = x;
        m_leftY = y;
        m_leftPending = true;
    }
    return true;
}

bool CSelectionState::OnRightDown(int32_t x, int32_t y) {
    // Without a selection there is nobody to command, and a running left drag keeps the mouse to
    // itself.
    if (m_leftArmed || Manager().GetSelection().IsEmpty())
        return false;
    m_rightArmed = true;
    Manager().GetViewServices().SetCameraMouseFlag(false);
    m_rightX = x;
    m_rightY = y;
    m_rightPending = true;
    return true;
}

bool CSelectionState::OnLeftUp(int32_t x, int32_t y, bool shift, bool control) {
    if (!m_leftPending)
        return false;
    m_leftPending = false;
    // EndLeftDrag leaves the pending flag alone, so a drag that was disarmed before the release
    // still ends as a click at the release point.
    if (!m_leftArmed)
        return Click(x, y, shift);
    if (IsWithin(m_leftX, m_leftY, x, y, ClickDistance)) {
        EndLeftDrag();
        return Click(x, y, shift);
    }
    // The rectangle's first corner is the stored press position, the second the release.
    SelectRectangle(x, y, shift, control);
    EndLeftDrag();
    return true;
}

bool CSelectionState::OnRightUp(int32_t x, int32_t y) {
    if (!m_rightPending)
        return false;
    m_rightPending = false;
    bool hasOrientation = false;
    float orientation = 0.0f;
    // A press disarmed in the meantime still gives its command, but without an orientation.
    if (m_rightArmed) {
        if (SquaredDesignDistance(m_rightX, m_rightY, x, y) > OrientationDragSquared) {
            float from[3];
            float to[3];
            if (PickPosition(m_rightX, m_rightY, from) && PickPosition(x, y, to)) {
                const EGL::C2DVector start{from[0], from[1]};
                const EGL::C2DVector end{to[0], to[1]};
                const EGL::C2DVector d = end - start;
                // The two ground points must lie more than one world unit apart, or the angle
                // between them would mean little.
                if (d.x * d.x + d.y * d.y > 1.0f) {
                    hasOrientation = true;
                    orientation = start.AngleTo(end);
                }
            }
        }
        EndRightDrag();
    }
    SCommandTarget target;
    // The target is picked at the press and not at the release, so a drag turns the order without
    // moving it. This call resets the whole target, which is why the orientation is filled in
    // afterwards.
    PickRightClickTarget(target, m_rightX, m_rightY);
    target.hasOrientation = hasOrientation;
    target.orientation = orientation;
    return Manager().ExecuteForSelection(target, nullptr);
}

bool CSelectionState::SelectSameTypeOnScreen(int32_t x, int32_t y, bool shift) {
    CManager& manager = Manager();
    GGL::IGLGUIInterface* logic = manager.GetGuiInterface();
    const uint32_t clicked = PickSelectable(x, y);
    if (!logic || clicked == 0 || !logic->IsDorvain(clicked))
        return false;
    const uint32_t type = logic->GetEntityType(clicked);
    int32_t width = 0;
    int32_t height = 0;
    manager.GetViewServices().GetScreenSize(width, height);
    std::vector<uint32_t> ids;
    CollectEntitiesInRect(0, 0, width, height, manager.GetControlledPlayer(), ids);
    bool changed = false;
    for (uint32_t id : ids) {
        const uint32_t selectable = manager.GetSelectableEntity(id, true);
        // With Shift the clicked entity is left out, because the first click has already toggled
        // it and a second toggle would undo that.
        if (selectable == 0 || (shift && selectable == clicked) || logic->GetEntityType(selectable) != type)
            continue;
        // The call stands before the "or" so that it runs for each entity; the other way round,
        // the first change would stop the selecting.
        changed = manager.SelectEntity(selectable, false, shift) || changed;
    }
    if (changed)
        manager.OnSelectionChanged(false);
    return true;
}

bool CSelectionState::Click(int32_t x, int32_t y, bool shift) {
    CManager& manager = Manager();
    const uint32_t id = PickSelectable(x, y);
    // A click on nothing clears the selection, with Shift held as well.
    const bool changed = id != 0 ? manager.SelectEntity(id, !shift, shift) : manager.ClearSelection();
    if (changed)
        manager.OnSelectionChanged(false);
    return true;
}

bool CSelectionState::SelectRectangle(int32_t x, int32_t y, bool shift, bool control) {
    CManager& manager = Manager();
    std::vector<uint32_t> ids;
    CollectEntitiesInRect(m_leftX, m_leftY, x, y, manager.GetControlledPlayer(), ids);
    bool changed = false;
    bool toggle = false;
    // Control wins over Shift: with both held the entities are added and not toggled. With
    // neither, the old selection goes first, and that alone already counts as a change.
    if (!control) {
        if (shift)
            toggle = true;
        else
            changed = manager.ClearSelection();
    }
    for (uint32_t id : ids)
        changed = manager.SelectEntity(id, false, toggle) || changed;
    // Listeners are told once for the whole rectangle, not per entity.
    if (changed)
        manager.OnSelectionChanged(false);
    return changed;
}

void CSelectionState::EndLeftDrag() {
    m_leftArmed = false;
    if (GetHandler())
        Manager().GetViewServices().SetCameraMouseFlag(true);
}

void CSelectionState::EndRightDrag() {
    m_rightArmed = false;
    if (GetHandler())
        Manager().GetViewServices().SetCameraMouseFlag(true);
}

uint32_t CSelectionState::PickSelectable(int32_t x, int32_t y) {
    CManager& manager = Manager();
    const std::unique_ptr<IPickFilter> filter = MakePickFilter(manager, false);
    return manager.GetSelectableEntity(manager.GetViewServices().PickEntity(x, y, filter.get()), true);
}

void CSelectionState::PickRightClickTarget(SCommandTarget& target, int32_t x, int32_t y) {
    target = SCommandTarget{};
    CManager& manager = Manager();
    const std::unique_ptr<IPickFilter> filter = MakePickFilter(manager, true);
    // The entity is taken as picked, without the lookup of a selectable one, since a target need
    // not be selectable.
    target.entity = manager.GetViewServices().PickEntity(x, y, filter.get());
    float hit[3];
    // When the ray misses the ground, position and point keep the defaults of a fresh target.
    if (PickPosition(x, y, hit)) {
        target.position = {hit[0], hit[1]};
        target.point[0] = hit[0];
        target.point[1] = hit[1];
        target.point[2] = hit[2];
    }
}

void CSelectionState::CollectEntitiesInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t player,
                                            std::vector<uint32_t>& ids) {
    // A drag may run in any direction, so the corners are put in order before the comparison.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    CManager& manager = Manager();
    IViewServices& view = manager.GetViewServices();
    std::vector<uint32_t> candidates;
    view.GetEntitiesOfPlayer(player, candidates);
    for (uint32_t candidate : candidates) {
        float x = 0.0f;
        float y = 0.0f;
        if (!view.GetDisplayedPosition(candidate, x, y))
            continue;
        float screenX = 0.0f;
        float screenY = 0.0f;
        // The higher of ground and water is used, so an entity over water is projected at the
        // surface and not at the bottom.
        const float z = std::max(view.GetTileTerrainHeight(x, y), view.GetWaterHeight(x, y));
        if (!view.ProjectToScreen(x, y, z, screenX, screenY))
            continue;
        if (screenX < static_cast<float>(x1) || screenX > static_cast<float>(x2) || screenY < static_cast<float>(y1) ||
            screenY > static_cast<float>(y2))
            continue;
        const uint32_t id = manager.GetSelectableEntity(candidate, false);
        // Several candidates can lead to the same selectable entity. A repeated id would be
        // toggled twice by a Shift drag and end up unchanged.
        if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
}

float CSelectionState::SquaredDesignDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    int32_t width = 0;
    int32_t height = 0;
    Manager().GetViewServices().GetScreenSize(width, height);
    // On a screen 1920 wide, 40 pixels are 40 * 1024 / 1920 = 21.3 design units. The lower bound
    // of 1 avoids a division by zero when the screen has no size.
    const float dx = static_cast<float>(x2 - x1) * DesignWidth / static_cast<float>(std::max(width, 1));
    const float dy = static_cast<float>(y2 - y1) * DesignHeight / static_cast<float>(std::max(height, 1));
    return dx * dx + dy * dy;
}

bool CSelectionState::IsWithin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float limit) const {
    int32_t width = 0;
    int32_t height = 0;
    Manager().GetViewServices().GetScreenSize(width, height);
    const float dx = std::fabs(static_cast<float>(x2 - x1)) * DesignWidth / static_cast<float>(std::max(width, 1));
    const float dy = std::fabs(static_cast<float>(y2 - y1)) * DesignHeight / static_cast<float>(std::max(height, 1));
    // Each axis is tested on its own, so 20 units across and 20 down still make a click although
    // the diagonal is longer than 21.
    return dx < limit && dy < limit;
}

GGUI_REGISTER_STATE(GGUI::CSelectionState);

}  // namespace GGUI
