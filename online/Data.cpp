/*
 * Implements the debug texts, sizes and byte access of the value list elements. Compact text goes
 * either to a string or to standard output in the same basic form, while the indented form puts an
 * element on a line of its own. For these kinds the tree form equals the plain indented one, as
 * they hold no nested elements themselves. Owned texts and bytes live in the element, and the
 * reference kinds read their target at the time of the call.
 */
#include "online/Data.h"

#include <cstdio>
#include <cstring>

namespace {

void AppendBlanks(ExtAlloc::string& text, uint32_t count) {
    text.append(count, ' ');
}

void AppendNumber(ExtAlloc::string& text, const char* format, long long value) {
    // Room enough for the formats used here: a 64-bit number takes up to 20 characters, the
    // longest format adds 9, and the NUL makes 30. The format must take exactly one long long.
    char digits[32];
    std::snprintf(digits, sizeof(digits), format, value);
    text += digits;
}

// A binary of 1, 2 or 4 bytes reads as a signed little-endian number.
bool SmallBinaryValue(const ExtAlloc::vector<uint8_t>& bytes, int32_t& value) {
    switch (bytes.size()) {
    case 1:
        // The signed cast makes the byte FE read as -2 rather than 254.
        value = static_cast<int8_t>(bytes[0]);
        return true;
    case 2:
        // The low byte comes first: 34 12 gives 0x1234, which is 4660, and FF FF gives -1.
        value = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
        return true;
    case 4:
        // Widening to unsigned before the shift keeps a top byte of 80 or more from overflowing a
        // signed int.
        value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                     (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
        return true;
    default:
        // Other sizes, 0 and 3 among them, leave the value untouched, and the callers show the
        // byte count instead.
        return false;
    }
}

void AppendQuoted(ExtAlloc::string& text, const char* value) {
    text += '"';
    // The value goes in as it is, without escaping quotes inside it.
    text += value;
    text += "\" ";
}

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

// clDataStr

void clDataStr::AppendIndented(ExtAlloc::string& text, uint32_t indent) const {
    AppendBlanks(text, indent);
    text += "String->{";
    // Appends the whole string, including any embedded NUL; the compact forms pass a C string and
    // end at the first one.
    text += m_text;
    text += "}\n";
}

void clDataStr::AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const {
    AppendIndented(text, indent);
}

void clDataStr::AppendText(ExtAlloc::string& text) const {
    AppendQuoted(text, m_text.c_str());
}

void clDataStr::Print() const {
    std::printf("\"%s\" ", m_text.c_str());
}

uint32_t clDataStr::Size() const {
    return static_cast<uint32_t>(m_text.size());
}

// clDataBin

void clDataBin::AppendIndented(ExtAlloc::string&, uint32_t) const {
    // Binary elements have no indented form.
}

void clDataBin::AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const {
    AppendIndented(text, indent);
}

void clDataBin::AppendText(ExtAlloc::string& text) const {
    int32_t value = 0;
    // Bytes 01 00 show as " b1 ", while three bytes show only their count, as "... 3 ...".
    if (SmallBinaryValue(m_bytes, value)) {
        AppendNumber(text, " b%lld ", value);
        return;
    }
    text += "... ";
    AppendNumber(text, "%lld", static_cast<long long>(m_bytes.size()));
    text += " ...";
}

void clDataBin::Print() const {
    int32_t value = 0;
    if (SmallBinaryValue(m_bytes, value))
        std::printf(" b%d ", value);
    else
        std::printf("... %d ...", static_cast<int>(m_bytes.size()));
}

uint32_t clDataBin::Size() const {
    return static_cast<uint32_t>(m_bytes.size());
}

bool clDataBin::CopyOut(void* buffer, uint32_t& size) const {
    // Must be decided before the size is overwritten below. A null buffer answers false but still
    // yields the byte count, so a caller can ask for the size first and then copy.
    bool fits = buffer && size >= m_bytes.size();
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (fits && !m_bytes.empty())
        std::memcpy(buffer, m_bytes.data(), m_bytes.size());
    size = static_cast<uint32_t>(m_bytes.size());
    return fits;
}

// A null pointer or a zero size empties the element. The source must not lie inside this element's
// own vector, which assign does not allow.
void clDataBin::Assign(const void* bytes, uint32_t size) {
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    if (size == 0 || !first)
        m_bytes.clear();
    else
        m_bytes.assign(first, first + size);
}

// clDataLong

clDataLong::clDataLong(const uint8_t* bytes) : clData(CLDATA_LONG) {
    std::memcpy(m_raw, bytes, sizeof(m_raw));
    // The first byte is the highest, the reverse of the small binaries above: 00 00 01 02 gives
    // 258. The constructor reads exactly four bytes, so the caller must supply that many.
    uint32_t host = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                    (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    m_value = static_cast<int32_t>(host);
}

void clDataLong::AppendIndented(ExtAlloc::string& text, uint32_t indent) const {
    AppendBlanks(text, indent);
    AppendNumber(text, "Long->{%lld}\n", m_value);
}

void clDataLong::AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const {
    AppendIndented(text, indent);
}

void clDataLong::AppendText(ExtAlloc::string& text) const {
    AppendNumber(text, " L%lld ", m_value);
}

void clDataLong::Print() const {
    std::printf(" L%d ", m_value);
}

uint32_t clDataLong::Size() const {
    return 4;
}

// clDataStrRef

void clDataStrRef::AppendIndented(ExtAlloc::string& text, uint32_t indent) const {
    AppendBlanks(text, indent);
    text += "StringRef->{";
    text += OrEmpty(m_text);
    text += "}\n";
}

void clDataStrRef::AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const {
    AppendIndented(text, indent);
}

void clDataStrRef::AppendText(ExtAlloc::string& text) const {
    AppendQuoted(text, OrEmpty(m_text));
}

void clDataStrRef::Print() const {
    std::printf("\"%s\" ", OrEmpty(m_text));
}

uint32_t clDataStrRef::Size() const {
    // Measured anew at each call, so it follows changes to the text kept elsewhere; a null text
    // counts as empty.
    return static_cast<uint32_t>(std::strlen(OrEmpty(m_text)));
}

// clDataRef

void clDataRef::AppendIndented(ExtAlloc::string& text, uint32_t indent) const {
    // A null target adds nothing. A target may itself be a reference, so a chain must not lead
    // back to its start or the calls would never end.
    if (m_target)
        m_target->AppendIndented(text, indent);
}

void clDataRef::AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const {
    if (m_target)
        m_target->AppendIndentedTree(text, indent);
}

void clDataRef::AppendText(ExtAlloc::string& text) const {
    if (m_target)
        m_target->AppendText(text);
}

void clDataRef::Print() const {
    if (m_target)
        m_target->Print();
}

uint32_t clDataRef::Size() const {
    // The size is the target's, but GetType is not forwarded and still answers CLDATA_REF.
    return m_target ? m_target->Size() : 0;
}
