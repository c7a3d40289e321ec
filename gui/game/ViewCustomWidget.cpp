/*
 * Connects the widget of the 3D view with the view handler reached through the manager.
 * HandleEvent passes input on to the handler and returns its answer, while Render reads the armed
 * drags back from the handler's current state and draws them up to the mouse. Manager and state
 * are looked up in every call and not kept, because the handler may replace its state between two
 * calls.
 */
#include "gui/game/ViewCustomWidget.h"

#include "gui/game/Manager.h"
#include "gui/game/SelectionState.h"
#include "gui/game/ViewHandler.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "gui/engine/Color.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"

namespace GGUI {
namespace {

const EGUIX::CColor DragColor{255, 255, 255, 140};

// Null without a manager and also while a state of another class is current, so callers need only
// this one test before they touch the drags.
CSelectionState* CurrentSelectionState() {
    CManager* manager = CManager::GetExisting();
    return manager ? QN::CastByClassId<CSelectionState>(manager->Get3DViewHandler().GetState()) : nullptr;
}

}  // namespace

void* C3DViewCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == EGUIX::ICustomWidget::InterfaceId)
        return static_cast<EGUIX::ICustomWidget*>(this);
    return nullptr;
}

void C3DViewCustomWidget::Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) {
    CSelectionState* selection = CurrentSelectionState();
    EGUIX::CRenderer* renderer = EGUIX::GetRenderer();
    EGUIX::CEventManager* events = EGUIX::CEventManager::GetInstance();
    if (!selection || !renderer || !events)
        return;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    events->GetMousePosition(mouseX, mouseY);
    // The presses are window pixels; the mouse and the drawing are GUI units.
    if (selection->IsLeftDragArmed()) {
        const float pressX = renderer->UnscaleX(static_cast<float>(selection->GetLeftPressX()));
        const float pressY = renderer->UnscaleY(static_cast<float>(selection->GetLeftPressY()));
        // The band runs from the mouse to the press, so a side is negative when the mouse is right
        // of or below the press.
        EGUIX::CRectangle band(mouseX, mouseY, pressX - mouseX, pressY - mouseY);
        // Turns a negative side round without moving the band: mouse at 300 and press at 100 give
        // x 300, w -200, which becomes x 100, w 200.
        if (band.w < 0.0f) {
            band.x += band.w;
            band.w = -band.w;
        }
        if (band.h < 0.0f) {
            band.y += band.h;
            band.h = -band.h;
        }
        renderer->RenderRectangleOutline(DragColor, true, band);
    }
    if (selection->IsRightDragArmed()) {
        const float pressX = renderer->UnscaleX(static_cast<float>(selection->GetRightPressX()));
        const float pressY = renderer->UnscaleY(static_cast<float>(selection->GetRightPressY()));
        renderer->RenderLine(DragColor, true, pressX, pressY, mouseX, mouseY);
    }
}

bool C3DViewCustomWidget::HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event,
                                      const QN::CEvent& original) {
    CManager* manager = CManager::GetExisting();
    if (!manager)
        return false;
    // The drags end before the handler gets this same event below.
    if (event.GetEventType() == EGUIX::EventLeftCurrent) {
        if (CSelectionState* selection = CurrentSelectionState()) {
            selection->EndLeftDrag();
            selection->EndRightDrag();
        }
    }
    const EGUIX::CEventManager* events = EGUIX::CEventManager::GetInstance();
    // Without an event manager the view counts as not current, which also keeps the handler from
    // offering a right-click command.
    const bool viewIsCurrent = events && events->GetCurrentWidget() == widget.GetID();
    // The original event goes on, not `event`, because the handler stores mouse positions and
    // picks in window pixels.
    return manager->Get3DViewHandler().HandleInput(original, viewIsCurrent);
}

const QN::CFieldInfo* C3DViewCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(GGUI::C3DViewCustomWidget);

}  // namespace GGUI
