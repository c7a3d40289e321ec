/*
 * Draws a share of the background material in proportion to value over limit, and offers each
 * event to a script command before the static widget handles it. Both numbers are plain fields,
 * set together by SetValues or through the field table, and are checked only when drawing. An
 * empty bar counts as drawn, while a missing renderer counts as a failure.
 */
#include "gui/engine/ProgressBarWidget.h"

#include "core/TypeHandler.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/WidgetText.h"

#include <algorithm>

namespace EGUIX {

CBaseWidget* CProgressBarWidget::Clone() const {
    auto* copy = new CProgressBarWidget();
    copy->CopyStaticFields(*this);
    copy->m_updateFunction = m_updateFunction;
    copy->m_updateManual = m_updateManual;
    copy->m_value = m_value;
    copy->m_limit = m_limit;
    return copy;
}

uint32_t CProgressBarWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    RunUpdateFunction(m_updateFunction, m_updateManual, GetID(), event);
    return CStaticWidget::OnEvent(event, original);
}

bool CProgressBarWidget::Render(const CRectangle& absolute) {
    // Written so that a NaN value or limit draws nothing.
    if (!(m_limit > 0.0f))
        return true;
    // The limit is above 0 here, so the division is defined; 150 of 100 is clamped to 1 and a
    // negative value to 0.
    const float filled = std::clamp(m_value / m_limit, 0.0f, 1.0f);
    if (!(filled > 0.0f))
        return true;
    CRenderer* renderer = GetRenderer();
    if (!renderer)
        return false;
    // Works on a copy, since narrowing the background itself would shrink it further with every
    // frame.
    CMaterial part = Background();
    // Must come before w is scaled, as it needs the full width. With 25 of 100 and coordinates x =
    // 0, w = 1, x becomes 0.75 and w 0.25; a bar 200 wide is drawn 50 wide.
    part.textureCoordinates.x += (1.0f - filled) * part.textureCoordinates.w;
    part.textureCoordinates.w *= filled;
    CRectangle bar = absolute;
    bar.w *= filled;
    return renderer->RenderMaterial(part, true, bar);
}

const QN::CFieldInfo* CProgressBarWidget::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CStaticWidget), CStaticWidget::GetFieldTable()),
        CFieldInfo::Embedded("UpdateFunction", QN_FIELD_OFFSET(CProgressBarWidget, m_updateFunction),
                             sizeof(CLuaFunctionHelper), CLuaFunctionHelper::GetFieldTable()),
        CFieldInfo::Member("UpdateManualFlag", QN_FIELD_OFFSET(CProgressBarWidget, m_updateManual), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("ProgressBarValue", QN_FIELD_OFFSET(CProgressBarWidget, m_value), sizeof(float),
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ProgressBarLimit", QN_FIELD_OFFSET(CProgressBarWidget, m_limit), sizeof(float),
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
