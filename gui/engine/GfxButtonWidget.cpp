/*
 * Extends the plain button with a second material drawn on top of it and a script command offered
 * each event before the button handles it. Each override adds its own step and leaves the rest to
 * CButtonWidget. The field table names the icon, the command and the manual flag after the
 * button's own fields.
 */
#include "gui/engine/GfxButtonWidget.h"

#include "core/TypeHandler.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/WidgetText.h"

namespace EGUIX {

// A field added to this class must be copied here too. Assigning the update function takes over
// its command but not its compiled form.
CBaseWidget* CGfxButtonWidget::Clone() const {
    auto* copy = new CGfxButtonWidget();
    copy->CopyButtonFields(*this);
    copy->m_iconMaterial = m_iconMaterial;
    copy->m_updateFunction = m_updateFunction;
    copy->m_updateManual = m_updateManual;
    return copy;
}

uint32_t CGfxButtonWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    RunUpdateFunction(m_updateFunction, m_updateManual, GetID(), event);
    return CButtonWidget::OnEvent(event, original);
}

bool CGfxButtonWidget::Render(const CRectangle& absolute) {
    const bool drawn = CButtonWidget::Render(absolute);
    CRenderer* renderer = GetRenderer();
    // `drawn` stands last so that the icon is attempted even when the button's own drawing failed.
    return renderer && renderer->RenderMaterial(m_iconMaterial, true, absolute) && drawn;
}

CMaterial* CGfxButtonWidget::GetMaterial(int32_t index) {
    return index == IconMaterialIndex ? &m_iconMaterial : CButtonWidget::GetMaterial(index);
}

const QN::CFieldInfo* CGfxButtonWidget::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CButtonWidget), CButtonWidget::GetFieldTable()),
        CFieldInfo::Embedded("IconMaterial", QN_FIELD_OFFSET(CGfxButtonWidget, m_iconMaterial), sizeof(CMaterial),
                             CMaterial::GetFieldTable()),
        CFieldInfo::Embedded("UpdateFunction", QN_FIELD_OFFSET(CGfxButtonWidget, m_updateFunction),
                             sizeof(CLuaFunctionHelper), CLuaFunctionHelper::GetFieldTable()),
        CFieldInfo::Member("UpdateManualFlag", QN_FIELD_OFFSET(CGfxButtonWidget, m_updateManual), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
