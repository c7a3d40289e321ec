#pragma once

#include "gui/engine/LuaFunctionHelper.h"
#include "gui/engine/StaticWidget.h"
#include "gui/engine/WidgetStringHelper.h"
#include "gui/engine/WidgetText.h"

namespace EGUIX {

// A static widget with a text drawn over its background, within the
// rectangle less the frame distance, and an update function. Which lines
// are drawn is chosen by "FirstLineToPrint" and "NumberOfLinesToPrint"
// (both 0: all); lines advance by the font height times "LineDistanceFactor".
class CStaticTextWidget : public CStaticWidget, public CStringHelperTextAccess {
public:
    static constexpr uint32_t ClassId = 0x86E3BC06;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // ITextAccess besides the static widget's.
    void* CastToIdentifier(uint32_t interfaceId) override;
    // The copy draws every line.
    CBaseWidget* Clone() const override;
    // The update function, then the base's handling.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;
    // Background, then the selected lines of the text.
    bool Render(const CRectangle& absolute) override;

    CWidgetStringHelper* GetStringHelper() override { return &m_stringHelper; }
    bool SetLinesToPrint(int32_t firstLine, int32_t count) override;
    // The text as drawn into the rectangle (line selection applied).
    std::string TextToDraw(const CRectangle& absolute) const;

    CLuaFunctionHelper& UpdateFunction() { return m_updateFunction; }
    void SetUpdateManual(bool manual) { m_updateManual = manual; }
    int32_t GetFirstLineToPrint() const { return m_firstLineToPrint; }
    int32_t GetNumberOfLinesToPrint() const { return m_numberOfLinesToPrint; }
    float GetLineDistanceFactor() const { return m_lineDistanceFactor; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    CWidgetStringHelper m_stringHelper;
    CLuaFunctionHelper m_updateFunction;
    bool m_updateManual = false;
    int32_t m_firstLineToPrint = 0;
    int32_t m_numberOfLinesToPrint = 0;
    float m_lineDistanceFactor = 0.0f;
};

}  // namespace EGUIX
