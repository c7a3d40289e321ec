#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace QN {

// One argument of a checked format: a 32-bit integer (signed or not), a
// floating-point number or a text (copied).
class CFormatArgument {
public:
    enum class EKind { Integer, Float, Text };

    CFormatArgument(int32_t value) : m_kind(EKind::Integer), m_bits(static_cast<uint32_t>(value)) {}
    CFormatArgument(uint32_t value) : m_kind(EKind::Integer), m_bits(value) {}
    CFormatArgument(double value) : m_kind(EKind::Float), m_float(value) {}
    CFormatArgument(const char* text) : m_kind(EKind::Text), m_text(text ? text : "") {}
    CFormatArgument(std::string text) : m_kind(EKind::Text), m_text(std::move(text)) {}

    EKind GetKind() const { return m_kind; }
    // The integer's 32 bits; "%d" and "%i" read them as signed, the other integer conversions as unsigned.
    uint32_t GetBits() const { return m_bits; }
    double GetFloat() const { return m_float; }
    const std::string& GetText() const { return m_text; }

private:
    EKind m_kind;
    uint32_t m_bits = 0;
    double m_float = 0.0;
    std::string m_text;
};

// Formats a text that comes from the data (a text table's entry) with the
// program's arguments, without trusting it: the placeholders must match the
// arguments one for one in count and kind, else nothing is formatted and the
// answer is the text as it stands followed by each argument, plainly, after
// a blank. Accepted placeholders: "%%", and "%" with flags "-+ #0", a width
// and a precision of at most three digits each (no "*", no "n$"), an ignored
// length "h", "hh", "l" or "ll", and a conversion of d i u x X o c for an
// integer, f F e E g G for a number, s for a text. The answer never holds more
// than `maxLength` bytes (cut before a UTF-8 sequence that would not fit).
// Never throws for any text; does work bounded by the text's and the answer's lengths.
class CTextFormat {
public:
    static constexpr size_t DefaultMaxLength = 1023;

    // The text formatted with the arguments, or written plainly when they do not match.
    static std::string Format(const std::string& format, std::initializer_list<CFormatArgument> arguments,
                              size_t maxLength = DefaultMaxLength);
    // The same, telling whether the text and the arguments matched.
    static std::string Format(const std::string& format, const CFormatArgument* arguments, size_t count,
                              size_t maxLength, bool& matched);
};

}  // namespace QN
