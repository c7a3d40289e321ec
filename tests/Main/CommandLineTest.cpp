/*
 * Checks how a command line becomes start options. Most tests send text through Parse, which fills
 * a fresh options object, and compare the fields they care about. Tables of cases cover text
 * values, numbers, the tick rate and flags; single tests cover quoting, odd token positions and
 * lines that set nothing. The last test joins an argument array into one line and parses it again,
 * so both directions must agree on quoting.
 */
#include "Main/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Starts from default options on each call, so nothing carries over from an earlier line. A null
// line is passed on as it is.
Framework::CStartOptions Parse(const char* line) {
    Framework::CStartOptions options;
    Framework::ParseCommandLine(line, options);
    return options;
}

// The pointer to member names the string field to compare, so one table can serve several options.
struct TextCase {
    const char* line;
    std::string Framework::CStartOptions::*field;
    const char* expected;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. Failures then show the command line instead of raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.line;
}

class CommandLineTextOption : public testing::TestWithParam<TextCase> {};

TEST_P(CommandLineTextOption, SetsUpperCasedValue) {
    const TextCase& c = GetParam();
    Framework::CStartOptions options = Parse(c.line);
    EXPECT_EQ(options.*c.field, c.expected) << c.line;
}

// Values come out in upper case and without quotes. The save name is what follows the comma, so a
// line with seconds alone leaves it empty, as does a lone opening quote for the replay name.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTextOption,
    testing::Values(
        TextCase{"-replay:Replay_2005.rpl", &Framework::CStartOptions::replayName, "REPLAY_2005.RPL"},
        TextCase{"-SAVEGAME:\"my save\"", &Framework::CStartOptions::savedGameName, "MY SAVE"},
        TextCase{"-guireplay:demo", &Framework::CStartOptions::guiReplayName, "DEMO"},
        TextCase{"-lang:de", &Framework::CStartOptions::language, "DE"},
        TextCase{"-SAVEAFTERXSECONDS:30,Quick", &Framework::CStartOptions::saveAfterName, "QUICK"},
        TextCase{"-SAVEAFTERXSECONDS:30", &Framework::CStartOptions::saveAfterName, ""},
        TextCase{"-REPLAY:\"", &Framework::CStartOptions::replayName, ""}));

TEST(CommandLine, QuotedMapNameKeepsBlank) {
    Framework::CStartOptions options = Parse("-window -map:\"Green hills\" -x");
    EXPECT_EQ(options.startMap.mapName, "GREEN HILLS");
}

// The option is found inside the token, but its value is cut from the token's start. Skipping the
// five characters of "-MAP:" removes "x-MAP" and leaves ":hills".
TEST(CommandLine, ValueIsTakenFromTokenStartPlusOptionLength) {
    Framework::CStartOptions options = Parse("x-MAP:hills");
    EXPECT_EQ(options.startMap.mapName, ":HILLS");
}

TEST(CommandLine, EmptyAndMissingLinesChangeNothing) {
    Framework::CStartOptions defaults;
    // The cast is needed because a bare nullptr has a type of its own and the list could not be
    // deduced as one of const char*.
    for (const char* line : {"", "   ", "-unknown", static_cast<const char*>(nullptr)}) {
        Framework::CStartOptions options = Parse(line);
        EXPECT_EQ(options.startMap.mapName, defaults.startMap.mapName);
        EXPECT_EQ(options.fixedUpdateStep, defaults.fixedUpdateStep);
        EXPECT_EQ(options.extraNumber, defaults.extraNumber);
        // The default stays in lower case; only a value read from the line is turned to upper
        // case.
        EXPECT_EQ(options.language, "en");
    }
}

TEST(CommandLine, SaveAfterReadsSecondsBeforeComma) {
    Framework::CStartOptions options = Parse("-SAVEAFTERXSECONDS:30,quick");
    EXPECT_EQ(options.saveAfterSeconds, 30);
    options = Parse("-SAVEAFTERXSECONDS:30");
    // The seconds count only when a comma follows them. Parse began from defaults again, so the 30
    // of the first line cannot linger.
    EXPECT_EQ(options.saveAfterSeconds, 0);
    // The quotes enclose the whole value, and the comma is looked for inside them.
    options = Parse("-SAVEAFTERXSECONDS:\"45,my save\"");
    EXPECT_EQ(options.saveAfterSeconds, 45);
    EXPECT_EQ(options.saveAfterName, "MY SAVE");
}

struct NumberCase {
    const char* line;
    int32_t autoShutdown;
    int32_t extra;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.line;
}

class CommandLineNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(CommandLineNumbers, ReadsAutoShutdownAndAddOn) {
    const NumberCase& c = GetParam();
    Framework::CStartOptions options = Parse(c.line);
    EXPECT_EQ(options.autoShutdownSeconds, c.autoShutdown) << c.line;
    EXPECT_EQ(options.extraNumber, c.extra) << c.line;
}

// Text and a number too large for 32 bits both give 0, with no clamping to the largest value. The
// add-on option reads a single digit, so "-EXTRA12" gives 1, and it must begin its token.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineNumbers,
    testing::Values(NumberCase{"-AUTOSHUTDOWN:120", 120, 0},
                    NumberCase{"-autoshutdown:abc", 0, 0},
                    NumberCase{"-AUTOSHUTDOWN:99999999999", 0, 0},
                    NumberCase{"-EXTRA1", 0, 1},
                    NumberCase{"-extra2", 0, 2},
                    NumberCase{"-EXTRA12", 0, 1},
                    NumberCase{"-EXTRA0", 0, 0},
                    NumberCase{"-EXTRAX", 0, 0},
                    NumberCase{"x-EXTRA1", 0, 0},
                    NumberCase{"-EXTRA", 0, 0}));

struct TickCase {
    const char* line;
    double step;
};

void PrintTo(const TickCase& c, std::ostream* out) {
    *out << c.line;
}

class CommandLineTickRate : public testing::TestWithParam<TickCase> {};

TEST_P(CommandLineTickRate, GivesStepInSeconds) {
    EXPECT_DOUBLE_EQ(Parse(GetParam().line).fixedUpdateStep, GetParam().step) << GetParam().line;
}

// The step is one divided by the rate: 20 gives 0.05. Zero, negative and non-numeric rates give
// -1.0, so no division by zero shows up.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTickRate,
                         testing::Values(TickCase{"-TICKRATE:20", 0.05}, TickCase{"-tickrate:10", 0.1},
                                         TickCase{"-TICKRATE:0", -1.0}, TickCase{"-TICKRATE:-5", -1.0},
                                         TickCase{"-TICKRATE:fast", -1.0}));

struct FlagCase {
    const char* line;
    bool hideGui;
    bool recordGui;
    bool grab;
    bool debugScripts;
};

void PrintTo(const FlagCase& c, std::ostream* out) {
    *out << c.line;
}

class CommandLineFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(CommandLineFlags, MatchWholeTokenOrAnywhere) {
    const FlagCase& c = GetParam();
    Framework::CStartOptions options = Parse(c.line);
    EXPECT_EQ(options.hideGui, c.hideGui) << c.line;
    EXPECT_EQ(options.recordGui, c.recordGui) << c.line;
    EXPECT_EQ(options.grabScreenshots, c.grab) << c.line;
    EXPECT_EQ(options.debugScripts, c.debugScripts) << c.line;
}

// The two GUI flags must be the whole token in either case, so one extra letter before or after
// defeats them. The screenshot and script flags match anywhere inside a token.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineFlags,
                         testing::Values(FlagCase{"-hidegui", true, false, false, false},
                                         FlagCase{"-HIDEGUIX", false, false, false, false},
                                         FlagCase{"x-HIDEGUI", false, false, false, false},
                                         FlagCase{"-recordgui -hidegui", true, true, false, false},
                                         FlagCase{"-RECORDGUI2", false, false, false, false},
                                         FlagCase{"x-grabscreenshotsy", false, false, true, false},
                                         FlagCase{"--DEBUGSCRIPT", false, false, false, true}));

// A token that was taken as the map name is still searched for the other options.
TEST(CommandLine, OneTokenCanMatchSeveralOptions) {
    Framework::CStartOptions options = Parse("-MAP:-GRABSCREENSHOTS");
    EXPECT_EQ(options.startMap.mapName, "-GRABSCREENSHOTS");
    EXPECT_TRUE(options.grabScreenshots);
}

// The program name is left out. A blank puts the quotes behind the colon when there is an option,
// and around the whole argument otherwise.
TEST(CommandLine, JoinArgumentsQuotesValuesWithBlanks) {
    const char* argv[] = {"game", "-MAP:Green hills", "-TICKRATE:20", "a b"};
    const std::string line = Framework::JoinArguments(4, argv);
    EXPECT_EQ(line, "-MAP:\"Green hills\" -TICKRATE:20 \"a b\"");
    Framework::CStartOptions options = Parse(line.c_str());
    EXPECT_EQ(options.startMap.mapName, "GREEN HILLS");
    EXPECT_DOUBLE_EQ(options.fixedUpdateStep, 0.05);
}

}  // namespace
