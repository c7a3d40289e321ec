#pragma once

#include "gui/engine/WidgetInterfaces.h"

#include <array>
#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGUIX {

class CBaseWidget;
class CProjectWidget;

// Decides which widget of the current project gets an input event. Keeps
// the widget under the mouse (the current widget), the mouse capture of a
// pressed widget per button (left or right, at most one at a time), the
// last mouse position in GUI units and the modifier bits of the last input
// event that carried them. The release of a key goes to the widget that took
// its press, as the release of a mouse button does, so that a widget shown
// while the key is held (a text input, which takes every release) cannot keep
// it from the widget that acts on the key (the camera). Listens to the widget manager (which must exist
// first) so that removed or hidden widgets are never delivered to. One per
// process; main thread only. Never throws.
class CEventManager final : public IWidgetRegistrationCallback {
public:
    CEventManager(const CEventManager&) = delete;
    CEventManager& operator=(const CEventManager&) = delete;

    // The manager, null while none exists.
    static CEventManager* GetInstance();
    // Nothing when it exists.
    static void Create();
    static void Destroy();

    // Gives an input event to the project; true when a widget handled it
    // (the caller then keeps it from the game).
    bool Dispatch(CProjectWidget* project, const QN::CEvent& event);
    // Whether every bit of the mask was held in the last input event carrying modifiers.
    bool IsModifierPressed(uint32_t mask) const { return (m_modifiers & mask) == mask; }
    void GetMousePosition(float& x, float& y) const {
        x = m_mouseX;
        y = m_mouseY;
    }
    uint32_t GetCurrentWidget() const { return m_currentWidget; }
    // The number of key downs dispatched so far: a character belongs to the
    // key down before it, so a widget that did not see that one did not
    // have the keyboard when the key was typed.
    uint32_t GetKeyDownCount() const { return m_keyDowns; }
    // The input event being dispatched; null outside a dispatch.
    const QN::CEvent* GetEventInProgress() const { return m_eventInProgress; }
    uint32_t GetLeftPressedWidget() const { return m_leftPressed; }
    uint32_t GetRightPressedWidget() const { return m_rightPressed; }
    // Tells the old current widget it stopped being current (0x50002) and
    // the new one it became current (0x50001).
    void SetCurrentWidget(uint32_t id);
    // Gives the event to the project's current root widget; false without one.
    static bool DeliverToProject(CProjectWidget* project, const QN::CEvent& event);

    void OnWidgetChange(uint32_t id, int32_t code) override;

private:
    CEventManager();
    ~CEventManager() override;

    // The event as the receiver takes it: a mouse event as a copy at the GUI mouse position.
    uint32_t Deliver(CBaseWidget& widget, const QN::CEvent& event);
    // The widget under the mouse becomes current.
    void UpdateCurrentWidget(CProjectWidget& project);
    // Steps of a dispatch; answer the receiver's answer.
    uint32_t DeliverCaptured(CProjectWidget& project, const QN::CEvent& event, bool& captured);
    uint32_t DeliverThroughTree(CProjectWidget& project, const QN::CEvent& event);
    // A key's release to the widget that took its press; 0 when none is known.
    uint32_t DeliverToKeyHolder(const QN::CEvent& event);
    // Notes which widget took a key's press (0: none).
    void NoteKeyHolder(const QN::CEvent& event, uint32_t handled);
    void TakeModifiersAndPosition(const QN::CEvent& event);
    void CaptureOnPress(const QN::CEvent& event);
    uint32_t CapturedWidget() const { return m_leftPressed ? m_leftPressed : m_rightPressed; }

    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    uint32_t m_currentWidget = 0;
    const QN::CEvent* m_eventInProgress = nullptr;
    uint32_t m_leftPressed = 0;
    uint32_t m_rightPressed = 0;
    uint32_t m_modifiers = 0;
    uint32_t m_keyDowns = 0;
    // Per virtual-key code, the widget that took the key's press while it is held.
    std::array<uint32_t, 256> m_keyHolders{};
};

}  // namespace EGUIX
