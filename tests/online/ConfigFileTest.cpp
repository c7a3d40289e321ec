/*
 * Checks how a configuration text of sections and key=value lines is read and queried. Most tests
 * write a text to a scratch file, open it through the fixture and ask for strings or numbers. The
 * open configuration is shared by the free functions of the whole process, so opening comes before
 * querying and the fixture closes it after each test. The cases go from the line format through
 * number reading and short buffers to length limits, absent files and failing memory.
 */
#include "online/ConfigFile.h"

#include "CountingHooks.h"
#include "FuzzSeedFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A configuration read from a text written to a scratch file.
class ConfigFileTest : public ::testing::Test {
protected:
    // The open configuration outlives the fixture object, so without this the next test would see
    // the keys of the last one. It also runs after tests that have nothing open, so closing twice
    // must do no harm.
    void TearDown() override { ConfigFileClose(); }

    // May be called again within one test: the file is overwritten and the newly read
    // configuration takes the place of the previous one.
    void Open(const std::string& text) {
        const std::string path = m_folder.WriteFile("config.ini", text).string();
        ASSERT_TRUE(ConfigFileOpen(path.c_str()));
    }

    // The default is a text no test file contains, so a missing key cannot be mistaken for an
    // empty value. The buffer exceeds the longest value that is kept, 1023 characters, so nothing
    // is cut here.
    std::string String(const char* section, const char* key, const char* defaultValue = "<none>") {
        char buffer[2048] = {};
        ConfigFileGetString(section, key, defaultValue, buffer, sizeof buffer);
        return buffer;
    }

    // Goes by the return value, which is false when the default was used, and ignores the text.
    bool Has(const char* section, const char* key) {
        char buffer[2048] = {};
        return ConfigFileGetString(section, key, "", buffer, sizeof buffer);
    }

    QNTest::TempDir m_folder;
};

// The line splits exactly at the equals sign: the key is "key " with its blank, the value starts
// with the blank after the sign, and just the blank and tab at the end are cut.
TEST_F(ConfigFileTest, AKeyKeepsItsBlankAndAValueLosesOnlyTrailingBlanksAndTabs) {
    Open("[Servers]\nkey = value \t\n");
    EXPECT_EQ(String("Servers", "key "), " value");
    EXPECT_FALSE(Has("Servers", "key"));
}

TEST_F(ConfigFileTest, AHeaderMayFollowBlanksAndIgnoresWhatFollowsItsBracket) {
    Open("  [Servers] more\nRouterIP0=router.example\n");
    EXPECT_EQ(String("Servers", "RouterIP0"), "router.example");
}

// Without a closing bracket the line is no header, so it is split at its equals sign. The section
// stays Servers, and the key keeps its bracket: "[Servers".
TEST_F(ConfigFileTest, AnUnclosedBracketIsTriedAsAKeyValueLine) {
    Open("[Servers]\n[Servers=open\n");
    EXPECT_EQ(String("Servers", "[Servers"), "open");
}

// Indented, the hash is an ordinary character. "  #x" is lost because it has no equals sign, not
// because it is a comment, whereas "  #b=2" defines the key "  #b".
TEST_F(ConfigFileTest, OnlyAHashInTheFirstColumnMakesAComment) {
    Open("[Servers]\n#a=1\n  #x\n  #b=2\n");
    EXPECT_FALSE(Has("Servers", "#a"));
    EXPECT_FALSE(Has("Servers", "  #x"));
    EXPECT_EQ(String("Servers", "  #b"), "2");
}

TEST_F(ConfigFileTest, NamesCompareWithCase) {
    Open("[Servers]\nRouterPort0=40000\n");
    EXPECT_FALSE(Has("servers", "RouterPort0"));
    EXPECT_FALSE(Has("Servers", "routerport0"));
    EXPECT_EQ(ConfigFileGetValue("servers", "RouterPort0", 7), 7);
}

// An empty name does not open a section, and it does not leave the previous one open either: lines
// are dropped until the next usable header.
TEST_F(ConfigFileTest, LinesBeforeAHeaderAndUnderAnEmptyNameAreIgnored) {
    Open("early=1\n[]\nempty=2\n[Servers]\nlate=3\n");
    EXPECT_FALSE(Has("", "early"));
    EXPECT_FALSE(Has("", "empty"));
    EXPECT_EQ(String("Servers", "late"), "3");
}

// A carriage return left at the end would become part of the host name. The blank before the
// second one must not disturb the number.
TEST_F(ConfigFileTest, CarriageReturnsEndValues) {
    Open("[Servers]\r\nRouterIP0=host\r\nRouterPort0=4000 \r\n");
    EXPECT_EQ(String("Servers", "RouterIP0"), "host");
    EXPECT_EQ(ConfigFileGetValue("Servers", "RouterPort0", 1), 4000);
}

TEST_F(ConfigFileTest, ALastLineWithoutBreakIsRead) {
    Open("[Servers]\nlast=yes");
    EXPECT_EQ(String("Servers", "last"), "yes");
}

TEST_F(ConfigFileTest, ALaterValueOfAKeyReplacesTheEarlier) {
    Open("[Servers]\nkey=1\nkey=2\n");
    EXPECT_EQ(ConfigFileGetValue("Servers", "key", 0), 2);
}

// The second [Servers] continues the existing section. Replacing it would lose RouterIP0, and
// ignoring it would lose RouterIP1 or put it under Other.
TEST_F(ConfigFileTest, ARepeatedHeaderKeepsTheKeysReadUnderTheFirst) {
    Open("[Servers]\nRouterIP0=first\n[Other]\nx=1\n[Servers]\nRouterIP1=second\n");
    EXPECT_EQ(String("Servers", "RouterIP0"), "first");
    EXPECT_EQ(String("Servers", "RouterIP1"), "second");
    EXPECT_EQ(String("Other", "x"), "1");
}

// The value is the text behind "key=", and expected is what reading it as a number with a default
// of 99 gives.
struct ValueCase {
    const char* name;
    const char* value;
    int32_t expected;
};

// Takes WithParamInterface rather than TestWithParam, because ConfigFileTest already derives from
// testing::Test and a second copy of that base would be ambiguous.
class ConfigFileValueTest : public ConfigFileTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConfigFileValueTest, ReadsTheLeadingNumber) {
    Open(std::string("[Servers]\nkey=") + GetParam().value + "\n");
    EXPECT_EQ(ConfigFileGetValue("Servers", "key", 99), GetParam().expected);
}

// The default 99 stands in only for values that are empty or blank; text without digits counts as
// a number and reads as 0. Numbers beyond 32 bits stop at the nearest limit. The lowest one is
// written as a subtraction because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Values, ConfigFileValueTest,
                         ::testing::Values(ValueCase{"Plain", "6668", 6668}, ValueCase{"Letters", "abc", 0},
                                           ValueCase{"Empty", "", 99}, ValueCase{"BlanksOnly", "   ", 99},
                                           ValueCase{"LeadingBlanks", "  12x", 12},
                                           ValueCase{"Negative", "-40", -40}, ValueCase{"Plus", "+7", 7},
                                           ValueCase{"SignOnly", "-", 0},
                                           ValueCase{"TooLarge", "99999999999", 2147483647},
                                           ValueCase{"TooSmall", "-99999999999", -2147483647 - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigFileTest, AMissingKeyReadsTheDefault) {
    Open("[Servers]\nkey=1\n");
    EXPECT_EQ(ConfigFileGetValue("Servers", "RouterPort0", 40000), 40000);
    EXPECT_EQ(ConfigFileGetValue("Nowhere", "key", 40000), 40000);
    EXPECT_EQ(String("Nowhere", "key", "fallback"), "fallback");
}

// The size counts the terminating NUL: size 8 leaves seven characters, a to g, and the NUL at
// index 7. The x at index 8 shows that nothing is written past the given size. A cut value still
// returns true, since the key was found.
TEST_F(ConfigFileTest, AShortBufferGetsTheFirstBytesAndANul) {
    Open("[Servers]\nkey=abcdefghijklmnopqrst\n");
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(ConfigFileGetString("Servers", "key", "", buffer, 8));
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(buffer[8], 'x');
    // The default is cut alike, and size 0 touches nothing.
    EXPECT_FALSE(ConfigFileGetString("Servers", "none", "0123456789", buffer, 4));
    EXPECT_STREQ(buffer, "012");
    EXPECT_FALSE(ConfigFileGetString("Servers", "none", "zz", buffer, 0));
    EXPECT_STREQ(buffer, "012");
}

// A missing file, or no path at all, still gives an open but empty configuration. That differs
// from having none open, where numbers read as 0 instead of the default.
TEST_F(ConfigFileTest, AMissingFileOpensEmptyAndEveryQueryAnswersItsDefault) {
    const std::string path = (m_folder.Path() / "missing.ini").string();
    EXPECT_TRUE(ConfigFileOpen(path.c_str()));
    EXPECT_EQ(ConfigFileGetValue("Servers", "RouterPort0", 40000), 40000);
    EXPECT_EQ(String("Servers", "RouterIP0", "none"), "none");
    EXPECT_TRUE(ConfigFileOpen(nullptr));
    EXPECT_EQ(ConfigFileGetValue("Servers", "IRCPort0", 6668), 6668);
}

// With nothing open the caller's default is not used at all: the number is 0 and the buffer keeps
// its old text, so callers must set it beforehand.
TEST_F(ConfigFileTest, WithoutAnOpenConfigurationValuesAreZeroAndBuffersUntouched) {
    ConfigFileClose();
    EXPECT_EQ(ConfigFileGetValue("Servers", "RouterPort0", 40000), 0);
    char buffer[8] = "keep";
    EXPECT_FALSE(ConfigFileGetString("Servers", "RouterIP0", "default", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
}

// The file is written with forward slashes and opened with backslashes, so the opening has to
// treat a backslash as a separator even on systems where it is an ordinary character in a name.
TEST_F(ConfigFileTest, TheOpenPathUsesBackslashes) {
    m_folder.WriteFile("Temp/Vexlink/config.ini", "[Servers]\nRouterIP0=host\n");
    const std::string path = m_folder.Path().string() + "\\Temp\\Vexlink\\config.ini";
    ASSERT_TRUE(ConfigFileOpen(path.c_str()));
    EXPECT_EQ(String("Servers", "RouterIP0"), "host");
}

// 254 characters, the line break and a terminating NUL make 256 bytes. Two characters go to "k=",
// which leaves 252 for the value. The next key shows that the break was consumed with its line.
TEST_F(ConfigFileTest, ALineOf254CharactersAndItsBreakIsOneLine) {
    const std::string key = "k=";
    const std::string line = key + std::string(254 - key.size(), 'v');
    ASSERT_EQ(line.size(), 254u);
    Open("[Servers]\n" + line + "\nnext=1\n");
    EXPECT_EQ(String("Servers", "k"), std::string(252, 'v'));
    EXPECT_EQ(String("Servers", "next"), "1");
}

// With "long=" in front the lines are 260, 261, 515 and 1028 characters long. The key after them
// would be lost or misread if the tail of a long line were taken for a line of its own.
TEST_F(ConfigFileTest, LongLinesAreReadWholeAcrossTheFirstBuffer) {
    for (size_t length : {255u, 256u, 510u, 1023u}) {
        const std::string value(length, 'a');
        Open("[Servers]\nlong=" + value + "\nafter=2\n");
        EXPECT_EQ(String("Servers", "long"), value) << length;
        EXPECT_EQ(ConfigFileGetValue("Servers", "after", 0), 2) << length;
    }
}

// Names of 127 and values of 1023 characters are the longest shown to fit; one more drops the
// line. Three lines are counted: the 128-character key, the 1024-character value and the
// 128-character header. Lines below that header must not fall into the section before it, so
// "under" is found nowhere.
TEST_F(ConfigFileTest, OverlongNamesKeysAndValuesIgnoreTheirLinesAndAreCounted) {
    const std::string longName(128, 'n');
    Open("[Servers]\n" + std::string(127, 'k') + "=fits\n" + std::string(128, 'k') + "=key too long\nvalue=" +
         std::string(1024, 'v') + "\nshort=1\n[" + longName + "]\nunder=long header\n[Servers]\nagain=2\n");
    EXPECT_EQ(String("Servers", std::string(127, 'k').c_str()), "fits");
    EXPECT_FALSE(Has("Servers", std::string(128, 'k').c_str()));
    EXPECT_FALSE(Has("Servers", "value"));
    EXPECT_FALSE(Has("Servers", "under"));
    EXPECT_FALSE(Has(longName.c_str(), "under"));
    EXPECT_EQ(ConfigFileGetValue("Servers", "short", 0), 1);
    EXPECT_EQ(ConfigFileGetValue("Servers", "again", 0), 2);
    EXPECT_EQ(ConfigFileGetOverlongLineCount(), 3);
}

TEST_F(ConfigFileTest, AFileWithoutMemoryToSpareOpensNothing) {
    const std::string path = m_folder.WriteFile("config.ini", "[Servers]\nkey=1\n").string();
    // Every allocation from here on fails. The path is built beforehand, and the result is checked
    // after allocation works again, because googletest itself needs memory to report.
    OnlineTest::FailAllocationsAfter(0);
    const bool opened = ConfigFileOpen(path.c_str());
    OnlineTest::StopFailingAllocations();
    EXPECT_FALSE(opened);
    // Reads 0 rather than the default 5: a failed opening leaves no configuration at all, not an
    // empty one.
    EXPECT_EQ(ConfigFileGetValue("Servers", "key", 5), 0);
}

// Works on an object of its own, apart from the shared configuration. The second call replaces the
// value, so the size stays 1 and the string reads "b".
TEST_F(ConfigFileTest, AddingToASectionMakesItAndReplacesValues) {
    clConfigFile file(nullptr);
    EXPECT_TRUE(file.AddElement("Servers", "RouterIP0", "a"));
    EXPECT_TRUE(file.AddElement("Servers", "RouterIP0", "b"));
    char buffer[8] = {};
    EXPECT_TRUE(file.GetString("Servers", "RouterIP0", "", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "b");
    EXPECT_EQ(file.size(), 1u);
}

// The seeds of tests/fuzz/ConfigFileFuzz.cpp: texts of the format's cases.
TEST(ConfigFileFuzzSeeds, TheCommittedCorpusIsTheseTexts) {
    auto bytes = [](const std::string& text) { return OnlineTest::Bytes(text.begin(), text.end()); };
    // The second seed includes "[Servers" with neither bracket nor equals sign, so it is neither
    // header nor key. The third has a 130-character header, over the limit of 127, and ends
    // without a line break. Changing a text here means updating the committed seed too.
    OnlineTest::Seeds seeds = {
        {"servers", bytes("# online service\n[Servers]\nRouterIP0=router.example\nRouterPort0=40000\n"
                          "IRCIP0=chat.example\nIRCPort0=6668\n")},
        {"cases", bytes("early=1\n  [Servers] more\nkey = value \t\r\n  #x\n[Servers\n[]\nlost=1\n"
                        "[Servers]\nRouterPort1=abc\nRouterPort2=\n")},
        {"long", bytes("[Servers]\nlong=" + std::string(600, 'v') + "\n[" + std::string(130, 'n') + "]\nk=v")},
    };
    OnlineTest::CheckCorpus("ConfigFile", seeds);
}

}  // namespace
