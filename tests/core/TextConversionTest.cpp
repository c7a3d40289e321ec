// UTF-8, 16-bit and Latin-1 texts and the word tokenisers.
#include "core/TextConversion.h"
#include "core/TextTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Wide = std::vector<uint16_t>;

// One decoding row: the bytes to decode and the 16-bit units that must come out, without the
// terminating zero. The expected units end where decoding stops, so an empty list means that the
// very first byte was refused.
struct Utf8Case {
    const char* name;
    const char* text;
    Wide expected;
};

class TextUtf8Decoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(TextUtf8Decoding, StopsAtTheFirstCharacterItCannotRead) {
    uint16_t buffer[16];
    // The returned count leaves out the terminator, which is why buffer[count] must be the zero.
    // The longest row gives three units, so the capacity of 16 never cuts here.
    const size_t count = EGUIX::Utf8ToWide(GetParam().text, buffer, 16);
    EXPECT_EQ(Wide(buffer, buffer + count), GetParam().expected);
    EXPECT_EQ(buffer[count], 0);
}

// The euro sign E2 82 AC decodes to 2 * 4096 + 2 * 64 + 0x2C = 0x20AC. In BadContinuation the C3
// announces a second byte, but 0x41 is none, so decoding ends after the 'a' and does not resume at
// the readable "Az".
INSTANTIATE_TEST_SUITE_P(
    Rows, TextUtf8Decoding,
    testing::Values(Utf8Case{"Ascii", "Ab", {'A', 'b'}},
                    Utf8Case{"TwoBytes", "\xC3\xA4\xC3\x9F", {0xE4, 0xDF}},
                    Utf8Case{"ThreeBytes", "x\xE2\x82\xACy", {'x', 0x20AC, 'y'}},
                    Utf8Case{"BadContinuation", "a\xC3\x41z", {'a'}},
                    Utf8Case{"MissingContinuation", "a\xE2\x82", {'a'}},
                    Utf8Case{"BadLeadByte", "a\xFFz", {'a'}},
                    Utf8Case{"LoneContinuation", "\x80z", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The decoder moves the caller's pointer past the character it read: after C3 A4 the pointer
// stands on "!".
TEST(TextUtf8, DecodingABadContinuationAnswersZero) {
    const char* text = "\xC3\x41";
    EXPECT_EQ(EGUIX::DecodeUtf8Char(text), 0);
    const char* good = "\xC3\xA4!";
    EXPECT_EQ(EGUIX::DecodeUtf8Char(good), 0xE4);
    EXPECT_STREQ(good, "!");
}

// The capacity includes the terminator. Four units hold "abc" and a zero; four bytes hold one
// two-byte character and its zero, and the byte left over stays unused.
TEST(TextUtf8, BuffersAreCutAndAlwaysTerminated) {
    uint16_t wide[4] = {9, 9, 9, 9};
    EXPECT_EQ(EGUIX::Utf8ToWide("abcdef", wide, 4), 3u);
    EXPECT_EQ(Wide(wide, wide + 4), (Wide{'a', 'b', 'c', 0}));
    char narrow[4] = {9, 9, 9, 9};
    const uint16_t text[] = {0xE4, 0xE4, 0};
    EXPECT_EQ(EGUIX::WideToUtf8(text, narrow, 4), 2u);  // the second character does not fit
    EXPECT_STREQ(narrow, "\xC3\xA4");
}

// 0x20AC would need three bytes and is left out, yet encoding goes on behind it; 0x7FF is the last
// value that fits into two. The expected literal is split because a 'B' directly behind \xBF would
// be read as another hex digit.
TEST(TextUtf8, EncodingDropsCharactersAbove0x7FF) {
    const uint16_t text[] = {'A', 0xE4, 0x20AC, 0x7FF, 'B', 0};
    char buffer[16];
    EGUIX::WideToUtf8(text, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "A\xC3\xA4\xDF\xBF" "B");
}

// The euro sign has no Latin-1 byte and vanishes without a substitute, while the text behind it is
// kept. A null input counts as empty text.
TEST(TextUtf8, Latin1RoundTrip) {
    EXPECT_EQ(EGUIX::Latin1ToUtf8("\xE4"), "\xC3\xA4");
    EXPECT_EQ(EGUIX::Latin1ToUtf8("a\xFF"), "a\xC3\xBF");
    EXPECT_EQ(EGUIX::Utf8ToLatin1("\xC3\xA4"), "\xE4");
    EXPECT_EQ(EGUIX::Utf8ToLatin1("\xE2\x82\xAC x"), " x");
    EXPECT_EQ(EGUIX::Latin1ToUtf8(nullptr), "");
}

struct TokenCase {
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
};

std::vector<std::string> NarrowTokens(const std::string& text) {
    EGUIX::CTextTokenizerA tokenizer{text.c_str()};
    std::vector<std::string> tokens;
    char buffer[EGUIX::TextTokenSize];
    while (EGUIX::GetNextTextTokenA(tokenizer, buffer, sizeof buffer))
        tokens.push_back(buffer);
    return tokens;
}

std::vector<std::string> WideTokens(const std::string& text) {
    // Each char is widened by itself, which keeps its value for the ASCII rows used here. The
    // vector has no terminator of its own, so one is appended.
    Wide wide(text.begin(), text.end());
    wide.push_back(0);
    EGUIX::CTextTokenizerW tokenizer{wide.data()};
    std::vector<std::string> tokens;
    uint16_t buffer[EGUIX::TextTokenSize];
    // The size is given in units, not in bytes as sizeof would give it for this buffer.
    while (EGUIX::GetNextTextTokenW(tokenizer, buffer, EGUIX::TextTokenSize)) {
        std::string token;
        for (const uint16_t* c = buffer; *c; ++c)
            token += char(*c);
        tokens.push_back(token);
    }
    return tokens;
}

class TextTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(TextTokens, BothWidthsCutTheSameWords) {
    EXPECT_EQ(NarrowTokens(GetParam().text), GetParam().tokens);
    EXPECT_EQ(WideTokens(GetParam().text), GetParam().tokens);
}

// A line feed is a token of its own, spelled "@cr", even when nothing separates it from the words;
// a carriage return is just another blank. A word too long for the buffer loses nothing: 250
// characters come out as 199 and then 51.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextTokens,
    testing::Values(TokenCase{"RunsOfBlanks", "  a \t\t b  ", {"a", "b"}},
                    TokenCase{"LineFeed", "a\nb", {"a", "@cr", "b"}},
                    TokenCase{"LineFeedAmongBlanks", "a \r\n  b", {"a", "@cr", "b"}},
                    TokenCase{"TwoLineFeeds", "\n\n", {"@cr", "@cr"}},
                    TokenCase{"Empty", "", {}},
                    TokenCase{"OnlyBlanks", " \t ", {}},
                    TokenCase{"LongWordSplits", std::string(250, 'x'), {std::string(199, 'x'), std::string(51, 'x')}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
