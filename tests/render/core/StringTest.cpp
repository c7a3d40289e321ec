/*
 * Checks the string helpers of the render core: caseless comparison, character search, ASCII case
 * change, the test for absolute paths and the engine's table of string functions. Four groups are
 * table driven: a struct row holds the input and the expected result, and a parameterised test
 * runs once for each row. The last test calls through the function pointers, so it needs
 * RwEngineInit first and takes the engine fixture.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwString.h"

#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    int sign;  // -1, 0 or 1
};

class StringCompareNoCase : public testing::TestWithParam<CompareCase> {};

TEST_P(StringCompareNoCase, FoldsOnlyAsciiCapitals) {
    const CompareCase& c = GetParam();
    const int result = RwStringCompareNoCase(c.a, c.b);
    // Reduces the result to its sign, so the table need not hold exact differences: -32 becomes -1
    // and 157 becomes 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
}

// A null on either side gives 0, the same answer as for equal strings. The bracket row fixes the
// direction of folding: '[' is 91 and 'A' folds to 'a', 97, which gives -6, while folding to
// capitals would give 91 - 65 = 26.
INSTANTIATE_TEST_SUITE_P(Table, StringCompareNoCase,
                         testing::Values(CompareCase{"MixedCaseIsEqual", "Abc", "aBC", 0},
                                         CompareCase{"NullSecond", "abc", nullptr, 0},
                                         CompareCase{"NullFirst", nullptr, "abc", 0},
                                         CompareCase{"ALessThanB", "a", "b", -1},
                                         CompareCase{"ShorterFirst", "ab", "abc", -1},
                                         CompareCase{"HighBytesNotFolded", "\xC4", "\xE4", -1},
                                         CompareCase{"HighBytesAreNegative", "a", "\xC4", 1},
                                         CompareCase{"BracketAfterCapitals", "[", "A", -1}),
                         [](const testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

TEST(StringCompareNoCaseValue, IsTheDifferenceOfSignedBytes) {
    // As signed bytes these are -60 and -28, so the result is -32. The difference itself is
    // returned, not just a sign.
    EXPECT_EQ(RwStringCompareNoCase("\xC4", "\xE4"), int(int8_t(0xC4)) - int(int8_t(0xE4)));
    EXPECT_EQ(RwStringCompareNoCase("a", "b"), -1);
}

struct FindCase {
    const char* name;
    const char* text;
    int character;
    int first;  // index, -1 for null
    int last;
};

class StringFind : public testing::TestWithParam<FindCase> {};

TEST_P(StringFind, ScansUpToTheTerminator) {
    const FindCase& c = GetParam();
    const char* first = RwStringFindChar(c.text, c.character);
    const char* last = RwStringFindLastChar(c.text, c.character);
    // Turns the pointers into indexes so that a row can hold them. Searching "a.b.c" for 0 finds
    // the terminator at index 5 from both ends, as strchr and strrchr do.
    EXPECT_EQ(first ? int(first - c.text) : -1, c.first);
    EXPECT_EQ(last ? int(last - c.text) : -1, c.last);
}

INSTANTIATE_TEST_SUITE_P(Table, StringFind,
                         testing::Values(FindCase{"FullStops", "a.b.c", '.', 1, 3},
                                         FindCase{"Terminator", "a.b.c", 0, 5, 5},
                                         FindCase{"Missing", "a.b.c", 'x', -1, -1},
                                         FindCase{"EmptyText", "", 'a', -1, -1},
                                         FindCase{"CaseMatters", "aA", 'A', 1, 1}),
                         [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

struct CaseChangeCase {
    const char* name;
    const char* text;
    const char* upper;
    const char* lower;
};

class StringCaseChange : public testing::TestWithParam<CaseChangeCase> {};

TEST_P(StringCaseChange, ChangesOnlyAsciiLetters) {
    const CaseChangeCase& c = GetParam();
    // The functions change the text in place and return the pointer they were given, so each gets
    // its own writable copy.
    std::string upper = c.text;
    std::string lower = c.text;
    EXPECT_EQ(RwStringToUpper(upper.data()), upper.data());
    EXPECT_EQ(RwStringToLower(lower.data()), lower.data());
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(lower, c.lower);
}

// '@' and '[' lie just outside A to Z, and '`' and '{' just outside a to z, so a range that is off
// by one shows here. The two high bytes differ by 0x20 as letter pairs do, yet must stay as they
// are.
INSTANTIATE_TEST_SUITE_P(Table, StringCaseChange,
                         testing::Values(CaseChangeCase{"Letters", "aBz", "ABZ", "abz"},
                                         CaseChangeCase{"Empty", "", "", ""},
                                         CaseChangeCase{"OtherBytesStay", "a1_\xE4\xC4@[`{", "A1_\xE4\xC4@[`{",
                                                        "a1_\xE4\xC4@[`{"}),
                         [](const testing::TestParamInfo<CaseChangeCase>& info) { return info.param.name; });

TEST(StringCaseChangeNull, StaysNull) {
    EXPECT_EQ(RwStringToUpper(nullptr), nullptr);
    EXPECT_EQ(RwStringToLower(nullptr), nullptr);
}

struct PathCase {
    const char* path;
    bool absolute;
};

class FileNameIsAbsolute : public testing::TestWithParam<PathCase> {};

TEST_P(FileNameIsAbsolute, NeedsABackslashOrADriveLetter) {
    EXPECT_EQ(RwFileNameIsAbsolute(GetParam().path) != 0, GetParam().absolute) << GetParam().path;
}

// "Z:" is enough without a slash after it, while "1:\a" has the colon but no letter before it. A
// leading forward slash does not count as absolute.
INSTANTIATE_TEST_SUITE_P(Table, FileNameIsAbsolute,
                         testing::Values(PathCase{"\\textures\\a.dds", true}, PathCase{"c:\\a", true},
                                         PathCase{"Z:", true}, PathCase{"textures\\a.dds", false},
                                         PathCase{"1:\\a", false}, PathCase{":a", false}, PathCase{"", false},
                                         PathCase{"/a", false}, PathCase{"c", false}));

class StringTable : public testing::Test, public RenderTest::EngineFixture {};

TEST_F(StringTable, RwEngineInitFillsTheEnginesOwnAndThePlatformsFunctions) {
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 0));
    const RwStringFunctions& f = g_rwEngineInstance->stringFunctions;
    EXPECT_EQ(f.findLastChar, RwStringFindLastChar);
    EXPECT_EQ(f.findChar, RwStringFindChar);
    EXPECT_EQ(f.compareNoCase, RwStringCompareNoCase);
    EXPECT_EQ(f.toUpper, RwStringToUpper);
    EXPECT_EQ(f.toLower, RwStringToLower);
    char buffer[32];
    // The result counts the characters written without the terminator: "ab-7" is 4.
    EXPECT_EQ(f.format(buffer, "%s-%d", "ab", 7), 4);
    EXPECT_STREQ(buffer, "ab-7");
    // Works only because copy returns its destination, which append then extends.
    f.append(f.copy(buffer, "ab"), "cd");
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(f.length(buffer), 4u);
    EXPECT_EQ(f.findText(buffer, "cd"), buffer + 2);
    EXPECT_LT(f.compare("a", "b"), 0);
    // Only the first two characters are compared, so the differing third does not matter.
    EXPECT_EQ(f.compareAtMost("abx", "aby", 2), 0);
    int value = 0;
    EXPECT_EQ(f.scan("v=12", "v=%d", &value), 1);
    EXPECT_EQ(value, 12);
    // A strtok-style call ends the token by writing a zero over the comma, so the text is a
    // writable array and not a literal.
    char text[] = "a,b";
    EXPECT_STREQ(f.token(text, ","), "a");
}

}  // namespace
