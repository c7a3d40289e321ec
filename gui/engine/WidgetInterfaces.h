#pragma once

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGUIX {

struct CRectangle;
class CMaterial;
class CWidgetStringHelper;

// Takes the events given to a widget. The answer is the id of the widget
// that handled the event, 0 when none did. `original` is the event as the
// window sent it (a mouse event's copy carries GUI coordinates instead).
class IOnEvent {
public:
    static constexpr uint32_t InterfaceId = 0xF284ED96;
    virtual ~IOnEvent() = default;
    virtual uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) = 0;
};

// Draws a widget at its rectangle in screen GUI units, computed by the caller.
class IRender {
public:
    static constexpr uint32_t InterfaceId = 0x876EC256;
    virtual ~IRender() = default;
    virtual bool Render(const CRectangle& absolute) = 0;
};

// A widget's materials by index; each widget class decides which exist.
class IMaterialAccess {
public:
    static constexpr uint32_t InterfaceId = 0x55F6D0B6;
    virtual ~IMaterialAccess() = default;
    virtual void SetMaterialTexture(int32_t index, const char* textureFile) = 0;
    virtual void SetMaterialColor(int32_t index, int32_t red, int32_t green, int32_t blue, int32_t alpha) = 0;
    // Null for an index the widget has not.
    virtual CMaterial* GetMaterial(int32_t index) = 0;
};

// A widget's text, kept by its string helper with font and colour. Texts
// are UTF-8 unless `isUtf8` is clear (then Latin-1).
class ITextAccess {
public:
    static constexpr uint32_t InterfaceId = 0x7B4C9DB6;
    virtual ~ITextAccess() = default;
    // The text; null when there is none.
    virtual const char* GetText() = 0;
    // The raw text (the key cleared).
    virtual void SetText(const char* text, bool isUtf8) = 0;
    // The key into the string tables (the raw text cleared).
    virtual void SetTextKey(const char* key) = 0;
    virtual void AddRawTextAtEnd(const char* text, bool isUtf8) = 0;
    virtual void InsertRawTextInFront(const char* text, bool isUtf8) = 0;
    // False, the text unchanged, when it has fewer lines.
    virtual bool LimitLines(int32_t maxLines, bool fromEnd) = 0;
    // Which lines are drawn; false for widgets that draw the whole text.
    virtual bool SetLinesToPrint(int32_t firstLine, int32_t count) = 0;
    // Alpha becomes 255.
    virtual void SetTextColor(int32_t red, int32_t green, int32_t blue) = 0;
    virtual CWidgetStringHelper* GetStringHelper() = 0;
};

// What the widget manager tells its listeners about a widget id.
enum EWidgetChange : int32_t {
    WidgetRegistered = 1,
    WidgetRemoved = 2,
    WidgetShown = 3,
    WidgetHidden = 4,
};

// A listener of the widget manager.
class IWidgetRegistrationCallback {
public:
    virtual ~IWidgetRegistrationCallback() = default;
    virtual void OnWidgetChange(uint32_t id, int32_t code) = 0;
};

}  // namespace EGUIX
