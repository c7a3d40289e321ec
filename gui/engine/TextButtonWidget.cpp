/*
 * Draws a button with a label on top and runs a script update function ahead of the button's own
 * event handling. Render takes the label's place from TextArea and its size factor from
 * LabelScale, then draws either into the rectangle or as one scaled line. String, font, colour and
 * frame distance all come from the string helper, which Clone copies along with the update
 * settings.
 */
#include "gui/engine/TextButtonWidget.h"

#include "core/TypeHandler.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Renderer.h"

#include <cstring>

namespace EGUIX {

void* CTextButtonWidget::CastToIdentifier(uint32_t interfaceId) {
    // The pointer must be converted to the ITextAccess base before it becomes void*, because that
    // base need not lie at the start of the object and callers cast the void* straight back to it.
    if (interfaceId == ITextAccess::InterfaceId)
        return static_cast<ITextAccess*>(this);
    return CButtonWidget::CastToIdentifier(interfaceId);
}

CBaseWidget* CTextButtonWidget::Clone() const {
    auto* copy = new CTextButtonWidget();
    copy->CopyButtonFields(*this);
    copy->m_stringHelper = m_stringHelper;
    copy->m_updateFunction = m_updateFunction;
    copy->m_updateManual = m_updateManual;
    return copy;
}

uint32_t CTextButtonWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    RunUpdateFunction(m_updateFunction, m_updateManual, GetID(), event);
    return CButtonWidget::OnEvent(event, original);
}

CRectangle CTextButtonWidget::TextArea(const CRectangle& absolute, float screenHeight) const {
    CRectangle area = ShrinkByFrameDistance(absolute, m_stringHelper.frameDistance);
    // At 768 pixels the shift is 0; at 1536 it is (2 - 1) x 8 = 8 units down, and below 768 it
    // turns negative and moves the text up.
    area.y += (screenHeight / 768.0f - 1.0f) * 8.0f;
    return area;
}

float CTextButtonWidget::LabelScale(const CRenderer& renderer, const char* text, float width) const {
    // Text with markup lays itself out.
    if (!text || std::strchr(text, '@') || width <= 0.0f)
        return 1.0f;
    // The width is above 0 here, so the factor is too: a natural width of 200 in an area of 150
    // gives 0.75.
    const float natural = renderer.TextWidth(text, m_stringHelper.font.fontId);
    return natural > width ? width / natural : 1.0f;
}

bool CTextButtonWidget::Render(const CRectangle& absolute) {
    // The button goes first so that the label lies over it. A false result does not stop the
    // label, but it makes the whole call return false.
    const bool drawn = CButtonWidget::Render(absolute);
    CRenderer* renderer = GetRenderer();
    if (!renderer)
        return false;
    const CRectangle area = TextArea(absolute, renderer->GetScreenHeight());
    const char* text = m_stringHelper.string.GetString();
    const uint32_t font = m_stringHelper.font.fontId;
    const float scale = LabelScale(*renderer, text, area.w);
    if (scale >= 1.0f)
        return renderer->RenderText(text, font, true, area, &m_stringHelper.color, 0.0f) && drawn;
    // A label wider than the button: one line in a smaller font, centred on the line it would take.
    const float lift = (1.0f - scale) * GetFontHeight(font) * 768.0f * 0.5f;
    // With a scale of 0.75 the lift is an eighth of the full line height, half of the quarter that
    // the smaller font leaves free.
    return renderer->RenderText(text, font, true, area.x, area.y + lift, 0.0f, &m_stringHelper.color, nullptr, 0.0f,
                                scale) &&
           drawn;
}

const QN::CFieldInfo* CTextButtonWidget::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CButtonWidget), CButtonWidget::GetFieldTable()),
        CFieldInfo::Embedded("StringHelper", QN_FIELD_OFFSET(CTextButtonWidget, m_stringHelper),
                             sizeof(CWidgetStringHelper), CWidgetStringHelper::GetFieldTable()),
        CFieldInfo::Embedded("UpdateFunction", QN_FIELD_OFFSET(CTextButtonWidget, m_updateFunction),
                             sizeof(CLuaFunctionHelper), CLuaFunctionHelper::GetFieldTable()),
        CFieldInfo::Member("UpdateManualFlag", QN_FIELD_OFFSET(CTextButtonWidget, m_updateManual), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
