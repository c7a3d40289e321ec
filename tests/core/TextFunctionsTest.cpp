/*
 * Checks the bounded helpers for zero-terminated texts: copying, appending, duplicating,
 * replacing, formatting and comparing. Buffer sizes count the whole buffer with its terminator,
 * and text that does not fit is cut without an error. The tables give each call a size and a
 * character count, of which the tighter one decides. Null texts are passed on purpose, since the
 * helpers accept them.
 */
#include "core/TextFunctions.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

TEST(TextFunctions, StrCopyTruncatesToSizeAndCount) {
    struct Case {
        const char* src;
        size_t size;
        size_t maxCount;
        const char* expected;
    };
    // In the row with size 3 and count 4 the size wins: two characters and the terminator fill the
    // buffer. A count of 0 or a null source still writes the terminator and gives an empty text.
    const Case cases[] = {
        {"hello", 16, QN::AllChars, "hello"}, {"hello", 6, QN::AllChars, "hello"},
        {"hello", 5, QN::AllChars, "hell"},   {"hello", 1, QN::AllChars, ""},
        {"hello", 16, 3, "hel"},              {"hello", 3, 4, "he"},
        {"hello", 16, 0, ""},                 {nullptr, 16, QN::AllChars, ""},
        {"", 16, QN::AllChars, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // With the buffer full of 'X', a missing terminator shows up as extra characters in the
        // comparison.
        std::memset(buffer, 'X', sizeof buffer);
        QN::StrCopy(buffer, c.size, c.src, c.maxCount);
        EXPECT_STREQ(buffer, c.expected) << (c.src ? c.src : "<null>") << " size " << c.size;
    }
}

// With size 0 there is no room even for a terminator, so the old text has to survive.
TEST(TextFunctions, StrCopyWithNoBufferDoesNothing) {
    char buffer[4] = "abc";
    QN::StrCopy(buffer, 0, "xyz");
    EXPECT_STREQ(buffer, "abc");
    QN::StrCopy(nullptr, 4, "xyz");
}

TEST(TextFunctions, StrAppendTruncatesBehindCurrentText) {
    struct Case {
        const char* start;
        size_t size;
        const char* src;
        size_t maxCount;
        const char* expected;
    };
    // The size covers the text already there: "ab" in a buffer of 4 leaves room for one more
    // character and the zero, giving "abc". The count limits only the appended part.
    const Case cases[] = {
        {"ab", 16, "cd", QN::AllChars, "abcd"}, {"ab", 4, "cd", QN::AllChars, "abc"},
        {"ab", 3, "cd", QN::AllChars, "ab"},    {"ab", 16, "cdef", 2, "abcd"},
        {"ab", 16, nullptr, QN::AllChars, "ab"}, {"", 16, "cd", QN::AllChars, "cd"},
    };
    for (const Case& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.start);
        QN::StrAppend(buffer, c.size, c.src, c.maxCount);
        EXPECT_STREQ(buffer, c.expected) << c.start << " + " << (c.src ? c.src : "<null>");
    }
}

TEST(TextFunctions, StrAppendLeavesAnUnterminatedBufferAlone) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    QN::StrAppend(buffer, sizeof buffer, "x");
    // The buffer holds no zero, so it is compared by length; a string comparison would run past
    // its end.
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

// The caller owns what StrDup and StrAlloc return and hands it back through QN::Free, which takes
// null as well. Duplicating null gives null, not an empty text.
TEST(TextFunctions, StrDupAndStrAlloc) {
    EXPECT_EQ(QN::StrDup(nullptr), nullptr);
    char* copy = QN::StrDup("hello");
    EXPECT_STREQ(copy, "hello");
    QN::Free(copy);
    copy = QN::StrDup("hello", 2);
    EXPECT_STREQ(copy, "he");
    QN::Free(copy);
    char* buffer = QN::StrAlloc(8);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[7], '\0');
    QN::Free(buffer);
    QN::Free(nullptr);
}

TEST(TextFunctions, LowerCaseAndReplaceTouchOnlyTheirBytes) {
    // '@', '[', '`' and '{' are the direct neighbours of A-Z and a-z, so a range that is off by
    // one changes one of them.
    char text[] = "AbZ-\xC4@[`{9";
    QN::StrToLower(text);
    EXPECT_STREQ(text, "abz-\xC4@[`{9");
    char path[] = "a/b/c";
    QN::StrReplaceChar(path, '/', '\\');
    EXPECT_STREQ(path, "a\\b\\c");
    QN::StrToLower(nullptr);
    QN::StrReplaceChar(nullptr, 'a', 'b');
}

// Supplies the va_list that StrAppendFormatV expects, as a variadic caller would.
void AppendFormat(char* dst, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    QN::StrAppendFormatV(dst, size, format, args);
    va_end(args);
}

// Eight bytes hold seven characters. Appending to the full buffer changes nothing; behind "ab" the
// formatted "12xyzw" loses its last letter. A null format empties the buffer.
TEST(TextFunctions, FormatTruncatesAndAppends) {
    char buffer[8];
    QN::StrFormat(buffer, sizeof buffer, "%d-%s", 42, "abc");
    EXPECT_STREQ(buffer, "42-abc");
    QN::StrFormat(buffer, sizeof buffer, "%s", "0123456789");
    EXPECT_STREQ(buffer, "0123456");
    AppendFormat(buffer, sizeof buffer, "%d", 1);
    EXPECT_STREQ(buffer, "0123456");
    QN::StrCopy(buffer, sizeof buffer, "ab");
    AppendFormat(buffer, sizeof buffer, "%d%s", 12, "xyzw");
    EXPECT_STREQ(buffer, "ab12xyz");
    // A null format is what is checked here, so the warning about a format
    // that is no literal is beside the point.
    const char* noFormat = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    QN::StrFormat(buffer, sizeof buffer, noFormat);
#pragma GCC diagnostic pop
    EXPECT_STREQ(buffer, "");
}

// Two nulls are equal, but null differs from a text. Bytes above 0x7F compare exactly.
TEST(TextFunctions, StrEqualNoCaseIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(QN::StrEqualNoCase("QNObject", "qnobject"));
    EXPECT_TRUE(QN::StrEqualNoCase("", ""));
    EXPECT_TRUE(QN::StrEqualNoCase(nullptr, nullptr));
    EXPECT_FALSE(QN::StrEqualNoCase("abc", "abcd"));
    EXPECT_FALSE(QN::StrEqualNoCase("abc", nullptr));
    EXPECT_FALSE(QN::StrEqualNoCase("\xC4", "\xE4"));  // only A-Z fold
}

}  // namespace
