/*
 * Keeps a text either as a string table key or as a raw string and edits it as lines or by
 * joining. The setters clear one form when they store the other, so at most one is filled through
 * them. The editing methods start from GetString, which means that editing a keyed text freezes
 * its current wording as raw text and drops the key.
 */
#include "gui/engine/SingleStringHandler.h"

#include "core/ClassFactory.h"
#include "core/StringTable.h"
#include "core/TextConversion.h"
#include "core/TypeHandler.h"

namespace EGUIX {

namespace {

std::string Converted(const char* text, bool isUtf8) {
    if (!text)
        return {};
    return isUtf8 ? std::string(text) : Latin1ToUtf8(text);
}

// The position just past the `count`-th line feed from the start; npos when there are fewer.
size_t CutFromStart(const std::string& text, int32_t count) {
    size_t position = 0;
    for (int32_t found = 0; found < count; ++found) {
        // For "a\nb\nc" and a count of 2 the position goes to 2, then 4, so the kept part is
        // "a\nb\n", line feed included.
        position = text.find('\n', position);
        if (position == std::string::npos)
            return std::string::npos;
        ++position;
    }
    return position;
}

// The position just past the `count`-th line feed from the end, one at the
// very end not counted; npos when there are fewer.
size_t CutFromEnd(const std::string& text, int32_t count) {
    size_t end = text.size();
    if (end && text[end - 1] == '\n')
        --end;
    for (int32_t found = 0; found < count; ++found) {
        // At 0 nothing is left to search, and end - 1 would wrap round and make rfind search the
        // whole text again.
        if (end == 0)
            return std::string::npos;
        const size_t feed = text.rfind('\n', end - 1);
        if (feed == std::string::npos)
            return std::string::npos;
        end = feed;
    }
    // For "a\nb\nc\n" and a count of 2, end goes 5, 3, 1 and the result is 2, which keeps
    // "b\nc\n".
    return end + 1;
}

}  // namespace

QN_REGISTER_CLASS(EGUIX::CSingleStringHandler);

const char* CSingleStringHandler::GetString() const {
    if (!m_raw.empty())
        return m_raw.c_str();
    if (!m_key.empty())
        return GetStringTableText(m_key.c_str());
    return nullptr;
}

void CSingleStringHandler::SetRawString(const char* text, bool isUtf8) {
    m_key.clear();
    m_raw = Converted(text, isUtf8);
}

void CSingleStringHandler::SetKey(const char* key) {
    m_raw.clear();
    m_key = key ? key : "";
}

void CSingleStringHandler::AddRawTextAtEnd(const char* text, bool isUtf8) {
    const char* current = GetString();
    std::string result = current ? current : "";
    result += Converted(text, isUtf8);
    // Cleared only after the result is built, since the current text may come from the key or
    // point into m_raw.
    m_key.clear();
    m_raw = std::move(result);
}

void CSingleStringHandler::InsertRawTextInFront(const char* text, bool isUtf8) {
    const char* current = GetString();
    std::string result = Converted(text, isUtf8);
    result += current ? current : "";
    m_key.clear();
    m_raw = std::move(result);
}

bool CSingleStringHandler::LimitLines(int32_t maxLines, bool fromEnd) {
    // Handled first, so both cut functions get a count of at least 1.
    if (maxLines <= 0) {
        SetRawString(nullptr, true);
        return true;
    }
    const char* current = GetString();
    const std::string text = current ? current : "";
    if (fromEnd) {
        const size_t start = CutFromEnd(text, maxLines);
        if (start == std::string::npos)
            return false;
        // Passed as UTF-8 because the text is already converted; a second conversion would garble
        // characters beyond ASCII.
        SetRawString(text.substr(start).c_str(), true);
    } else {
        const size_t end = CutFromStart(text, maxLines);
        if (end == std::string::npos)
            return false;
        SetRawString(text.substr(0, end).c_str(), true);
    }
    return true;
}

const QN::CFieldInfo* CSingleStringHandler::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("StringTableKey", QN_FIELD_OFFSET(CSingleStringHandler, m_key), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("RawString", QN_FIELD_OFFSET(CSingleStringHandler, m_raw), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
