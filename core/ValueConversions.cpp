/*
 * Converts basic values to text and back without reporting bad input: unreadable numbers become 0
 * and an overlong list becomes empty. Integer parsing goes through ReadDecimal, which wraps at 64
 * bits before the callers narrow the result, and floating-point parsing goes through ReadFloat.
 * Output ends in PutText or PutFormatted, which share one rule: the character count if the text
 * and its terminator fit, otherwise -1. Lists and escaped texts are first built in a temporary
 * string, so their full length is known before copying.
 */
#include "core/ValueConversions.h"

#include "core/Log.h"
#include "core/TextFunctions.h"

#include <charconv>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace QN {

namespace {

bool IsSpace(char c) {
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* SkipSpace(const char* text) {
    while (IsSpace(*text))
        ++text;
    return text;
}

// Moves past an optional sign; true for "-".
bool ReadSign(const char*& text) {
    if (*text != '+' && *text != '-')
        return false;
    // Steps past either sign, but answers true only for the minus.
    return *text++ == '-';
}

// A decimal number modulo 2^64; callers narrow it further.
uint64_t ReadDecimal(const char* text) {
    if (!text)
        return 0;
    text = SkipSpace(text);
    const bool negative = ReadSign(text);
    uint64_t value = 0;
    // Unsigned arithmetic makes overlong numbers wrap around instead of causing undefined
    // overflow.
    for (; IsDigit(*text); ++text)
        value = value * 10u + static_cast<uint64_t>(*text - '0');
    // Negating the unsigned value keeps the low bits right for each narrower type: "-1" becomes
    // 2^64 - 1, which narrows to -1 as int32_t and to 255 as uint8_t.
    return negative ? 0u - value : value;
}

// Digits, an optional fraction and an optional exponent; no "inf", "nan" or hex.
double ReadFloat(const char* text) {
    if (!text)
        return 0.0;
    text = SkipSpace(text);
    const bool negative = ReadSign(text);
    const char* start = text;
    const char* p = text;
    // Decimal position of the first significant digit, to tell overflow from underflow.
    long magnitude = 0;
    // Leading zeros do not count as significant. "123.4" gives magnitude 3, and "0.00123" gives
    // -2, because its two zeros after the point each subtract one.
    bool significant = false;
    for (; IsDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant)
            ++magnitude;
    }
    bool anyDigits = p != start;
    if (*p == '.') {
        const char* fraction = ++p;
        for (; IsDigit(*p); ++p) {
            if (!significant && *p == '0')
                --magnitude;
            significant = significant || *p != '0';
        }
        anyDigits = anyDigits || p != fraction;
    }
    // A lone sign or point is not a number, so parsing stops before an exponent is looked at.
    if (!anyDigits)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        // The exponent is looked at through a second pointer and accepted only if a digit follows,
        // so "2e+" reads as 2.
        const char* q = p + 1;
        const bool negativeExponent = ReadSign(q);
        if (IsDigit(*q)) {
            long exponent = 0;
            // Once the exponent reaches 100000 further digits are skipped, which keeps the long
            // from overflowing; such an exponent stays below 1000000.
            for (; IsDigit(*q); ++q)
                exponent = exponent < 100000 ? exponent * 10 + (*q - '0') : exponent;
            magnitude += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    double value = 0.0;
    // The span starts after the sign because from_chars accepts no leading plus. It holds only
    // characters checked above, so words such as "inf" never reach the parser.
    const auto result = std::from_chars(start, p, value, std::chars_format::general);
    // from_chars reports overflow and underflow alike and leaves value untouched. For "1e400"
    // magnitude is 401, giving infinity; for "1e-400" it is -399, giving 0.
    if (result.ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

// Copies `text` into the buffer; the number of characters or -1 when truncated.
int PutText(char* buffer, int size, const char* text, size_t length) {
    if (!buffer || size <= 0)
        return -1;
    StrCopy(buffer, static_cast<size_t>(size), text, length);
    // A length equal to the size counts as truncated, because the terminator needs a byte as well:
    // "true" needs a size of 5.
    return length < static_cast<size_t>(size) ? static_cast<int>(length) : -1;
}

// The attribute makes the compiler check the arguments against the format: the format is parameter
// 3 and its arguments start at 4.
int PutFormatted(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));

int PutFormatted(char* buffer, int size, const char* format, ...) {
    if (!buffer || size <= 0)
        return -1;
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    // vsnprintf answers the length the whole text would have had, so a result of size or more
    // means it was cut.
    return length >= 0 && length < size ? length : -1;
}

}  // namespace

bool FromText(const char* text, bool& value) {
    value = false;
    if (text) {
        text = SkipSpace(text);
        value = true;
        // Each letter is compared in lower and upper case. A shorter text fails at its terminator,
        // which ends the loop before anything beyond it is read.
        for (const char* word = "true"; *word && value; ++word, ++text)
            value = *text == *word || *text == *word - 'a' + 'A';
    }
    return value;
}

uint8_t FromText(const char* text, uint8_t& value) {
    return value = static_cast<uint8_t>(ReadDecimal(text));
}

int32_t FromText(const char* text, int32_t& value) {
    // The step through uint32_t keeps the low 32 bits, so "4294967295" reads as -1.
    return value = static_cast<int32_t>(static_cast<uint32_t>(ReadDecimal(text)));
}

uint32_t FromText(const char* text, uint32_t& value) {
    return value = static_cast<uint32_t>(ReadDecimal(text));
}

int64_t FromText(const char* text, int64_t& value) {
    return value = static_cast<int64_t>(ReadDecimal(text));
}

float FromText(const char* text, float& value) {
    return value = static_cast<float>(ReadFloat(text));
}

double FromText(const char* text, double& value) {
    return value = ReadFloat(text);
}

char* FromText(const char* text, char*& value) {
    // Copying before freeing lets the text be the very one the value holds.
    char* copy = StrDup(text);
    Free(value);
    return value = copy;
}

std::string& FromText(const char* text, std::string& value) {
    value.assign(text ? text : "");
    return value;
}

std::vector<uint32_t>& FromText(const char* text, std::vector<uint32_t>& value) {
    value.clear();
    if (!text)
        return value;
    const uint32_t count = static_cast<uint32_t>(ReadDecimal(text));
    // The limit is checked before resizing, so a huge count in the text allocates nothing.
    if (count > MaxU32VectorCount) {
        Log("Value list of %u numbers is too long (at most %u)\n", count, MaxU32VectorCount);
        return value;
    }
    value.resize(count, 0);
    // Starts at the comma that ends the count. "2,7,9," gives {7, 9}, but "2,7,9" gives {7, 0},
    // because the last field has no closing comma and keeps its zero.
    const char* field = std::strchr(text, ',');
    for (uint32_t i = 0; i < count && field; ++i) {
        ++field;
        const char* end = std::strchr(field, ',');
        if (!end)
            break;
        char number[32];
        // The field is cut out into its own terminated buffer, so a number cannot be read beyond
        // its comma; an empty field reads as 0.
        StrCopy(number, sizeof number, field, static_cast<size_t>(end - field));
        value[i] = static_cast<uint32_t>(ReadDecimal(number));
        field = end;
    }
    return value;
}

int ToText(char* buffer, int size, bool value) {
    const char* text = value ? "true" : "false";
    return PutText(buffer, size, text, std::strlen(text));
}

int ToText(char* buffer, int size, uint8_t value) {
    return PutFormatted(buffer, size, "%u", static_cast<unsigned>(value));
}

int ToText(char* buffer, int size, int32_t value) {
    return PutFormatted(buffer, size, "%" PRIi32, value);
}

int ToText(char* buffer, int size, uint32_t value) {
    return PutFormatted(buffer, size, "%" PRIu32, value);
}

int ToText(char* buffer, int size, int64_t value) {
    return PutFormatted(buffer, size, "%" PRIi64, value);
}

int ToText(char* buffer, int size, float value) {
    // The text has one digit before the point and six after it: 1234.5 becomes "1.234500e+03".
    return PutFormatted(buffer, size, "%e", static_cast<double>(value));
}

int ToText(char* buffer, int size, double value) {
    return PutFormatted(buffer, size, "%e", value);
}

int ToText(char* buffer, int size, const char* value) {
    if (!value)
        value = "";
    return PutText(buffer, size, value, std::strlen(value));
}

int ToText(char* buffer, int size, const std::string& value) {
    // strlen ends the text at the first zero byte inside the string; size() would count beyond it.
    return PutText(buffer, size, value.c_str(), std::strlen(value.c_str()));
}

int ToText(char* buffer, int size, const std::vector<uint32_t>& value) {
    if (!buffer || size <= 0)
        return -1;
    // The count comes first and has its own comma, so an empty vector is written as "0,".
    std::string text = std::to_string(value.size()) + ",";
    for (uint32_t element : value) {
        text += std::to_string(element);
        text += ',';
    }
    return PutText(buffer, size, text.c_str(), text.size());
}

int XmlTextToText(char* buffer, int size, const char* value) {
    if (!buffer || size <= 0)
        return -1;
    std::string text;
    // Escaping lengthens the text, so the buffer must fit the result: "a<b" becomes 6 characters
    // and needs 7 bytes.
    for (const char* p = value ? value : ""; *p; ++p) {
        if (*p == '<')
            text += "&lt;";
        else if (*p == '>')
            text += "&gt;";
        else
            text += *p;
    }
    return PutText(buffer, size, text.c_str(), text.size());
}

}  // namespace QN
