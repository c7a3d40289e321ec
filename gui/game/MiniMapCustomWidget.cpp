/*
 * Connects the shared minimap to the GUI's custom widget system. Both widget classes take a
 * reference on CMiniMap when constructed and drop it when destroyed. The map widget converts its
 * rectangle to pixels and draws the map, while the overlay widget draws on top and turns mouse
 * events into world positions. A mouse event runs from HandleEvent, which finds position and Shift
 * state, to HandleMouse, which decides whether it is consumed and what it triggers.
 */
#include "gui/game/MiniMapCustomWidget.h"

#include "gui/game/Manager.h"
#include "gui/game/MiniMap.h"
#include "gui/game/MiniMapWorld.h"
#include "gui/game/SelectionState.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/InputEvent.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"

namespace GGUI {
namespace {

// The parameter type matters: the widgets also derive from QN::IObject, so passing `this` converts
// it to the ICustomWidget base before it becomes a void pointer. Casting `this` straight to void*
// could give the wrong address.
void* CastToCustomWidget(EGUIX::ICustomWidget* widget, uint32_t interfaceId) {
    return interfaceId == EGUIX::ICustomWidget::InterfaceId ? widget : nullptr;
}

const QN::CFieldInfo* EmptyFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

// Right button: the selected entities' default commands at the position, in the selection state only.
void CommandSelection(float worldX, float worldY) {
    CManager* manager = CManager::GetExisting();
    // In another view state the right click gives no command, though HandleMouse still consumes
    // it.
    if (!manager || !QN::CastByClassId<CSelectionState>(manager->Get3DViewHandler().GetState()))
        return;
    SCommandTarget target;
    target.position = {worldX, worldY};
    target.point[0] = worldX;
    target.point[1] = worldY;
    // The minimap supplies just two coordinates, so the height of the target point is looked up
    // from the surface.
    target.point[2] = manager->GetViewServices().GetSurfaceHeight(worldX, worldY);
    manager->ExecuteForSelection(target, nullptr);
}

}  // namespace

CMiniMapCustomWidget::CMiniMapCustomWidget() {
    CMiniMap::AddReference();
}

CMiniMapCustomWidget::~CMiniMapCustomWidget() {
    CMiniMap::RemoveReference();
}

void* CMiniMapCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    return CastToCustomWidget(this, interfaceId);
}

void CMiniMapCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle& absolute) {
    CMiniMap* miniMap = CMiniMap::GetInstance();
    if (!miniMap)
        return;
    EGUIX::CRectangle pixels = absolute;
    // The widget's rectangle is in GUI units and the minimap wants pixels. Without a renderer the
    // values are passed on unscaled.
    if (const EGUIX::CRenderer* renderer = EGUIX::GetRenderer())
        pixels = {renderer->ScaleX(absolute.x), renderer->ScaleY(absolute.y), renderer->ScaleX(absolute.w),
                  renderer->ScaleY(absolute.h)};
    // Set before each Draw, so a moved or resized widget takes effect in the same frame.
    miniMap->SetRectangle(pixels);
    miniMap->Draw();
}

const QN::CFieldInfo* CMiniMapCustomWidget::GetFieldTable() {
    return EmptyFieldTable();
}

CMiniMapOverlayCustomWidget::CMiniMapOverlayCustomWidget() {
    CMiniMap::AddReference();
}

CMiniMapOverlayCustomWidget::~CMiniMapOverlayCustomWidget() {
    CMiniMap::RemoveReference();
}

void* CMiniMapOverlayCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    return CastToCustomWidget(this, interfaceId);
}

void CMiniMapOverlayCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) {
    if (CMiniMap* miniMap = CMiniMap::GetInstance())
        miniMap->DrawOverlay();
}

bool CMiniMapOverlayCustomWidget::HandleMouse(const EGUIX::CRectangle& widget, uint32_t eventId, uint32_t keyData,
                                              float x, float y, bool shift) {
    if (eventId != QN::EventButtonDown && eventId != QN::EventButtonUp)
        return false;
    float a = 0.0f;
    float b = 0.0f;
    // MapPoint yields the position as fractions a and b of the map, and fails for points off the
    // diamond; the event is then left to other widgets.
    if (!CMiniMap::MapPoint(widget, x, y, a, b))
        return false;
    // Releases are consumed without any action, before the button is looked at; the commands below
    // belong to presses.
    if (eventId == QN::EventButtonUp)
        return true;
    float worldWidth = 0.0f;
    float worldHeight = 0.0f;
    IMiniMapWorld& world = CMiniMap::GetWorld();
    world.GetWorldSize(worldWidth, worldHeight);
    // With a = 0.25 and a world 50000 wide, worldX is 12500.
    const float worldX = a * worldWidth;
    const float worldY = b * worldHeight;
    // The low 16 bits name the button; the mask removes the modifier bits, so Shift with a button
    // still matches its case.
    switch (keyData & 0xFFFFu) {
    case QN::MouseButtonLeft:
        if (CManager* manager = CManager::GetExisting())
            manager->OnMiniMapClick(worldX, worldY);
        return true;
    case QN::MouseButtonRight:
        // Shift selects the marker instead of the command. Without a session nothing is sent, yet
        // the press is still consumed.
        if (!shift)
            CommandSelection(worldX, worldY);
        else if (world.HasSession())
            world.SendMarker(0, worldX, worldY);
        return true;
    default:
        return false;
    }
}

bool CMiniMapOverlayCustomWidget::HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event,
                                              const QN::CEvent&) {
    const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event);
    if (!mouse)
        return false;
    // The event manager keeps the mouse in GUI units; the event's own position is the parent's.
    float x = static_cast<float>(mouse->GetX());
    float y = static_cast<float>(mouse->GetY());
    bool shift = (mouse->GetKeyData() & QN::ModifierShift) != 0;
    // The event's own position and key data remain the fallback when there is no event manager.
    if (const EGUIX::CEventManager* events = EGUIX::CEventManager::GetInstance()) {
        events->GetMousePosition(x, y);
        shift = events->IsModifierPressed(QN::ModifierShift);
    }
    return HandleMouse(widget.GetAbsoluteRectangle(), event.GetEventType(), mouse->GetKeyData(), x, y, shift);
}

const QN::CFieldInfo* CMiniMapOverlayCustomWidget::GetFieldTable() {
    return EmptyFieldTable();
}

QN_REGISTER_CLASS(GGUI::CMiniMapCustomWidget);
QN_REGISTER_CLASS(GGUI::CMiniMapOverlayCustomWidget);

}  // namespace GGUI
