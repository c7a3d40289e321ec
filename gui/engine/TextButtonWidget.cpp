#include "gui/engine/TextButtonWidget.h"

#include "core/TypeHandler.h"
#include "gui/engine/Renderer.h"

namespace EGUIX {

void* CTextButtonWidget::CastToIdentifier(uint32_t interfaceId) {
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
    area.y += (screenHeight / 768.0f - 1.0f) * 8.0f;
    return area;
}

bool CTextButtonWidget::Render(const CRectangle& absolute) {
    const bool drawn = CButtonWidget::Render(absolute);
    CRenderer* renderer = GetRenderer();
    if (!renderer)
        return false;
    const CRectangle area = TextArea(absolute, renderer->GetScreenHeight());
    return renderer->RenderText(m_stringHelper.string.GetString(), m_stringHelper.font.fontId, true, area,
                                &m_stringHelper.color, 0.0f) &&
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
