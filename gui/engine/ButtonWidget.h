#pragma once

#include "gui/engine/BaseWidget.h"
#include "gui/engine/ButtonHelper.h"
#include "gui/engine/Material.h"
#include "gui/engine/ToolTipHelper.h"

namespace EGUIX {

// A button's five materials, one per button state, read from the first five
// "Materials" elements (further ones are skipped).
struct CButtonMaterials {
    static constexpr int32_t Count = 5;

    CMaterial materials[Count];
    int32_t read = 0;  // elements read so far

    static const QN::CFieldListHandler* ListHandler();
};

// A button: its helper's state picks one of five materials drawn in its
// rectangle; presses, releases and the shortcut run its action; a tooltip
// helper shows its text while the mouse is over it. Captures the mouse on
// a press. Saved as "ButtonHelper", "Materials" and "ToolTipHelper".
class CButtonWidget : public CBaseWidget, public IRender, public IMaterialAccess {
public:
    static constexpr uint32_t ClassId = 0xFE028496;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // IRender, IMaterialAccess and the button itself (by its class id, also
    // for derived buttons) besides the base's.
    void* CastToIdentifier(uint32_t interfaceId) override;
    CBaseWidget* Clone() const override;
    // Registers, then sets the state by the flags.
    bool RegisterInManager() override;
    bool Relayout() override;
    bool CapturesMouseButtons() const override { return true; }
    // The button helper, then the tooltip helper, then the base.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;
    // The material of the state.
    bool Render(const CRectangle& absolute) override;

    void SetMaterialTexture(int32_t index, const char* textureFile) override;
    void SetMaterialColor(int32_t index, int32_t red, int32_t green, int32_t blue, int32_t alpha) override;
    // Materials 0 to 4; null for other indices.
    CMaterial* GetMaterial(int32_t index) override;

    CButtonHelper& ButtonHelper() { return m_buttonHelper; }
    CToolTipHelper& ToolTipHelper() { return m_toolTipHelper; }

    static const QN::CFieldInfo* GetFieldTable();

protected:
    void CopyButtonFields(const CButtonWidget& other);

private:
    CButtonHelper m_buttonHelper;
    CButtonMaterials m_materials;
    CToolTipHelper m_toolTipHelper;
};

}  // namespace EGUIX
