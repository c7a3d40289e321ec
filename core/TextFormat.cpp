/*
 * Fills a format's placeholders from typed arguments, checking each one before snprintf sees it.
 * Format runs FormatMatching, which parses a placeholder, compares its kind with the next argument
 * and lets FormatOne print it from a rebuilt specification. A mismatch discards the partial
 * result, and Format then joins the raw text and the arguments instead. Either way the result may
 * run past maxLength until CutToLength trims it.
 */
#include "core/TextFormat.h"

#include <cstdio>
#include <vector>

namespace QN {

namespace {

constexpr int MaxDigits = 3;

// One placeholder of a format, rebuilt for snprintf with our own length modifier.
struct Placeholder {
    std::string flags;
    std::string width;
    std::string precision;  // with its ".", empty when none
    char conversion = 0;
};

bool IsFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads at most three digits; false for more (bounds the padding a text can ask for).
bool ReadDigits(const std::string& format, size_t& at, std::string& digits) {
    while (at < format.size() && IsDigit(format[at])) {
        // Three digits are already held and another follows, so "1000" fails while "999" passes.
        if (static_cast<int>(digits.size()) == MaxDigits)
            return false;
        digits += format[at++];
    }
    return true;
}

// Parses the placeholder after a "%" at `at`; false for anything outside the accepted forms.
bool ParsePlaceholder(const std::string& format, size_t& at, Placeholder& placeholder) {
    // Zeros before the width count as flags, so "%005d" gives the flags "00" and the width "5".
    while (at < format.size() && IsFlag(format[at]))
        placeholder.flags += format[at++];
    if (!ReadDigits(format, at, placeholder.width))
        return false;
    if (at < format.size() && format[at] == '.') {
        ++at;
        std::string digits;
        if (!ReadDigits(format, at, digits))
            return false;
        placeholder.precision = "." + digits;
    }
    // Lengths are dropped because FormatOne passes integers as 32-bit values: "%lld" is rebuilt as
    // "%d", and a kept "ll" would make snprintf read a wider argument than it is given.
    for (int i = 0; i < 2 && at < format.size() && (format[at] == 'h' || format[at] == 'l'); ++i)
        ++at;
    if (at >= format.size())
        return false;
    // Whatever stands here is taken, and KindOf decides later: for "%*d" it is the "*", for "%1$d"
    // the "$", and both are refused.
    placeholder.conversion = format[at++];
    return true;
}

// Maps a conversion to the argument kind it needs. The answer means something only when `known` is
// true; the Text returned for an unknown conversion is a filler.
CFormatArgument::EKind KindOf(char conversion, bool& known) {
    known = true;
    switch (conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        return CFormatArgument::EKind::Integer;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        return CFormatArgument::EKind::Float;
    case 's':
        return CFormatArgument::EKind::Text;
    default:
        known = false;
        return CFormatArgument::EKind::Text;
    }
}

// One placeholder filled, bounded by snprintf to `limit` bytes.
std::string FormatOne(const Placeholder& placeholder, const CFormatArgument& argument, size_t limit) {
    std::string spec = "%" + placeholder.flags + placeholder.width + placeholder.precision;
    // snprintf gets the full size of this buffer, so at most `limit` characters and the terminator
    // are written, whatever width the text asks for.
    std::vector<char> buffer(limit + 1);
    const char c = placeholder.conversion;
    if (argument.GetKind() == CFormatArgument::EKind::Float) {
        std::snprintf(buffer.data(), buffer.size(), (spec + c).c_str(), argument.GetFloat());
    } else if (argument.GetKind() == CFormatArgument::EKind::Text) {
        std::snprintf(buffer.data(), buffer.size(), (spec + 's').c_str(), argument.GetText().c_str());
    } else if (c == 'c') {
        std::snprintf(buffer.data(), buffer.size(), (spec + 'c').c_str(), static_cast<int>(argument.GetBits() & 0xFF));
    } else if (c == 'd' || c == 'i') {
        std::snprintf(buffer.data(), buffer.size(), (spec + 'd').c_str(), static_cast<int32_t>(argument.GetBits()));
    } else {
        std::snprintf(buffer.data(), buffer.size(), (spec + c).c_str(), static_cast<unsigned>(argument.GetBits()));
    }
    // Reads up to the first zero byte, so a plain "%c" with the value 0 adds nothing.
    return std::string(buffer.data());
}

// Prints an argument for the fallback, using no part of the text's own format. 64 bytes are enough
// for a 32-bit "%d" and for "%g" with its six significant digits.
std::string PlainArgument(const CFormatArgument& argument) {
    char buffer[64];
    switch (argument.GetKind()) {
    case CFormatArgument::EKind::Integer:
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(argument.GetBits()));
        return buffer;
    case CFormatArgument::EKind::Float:
        std::snprintf(buffer, sizeof buffer, "%g", argument.GetFloat());
        return buffer;
    case CFormatArgument::EKind::Text:
        break;
    }
    return argument.GetText();
}

// Fills the placeholders; false at the first that does not match (or when the count differs).
bool FormatMatching(const std::string& format, const CFormatArgument* arguments, size_t count, size_t limit,
                    std::string& out) {
    size_t used = 0;
    size_t at = 0;
    while (at < format.size()) {
        // Past the limit the rest is still checked, but nothing more is written.
        const bool full = out.size() > limit;
        const char c = format[at++];
        if (c != '%') {
            if (!full)
                out += c;
            continue;
        }
        if (at < format.size() && format[at] == '%') {
            if (!full)
                out += '%';
            ++at;
            continue;
        }
        Placeholder placeholder;
        bool known = false;
        // The count is tested before arguments[used] is read below, so a surplus placeholder fails
        // instead of reading past the array.
        if (!ParsePlaceholder(format, at, placeholder) || used == count)
            return false;
        const CFormatArgument::EKind kind = KindOf(placeholder.conversion, known);
        if (!known || kind != arguments[used].GetKind())
            return false;
        // A piece may reach limit + 1 bytes, so that a shortened one still makes the text longer
        // than the limit and CutToLength can look at the byte behind the cut.
        if (!full)
            out += FormatOne(placeholder, arguments[used], limit + 1);
        ++used;
    }
    // Arguments left over are a mismatch too.
    return used == count;
}

// Cuts to `maxLength` bytes, never inside a UTF-8 sequence.
void CutToLength(std::string& text, size_t maxLength) {
    if (text.size() <= maxLength)
        return;
    size_t end = maxLength;
    // text[end] is the first byte to be dropped; while it is a continuation byte, the cut would
    // split a character. With maxLength 4, "abcé" has 5 bytes and byte 4 is 0xA9, so the cut moves
    // back to 3 and leaves "abc".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

}  // namespace

std::string CTextFormat::Format(const std::string& format, std::initializer_list<CFormatArgument> arguments,
                                size_t maxLength) {
    bool matched = false;
    return Format(format, arguments.begin(), arguments.size(), maxLength, matched);
}

std::string CTextFormat::Format(const std::string& format, const CFormatArgument* arguments, size_t count,
                                size_t maxLength, bool& matched) {
    std::string out;
    matched = FormatMatching(format, arguments, count, maxLength, out);
    if (!matched) {
        // Replaces whatever FormatMatching had written. "%d %s" with the single argument 5 becomes
        // "%d %s 5". The extra byte serves CutToLength here as well.
        out = format.substr(0, maxLength + 1);
        for (size_t i = 0; i < count && out.size() <= maxLength; ++i)
            out += " " + PlainArgument(arguments[i]);
    }
    CutToLength(out, maxLength);
    return out;
}

}  // namespace QN
