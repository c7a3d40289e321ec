#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <string>

namespace EGUIX {

// A widget's text: a key into the string tables or a raw string, both UTF-8;
// saved as "StringTableKey" and "RawString". The raw string wins when it is
// not empty, else the key's text in the current language, else there is none.
class CSingleStringHandler : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x1B070026;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The text, or null when there is none (or the key has no text).
    const char* GetString() const;
    // Clears both; stores the text as the raw string unless null, converted
    // from Latin-1 unless `isUtf8`.
    void SetRawString(const char* text, bool isUtf8);
    // Clears both; stores the key unless null.
    void SetKey(const char* key);
    // The current text (none counts as empty) with the text appended or put
    // in front (converted from Latin-1 unless `isUtf8`) becomes the raw string.
    void AddRawTextAtEnd(const char* text, bool isUtf8);
    void InsertRawTextInFront(const char* text, bool isUtf8);
    // Keeps the first (or, with `fromEnd`, the last) `maxLines` lines of the
    // text as the raw string. False, the text unchanged, when it has fewer
    // line feeds than that (a line feed at the very end does not count from
    // the end); 0 clears the text.
    bool LimitLines(int32_t maxLines, bool fromEnd);

    const std::string& GetKey() const { return m_key; }
    const std::string& GetRawString() const { return m_raw; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    std::string m_key;
    std::string m_raw;
};

}  // namespace EGUIX
