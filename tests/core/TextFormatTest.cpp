/*
 * Checks a printf-like formatter that compares each placeholder with the type of its argument
 * before using it. The table runs the overload that also reports whether format and arguments
 * matched; the single tests after it look at the length limit. On a mismatch nothing is converted:
 * the format comes out as written, followed by the arguments as plain text with a space before
 * each.
 */
#include "core/TextFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QN::CFormatArgument;
using QN::CTextFormat;

struct FormatCase {
    const char* name;
    const char* format;
    std::vector<CFormatArgument> arguments;
    const char* expected;
    bool matched;
};

// GoogleTest finds this function by argument lookup and shows the row's name when a case fails,
// instead of a dump of the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class TextFormatCases : public testing::TestWithParam<FormatCase> {};

TEST_P(TextFormatCases, MatchingPlaceholdersFormatElseTheTextAndArgumentsArePlain) {
    const FormatCase& c = GetParam();
    // Starts as the opposite of the expected answer, so a Format that never sets the flag fails
    // the test.
    bool matched = !c.matched;
    const std::string out =
        CTextFormat::Format(c.format, c.arguments.data(), c.arguments.size(), CTextFormat::DefaultMaxLength, matched);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(matched, c.matched);
}

// The bits of an integer are read as the conversion asks, so -1 under %u gives 4294967295. Length
// modifiers have no effect: 300 under %hhu stays 300, where C would cut it to 44. One misfit
// spoils the whole format, as in "%d and %d" with a single 1, where even the first placeholder
// stays unconverted.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFormatCases,
    testing::Values(
        FormatCase{"FourIntegers", "%d in %i, %d in %d", {int32_t(1), int32_t(20), int32_t(3), int32_t(19)},
                   "1 in 20, 3 in 19", true},
        FormatCase{"UnsignedAndHexReadTheBits", "%u %x %08X", {int32_t(-1), uint32_t(255), uint32_t(0xC0A8)},
                   "4294967295 ff 0000C0A8", true},
        FormatCase{"WidthPrecisionFlags", "[%-5d|%+.2f|%5.2s]", {int32_t(7), 1.5, "abc"}, "[7    |+1.50|   ab]", true},
        FormatCase{"LengthModifiersAreIgnored", "%ld %hhu %lld", {int32_t(-3), uint32_t(300), int32_t(9)},
                   "-3 300 9", true},
        FormatCase{"PercentSignsAndNoArguments", "100%% sure", {}, "100% sure", true},
        FormatCase{"TooFewArguments", "%d and %d", {int32_t(1)}, "%d and %d 1", false},
        FormatCase{"TooManyArguments", "only %d", {int32_t(1), int32_t(2)}, "only %d 1 2", false},
        FormatCase{"TextWhereAnIntegerIs", "%s", {int32_t(42)}, "%s 42", false},
        FormatCase{"IntegerWhereATextIs", "%d", {"x"}, "%d x", false},
        FormatCase{"FloatWhereAnIntegerIs", "%d", {2.5}, "%d 2.5", false},
        FormatCase{"WritesMemoryIsRefused", "%n", {int32_t(1)}, "%n 1", false},
        FormatCase{"PointerIsRefused", "%p", {int32_t(1)}, "%p 1", false},
        FormatCase{"StarWidthIsRefused", "%*d", {int32_t(5), int32_t(1)}, "%*d 5 1", false},
        FormatCase{"PositionalIsRefused", "%1$d", {int32_t(1)}, "%1$d 1", false},
        FormatCase{"HugeWidthIsRefused", "%9999d", {int32_t(1)}, "%9999d 1", false},
        FormatCase{"TrailingPercent", "50%", {}, "50%", false},
        FormatCase{"UnknownConversion", "%q", {}, "%q", false}));

// The full text would have 506 characters. The limit counts characters of the result, with no
// place taken off for a terminator.
TEST(TextFormat, OutputIsCutToTheLimit) {
    const std::string out = CTextFormat::Format("%s and %s", {std::string(500, 'a'), "b"}, 199);
    EXPECT_EQ(out.size(), 199u);
    EXPECT_EQ(out, std::string(199, 'a'));
}

TEST(TextFormat, PlainFallbackIsCutToTheLimitToo) {
    const std::string out = CTextFormat::Format(std::string(300, 'x') + "%s", {int32_t(1)}, 10);
    EXPECT_EQ(out, std::string(10, 'x'));
}

// The wrong placeholder starts at offset 50, far behind the limit of 20, and still has to clear
// the flag. Checking must therefore not stop where the output is full.
TEST(TextFormat, ALongTextIsStillCheckedBehindTheLimit) {
    bool matched = true;
    const CFormatArgument argument(int32_t(1));
    const std::string format = std::string(50, 'x') + "%s";
    const std::string out = CTextFormat::Format(format, &argument, 1, 20, matched);
    EXPECT_FALSE(matched);
    EXPECT_EQ(out, std::string(20, 'x'));
}

// The limit of 3 falls between C3 and A4, so the result has two bytes: it may be shorter than the
// limit.
TEST(TextFormat, CutNeverSplitsAUtf8Character) {
    // "\xC3\xA4" is one character of two bytes: a cut at 4 bytes keeps "ab" and drops the half character.
    const std::string out = CTextFormat::Format("ab\xC3\xA4\xC3\xA4", {}, 3);
    EXPECT_EQ(out, "ab");
}

}  // namespace
