/*
 * Turns input and GUI events into a button state and runs the button's action. The state comes
 * from two sources: the disabled and highlighted flags, through ApplyStateRule, and the event
 * stream, through OnEvent, which adds the mouse-over and pressed states. A click needs a press
 * followed by a release while the state is still Pressed, and the shortcut key goes straight to
 * RunAction. State changes are finished before the action starts, because the action may destroy
 * the helper.
 */
#include "gui/engine/ButtonHelper.h"

#include "core/InputEvent.h"
#include "core/TypeHandler.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/LuaHelper.h"

#include <cstring>

namespace EGUIX {

namespace {

constexpr uint32_t AnyModifier = QN::ModifierShift | QN::ModifierControl | QN::ModifierAlt;
constexpr uint32_t VirtualKeyBits = 0xFFFF;

// Shift, control or alt held, by the key's own bits or the event manager's state.
bool ModifierHeld(const QN::CKeyEvent& key) {
    // The key's own bits settle it first. Without an event manager they are the sole source, and
    // the answer is then false.
    if (key.GetKeyData() & AnyModifier)
        return true;
    const CEventManager* events = CEventManager::GetInstance();
    return events && (events->IsModifierPressed(QN::ModifierShift) || events->IsModifierPressed(QN::ModifierControl) ||
                      events->IsModifierPressed(QN::ModifierAlt));
}

}  // namespace

// The state itself is not copied but derived again from the copied flags, so a fresh copy of a
// hovered button starts as Normal, not MouseOver.
void CButtonHelper::CopyFields(const CButtonHelper& other) {
    m_disabled = other.m_disabled;
    m_highLighted = other.m_highLighted;
    m_action = other.m_action;
    m_shortCut = other.m_shortCut;
    ApplyStateRule();
}

// Disabled wins even over a press, while a press survives a change of highlight. MouseOver is not
// kept: with both flags false it falls back to Normal until the next event sets it.
void CButtonHelper::ApplyStateRule() {
    if (m_disabled)
        m_state = Disabled;
    else if (m_state != Pressed)
        m_state = m_highLighted ? HighLighted : Normal;
}

void CButtonHelper::SetDisabled(bool disabled) {
    m_disabled = disabled;
    ApplyStateRule();
}

void CButtonHelper::SetHighLighted(bool highLighted) {
    m_highLighted = highLighted;
    ApplyStateRule();
}

bool CButtonHelper::IsShortCut(const QN::CEvent& event) const {
    // The class check must come before the cast, since the event type alone does not prove that
    // the object is a CKeyEvent.
    if (event.GetClassIdentifier() != QN::CKeyEvent::ClassId)
        return false;
    const auto& key = static_cast<const QN::CKeyEvent&>(event);
    // What remains is Normal and MouseOver: a highlighted button ignores its shortcut just as a
    // disabled or pressed one does.
    if (ModifierHeld(key) || m_state == Pressed || m_state == Disabled || m_state == HighLighted)
        return false;
    const char* text = m_shortCut.GetString();
    if (!text || std::strlen(text) != 1)
        return false;
    // The text "A" is 0x41 and matches key data whose low 16 bits are 0x41; case is not folded.
    // The unsigned cast keeps bytes above 0x7F from turning negative before the comparison.
    return static_cast<unsigned char>(text[0]) == (key.GetKeyData() & VirtualKeyBits);
}

bool CButtonHelper::OnEvent(uint32_t widgetId, uint32_t group, const QN::CEvent& event) {
    switch (event.GetEventType()) {
    case QN::EventKeyDown:
        if (!IsShortCut(event))
            return false;
        RunAction(widgetId);
        return true;
    case QN::EventButtonDown:
        // A disabled button keeps its state but still consumes the press and the release.
        if (!m_disabled)
            m_state = Pressed;
        return true;
    case QN::EventButtonUp:
        if (!m_disabled) {
            // Remembered before the state is overwritten. A release without a press here only
            // leads to MouseOver or HighLighted and runs nothing.
            const bool run = m_state == Pressed;
            m_state = m_highLighted ? HighLighted : MouseOver;
            if (run)
                RunAction(widgetId);
        }
        return true;
    case EventBecameCurrent:
        // A press that came with no move before it reaches the button before
        // the button becomes current: it stays a press, so its release clicks.
        if (m_state != Pressed)
            m_state = m_disabled ? Disabled : m_highLighted ? HighLighted : MouseOver;
        // Not consumed, so CButtonWidget::OnEvent passes the event on to the tooltip helper and
        // the base.
        return false;
    case EventLeftCurrent:
        // Leaving also cancels a press: a release that arrives later no longer finds Pressed and
        // runs no action.
        m_state = m_disabled ? Disabled : m_highLighted ? HighLighted : Normal;
        return false;
    case EventGroup:
        // A group event carrying this button's group clears its highlight. Events for other groups
        // change nothing.
        if (event.GetClassIdentifier() == CGroupEvent::ClassId &&
            static_cast<const CGroupEvent&>(event).GetGroup() == group)
            SetHighLighted(false);
        return false;
    default:
        return false;
    }
}

void CButtonHelper::RunAction(uint32_t widgetId) {
    if (CLuaHelper* helper = CLuaHelper::GetInstance())
        helper->CallApplicationCallback("EGUIX_ApplicationCallback_Feedback_ButtonClicked");
    m_action.Run(widgetId);
}

const QN::CFieldInfo* CButtonHelper::GetFieldTable() {
    using QN::CFieldInfo;
    // Static, so the returned pointer stays valid after the call. The names are the keys of the
    // saved data, and End closes the list.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("DisabledFlag", QN_FIELD_OFFSET(CButtonHelper, m_disabled), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("HighLightedFlag", QN_FIELD_OFFSET(CButtonHelper, m_highLighted), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::Embedded("ActionFunction", QN_FIELD_OFFSET(CButtonHelper, m_action), sizeof(CLuaFunctionHelper),
                             CLuaFunctionHelper::GetFieldTable()),
        CFieldInfo::Embedded("ShortCutString", QN_FIELD_OFFSET(CButtonHelper, m_shortCut),
                             sizeof(CSingleStringHandler), CSingleStringHandler::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
