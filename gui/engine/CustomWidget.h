#pragma once

#include "gui/engine/BaseWidget.h"

#include <string>

namespace EGUIX {

class ICustomWidget;

// A widget that hosts an object of the game's own, made by the class
// factory from "CustomClassName" when the widget is registered (not while
// the engine takes every root), given the six integer and two string
// defaults and initialised. The object draws and takes the events; without
// one (an unknown class) the widget draws a translucent white outline and
// takes no events. The widget ends its object with the object's Destroy.
class CCustomWidget : public CBaseWidget, public IRender {
public:
    static constexpr uint32_t ClassId = 0x7656DB56;
    static constexpr int IntegerDefaultCount = 6;
    static constexpr int StringDefaultCount = 2;

    CCustomWidget() = default;
    ~CCustomWidget() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // IRender besides the base's.
    void* CastToIdentifier(uint32_t interfaceId) override;
    // The fields; the copy makes its own object when registered.
    CBaseWidget* Clone() const override;
    // Registers as a base widget, then makes the object; false (and no
    // object) when either fails.
    bool RegisterInManager() override;
    bool CapturesMouseButtons() const override;
    // The widget's id when the object handled the event; else 0.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;
    bool Render(const CRectangle& absolute) override;

    // The hosted object; null when none.
    ICustomWidget* GetObject() const { return m_object; }
    // The same object as made by the class factory, for its other interfaces.
    QN::IObject* GetHostedObject() const { return m_hosted; }
    const std::string& GetCustomClassName() const { return m_customClassName; }
    void SetCustomClassName(const char* name) { m_customClassName = name ? name : ""; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    bool CreateObject();
    void DestroyObject();

    std::string m_customClassName;
    int32_t m_integerDefaults[IntegerDefaultCount] = {};
    std::string m_stringDefaults[StringDefaultCount];
    ICustomWidget* m_object = nullptr;
    QN::IObject* m_hosted = nullptr;
};

}  // namespace EGUIX
