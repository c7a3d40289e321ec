/*
 * Runs the log through real files in temporary folders and compares the exact bytes, then covers
 * version texts, the module path and two registry settings. The log is one state for the whole
 * process: InitLog opens it, the write functions add to it and CloseLogFile has to come before the
 * file is read. Indent, pending line and error report flag are part of that state, so tests bring
 * them back to neutral. Behavior before the first InitLog can only be seen in a fresh process,
 * which is why those cases are death tests.
 */
#include "core/Log.h"
#include "core/ErrorReport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Logs `text` into a fresh file and answers the file's contents.
std::string LogToFile(const std::string& text) {
    QNTest::TempDir folder;
    std::string path = (folder.Path() / "test.log").string();
    QN::InitLog(path.c_str(), 0);
    QN::LogWrite(text.c_str());
    QN::CloseLogFile();
    // Ends a line the text may have left unfinished, as "no end" does. No file is open now, so the
    // rest is dropped and cannot turn up in front of the next test's output.
    QN::LogWrite("\n");
    return QNTest::ReadFile(path);
}

struct LineCase {
    const char* name;
    std::string text;
    std::string expected;
};

// googletest finds this by its name and prints the case name instead of the raw fields, whose
// control bytes would be unreadable.
void PrintTo(const LineCase& value, std::ostream* out) {
    *out << value.name;
}

class LogLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLines, WritesTheExpectedBytes) {
    EXPECT_EQ(LogToFile(GetParam().text), GetParam().expected);
}

// Tabs pad to the next multiple of four: after "a" that is 3 spaces, after "abcd" a full 4. A line
// holds 1024 characters, so a tab after 1022 adds only 2 spaces and the x behind it is lost. Byte
// 7 indents by four spaces and byte 8 takes one level back. Of 70 levels 64 count, which gives 256
// spaces; the 70 bytes of 8 at the end bring the indent back to zero for the tests that follow.
INSTANTIATE_TEST_SUITE_P(
    Rules, LogLines,
    ::testing::Values(
        LineCase{"TabToNextColumnOfFour", "a\tb\n", "a   b\r\n"},
        LineCase{"TabAfterFullColumn", "abcd\tx\n", "abcd    x\r\n"},
        LineCase{"EmptyLineRunsCollapse", "x\n\n\n\n\ny\n", "x\r\n\r\ny\r\n"},
        LineCase{"IndentBytes", "\x07x\n\x08y\n", "    x\r\ny\r\n"},
        LineCase{"IndentNeverBelowZero", "\x08\x08z\n", "z\r\n"},
        LineCase{"HighBytesDropped", "M\xFCller \xC3\xA4\n", "Mller \r\n"},
        LineCase{"ControlBytesDropped", "a\rb\x01" "c\n", "abc\r\n"},
        LineCase{"LongLineCut", std::string(2000, 'q') + "\n", std::string(1024, 'q') + "\r\n"},
        LineCase{"TabAtTheLimit", std::string(1022, 'q') + "\tx\n", std::string(1022, 'q') + "  \r\n"},
        LineCase{"IndentCutAt64Levels", std::string(70, '\x07') + "x\n" + std::string(70, '\x08'),
                 std::string(256, ' ') + "x\r\n"},
        LineCase{"PendingLineNotWrittenUntilFinished", "no end", ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(Log, FourLineFeedsOnAFreshLineGiveOneEmptyLine) {
    // The blank-line flag carries over: finish with a text line first.
    EXPECT_EQ(LogToFile("x\n\n\n\n\n"), "x\r\n\r\n");
}

TEST(Log, TextBeforeInitAndAfterCloseIsDropped) {
    QNTest::TempDir folder;
    std::string path = (folder.Path() / "test.log").string();
    // Makes sure the log counts as closed and not as never opened. In a process that has not
    // opened it yet, the line "before" would be kept and written later.
    QN::CloseLogFile();
    QN::LogWrite("before\n");
    QN::InitLog(path.c_str(), 0);
    QN::Log("%s %d\n", "inside", 7);
    QN::CloseLogFile();
    QN::LogWrite("after\n");
    EXPECT_EQ(QNTest::ReadFile(path), "inside 7\r\n");
}

// Each in a process of its own, where the log has not been opened yet.
TEST(LogDeathTest, LinesBeforeTheLogOpensFollowItsHeader) {
    // This style starts the test program anew for the child, so the child does not inherit a log
    // that earlier tests have already opened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QNTest::TempDir folder;
    const std::string path = (folder.Path() / "test.log").string();
    // The block runs in the child, where a failed expectation would not reach the parent, so the
    // result travels as the exit code. Lines logged early are held back until the header is
    // written and then follow it in their old order. A missing header makes find answer npos, and
    // header < early fails.
    EXPECT_EXIT(
        {
            QN::Log("early %d\n", 1);
            QN::LogWrite("second early\n");
            QN::InitLog(path.c_str(), 0);
            QN::LogProgramHeader("Prog", nullptr, nullptr);
            QN::LogWrite("later\n");
            QN::CloseLogFile();
            const std::string log = QNTest::ReadFile(path);
            const size_t header = log.find("Prog version");
            const size_t early = log.find("\r\nearly 1\r\nsecond early\r\n");
            const size_t later = log.find("\r\nlater\r\n");
            const bool inOrder = header < early && early != std::string::npos && early < later &&
                                 later != std::string::npos;
            std::exit(inOrder ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogDeathTest, LinesBeforeALogThatCannotOpenGoToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The folder does not exist, so InitLog cannot open the file and passes the held lines on to
    // standard error. EXPECT_EXIT matches its last argument against what the child wrote there.
    EXPECT_EXIT(
        {
            QN::Log("config is broken at line %d\n", 3);
            QN::InitLog("/nonexistent-folder/x/test.log", 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "config is broken at line 3");
}

TEST(Log, IndentFunctionsMatchIndentBytes) {
    QNTest::TempDir folder;
    std::string path = (folder.Path() / "test.log").string();
    QN::InitLog(path.c_str(), 0);
    QN::IncreaseLogIndent();
    QN::LogEx(1, "a%c\n", 'b');
    QN::DecreaseLogIndent();
    // One more than the increases: the indent must stop at zero, so c starts in the first column.
    QN::DecreaseLogIndent();
    QN::LogWriteEx(3, "c\n");
    QN::CloseLogFile();
    EXPECT_EQ(QNTest::ReadFile(path), "    ab\r\nc\r\n");
}

TEST(Log, UnwritablePathLogsToNowhere) {
    QN::InitLog("/nonexistent-folder/x/test.log", 0);
    QN::LogWrite("nothing\n");
    EXPECT_STREQ(QN::GetLogFilePath(), "");
    QN::CloseLogFile();
}

TEST(Log, BackslashPathsAreOpened) {
    QNTest::TempDir folder;
    std::string path = folder.Path().string() + "\\test.log";
    QN::InitLog(path.c_str(), QN::SuppressErrorReports);
    QN::LogWrite("x\n");
    // The path is reported as it was given, backslash included, although the file on disk lies
    // under the folder with a normal separator.
    EXPECT_EQ(std::string(QN::GetLogFilePath()), path);
    EXPECT_TRUE(QN::AreErrorReportsSuppressed());
    QN::CloseLogFile();
    EXPECT_EQ(QNTest::ReadFile(folder.Path() / "test.log"), "x\r\n");
    // Flags are replaced by each InitLog, even without a path. This also clears the suppression
    // for later tests.
    QN::InitLog(nullptr, 0);
    EXPECT_FALSE(QN::AreErrorReportsSuppressed());
    QN::CloseLogFile();
}

TEST(Log, ProgramHeaderAndLocalTime) {
    QNTest::TempDir folder;
    std::string path = (folder.Path() / "test.log").string();
    QN::InitLog(path.c_str(), 0);
    QN::LogWrite("start\n");
    QN::LogProgramHeader("Prog", nullptr, nullptr);
    QN::LogProgramHeader("Prog", "Debug", nullptr);
    QN::LogLocalTime();
    QN::CloseLogFile();
    std::string log = QNTest::ReadFile(path);
    // 35 characters: 7 for the start line, 2 for the empty line, 22 for the version text and 4 for
    // the two line ends after it. Without a configuration name there are no brackets.
    EXPECT_EQ(log.substr(0, 35), "start\r\n\r\nProg version 1.00.0001\r\n\r\n");
    EXPECT_NE(log.find("\r\nProg version 1.00.0001 (Debug config)\r\n\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n\r\nLocal time is "), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 7), "...\r\n\r\n");
}

struct VersionCase {
    uint32_t major, minor, build, revision;
    const char* text;
};

// The minor number is padded to two digits and the build to four. Revisions 1 to 26 become the
// letters a to z, 0 adds nothing and anything higher gives a question mark. The last case is cut
// to 15 characters although the buffer has room for 31.
TEST(Log, VersionText) {
    const VersionCase cases[] = {
        {1, 5, 1234, 2, "1.05.1234b"}, {2, 0, 31, 0, "2.00.0031"},   {1, 0, 0, 27, "1.00.0000?"},
        {1, 0, 0, 1, "1.00.0000a"},    {1, 0, 0, 26, "1.00.0000z"}, {0, 0, 0, 0, "0.00.0000"},
        {65535, 65535, 65535, 65535, "65535.65535.655"},
    };
    for (const VersionCase& c : cases) {
        char text[32];
        QN::FormatVersionText(text, sizeof text, c.major, c.minor, c.build, c.revision);
        EXPECT_STREQ(text, c.text);
    }
    char version[32];
    QN::GetVersionString(version, sizeof version);
    EXPECT_STREQ(version, "1.00.0001");
    // Room for three characters and the terminator, so the text is cut and still terminated.
    char small[4];
    QN::GetVersionString(small, sizeof small);
    EXPECT_STREQ(small, "1.0");
}

TEST(Log, ModuleFileNameIsTheTestBinary) {
    char path[1024];
    QN::GetModuleFileName(path, sizeof path);
    EXPECT_NE(std::string(path).find("test_core"), std::string::npos) << path;
    // A path that does not fit gives an empty text and not a cut one, unlike the version string
    // above.
    char tiny[4];
    QN::GetModuleFileName(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "");
}

constexpr const char* ProductKey = "Software\\Quarnel\\The Dorvains - Ashgrove";

// Redirects registry reads to a folder of its own through QN_REGISTRY_DIR. googletest builds a new
// fixture for each test, so every test starts without a LocalMachine.reg and writes only the
// values it needs.
class LogRegistry : public ::testing::Test {
protected:
    void SetUp() override { setenv("QN_REGISTRY_DIR", m_registry.Path().c_str(), 1); }
    void TearDown() override { unsetenv("QN_REGISTRY_DIR"); }
    void WriteMachine(const std::string& body) {
        m_registry.WriteFile("LocalMachine.reg", "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n" + body);
    }

    QNTest::TempDir m_registry;
};

// Any nonzero number sets bit 0 and zero clears it, while the other bits pass through: 6 with the
// value 2 becomes 7, and 7 with the value 0 becomes 6. A missing value or one of type string
// leaves the flags as they came.
TEST_F(LogRegistry, SuppressErrorReportsReplacesBitZeroOnly) {
    EXPECT_EQ(QN::ReadSuppressErrorReports(ProductKey, 6), 6u);
    WriteMachine("\"SuppressErrorReportsEx\"=dword:00000002\n");
    EXPECT_EQ(QN::ReadSuppressErrorReports(ProductKey, 6), 7u);
    WriteMachine("\"SuppressErrorReportsEx\"=dword:00000000\n");
    EXPECT_EQ(QN::ReadSuppressErrorReports(ProductKey, 7), 6u);
    WriteMachine("\"SuppressErrorReportsEx\"=\"1\"\n");
    EXPECT_EQ(QN::ReadSuppressErrorReports(ProductKey, 0), 0u);
}

TEST_F(LogRegistry, DevelopmentMachineNeedsTheKeyOfThisComputersName) {
    QN::InitDevelopmentMachineFlag(ProductKey);
    EXPECT_FALSE(QN::IsDevelopmentMachine());

    char name[256] = {};
    // One byte less than the buffer, which is zeroed, so the name is terminated even if
    // gethostname cuts it.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    char value[64];
    std::snprintf(value, sizeof value, "\"DevelopmentMachine\"=dword:%08x\n", QN::DevelopmentMachineKey(name));
    WriteMachine(value);
    QN::InitDevelopmentMachineFlag(ProductKey);
    EXPECT_TRUE(QN::IsDevelopmentMachine());

    // Off by one, the key must be refused, and the flag set by the previous call must go back to
    // false.
    std::snprintf(value, sizeof value, "\"DevelopmentMachine\"=dword:%08x\n", QN::DevelopmentMachineKey(name) + 1);
    WriteMachine(value);
    QN::InitDevelopmentMachineFlag(ProductKey);
    EXPECT_FALSE(QN::IsDevelopmentMachine());
}

TEST(Log, DevelopmentMachineKeyIgnoresCase) {
    EXPECT_EQ(QN::DevelopmentMachineKey("BuildHost"), QN::DevelopmentMachineKey("buildhost"));
    EXPECT_NE(QN::DevelopmentMachineKey("buildhost"), QN::DevelopmentMachineKey("buildhost2"));
    EXPECT_EQ(QN::DevelopmentMachineKey(""), 2166136261u);
}

}  // namespace
