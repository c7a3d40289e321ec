#pragma once

#include "gui/engine/LuaFunctionHelper.h"
#include "gui/engine/StaticWidget.h"

namespace EGUIX {

// A bar filled from the left by "ProgressBarValue" / "ProgressBarLimit"
// (clamped to 0..1): the filled part shows the right-hand part of the
// background's texture; nothing is drawn while the limit is not positive or
// the bar is empty. Has an update function.
class CProgressBarWidget : public CStaticWidget {
public:
    static constexpr uint32_t ClassId = 0x72633416;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    CBaseWidget* Clone() const override;
    // The update function, then the base's handling.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;
    bool Render(const CRectangle& absolute) override;

    void SetValues(float value, float limit) {
        m_value = value;
        m_limit = limit;
    }
    float GetValue() const { return m_value; }
    float GetLimit() const { return m_limit; }
    CLuaFunctionHelper& UpdateFunction() { return m_updateFunction; }
    void SetUpdateManual(bool manual) { m_updateManual = manual; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    CLuaFunctionHelper m_updateFunction;
    bool m_updateManual = false;
    float m_value = 0.0f;
    float m_limit = 0.0f;
};

}  // namespace EGUIX
