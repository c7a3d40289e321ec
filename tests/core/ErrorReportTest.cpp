/*
 * Drives the error reporting from the log block to the separate report tool. ReportDebugError
 * writes a block to the log and, unless the log was opened with the suppress flag, adds a stack
 * dump, writes a dump file and shows a message box, whose text is caught on stderr.
 * StartErrorReport hands the collected files to a tool, here a script that records its arguments.
 * The fixture gives each of its tests a folder for log and dumps; the last test runs the tool of
 * the build as a child process.
 */
#include "core/ErrorReport.h"

#include "ErrorReportTestTools.h"
#include "core/CrashReporter.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using QNTest::ReadFile;
using QNTest::TempDir;

// The log text with CR LF turned into LF, the report dates into "DATE" and
// without leading empty lines (whether one comes depends on what was logged before).
std::string LogText(const std::filesystem::path& path) {
    std::string text = std::regex_replace(ReadFile(path), std::regex("\r\n"), "\n");
    // A text of newlines alone has no other character to find, and erasing up to npos then empties
    // it.
    text.erase(0, text.find_first_not_of('\n'));
    return std::regex_replace(text, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})"), "DATE");
}

// The game tree of this build: QN_GAME_DIR, else "game" in the build folder
// three levels above this test program (build/tests/core/test_core).
std::string GameDir() {
    if (const char* dir = std::getenv("QN_GAME_DIR"))
        return dir;
    // Each parent_path drops one part: build/tests/core/test_core becomes build/tests/core, then
    // build/tests, then build.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "game")
        .string();
}

class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override {
        // With SDL's dummy driver no window opens, so the tests run without a display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        QN::SetErrorAdditionalInfo("");
        QN::SetMiniDumpLocation(m_dir.Path().c_str(), "MiniDump");
    }
    void TearDown() override {
        QN::CloseLogFile();
        QN::SetErrorAdditionalInfo("");
    }
    std::string Log() const { return LogText(m_dir.Path() / "test.log"); }

    TempDir m_dir;
};

// One call of ReportDebugError and what it has to leave behind. Texts that are null drop their
// lines from the block; an empty error text keeps its line in the log but not in the box.
struct ReportCase {
    const char* name;
    uint32_t flags;
    const char* file;
    uint32_t line;
    const char* expression;
    const char* error;
    const char* additionalInfo;
    const char* log;     // what the report writes to the log
    // An expression that stands alone is shown without its label; with an error text beside it
    // each part gets a labelled line, as in the case named "everything".
    const char* dialog;  // the message box text
};

const ReportCase ReportCases[] = {
    {"null assertion", 0, nullptr, 0, nullptr, nullptr, "",
     "[ DATE ] ERROR: ASSERTION FAILED!\n\n", "Expression: <NULL>"},
    {"null debug error", 1, nullptr, 0, nullptr, nullptr, "",
     "[ DATE ] ERROR: DEBUG ERROR!\n\n", ""},
    {"assertion with place", 0, "a.cpp", 12, "x > 0", nullptr, "",
     "[ DATE ] ERROR: ASSERTION FAILED!\n\n    Expression: x > 0\n\n    File: a.cpp\n    Line: 12\n\n", "x > 0"},
    {"error text without expression", 1, "b.cpp", 7, nullptr, "bad turn", "",
     "[ DATE ] ERROR: DEBUG ERROR!\n\n    Error: bad turn\n\n    File: b.cpp\n    Line: 7\n\n",
     "Error: bad turn"},
    {"everything", 1, "c.cpp", 3, "p != 0", "no player", "map m1",
     "[ DATE ] ERROR: DEBUG ERROR!\n\n    Expression: p != 0\n    Error: no player\n"
     "    Additional info: map m1\n\n    File: c.cpp\n    Line: 3\n\n",
     "Expression: p != 0\nError: no player\nAdditional info: map m1"},
    {"empty error text", 0, nullptr, 0, "e", "", "",
     "[ DATE ] ERROR: ASSERTION FAILED!\n\n    Expression: e\n    Error: \n\n", "e"},
};

TEST_F(ErrorReport, DebugErrorLogsTheBlockAndShowsTheBox) {
    for (const ReportCase& c : ReportCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Suppressed: the block alone.
        QN::InitLog((dir.Path() / "suppressed.log").c_str(), QN::SuppressErrorReports);
        QN::SetErrorAdditionalInfo(c.additionalInfo);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(QN::ReportDebugError(c.flags, c.file, c.line, c.expression, c.error));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(LogText(dir.Path() / "suppressed.log"), c.log);

        // Not suppressed: the block, then the stack dump and the dump file, and the box.
        QN::InitLog((dir.Path() / "case.log").c_str(), 0);
        QN::SetErrorAdditionalInfo(c.additionalInfo);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(QN::ReportDebugError(c.flags, c.file, c.line, c.expression, c.error));
        std::string shown = testing::internal::GetCapturedStderr();
        QN::CloseLogFile();
        std::string log = LogText(dir.Path() / "case.log");
        // Stack frames can differ between builds and machines, so only the start is compared: the
        // same block and then the heading of the dump.
        EXPECT_TRUE(log.starts_with(std::string(c.log) + "    Stack dump:\n")) << log;
        EXPECT_EQ(shown, std::string("Error: ") + c.dialog + "\n");
    }
}

TEST_F(ErrorReport, SuppressedReportStillLogsButStartsAndShowsNothing) {
    std::filesystem::path argsFile = m_dir.Path() / "tool-args.txt";
    QN::SetErrorReportToolPath(QNTest::WriteFakeReportTool(m_dir, argsFile).c_str());
    // The development key of the machine's registry sets the flag the log is opened with.
    TempDir registry;
    registry.WriteFile("LocalMachine.reg",
                       "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n"
                       "\"SuppressErrorReportsEx\"=dword:00000001\n");
    setenv("QN_REGISTRY_DIR", registry.Path().c_str(), 1);
    // The key is passed without its Development part, yet the flag stored beneath that part is
    // found.
    uint32_t flags = QN::ReadSuppressErrorReports("Software\\Quarnel\\The Dorvains - Ashgrove", 0);
    // Unset at once so that later tests do not read the temporary registry.
    unsetenv("QN_REGISTRY_DIR");
    EXPECT_EQ(flags, QN::SuppressErrorReports);
    QN::InitLog((m_dir.Path() / "test.log").c_str(), flags);

    testing::internal::CaptureStderr();
    QN::ReportDebugError(0, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_NE(Log().find("ERROR: ASSERTION FAILED!"), std::string::npos);
    EXPECT_EQ(Log().find("Stack dump"), std::string::npos);
    // A tool started by mistake would run beside this process; the pause gives it time to write
    // its arguments.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(argsFile));
    // SetUp sends dumps to this folder, so one written despite the flag would be found here.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        EXPECT_NE(entry.path().extension(), ".dmp") << entry.path();
}

TEST_F(ErrorReport, AssertionDumpsTheStackAndWritesADump) {
    QN::InstallCrashHandler();
    testing::internal::CaptureStderr();
    QN::ReportDebugError(0, "d.cpp", 5, "ok", nullptr);
    testing::internal::GetCapturedStderr();

    std::string log = Log();
    EXPECT_NE(log.find("    Stack dump:\n\n      "), std::string::npos) << log;
    EXPECT_NE(log.find("    Minidump successfully written.\n"), std::string::npos) << log;
    int dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        dumps += entry.path().filename().string().starts_with("MiniDump_") && entry.path().extension() == ".dmp";
    EXPECT_EQ(dumps, 1);
}

TEST_F(ErrorReport, ToolStartsOnceWithSeparateArguments) {
    std::filesystem::path argsFile = m_dir.Path() / "tool-args.txt";
    QN::SetErrorReportToolPath(QNTest::WriteFakeReportTool(m_dir, argsFile).c_str());
    QN::SetErrorReportArguments("The Title", "Dorvains5", "1.00.0001");
    // More files than the list holds: the log stays first, the newest come last.
    for (int i = 0; i < 80; ++i)
        QN::AddErrorReportFile((m_dir.Path() / ("MiniDump_" + std::to_string(i) + ".dmp")).c_str());
    // A shell would split this path at its spaces and replace the quotes and $HOME, so it arrives
    // unchanged only if it is passed as one argument of its own.
    const char* odd = "/tmp/a folder/with \"quotes\" and $HOME.log";
    QN::AddErrorReportFile(odd);

    EXPECT_TRUE(QN::StartErrorReport());
    testing::internal::CaptureStderr();
    // The first start is remembered: a second call returns false and shows its complaint in the
    // box.
    EXPECT_FALSE(QN::StartErrorReport());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: StartErrorReport is called a second Time\n");

    auto starts = QNTest::WaitForToolStarts(argsFile);
    ASSERT_EQ(starts.size(), 1u);
    const std::vector<std::string>& args = starts[0];
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[0], "The Title");
    EXPECT_EQ(args[1], "Dorvains5");
    EXPECT_EQ(args[2], "1.00.0001");
    EXPECT_TRUE(args[3].ends_with(".log")) << args[3];
    // Three texts and 64 files. The loop and the odd path alone add 81, so some dumps must have
    // dropped out, while the log in args[3] stayed.
    EXPECT_EQ(args.size(), 3u + 64u);
    EXPECT_EQ(args[args.size() - 2], (m_dir.Path() / "MiniDump_79.dmp").string());
    EXPECT_EQ(args.back(), odd);
}

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F to share one, and
// ErrorReport is the fixture above.
TEST(ErrorReportTool, TellsWhereTheReportLies) {
    TempDir dir;
    // A user folder with a name that is not ASCII: the path must come out as its bytes.
    std::filesystem::path log = dir.WriteFile("M\xc3\xbcller/game.log", "log");
    // Named but not created, so the tool has to mark it as missing.
    std::filesystem::path missing = dir.Path() / "MiniDump_gone.dmp";
    std::filesystem::path output = dir.Path() / "stderr.txt";
    std::string tool = GameDir() + "/Support/QNErrorReport";
    const char* args[] = {tool.c_str(), "Dorvains", "Dorvains5", "1.00.0001", log.c_str(), missing.c_str(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the output file as descriptor 2 in the child only; the stderr of the test itself stays
    // as it is.
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Set before the start, since the child gets its environment from environ.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char**>(args), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string text = ReadFile(output);
    EXPECT_NE(text.find("Dorvains (Dorvains5, version 1.00.0001) has ended because of an error."), std::string::npos)
        << text;
    EXPECT_NE(text.find("  " + log.string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  " + missing.string() + " (missing)\n"), std::string::npos) << text;
}

}  // namespace
