#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace EGUIX {

// The editing part of a one-line text input: Latin-1 text, a cursor and the
// keys by virtual-key code (the whole key word, modifiers included).
class CLineEditor {
public:
    enum EResult { NotHandled, Handled, Submit, Cancel };

    explicit CLineEditor(size_t maxLength = 200) : m_maxLength(maxLength) {}

    // A key going down that carries no character.
    EResult HandleKey(uint32_t keyWord);
    // A typed character: letters, digits and the listed Latin-1 signs are
    // taken (dropped, but handled, when the text is full); others are not.
    EResult HandleCharacter(uint32_t character);
    static bool IsAccepted(uint32_t character);

    const std::string& GetText() const { return m_text; }
    // Cut to the maximum length; the cursor goes to the end.
    void SetText(const std::string& latin1);
    void Clear() { SetText(""); }
    size_t GetCursor() const { return m_cursor; }
    size_t GetMaxLength() const { return m_maxLength; }

private:
    std::string m_text;
    size_t m_cursor = 0;
    size_t m_maxLength;
};

}  // namespace EGUIX
