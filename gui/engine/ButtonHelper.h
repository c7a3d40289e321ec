#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "gui/engine/LuaFunctionHelper.h"
#include "gui/engine/SingleStringHandler.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGUIX {

// A button's behaviour: its state (which selects the material drawn), the
// disabled and highlighted flags, the action and the one-letter shortcut.
// Saved as "DisabledFlag", "HighLightedFlag", "ActionFunction" and
// "ShortCutString"; the state is not saved.
class CButtonHelper : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x813DE3B6;

    enum EState : int32_t { Normal = 0, MouseOver = 1, Pressed = 2, Disabled = 3, HighLighted = 4 };

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Takes the saved fields of another helper (a clone's) and applies the state rule.
    void CopyFields(const CButtonHelper& other);
    // Disabled -> 3; else, unless pressed, highlighted -> 4, not highlighted -> 0.
    void ApplyStateRule();
    void SetDisabled(bool disabled);
    void SetHighLighted(bool highLighted);
    bool IsDisabled() const { return m_disabled; }
    bool IsHighLighted() const { return m_highLighted; }
    int32_t GetState() const { return m_state; }

    // Takes the event for the button `widgetId` of the group `group`; true
    // when consumed. A press released on the button, or the shortcut's key,
    // runs the action last (it may destroy the button and this helper).
    bool OnEvent(uint32_t widgetId, uint32_t group, const QN::CEvent& event);
    // The application callback "EGUIX_ApplicationCallback_Feedback_ButtonClicked"
    // when it exists, then the action with the button's id.
    void RunAction(uint32_t widgetId);

    CLuaFunctionHelper& Action() { return m_action; }
    CSingleStringHandler& ShortCut() { return m_shortCut; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    bool IsShortCut(const QN::CEvent& event) const;

    int32_t m_state = Normal;
    bool m_disabled = false;
    bool m_highLighted = false;
    CLuaFunctionHelper m_action;
    CSingleStringHandler m_shortCut;
};

}  // namespace EGUIX
