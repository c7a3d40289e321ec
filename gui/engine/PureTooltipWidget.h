#pragma once

#include "gui/engine/BaseWidget.h"
#include "gui/engine/ToolTipHelper.h"

namespace EGUIX {

// An invisible area with a tooltip ("ToolTipHelper"): draws nothing.
class CPureTooltipWidget : public CBaseWidget {
public:
    static constexpr uint32_t ClassId = 0x82CC8876;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    CBaseWidget* Clone() const override;
    // The tooltip helper, then the base.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;

    CToolTipHelper& ToolTipHelper() { return m_toolTipHelper; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    CToolTipHelper m_toolTipHelper;
};

}  // namespace EGUIX
