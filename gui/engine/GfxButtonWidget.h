#pragma once

#include "gui/engine/ButtonWidget.h"
#include "gui/engine/LuaFunctionHelper.h"

namespace EGUIX {

// A button with an icon ("IconMaterial", material index 10) drawn over the
// state's material, and an update function.
class CGfxButtonWidget : public CButtonWidget {
public:
    static constexpr uint32_t ClassId = 0x56DDA656;
    static constexpr int32_t IconMaterialIndex = 10;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    CBaseWidget* Clone() const override;
    // The update function, then the button's handling.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;
    // The state's material, then the icon.
    bool Render(const CRectangle& absolute) override;
    // Materials 0 to 4 and the icon at 10.
    CMaterial* GetMaterial(int32_t index) override;

    CLuaFunctionHelper& UpdateFunction() { return m_updateFunction; }
    void SetUpdateManual(bool manual) { m_updateManual = manual; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    CMaterial m_iconMaterial;
    CLuaFunctionHelper m_updateFunction;
    bool m_updateManual = false;
};

}  // namespace EGUIX
