/*
 * Turns mouse input into a value from 0 to 100 and draws a square knob at the matching place on
 * its bar. Render stores the bar's rectangle, and FollowMouse later measures the mouse against it,
 * so dragging has no effect until a bar with a positive size has been drawn. Clicks, drags and
 * wheel steps all end in SetValue, which clamps the value, drops repeats and tells the script.
 * KnobRectangle and FollowMouse are inverse mappings and must change together.
 */
#include "gui/engine/ScrollBarButtonCustomWidget.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/InputEvent.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/LuaHelper.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/WidgetInterfaces.h"
#include "gui/engine/WidgetManager.h"
#include "script/ScriptCallbacks.h"

#include <algorithm>
#include <cmath>

namespace EGUIX {

void* CScrollBarButtonCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // The cast comes before the conversion to void* because each base sits at its own offset;
    // callers must cast the result back to exactly the interface they asked for.
    if (interfaceId == ICustomWidget::InterfaceId)
        return static_cast<ICustomWidget*>(this);
    if (interfaceId == IScrollBarControl::InterfaceId)
        return static_cast<IScrollBarControl*>(this);
    return nullptr;
}

void CScrollBarButtonCustomWidget::Initialize() {
    m_callback = GetStringUserVariable(0);
    m_knobName = GetStringUserVariable(1);
    CWidgetManager* manager = CWidgetManager::GetInstance();
    // Without a manager or host widget the bar keeps its default, vertical; a square host counts
    // as horizontal.
    const CBaseWidget* host = manager ? manager->GetWidget(GetWidgetID()) : nullptr;
    // A bar wider than high lies horizontally.
    if (host)
        m_vertical = host->GetRectangle().h > host->GetRectangle().w;
}

CRectangle CScrollBarButtonCustomWidget::KnobRectangle(const CRectangle& r) const {
    const float thickness = m_vertical ? r.w : r.h;
    // The knob is a square with a margin of 2 on each side, hence 4 less than the thickness.
    const float side = thickness - 4.0f;
    const float along = static_cast<float>(m_value) / 100.0f;
    // The knob travels the length less one thickness, so it stays inside at both ends. A bar 20
    // wide and 220 high at value 50 puts the knob at y + 200 * 0.5 + 2 = y + 102 with side 16, its
    // centre at y + 110.
    if (m_vertical)
        return {r.x + 2.0f, r.y + (r.h - r.w) * along + 2.0f, side, side};
    return {r.x + (r.w - r.h) * along + 2.0f, r.y + 2.0f, side, side};
}

CBaseWidget* CScrollBarButtonCustomWidget::FindKnobWidget() {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    if (!manager || m_knobName.empty())
        return nullptr;
    // Only a found id is kept; 0 means not found yet and is looked up again on the next call. The
    // widget itself is fetched by id each time, so no pointer outlives it here.
    if (m_knobId == 0)
        m_knobId = manager->GetWidgetID(m_knobName.c_str());
    return m_knobId != 0 ? manager->GetWidget(m_knobId) : nullptr;
}

void CScrollBarButtonCustomWidget::Render(CCustomWidget&, const CRectangle& absolute) {
    m_bar = absolute;
    CBaseWidget* knob = FindKnobWidget();
    auto* materials =
        knob ? static_cast<IMaterialAccess*>(knob->CastToIdentifier(IMaterialAccess::InterfaceId)) : nullptr;
    CMaterial* material = materials ? materials->GetMaterial(0) : nullptr;
    CRenderer* renderer = GetRenderer();
    if (material && renderer)
        renderer->RenderMaterial(*material, true, KnobRectangle(absolute));
}

void CScrollBarButtonCustomWidget::FollowMouse(uint32_t widgetId) {
    const CEventManager* events = CEventManager::GetInstance();
    if (!events || m_bar.w <= 0.0f || m_bar.h <= 0.0f)
        return;
    float x = 0.0f, y = 0.0f;
    events->GetMousePosition(x, y);
    // Outside the bar the value stays as it was, but the drag goes on and resumes when the mouse
    // returns.
    if (!m_bar.Contains(x, y))
        return;
    const float thickness = m_vertical ? m_bar.w : m_bar.h;
    const float start = m_vertical ? m_bar.y : m_bar.x;
    const float length = (m_vertical ? m_bar.h : m_bar.w) - thickness;
    const float mouse = m_vertical ? y : x;
    if (length <= 0.0f)
        return;
    // Half a thickness is taken off so that the knob's centre lands under the mouse: on the 20 by
    // 220 bar, a mouse at y + 110 gives (110 - 10) / 200 * 100 = 50.
    const float value = std::trunc((mouse - (start + thickness / 2.0f)) / length * 100.0f);
    SetValue(static_cast<int32_t>(std::clamp(value, -1.0f, 101.0f)), true, widgetId);
}

bool CScrollBarButtonCustomWidget::HandleEvent(CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent&) {
    const uint32_t type = event.GetEventType();
    // Tested before the mouse class check, so the drag ends whatever class the event has.
    if (type == EventLeftCurrent) {
        m_dragging = false;
        return false;
    }
    if (event.GetClassIdentifier() != QN::CMouseEvent::ClassId || !FindKnobWidget())
        return false;
    const auto& mouse = static_cast<const QN::CMouseEvent&>(event);
    const bool left = (mouse.GetKeyData() & QN::MouseButtonLeft) != 0;
    switch (type) {
    case QN::EventMouseMove:
        // A move without the left button ends a drag whose button-up never arrived here.
        if (!left)
            m_dragging = false;
        if (m_dragging)
            FollowMouse(widget.GetID());
        return true;
    case QN::EventButtonDown:
        if (left) {
            m_dragging = true;
            FollowMouse(widget.GetID());
        }
        return true;
    case QN::EventButtonUp:
        if (left)
            m_dragging = false;
        return true;
    case QN::EventMouseWheel:
        // A positive delta moves towards the start. Steps past an end are clamped, so 1 becomes 0,
        // and a further step at 0 notifies nobody.
        if (mouse.GetDelta() > 0)
            SetValue(m_value - 2, true, widget.GetID());
        else if (mouse.GetDelta() < 0)
            SetValue(m_value + 2, true, widget.GetID());
        return true;
    default:
        return false;
    }
}

void CScrollBarButtonCustomWidget::SetValue(int32_t value, bool notify, uint32_t widgetId) {
    value = std::clamp(value, 0, 100);
    if (value == m_value)
        return;
    // Stored before the script is called, so a script that reads the value gets the new one, and
    // one that sets the same value again returns early instead of recursing.
    m_value = value;
    const CLuaHelper* lua = CLuaHelper::GetInstance();
    if (notify && !m_callback.empty() && lua && lua->GetLuaState())
        EScr::CallFunction2Numbers(lua->GetLuaState(), m_callback.c_str(), value, static_cast<int>(widgetId));
}

const QN::CFieldInfo* CScrollBarButtonCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(EGUIX::CScrollBarButtonCustomWidget);

}  // namespace EGUIX
