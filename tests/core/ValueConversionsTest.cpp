/*
 * Checks the conversions between values and text in both directions, for booleans, integers,
 * floating-point numbers, strings and number vectors, and for XML-escaped text. Most tests walk a
 * table of inputs through QN::FromText, which both returns the value and stores it in its second
 * argument. TextOf covers the other direction through QN::ToText with a buffer large enough for
 * the value. Buffers that are too small, or null, have their own cases, where the result is -1.
 */
#include "core/TextFunctions.h"
#include "core/ValueConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

template <typename T>
std::string TextOf(const T& value, int size = 64) {
    // Filled with a visible character, so that a terminator ToText failed to write would make
    // strlen run on into the X's and miss the returned length.
    std::string buffer(static_cast<size_t>(size), 'X');
    const int length = QN::ToText(buffer.data(), size, value);
    // The returned length leaves out the terminator. A failure returns -1, which can't equal any
    // length, so a buffer that is too small fails the check here.
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.c_str())));
    return buffer.c_str();
}

TEST(ValueConversions, BoolFromText) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Leading blanks and letter case don't matter, and only the first four letters after the
    // blanks count: "trueish" is true, "tru" is not. Numbers have no boolean meaning, so "1" is
    // false.
    const Case cases[] = {
        {" TRUE", true}, {"trueish", true}, {"True", true}, {"\ttrue", true}, {"1", false},
        {"tru", false},  {"false", false},  {"", false},    {nullptr, false}, {"x true", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected result, which proves that the target is written
        // for null and empty text too.
        bool value = !c.expected;
        EXPECT_EQ(QN::FromText(c.text, value), c.expected) << (c.text ? c.text : "<null>");
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_EQ(TextOf(true), "true");
    EXPECT_EQ(TextOf(false), "false");
}

TEST(ValueConversions, IntegersWrapAndStopAtTheFirstNonDigit) {
    struct Case {
        const char* text;
        uint32_t u32;
        int32_t i32;
        uint8_t u8;
        int64_t i64;
    };
    // Digits are collected with wrap-around and cut to the width of the target: 300 in eight bits
    // is 300 - 256 = 44, and -7 is 256 - 7 = 0xF9. 4294967296 is 2^32, so only the 64-bit target
    // keeps it. A sign must stand directly before its digit, hence "- 5" gives 0.
    const Case cases[] = {
        {"42", 42, 42, 42, 42},
        {"  -7xyz", 0xFFFFFFF9u, -7, 0xF9, -7},
        {"+300", 300, 300, 44, 300},
        {"4294967296", 0, 0, 0, 4294967296LL},
        {"4294967295", 0xFFFFFFFFu, -1, 0xFF, 4294967295LL},
        {"2147483648", 0x80000000u, INT32_MIN, 0, 2147483648LL},
        {"-9223372036854775808", 0, 0, 0, INT64_MIN},
        {"abc", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
        {"- 5", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const char* name = c.text ? c.text : "<null>";
        uint32_t u32 = 1;
        int32_t i32 = 1;
        uint8_t u8 = 1;
        int64_t i64 = 1;
        EXPECT_EQ(QN::FromText(c.text, u32), c.u32) << name;
        EXPECT_EQ(QN::FromText(c.text, i32), c.i32) << name;
        EXPECT_EQ(QN::FromText(c.text, u8), c.u8) << name;
        EXPECT_EQ(QN::FromText(c.text, i64), c.i64) << name;
        EXPECT_EQ(u32, c.u32) << name;
    }
    EXPECT_EQ(TextOf(uint8_t{255}), "255");
    EXPECT_EQ(TextOf(int32_t{-5}), "-5");
    EXPECT_EQ(TextOf(uint32_t{4000000000u}), "4000000000");
    EXPECT_EQ(TextOf(int64_t{-9000000000LL}), "-9000000000");
}

TEST(ValueConversions, FloatingPointNumbers) {
    struct Case {
        const char* text;
        double expected;
    };
    // An exponent without digits is ignored, so "1e+" reads as 1. The words "inf" and "nan" are
    // not numbers here, and "0x10" stops at the x after its zero. The long last entry is too small
    // for a double and must come out as 0, however many digits it has. "-0" only has to compare
    // equal to 0.0, which leaves its sign open.
    const Case cases[] = {
        {"1.5", 1.5},       {"  -2.25e2", -225.0}, {"+.5", 0.5},     {"3.", 3.0},
        {"1e", 1.0},        {"1e+", 1.0},          {"7E-1x", 0.7},    {"abc", 0.0},
        {".", 0.0},         {"", 0.0},             {nullptr, 0.0},   {"inf", 0.0},
        {"nan", 0.0},       {"0x10", 0.0},         {"-0", 0.0},      {"1e-400", 0.0},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "1",
         0.0},
    };
    for (const Case& c : cases) {
        double d = 1;
        float f = 1;
        EXPECT_EQ(QN::FromText(c.text, d), c.expected) << (c.text ? c.text : "<null>");
        // The float result must match the expected double rounded to float, so 0.7 is compared
        // with the float nearest to it.
        EXPECT_EQ(QN::FromText(c.text, f), static_cast<float>(c.expected)) << (c.text ? c.text : "<null>");
    }
    double d = 0;
    EXPECT_EQ(QN::FromText("1e400", d), std::numeric_limits<double>::infinity());
    EXPECT_EQ(QN::FromText("-1e400", d), -std::numeric_limits<double>::infinity());
    float f = 0;
    // 1e39 still fits a double but lies above the largest float, about 3.4e38, so the narrowing
    // has to give infinity.
    EXPECT_TRUE(std::isinf(QN::FromText("1e39", f)));
    EXPECT_EQ(TextOf(1.5), "1.500000e+00");
    EXPECT_EQ(TextOf(-0.25f), "-2.500000e-01");
}

TEST(ValueConversions, HeapText) {
    // Must start as null, because FromText treats the old pointer as heap text that it may free.
    char* value = nullptr;
    EXPECT_STREQ(QN::FromText("abc", value), "abc");
    EXPECT_STREQ(QN::FromText("de", value), "de");  // the old text is freed
    EXPECT_EQ(TextOf(static_cast<const char*>(value)), "de");
    EXPECT_EQ(QN::FromText(nullptr, value), nullptr);
    EXPECT_EQ(TextOf(static_cast<const char*>(nullptr)), "");

    std::string text = "old";
    EXPECT_EQ(QN::FromText("new", text), "new");
    EXPECT_EQ(QN::FromText(nullptr, text), "");
    EXPECT_EQ(TextOf(std::string("s t")), "s t");
}

TEST(ValueConversions, XmlTextEscapesOnlyAngleBrackets) {
    char buffer[64];
    // The 14 characters are one for a, four for each of the two escapes, one for b, and four for
    // the ampersand, both quote signs and c.
    EXPECT_EQ(QN::XmlTextToText(buffer, sizeof buffer, "a<b>&\"c'"), 14);
    EXPECT_STREQ(buffer, "a&lt;b&gt;&\"c'");
    EXPECT_EQ(QN::XmlTextToText(buffer, sizeof buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "");
    // Four bytes hold three characters and the terminator, so the first escape is cut in its
    // middle. After a -1 the buffer is terminated but not usable as XML text.
    EXPECT_EQ(QN::XmlTextToText(buffer, 4, "<b"), -1);
    EXPECT_STREQ(buffer, "&lt");
}

TEST(ValueConversions, U32Vector) {
    struct Case {
        const char* text;
        std::vector<uint32_t> expected;
    };
    // The text is a count followed by that many numbers, each closed by a comma. The count sets
    // the size: missing numbers stay 0, as in "3,1,", and surplus ones are dropped, as in
    // "1,5,6,". Blanks around a number are allowed, and -1 wraps to 0xFFFFFFFF.
    const Case cases[] = {
        {"2,7,9,", {7, 9}},
        {"3,1,", {1, 0, 0}},
        {"2,7,9", {7, 0}},  // the last number lacks its ","
        {"1,5,6,", {5}},
        {"0,", {}},
        {"", {}},
        {nullptr, {}},
        {"2, 4 ,-1,", {4, 0xFFFFFFFFu}},
        {"99999999,", {}},  // above the sane maximum
    };
    for (const Case& c : cases) {
        // Four old elements show that the vector is replaced, not appended to, and that it is
        // emptied for null or absurd input.
        std::vector<uint32_t> value = {42, 43, 44, 45};
        EXPECT_EQ(QN::FromText(c.text, value), c.expected) << (c.text ? c.text : "<null>");
    }
    std::vector<uint32_t> value;
    // A number of 40 digits must give the same value as its first 31 digits alone, wrapped to 32
    // bits. The digits after them are skipped without being taken for another element.
    const std::string longNumber = "1," + std::string(40, '1') + ",";
    QN::FromText(longNumber.c_str(), value);
    ASSERT_EQ(value.size(), 1u);
    uint32_t first31 = 0;
    EXPECT_EQ(value[0], QN::FromText(std::string(31, '1').c_str(), first31));

    EXPECT_EQ(TextOf(std::vector<uint32_t>{7, 9}), "2,7,9,");
    EXPECT_EQ(TextOf(std::vector<uint32_t>{}), "0,");
}

TEST(ValueConversions, ToTextReportsATooSmallBuffer) {
    char buffer[4] = "zzz";
    // "false" needs six bytes with its terminator. Four bytes receive "fal" and a terminator, and
    // the return value reports the cut.
    EXPECT_EQ(QN::ToText(buffer, 4, false), -1);
    EXPECT_STREQ(buffer, "fal");
    // The exact fit: three digits and the terminator fill all four bytes, and one digit more
    // fails.
    EXPECT_EQ(QN::ToText(buffer, 4, uint32_t{123}), 3);
    EXPECT_EQ(QN::ToText(buffer, 4, uint32_t{1234}), -1);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(QN::ToText(buffer, 0, true), -1);
    EXPECT_EQ(QN::ToText(nullptr, 4, true), -1);
}

}  // namespace
