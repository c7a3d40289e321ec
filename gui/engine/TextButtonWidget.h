#pragma once

#include "gui/engine/ButtonWidget.h"
#include "gui/engine/LuaFunctionHelper.h"
#include "gui/engine/WidgetStringHelper.h"
#include "gui/engine/WidgetText.h"

namespace EGUIX {

class CRenderer;

// A button with a text drawn over the state's material, within the
// rectangle less the frame distance and moved down by
// (screen height / 768 - 1) x 8 GUI units; and an update function. A label
// without markup that is wider than that area is drawn on one line in the
// font made small enough to fit, centred on the line it would have taken.
class CTextButtonWidget : public CButtonWidget, public CStringHelperTextAccess {
public:
    static constexpr uint32_t ClassId = 0x5DD085A6;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // ITextAccess besides the button's.
    void* CastToIdentifier(uint32_t interfaceId) override;
    CBaseWidget* Clone() const override;
    // The update function, then the button's handling.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;
    bool Render(const CRectangle& absolute) override;

    CWidgetStringHelper* GetStringHelper() override { return &m_stringHelper; }
    // Where the text goes for a screen `screenHeight` pixels high.
    CRectangle TextArea(const CRectangle& absolute, float screenHeight) const;
    // The font height factor the label is drawn with in an area `width` GUI
    // units wide: 1 when it fits or has markup, else what makes it fit.
    float LabelScale(const CRenderer& renderer, const char* text, float width) const;

    CLuaFunctionHelper& UpdateFunction() { return m_updateFunction; }
    void SetUpdateManual(bool manual) { m_updateManual = manual; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    CWidgetStringHelper m_stringHelper;
    CLuaFunctionHelper m_updateFunction;
    bool m_updateManual = false;
};

}  // namespace EGUIX
