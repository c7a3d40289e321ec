#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"
#include "gui/engine/LuaFunctionHelper.h"
#include "gui/engine/SingleStringHandler.h"
#include "gui/engine/WidgetInterfaces.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGUIX {

class ITextAccess;

// A widget's tooltip: while the widget is current its text is shown in a
// target text widget elsewhere on the screen (which it may show and hide
// too), and its update function runs every frame. Listens to the widget
// manager while it exists, to forget a target that is removed. Saved as
// "ToolTipEnabledFlag", "ToolTipString", "TargetWidget",
// "ControlTargetWidgetDisplayState" and "UpdateFunction". Never consumes an
// event; a disabled helper changes nothing, a missing target nothing shown.
class CToolTipHelper : public QN::IObject, public IWidgetRegistrationCallback {
public:
    static constexpr uint32_t ClassId = 0x102E66C6;

    CToolTipHelper();
    CToolTipHelper(const CToolTipHelper&) = delete;
    CToolTipHelper& operator=(const CToolTipHelper&) = delete;
    ~CToolTipHelper() override;

    // Takes the saved fields of another helper (a clone's).
    void CopyFields(const CToolTipHelper& other);

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Shows on 0x50001, hides on 0x50002 or 0x50007, updates on 0x50003
    // while shown; `widgetId` is the embedding widget's.
    void OnEvent(uint32_t widgetId, const QN::CEvent& event);
    // Sets the key of the tooltip text; while shown the target shows it at once.
    void SetToolTipTextKey(const char* key);
    // Forgets the target when it is removed.
    void OnWidgetChange(uint32_t id, int32_t code) override;

    // The widget that shows the text and whether the helper shows and hides it.
    void SetTarget(uint32_t targetWidget, bool controlDisplay) {
        m_targetWidget = targetWidget;
        m_controlTargetWidgetDisplayState = controlDisplay;
    }
    bool IsShown() const { return m_shown != 0; }
    bool IsEnabled() const { return m_enabled; }
    uint32_t GetTargetWidget() const { return m_targetWidget; }
    CSingleStringHandler& Text() { return m_text; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    ITextAccess* TargetText() const;
    void Show();
    void Hide();

    bool m_enabled = true;
    CSingleStringHandler m_text;
    uint32_t m_targetWidget = 0;
    bool m_controlTargetWidgetDisplayState = false;
    CLuaFunctionHelper m_updateFunction;
    uint8_t m_shown = 0;
};

}  // namespace EGUIX
