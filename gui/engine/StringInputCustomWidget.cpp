/*
 * Feeds key and character events to a line editor and draws its text with a blinking cursor.
 * HandleEvent sorts the events, the editor decides what each one means, and Finish acts on the
 * result: Enter submits to the script and then closes, Escape only closes. The editor holds
 * Latin-1 while scripts and the renderer get UTF-8, so text is converted on the way in and out.
 * Characters are accepted only if their key down was seen here too.
 */
#include "gui/engine/StringInputCustomWidget.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/InputEvent.h"
#include "core/PlatformUtils.h"
#include "core/TextConversion.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/Color.h"
#include "gui/engine/ContainerWidget.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/LuaHelper.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/TextMarkup.h"
#include "gui/engine/WidgetManager.h"
#include "script/ScriptCallbacks.h"

#include <cmath>

namespace EGUIX {

namespace {

constexpr uint32_t KeyF4 = 115;
constexpr const char* KeyStrokeCallback = "EGUIX_ApplicationCallback_Feedback_KeyStroke";

}  // namespace

void* CStringInputCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == ICustomWidget::InterfaceId)
        return static_cast<ICustomWidget*>(this);
    if (interfaceId == IStringInputControl::InterfaceId)
        return static_cast<IStringInputControl*>(this);
    return nullptr;
}

void CStringInputCustomWidget::Initialize() {
    m_stayOpen = GetIntegerUserVariable(0) != 0;
    m_keepTextOnClose = GetIntegerUserVariable(1) != 0;
    m_password = GetIntegerUserVariable(2) == 1;
    m_allowEmpty = GetIntegerUserVariable(3) != 0;
    const int32_t maxLength = GetIntegerUserVariable(4);
    // A new editor replaces the old one, so any text typed before is lost. Zero and negative
    // lengths give 200; a negative one cast to size_t would be huge.
    m_editor = CLineEditor(maxLength > 0 ? static_cast<size_t>(maxLength) : 200);
    m_callback = GetStringUserVariable(0);
    // The key that opened the input would arrive as its first character.
    m_ignoreNextCharacter = !m_stayOpen;
    m_font = GetResourceID(CFontManager::GetInstance(), FontFile);
}

bool CStringInputCustomWidget::HandleEvent(CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent&) {
    switch (event.GetEventType()) {
    case QN::EventKeyDown:
        // Noted before the key is handled, so the character that follows can be matched to it.
        if (const CEventManager* events = CEventManager::GetInstance())
            m_keyDownsSeen = events->GetKeyDownCount();
        return event.GetClassIdentifier() == QN::CKeyEvent::ClassId &&
               HandleKeyDown(static_cast<const QN::CKeyEvent&>(event).GetKeyData(), widget.GetID());
    case QN::EventKeyUp:
        return true;
    case QN::EventCharacter: {
        if (event.GetClassIdentifier() != QN::CKeyPressEvent::ClassId)
            return false;
        // Both reasons are worked out before the flag is cleared, so the flag swallows one
        // character at most.
        const bool ignore = m_ignoreNextCharacter || !SawItsKeyDown();
        m_ignoreNextCharacter = false;
        return !ignore && HandleCharacter(static_cast<const QN::CKeyPressEvent&>(event).GetKeyChar(), widget.GetID());
    }
    default:
        return false;
    }
}

// A key that went down while the input was hidden (the letter of a button
// that showed it) still sends its character after it.
bool CStringInputCustomWidget::SawItsKeyDown() const {
    const CEventManager* events = CEventManager::GetInstance();
    // If 7 key downs were counted when the input last saw one and an eighth went elsewhere, its
    // character finds 8 against 7 and is dropped.
    return !events || events->GetKeyDownCount() == m_keyDownsSeen;
}

bool CStringInputCustomWidget::HandleKeyDown(uint32_t keyWord, uint32_t widgetId) {
    const CLineEditor::EResult result = m_editor.HandleKey(keyWord);
    // Keys the editor has no use for still count as handled, which keeps them from acting
    // elsewhere while typing; F4 alone is let through.
    if (result == CLineEditor::NotHandled)
        return keyWord != KeyF4;
    return Finish(result, widgetId);
}

bool CStringInputCustomWidget::HandleCharacter(uint32_t character, uint32_t widgetId) {
    const CLineEditor::EResult result = m_editor.HandleCharacter(character);
    return result != CLineEditor::NotHandled && Finish(result, widgetId);
}

bool CStringInputCustomWidget::Finish(CLineEditor::EResult result, uint32_t widgetId) {
    if (result == CLineEditor::Submit)
        Submit(widgetId);
    else if (result == CLineEditor::Cancel)
        Close(widgetId);
    // Runs for each key or character the editor handled, plain typing included, and after any
    // submit or close.
    if (CLuaHelper* lua = CLuaHelper::GetInstance())
        lua->CallApplicationCallback(KeyStrokeCallback);
    return true;
}

void CStringInputCustomWidget::Submit(uint32_t widgetId) {
    const std::string text = Latin1ToUtf8(m_editor.GetText().c_str());
    const CLuaHelper* lua = CLuaHelper::GetInstance();
    // An empty text that is not allowed skips only the call; the input closes all the same.
    if (!m_callback.empty() && (!text.empty() || m_allowEmpty) && lua && lua->GetLuaState())
        EScr::CallFunctionStringNumber(lua->GetLuaState(), m_callback.c_str(), text.c_str(), static_cast<int>(widgetId));
    // Closing comes after the script call, so text the script puts in is cleared too unless the
    // input keeps its text.
    Close(widgetId);
}

void CStringInputCustomWidget::Close(uint32_t widgetId) {
    if (!m_keepTextOnClose)
        m_editor.Clear();
    if (m_stayOpen)
        return;
    // Set again for the next opening, whose key would otherwise leave its character in the text.
    m_ignoreNextCharacter = true;
    CWidgetManager* manager = CWidgetManager::GetInstance();
    // Starts at the input's own widget and climbs through the mothers. The class id must match
    // exactly, and a mother id of 0 marks the top, where the search ends with nothing hidden.
    for (CBaseWidget* widget = manager ? manager->GetWidget(widgetId) : nullptr; widget;
         widget = manager->GetWidget(widget->GetMotherID())) {
        if (widget->GetClassIdentifier() == CContainerWidget::ClassId) {
            widget->SetShown(false);
            return;
        }
        if (widget->GetMotherID() == 0)
            return;
    }
}

std::string CStringInputCustomWidget::Shown(size_t length) const {
    // Latin-1 has one byte per character, so the cursor position can serve as a length and a cut
    // never splits a character.
    return m_password ? std::string(length, '*') : m_editor.GetText().substr(0, length);
}

const char* CStringInputCustomWidget::GetText(bool masked) {
    // Stored in a member so that the returned pointer outlives the call; the next GetText
    // overwrites it. Stars need both the request and password mode.
    m_output = masked && m_password ? std::string(m_editor.GetText().size(), '*')
                                    : Latin1ToUtf8(m_editor.GetText().c_str());
    return m_output.c_str();
}

void CStringInputCustomWidget::SetText(const char* utf8) {
    m_editor.SetText(Utf8ToLatin1(utf8));
}

CColor CStringInputCustomWidget::CursorColor(double seconds) {
    // At 0.5 seconds floor(1.5) is 1, odd and grey; at 0.8 floor(2.4) is 2, even and white.
    const auto third = static_cast<int64_t>(std::floor(seconds * 3.0));
    if (third % 2 == 0)
        return CColor{255, 255, 255, 255};
    return CColor{100, 100, 100, 255};
}

void CStringInputCustomWidget::Render(CCustomWidget&, const CRectangle& r) {
    CRenderer* renderer = GetRenderer();
    if (!renderer)
        return;
    const std::string text = LiteralText(Latin1ToUtf8(Shown(m_editor.GetText().size()).c_str()));
    renderer->RenderText(text.c_str(), m_font, true, r.x, r.y, 0.0f, nullptr, nullptr, 0.0f);
    // Measures what is drawn before the cursor, stars in password mode, so the line stands at the
    // right place without showing the real widths.
    const std::string before = Latin1ToUtf8(Shown(m_editor.GetCursor()).c_str());
    // Text measures are scaled by 768 to the rectangle's units: a width of 0.125 moves the cursor
    // 96 to the right.
    const float x = r.x + GetTextWidth(before.c_str(), m_font) * 768.0f;
    renderer->RenderLine(CursorColor(QN::GetTimeSeconds()), true, x, r.y, x, r.y + GetFontHeight(m_font) * 768.0f);
}

const QN::CFieldInfo* CStringInputCustomWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(EGUIX::CStringInputCustomWidget);

}  // namespace EGUIX
