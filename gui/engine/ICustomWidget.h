#pragma once

#include <cstdint>
#include <string>

namespace QN {
class CEvent;
}

namespace EGUIX {

class CCustomWidget;
struct CRectangle;

// The game's object hosted by a custom widget. The game's classes derive
// from it and from QN::IObject, are made by the class factory by the name
// the widget's "CustomClassName" gives, and answer this interface for
// InterfaceId. The widget sets the variables and its id, then calls
// Initialize once; it ends the object with Destroy, never with delete.
class ICustomWidget {
public:
    static constexpr uint32_t InterfaceId = 0x156D9BF6;
    static constexpr int IntegerVariableCount = 6;
    static constexpr int StringVariableCount = 4;

    virtual ~ICustomWidget() = default;
    // Called once after the variables are set; does nothing by default.
    virtual void Initialize() {}
    // Releases the object (deletes it by default).
    virtual void Destroy() { delete this; }
    // Draws into the widget's absolute rectangle in GUI units.
    virtual void Render(CCustomWidget& widget, const CRectangle& absolute) = 0;
    // True when the object handled the event.
    virtual bool HandleEvent(CCustomWidget& /*widget*/, const QN::CEvent& /*event*/, const QN::CEvent& /*original*/) {
        return false;
    }
    // Whether a press on the widget captures the mouse.
    virtual bool CapturesMouseButtons() const { return false; }

    // Indices 0 to 5; others are ignored (and read 0).
    void SetIntegerUserVariable(int index, int32_t value);
    int32_t GetIntegerUserVariable(int index) const;
    // Indices 0 to 3; others are ignored (and read "").
    void SetStringUserVariable(int index, const char* text);
    const std::string& GetStringUserVariable(int index) const;
    uint32_t GetWidgetID() const { return m_widgetId; }
    void SetWidgetID(uint32_t id) { m_widgetId = id; }

private:
    int32_t m_integers[IntegerVariableCount] = {};
    std::string m_strings[StringVariableCount];
    uint32_t m_widgetId = 0;
};

}  // namespace EGUIX
