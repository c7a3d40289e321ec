#pragma once

#include "core/Object.h"
#include "gui/engine/CustomWidgetControls.h"
#include "gui/engine/ICustomWidget.h"
#include "gui/engine/LineEditor.h"

#include <cstdint>
#include <string>

namespace QN {
struct CFieldInfo;
}

namespace EGUIX {

struct CColor;

// A one-line text input. Integer variables: 0 stay open after Enter or
// Escape, 1 keep the text on close, 2 (= 1) draw the text as "*", 3 send
// an empty text too, 4 the maximum length (0: 200). String variable 0 names
// the global script function that gets (text, widget id) on Enter. Closing
// hides the nearest container at or above the input unless it stays open.
class CStringInputCustomWidget final : public QN::IObject, public ICustomWidget, public IStringInputControl {
public:
    static constexpr uint32_t ClassId = 0xBF22E2D6;
    static constexpr const char* FontFile = "Data\\Menu\\Fonts\\standard10.met";

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void Initialize() override;
    void Render(CCustomWidget& widget, const CRectangle& absolute) override;
    bool HandleEvent(CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    const char* GetText(bool masked) override;
    void SetText(const char* utf8) override;

    // The cursor's colour at that system time: white and grey by turns, a
    // third of a second each.
    static CColor CursorColor(double seconds);
    const CLineEditor& Editor() const { return m_editor; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    // Whether the last key down dispatched reached the input: the character is its key's.
    bool SawItsKeyDown() const;
    bool HandleKeyDown(uint32_t keyWord, uint32_t widgetId);
    bool HandleCharacter(uint32_t character, uint32_t widgetId);
    bool Finish(CLineEditor::EResult result, uint32_t widgetId);
    void Submit(uint32_t widgetId);
    void Close(uint32_t widgetId);
    // The text as drawn: Latin-1, or as many "*" with password display.
    std::string Shown(size_t length) const;

    bool m_stayOpen = false;
    bool m_keepTextOnClose = false;
    bool m_password = false;
    bool m_allowEmpty = false;
    bool m_ignoreNextCharacter = false;
    uint32_t m_keyDownsSeen = 0;
    std::string m_callback;
    uint32_t m_font = 0;
    CLineEditor m_editor;
    std::string m_output;
};

}  // namespace EGUIX
