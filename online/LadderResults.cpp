/*
 * Builds a CLadderResults from a received data list and answers field lookups on it.
 * ReadLadderResults checks the shape and the format number, then reads the columns before the
 * rows, because AddRow pairs values with the names in m_order and refuses a row of another width.
 * Afterwards a caller picks a row with SelectRow, and GetLong and GetString find its value by
 * column name through Field. A failing step hands its code up, and the half-built object is
 * deleted.
 */
#include "online/LadderResults.h"

#include "online/DataList.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A text element cut to `limit` characters; false when the element is no text.
bool ReadText(const clDataList& list, uint32_t position, uint32_t limit, ExtAlloc::string& text) {
    const char* characters = nullptr;
    if (!list.GetStringPtr(position, characters) || !characters)
        return false;
    text.assign(characters, strnlen(characters, limit));
    return true;
}

int32_t ReadColumns(const clDataList& columns, CLadderResults& results) {
    // Positions count in full width; an element past the maxima ends the read.
    for (uint32_t i = 0;; ++i) {
        clDataList* column = nullptr;
        // The fetch comes before the bound check, so exactly 256 columns pass: position 256 fails
        // to fetch and ends with kDone, while a 257th column gives kMissing.
        if (!columns.GetListPtr(i, column))
            return CLadderResults::kDone;
        if (i >= CLadderResults::kMaxColumns)
            return CLadderResults::kMissing;
        ExtAlloc::string name;
        ExtAlloc::string attribute;
        // A column without a text name gets the empty name (and no attribute).
        if (ReadText(*column, 0, CLadderResults::kNameSize, name))
            ReadText(*column, 1, CLadderResults::kAttributeSize, attribute);
        // Two columns without a text name both arrive as the empty name, so the second one ends
        // the read with kDuplicateColumn.
        const int32_t code = results.AddColumn(name.c_str(), attribute.c_str());
        if (code != CLadderResults::kDone)
            return code;
    }
}

int32_t ReadRows(const clDataList& rows, CLadderResults& results) {
    for (uint32_t i = 0;; ++i) {
        clDataList* row = nullptr;
        if (!rows.GetListPtr(i, row))
            return CLadderResults::kDone;
        if (i >= CLadderResults::kMaxRows)
            return CLadderResults::kMissing;
        ExtAlloc::vector<ExtAlloc::string> values;
        for (uint32_t j = 0;; ++j) {
            ExtAlloc::string value;
            // The first element that is not text ends the row. In a three-column answer, a
            // non-text second element leaves one value, and AddRow then answers kRowWidth.
            if (!ReadText(*row, j, CLadderResults::kValueSize, value))
                break;
            if (j >= CLadderResults::kMaxColumns)
                return CLadderResults::kMissing;
            values.push_back(std::move(value));
        }
        const int32_t code = results.AddRow(values);
        if (code != CLadderResults::kDone)
            return code;
    }
}

}  // namespace

CLadderResults::CLadderResults(uint32_t first, uint32_t second) : m_first(first), m_second(second) {}

CLadderResults::~CLadderResults() {
    for (CLadderEntry* row : m_rows)
        delete row;
}

int32_t CLadderResults::AddColumn(const char* name, const char* attribute) {
    const ExtAlloc::string key = name ? name : "";
    if (m_columns.count(key))
        return kDuplicateColumn;
    m_columns.emplace(key, attribute ? attribute : "");
    // The map sorts by name, so the arrival order that pairs values with columns is kept
    // separately here.
    m_order.push_back(key);
    return kDone;
}

int32_t CLadderResults::AddRow(const ExtAlloc::vector<ExtAlloc::string>& values) {
    // Add the columns first: a row keeps the names known at this moment, and a column added later
    // is not found in it.
    if (values.size() != m_order.size())
        return kRowWidth;
    auto* row = new CLadderEntry();
    if (!row)
        return kMissing;
    // AddColumn refuses duplicate names, so emplace never drops a value here.
    for (size_t i = 0; i < values.size(); ++i)
        row->values.emplace(m_order[i], values[i]);
    m_rows.push_back(row);
    m_selected = kNone;
    return kDone;
}

int32_t CLadderResults::SelectRow(uint32_t index) {
    if (index >= m_rows.size())
        return kNoRow;
    m_selected = index;
    return kDone;
}

int32_t CLadderResults::Field(const char* column, const ExtAlloc::string*& value) const {
    // kNone is the largest size_t, so this one comparison covers both no selection and an empty
    // result.
    if (m_selected >= m_rows.size())
        return kNoRow;
    const auto& values = m_rows[m_selected]->values;
    const auto found = values.find(ExtAlloc::string(column ? column : ""));
    if (found == values.end())
        return kNoColumn;
    // Points into the row's map, so the text lasts as long as this object.
    value = &found->second;
    return kDone;
}

int32_t CLadderResults::GetLong(const char* column, int32_t& number) const {
    const ExtAlloc::string* value = nullptr;
    const int32_t code = Field(column, value);
    if (code != kDone)
        return code;
    // strtoll would turn an empty text into 0 with end at the NUL, which the check below would
    // accept.
    if (value->empty())
        return kNotANumber;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(value->c_str(), &end, 10);
    // "12a" fails because end stops at the a, and "2147483648" fails because it is one above
    // INT32_MAX. The caller's number stays unchanged in both cases.
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return kNotANumber;
    number = static_cast<int32_t>(parsed);
    return kDone;
}

int32_t CLadderResults::GetString(const char* column, const char*& text) const {
    const ExtAlloc::string* value = nullptr;
    const int32_t code = Field(column, value);
    if (code == kDone)
        text = value->c_str();
    return code;
}

const char* CLadderResults::Attribute(const char* column) const {
    const auto found = m_columns.find(ExtAlloc::string(column ? column : ""));
    return found == m_columns.end() ? nullptr : found->second.c_str();
}

int32_t ReadLadderResults(const clDataList& answer, CLadderResults*& results) {
    results = nullptr;
    uint8_t format = 0;
    clDataList* body = nullptr;
    if (!answer.GetByte(0, format) || !answer.GetListPtr(1, body))
        return CLadderResults::kMissing;
    if (format != 1)
        return CLadderResults::kFormat;
    int32_t first = 0;
    int32_t second = 0;
    clDataList* columns = nullptr;
    clDataList* rows = nullptr;
    if (!body->GetLong(0, first) || !body->GetLong(1, second) || !body->GetListPtr(2, columns) ||
        !body->GetListPtr(3, rows))
        return CLadderResults::kMissing;
    // The casts keep the bit pattern, so -1 in the answer reads back as 4294967295.
    auto* read = new CLadderResults(static_cast<uint32_t>(first), static_cast<uint32_t>(second));
    if (!read)
        return CLadderResults::kMissing;
    int32_t code = ReadColumns(*columns, *read);
    if (code == CLadderResults::kDone)
        code = ReadRows(*rows, *read);
    if (code != CLadderResults::kDone) {
        delete read;
        return code;
    }
    results = read;
    return CLadderResults::kDone;
}
