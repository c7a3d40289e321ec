/*
 * Edits one line of text held as one byte per character, so the cursor is a byte index as well as
 * a character count. Keys and typed characters come in through separate calls, and the result
 * tells the caller whether to go on, submit or cancel. Each change keeps the cursor between 0 and
 * the text's length.
 */
#include "gui/engine/LineEditor.h"

#include <string_view>

namespace EGUIX {

namespace {

enum EVirtualKey : uint32_t {
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyEscape = 27,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyRight = 39,
    KeyDelete = 46,
};

// The signs taken besides ASCII letters and digits, in Latin-1.
constexpr std::string_view AcceptedSigns =
    "\xE4\xC4\xF6\xD6\xFC\xDC\xDF!\xA7$&()=+-_ %/?\xB4`#*',;.:@<>|\\~^\xB0\xE7\xE2\xE1\xE0\xF4\xE9\xE8\xEA[]{}\"";

}  // namespace

bool CLineEditor::IsAccepted(uint32_t character) {
    // Must come before the cast: 0x141 would otherwise be cut to 0x41 and pass as "A".
    if (character > 0xFF)
        return false;
    const char c = static_cast<char>(character);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return character != 0 && AcceptedSigns.find(c) != std::string_view::npos;
}

CLineEditor::EResult CLineEditor::HandleKey(uint32_t keyWord) {
    switch (keyWord) {
    case KeyHome:
        m_cursor = 0;
        return Handled;
    case KeyEnd:
        m_cursor = m_text.size();
        return Handled;
    case KeyBackspace:
        // With "abc" and the cursor at 2, the cursor drops to 1 first, then "b" goes, leaving
        // "ac".
        if (m_cursor > 0)
            m_text.erase(--m_cursor, 1);
        return Handled;
    case KeyEnter:
        // The text stays as it is, so the caller can still read it.
        return Submit;
    case KeyEscape:
        Clear();
        return Cancel;
    case KeyLeft:
        if (m_cursor > 0)
            --m_cursor;
        return Handled;
    case KeyRight:
        if (m_cursor < m_text.size())
            ++m_cursor;
        return Handled;
    case KeyDelete:
        if (m_cursor < m_text.size())
            m_text.erase(m_cursor, 1);
        return Handled;
    default:
        return NotHandled;
    }
}

CLineEditor::EResult CLineEditor::HandleCharacter(uint32_t character) {
    if (!IsAccepted(character))
        return NotHandled;
    if (m_text.size() < m_maxLength)
        m_text.insert(m_cursor++, 1, static_cast<char>(character));
    return Handled;
}

void CLineEditor::SetText(const std::string& latin1) {
    m_text = latin1.substr(0, m_maxLength);
    m_cursor = m_text.size();
}

}  // namespace EGUIX
