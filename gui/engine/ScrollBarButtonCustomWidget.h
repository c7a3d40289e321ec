#pragma once

#include "core/Object.h"
#include "gui/engine/CustomWidgetControls.h"
#include "gui/engine/ICustomWidget.h"
#include "gui/engine/Rectangle.h"

#include <cstdint>
#include <string>

namespace QN {
struct CFieldInfo;
}

namespace EGUIX {

class CBaseWidget;

// A slider with a value from 0 to 100. The knob is drawn with material 0 of
// the widget named by string variable 1; string variable 0 names the global
// script function told of changes (value, widget id). Horizontal or vertical
// after the hosting widget's shape. Without its knob widget it draws nothing
// and takes no mouse events.
class CScrollBarButtonCustomWidget final : public QN::IObject, public ICustomWidget, public IScrollBarControl {
public:
    static constexpr uint32_t ClassId = 0xFF947B86;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void Initialize() override;
    void Render(CCustomWidget& widget, const CRectangle& absolute) override;
    bool HandleEvent(CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;
    bool CapturesMouseButtons() const override { return true; }

    int32_t GetValue() const override { return m_value; }
    void SetValue(int32_t value, bool notify, uint32_t widgetId) override;

    bool IsVertical() const { return m_vertical; }
    bool IsDragging() const { return m_dragging; }
    // Where the knob is drawn inside the bar for the current value.
    CRectangle KnobRectangle(const CRectangle& bar) const;

    static const QN::CFieldInfo* GetFieldTable();

private:
    CBaseWidget* FindKnobWidget();
    void FollowMouse(uint32_t widgetId);

    int32_t m_value = 0;
    bool m_dragging = false;
    bool m_vertical = true;
    CRectangle m_bar;
    std::string m_callback;
    std::string m_knobName;
    uint32_t m_knobId = 0;
};

}  // namespace EGUIX
