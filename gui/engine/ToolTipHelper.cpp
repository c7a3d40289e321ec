/*
 * Puts a tooltip text into a separate target widget when the owning widget becomes current and
 * clears it when that ends. OnEvent drives Show and Hide, and m_shown keeps either from running
 * twice in a row. The target is held as an id and looked up in the widget manager at each use, so
 * no widget pointer can go stale. Being a listener from construction to destruction lets the
 * helper drop the id when the target is removed.
 */
#include "gui/engine/ToolTipHelper.h"

#include "core/TypeHandler.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/WidgetManager.h"
#include "gui/engine/WidgetNameHandlers.h"

namespace EGUIX {

namespace {

void ListenToWidgets(IWidgetRegistrationCallback* listener) {
    // Without a manager nothing is registered, and the helper then gets no removal notices.
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->AddListener(listener);
}

}  // namespace

CToolTipHelper::CToolTipHelper() {
    ListenToWidgets(this);
}

// The shown state is left out, because it belongs to what is on screen for the other helper. The
// listener registration is not copied either; each helper makes its own in its constructor.
void CToolTipHelper::CopyFields(const CToolTipHelper& other) {
    m_enabled = other.m_enabled;
    m_text = other.m_text;
    m_targetWidget = other.m_targetWidget;
    m_controlTargetWidgetDisplayState = other.m_controlTargetWidgetDisplayState;
    m_updateFunction = other.m_updateFunction;
}

CToolTipHelper::~CToolTipHelper() {
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->RemoveListener(this);
}

ITextAccess* CToolTipHelper::TargetText() const {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    CBaseWidget* target = manager && m_targetWidget ? manager->GetWidget(m_targetWidget) : nullptr;
    // The static_cast relies on CastToIdentifier returning a pointer made from an ITextAccess. A
    // target without that interface gives null, which callers take as no text to set.
    return target ? static_cast<ITextAccess*>(target->CastToIdentifier(ITextAccess::InterfaceId)) : nullptr;
}

void CToolTipHelper::Show() {
    // The text is set before the widget is shown, so it does not appear with old contents. The two
    // steps are independent: a target without text access can still be shown.
    if (ITextAccess* text = TargetText())
        text->SetText(m_text.GetString(), true);
    CWidgetManager* manager = CWidgetManager::GetInstance();
    if (CBaseWidget* target = manager && m_controlTargetWidgetDisplayState ? manager->GetWidget(m_targetWidget) : nullptr)
        target->SetShown(true);
    m_shown = 1;
}

void CToolTipHelper::Hide() {
    m_shown = 0;
    CWidgetManager* manager = CWidgetManager::GetInstance();
    // Hiding comes before the text is emptied, the reverse of Show, so the widget is not left
    // visible and blank in between.
    if (CBaseWidget* target = manager && m_controlTargetWidgetDisplayState ? manager->GetWidget(m_targetWidget) : nullptr)
        target->SetShown(false);
    if (ITextAccess* text = TargetText())
        text->SetText(nullptr, true);
}

void CToolTipHelper::OnEvent(uint32_t widgetId, const QN::CEvent& event) {
    if (!m_enabled)
        return;
    switch (event.GetEventType()) {
    case EventBecameCurrent:
        if (!m_shown)
            Show();
        break;
    // Losing current and being hidden both end the tooltip; when both arrive, the second finds
    // m_shown at 0 and does nothing.
    case EventLeftCurrent:
    case EventHidden:
        if (m_shown)
            Hide();
        break;
    case EventUpdateTime:
        // The function runs only while the tooltip is up, and receives the owning widget's id, not
        // the target's.
        if (m_shown)
            m_updateFunction.Run(widgetId);
        break;
    default:
        break;
    }
}

void CToolTipHelper::SetToolTipTextKey(const char* key) {
    m_text.SetKey(key);
    // While hidden, storing the key is enough, since Show fetches the string anew.
    if (!m_shown)
        return;
    if (ITextAccess* text = TargetText())
        text->SetText(m_text.GetString(), true);
}

void CToolTipHelper::OnWidgetChange(uint32_t id, int32_t code) {
    // An id of 0 means no target, so TargetText returns null from here on until another target is
    // set.
    if (code == WidgetRemoved && id == m_targetWidget)
        m_targetWidget = 0;
}

const QN::CFieldInfo* CToolTipHelper::GetFieldTable() {
    using QN::CFieldInfo;
    // m_shown has no entry, so whether a tooltip is up is not part of the saved data.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("ToolTipEnabledFlag", QN_FIELD_OFFSET(CToolTipHelper, m_enabled), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::Embedded("ToolTipString", QN_FIELD_OFFSET(CToolTipHelper, m_text), sizeof(CSingleStringHandler),
                             CSingleStringHandler::GetFieldTable()),
        CFieldInfo::Member("TargetWidget", QN_FIELD_OFFSET(CToolTipHelper, m_targetWidget), sizeof(uint32_t),
                           &WidgetNameHandler()),
        CFieldInfo::Member("ControlTargetWidgetDisplayState",
                           QN_FIELD_OFFSET(CToolTipHelper, m_controlTargetWidgetDisplayState), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::Embedded("UpdateFunction", QN_FIELD_OFFSET(CToolTipHelper, m_updateFunction),
                             sizeof(CLuaFunctionHelper), CLuaFunctionHelper::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
