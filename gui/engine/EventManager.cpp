/*
 * Routes an input event in a fixed order: to the widget holding the mouse capture, else to the
 * widget that took the press of the key now released, else to the root widget. Widgets are
 * remembered by id and looked up again at each use, so no pointer is kept between events. A button
 * press can set the capture once its delivery is over, and notices from the widget manager clear
 * remembered ids.
 */
#include "gui/engine/EventManager.h"

#include "core/InputEvent.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/GuiCoordinates.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/ProjectWidget.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/WidgetManager.h"

#include <utility>

namespace EGUIX {

namespace {

CEventManager* g_eventManager = nullptr;

// Key data is split in two: the high 16 bits are modifiers, the low 16 a button or key code.
// 0x00040041 gives modifiers 0x00040000 and code 0x41.
constexpr uint32_t ModifierBits = 0xFFFF0000;

const QN::CMouseEvent* AsMouse(const QN::CEvent& event) {
    return event.GetClassIdentifier() == QN::CMouseEvent::ClassId ? static_cast<const QN::CMouseEvent*>(&event)
                                                                   : nullptr;
}

uint32_t Button(const QN::CMouseEvent& mouse) {
    return mouse.GetKeyData() & 0xFFFF;
}

// The virtual-key code of a key event; past every code for other events.
uint32_t KeyCode(const QN::CEvent& event) {
    return event.GetClassIdentifier() == QN::CKeyEvent::ClassId
               ? static_cast<const QN::CKeyEvent&>(event).GetKeyData() & 0xFFFF
               : 0xFFFFFFFF;
}

// Id 0 means "no widget" throughout, and callers count on getting null for it.
CBaseWidget* Widget(uint32_t id) {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    return manager ? manager->GetWidget(id) : nullptr;
}

}  // namespace

CEventManager* CEventManager::GetInstance() {
    return g_eventManager;
}

void CEventManager::Create() {
    if (!g_eventManager)
        g_eventManager = new CEventManager();
}

void CEventManager::Destroy() {
    delete g_eventManager;
    g_eventManager = nullptr;
}

CEventManager::CEventManager() {
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->AddListener(this);
}

// Without this the widget manager, which the engine destroys later, would keep a pointer to a
// deleted listener.
CEventManager::~CEventManager() {
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->RemoveListener(this);
}

bool CEventManager::Dispatch(CProjectWidget* project, const QN::CEvent& event) {
    // Counted before the project is checked, so the number also grows for key downs that no widget
    // can receive.
    if (event.GetEventType() == QN::EventKeyDown)
        ++m_keyDowns;
    if (!project || !project->GetCurrentRootWidget())
        return false;
    // Comes before any delivery, because Deliver and the hit tests use the stored position rather
    // than the event's own.
    TakeModifiersAndPosition(event);
    m_eventInProgress = &event;
    bool captured = false;
    uint32_t handled = DeliverCaptured(*project, event, captured);
    if (!captured)
        handled = DeliverToKeyHolder(event);
    // An event given to the capturing widget stops there even if unhandled. An unhandled key
    // release, however, still goes on to the tree.
    if (!captured && !handled)
        handled = DeliverThroughTree(*project, event);
    NoteKeyHolder(event, handled);
    m_eventInProgress = nullptr;
    // Comes last because it captures the current widget, which delivery through the tree has just
    // set to the one under the press.
    CaptureOnPress(event);
    return handled != 0;
}

void CEventManager::TakeModifiersAndPosition(const QN::CEvent& event) {
    switch (event.GetClassIdentifier()) {
    case QN::CMouseEvent::ClassId: {
        const auto& mouse = static_cast<const QN::CMouseEvent&>(event);
        m_modifiers = mouse.GetKeyData() & ModifierBits;
        float x = static_cast<float>(mouse.GetX());
        float y = static_cast<float>(mouse.GetY());
        // Without a renderer the position stays in the event's own units.
        if (const CRenderer* renderer = GetRenderer())
            renderer->ScreenToGui(x, y);
        m_mouseX = x;
        m_mouseY = y;
        break;
    }
    case QN::CKeyEvent::ClassId:
        m_modifiers = static_cast<const QN::CKeyEvent&>(event).GetKeyData() & ModifierBits;
        break;
    case QN::CKeyPressEvent::ClassId:
        m_modifiers = static_cast<const QN::CKeyPressEvent&>(event).GetKeyModifier();
        break;
    default:
        break;
    }
}

// With a widget holding the capture, it gets the event, unless this is the
// release of its button outside its rectangle: then `captured` stays false
// and the event goes through the tree.
uint32_t CEventManager::DeliverCaptured(CProjectWidget& project, const QN::CEvent& event, bool& captured) {
    CBaseWidget* widget = Widget(CapturedWidget());
    if (!widget) {
        // Also drops the id of a captured widget that can no longer be found, so that a later
        // release is not taken for the end of its capture.
        m_leftPressed = m_rightPressed = 0;
        return 0;
    }
    const QN::CMouseEvent* mouse = AsMouse(event);
    const bool release = mouse && event.GetEventType() == QN::EventButtonUp;
    if (release) {
        bool releasedCapture = false;
        // Each button ends only its own capture. If the left button holds the capture and the
        // right one is released, nothing is cleared and the captured widget gets that release like
        // other events.
        if (Button(*mouse) == QN::MouseButtonLeft && m_leftPressed) {
            m_leftPressed = 0;
            releasedCapture = true;
        } else if (Button(*mouse) == QN::MouseButtonRight && m_rightPressed) {
            m_rightPressed = 0;
            releasedCapture = true;
        }
        if (releasedCapture && !widget->GetAbsoluteRectangle().Contains(m_mouseX, m_mouseY))
            return 0;
    }
    captured = true;
    const uint32_t handled = Deliver(*widget, event);
    // The current widget stays unchanged while the capture lasts, so the release has to bring it
    // up to date.
    if (release)
        UpdateCurrentWidget(project);
    return handled;
}

uint32_t CEventManager::DeliverThroughTree(CProjectWidget& project, const QN::CEvent& event) {
    uint32_t handled = 0;
    if (CBaseWidget* root = project.GetCurrentRootWidget())
        handled = Deliver(*root, event);
    // The hit test follows the delivery, so that what the handler showed or hid is taken into
    // account.
    if (AsMouse(event))
        UpdateCurrentWidget(project);
    return handled;
}

uint32_t CEventManager::DeliverToKeyHolder(const QN::CEvent& event) {
    const uint32_t key = KeyCode(event);
    // Events other than key events have code 0xFFFFFFFF, which fails the size test against the 256
    // slots.
    if (event.GetEventType() != QN::EventKeyUp || key >= m_keyHolders.size() || !m_keyHolders[key])
        return 0;
    // The slot is emptied before the delivery, so one press directs one release; a further release
    // finds no holder.
    CBaseWidget* widget = Widget(std::exchange(m_keyHolders[key], 0u));
    return widget ? Deliver(*widget, event) : 0;
}

void CEventManager::NoteKeyHolder(const QN::CEvent& event, uint32_t handled) {
    const uint32_t key = KeyCode(event);
    // A repeated key down overwrites the slot: the release goes to the latest taker, and an
    // unhandled press stores 0.
    if (event.GetEventType() == QN::EventKeyDown && key < m_keyHolders.size())
        m_keyHolders[key] = handled;
}

uint32_t CEventManager::Deliver(CBaseWidget& widget, const QN::CEvent& event) {
    if (const QN::CMouseEvent* mouse = AsMouse(event)) {
        // The receiver gets the copy and the original side by side. The copy lives only for this
        // call, so its address must not be kept.
        const QN::CMouseEvent copy(event.GetEventType(), mouse->GetKeyData(), mouse->GetClicks(),
                                   GuiTruncToInt(m_mouseX), GuiTruncToInt(m_mouseY), mouse->GetDelta());
        return widget.OnEvent(copy, event);
    }
    return widget.OnEvent(event, event);
}

void CEventManager::UpdateCurrentWidget(CProjectWidget& project) {
    SetCurrentWidget(project.HitTest(m_mouseX, m_mouseY, true, false));
}

void CEventManager::CaptureOnPress(const QN::CEvent& event) {
    const QN::CMouseEvent* mouse = AsMouse(event);
    if (!mouse || event.GetEventType() != QN::EventButtonDown || !m_currentWidget)
        return;
    const CBaseWidget* widget = Widget(m_currentWidget);
    if (!widget || !(widget->CapturesMouseButtons() || widget->GetForceToHandleMouseEvents()))
        return;
    // A press is ignored while the other button holds the capture, so the two ids are not set
    // together.
    if (Button(*mouse) == QN::MouseButtonLeft && !m_rightPressed)
        m_leftPressed = m_currentWidget;
    else if (Button(*mouse) == QN::MouseButtonRight && !m_leftPressed)
        m_rightPressed = m_currentWidget;
}

// The new id is stored before the old widget is told, so that whatever its
// handler does sees the change made.
void CEventManager::SetCurrentWidget(uint32_t id) {
    // Mouse moves within one widget end here and send no events.
    if (id == m_currentWidget)
        return;
    const uint32_t old = m_currentWidget;
    m_currentWidget = id;
    if (CBaseWidget* widget = Widget(old)) {
        const QN::CEvent left(EventLeftCurrent);
        widget->OnEvent(left, left);
    }
    // The old widget's handler may have changed the current widget again. If 5 gives way to 7 but
    // its handler chooses 9, the nested call has already told 9, and 7 must not be told.
    if (CBaseWidget* widget = Widget(id); widget && id == m_currentWidget) {
        const QN::CEvent became(EventBecameCurrent);
        widget->OnEvent(became, became);
    }
}

// True means that a root widget existed, not that it handled the event. Capture and key holders
// play no part here.
bool CEventManager::DeliverToProject(CProjectWidget* project, const QN::CEvent& event) {
    CBaseWidget* root = project ? project->GetCurrentRootWidget() : nullptr;
    if (!root)
        return false;
    root->OnEvent(event, event);
    return true;
}

void CEventManager::OnWidgetChange(uint32_t id, int32_t code) {
    if (code == WidgetRemoved) {
        if (id == m_currentWidget)
            SetCurrentWidget(0);
        // Id 0 is excluded because CapturedWidget also answers 0 when there is no capture.
        if (id && id == CapturedWidget())
            m_leftPressed = m_rightPressed = 0;
        // One widget may hold several keys, so the search does not stop at the first match.
        for (uint32_t& holder : m_keyHolders)
            if (holder == id)
                holder = 0;
    } else if (code == WidgetHidden) {
        // The hidden widget may be the current or captured one or hold it.
        const CBaseWidget* hidden = Widget(id);
        if (m_currentWidget && hidden && hidden->ContainsID(m_currentWidget))
            SetCurrentWidget(0);
        // The capture ends in both directions: when the hidden widget contains the captured one,
        // and when the captured one contains the hidden one.
        const CBaseWidget* captured = Widget(CapturedWidget());
        if (captured && ((hidden && hidden->ContainsID(captured->GetID())) || (id && captured->ContainsID(id))))
            m_leftPressed = m_rightPressed = 0;
        for (uint32_t& holder : m_keyHolders)
            if (holder && hidden && hidden->ContainsID(holder))
                holder = 0;
    }
}

}  // namespace EGUIX
