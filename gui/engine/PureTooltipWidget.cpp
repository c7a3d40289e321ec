/*
 * Clones a widget that carries one tooltip helper, hands the helper its events and lists the
 * helper as an embedded block after the base widget's fields.
 */
#include "gui/engine/PureTooltipWidget.h"


namespace EGUIX {

CBaseWidget* CPureTooltipWidget::Clone() const {
    auto* copy = new CPureTooltipWidget();
    copy->CopyFieldsFrom(*this);
    copy->m_toolTipHelper.CopyFields(m_toolTipHelper);
    return copy;
}

uint32_t CPureTooltipWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    // The helper's result plays no part here: the base gets the event in every case and its answer
    // is returned.
    m_toolTipHelper.OnEvent(GetID(), event);
    return CBaseWidget::OnEvent(event, original);
}

const QN::CFieldInfo* CPureTooltipWidget::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBaseWidget), CBaseWidget::GetFieldTable()),
        CFieldInfo::Embedded("ToolTipHelper", QN_FIELD_OFFSET(CPureTooltipWidget, m_toolTipHelper),
                             sizeof(CToolTipHelper), CToolTipHelper::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
