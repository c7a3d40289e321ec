/*
 * Runs the real game program in a temporary home and judges it from outside, by exit code,
 * standard error and the log files it leaves. Most runs set a frame limit so that the game ends by
 * itself. Tests that need a damaged or moved game tree work on a copy, which leaves the shared
 * tree as it was for the others. The fatal-exception cases call the entry's handler directly
 * instead, in a death-test child, because they end their process; parent and child share only the
 * log file.
 */
#include "Main/GameProcess.h"
#include "support/TempDir.h"
#include "tools/qna/QnaWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// The executable lies in the bin folder of the game tree, so the tree's root is two levels up.
fs::path GameFolder() {
    return CGameProcess::Executable().parent_path().parent_path();
}

fs::path LogFolder(const QNTest::TempDir& home) {
    return home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
}

// Lists everything in the log folder, not just logs, in no particular order. A folder that does
// not exist gives an empty list instead of an exception, which the tests rely on while waiting for
// the first log and when no log may be written.
std::vector<fs::path> Logs(const QNTest::TempDir& home) {
    std::vector<fs::path> logs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(LogFolder(home), error))
        logs.push_back(entry.path());
    return logs;
}

TEST(Entry, NormalRunWritesDatedLogWithHeaderAndClosingLine) {
    QNTest::TempDir home;
    CGameProcess game(home.Path());
    game.SetEnv("QN_QUIT_AFTER_FRAMES", "2");
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), GameFolder()));
    EXPECT_EQ(game.Wait(), 0) << game.Stderr();

    std::vector<fs::path> logs = Logs(home);
    ASSERT_EQ(logs.size(), 1u);
    std::string name = logs[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(DorvainsAshgrove_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)"))) << name;
    std::string log = QNTest::ReadFile(logs[0]);
    EXPECT_NE(log.find("THE DORVAINS - Ashgrove version 1.00.0001\r\n"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(Local time is \d\d:\d\d:\d\d\.\.\.\r\n)"))) << log;
    EXPECT_NE(log.find("The selected language is \"en\".\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("The current directory is \"" + GameFolder().string() + "\".\r\n"), std::string::npos) << log;
    size_t closing = log.find("The program is exiting correctly\r\n");
    ASSERT_NE(closing, std::string::npos) << log;
    // The closing line is 32 characters plus CR and LF, 34 in all, so this demands that nothing is
    // written after it.
    EXPECT_EQ(closing + 34, log.size());
}

TEST(Entry, BrokenLanguageFileIsNamedWithItsLineInTheLogOfThatRun) {
    QNTest::TempDir home;
    const fs::path game = home.Path() / "game";
    // The run gets its own copy of the tree because a broken archive is added to it below.
    fs::copy(GameFolder(), game, fs::copy_options::recursive);
    QnaTool::SInputEntry entry;
    entry.path = "config/language.xml";
    entry.data = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n <Language>de</Lang>\r\n</root>\r\n";
    const std::vector<uint8_t> bytes = QnaTool::BuildArchive({entry}, QnaTool::SPackOptions());
    home.WriteFile("game/base/lang.qna", std::string(bytes.begin(), bytes.end()));
    CGameProcess run(home.Path());
    run.SetEnv("QN_QUIT_AFTER_FRAMES", "1");
    ASSERT_TRUE(run.Start(game / "bin" / "DorvainsAshgrove", game));
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();

    const std::vector<fs::path> logs = Logs(home);
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = QNTest::ReadFile(logs[0]);
    const size_t header = log.find("THE DORVAINS - Ashgrove version");
    const size_t error = log.find("XML error in \"config\\language.xml\", line 3");
    EXPECT_NE(error, std::string::npos) << log;
    // The error must come after the header, which shows that it went into the log opened by this
    // run. Were the header missing, its position would be npos and this check would fail too.
    EXPECT_LT(header, error) << log;
    EXPECT_NE(log.find("the language defaults are used"), std::string::npos) << log;
    EXPECT_NE(log.find("The selected language is \"en\"."), std::string::npos) << log;
}

TEST(Entry, KeepsTheTenNewestLogs) {
    QNTest::TempDir home;
    fs::create_directories(LogFolder(home));
    // The old logs are dated from a day ago, one minute apart in the order of their names, so
    // oldest by name and oldest by file time mean the same file.
    auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int i = 0; i < 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "DorvainsAshgrove_2020-01-01_00-00-%02d.log", i);
        fs::path path = home.WriteFile(fs::relative(LogFolder(home) / name, home.Path()).string(), "old");
        fs::last_write_time(path, past + std::chrono::minutes(i));
    }
    fs::path other = home.WriteFile(fs::relative(LogFolder(home) / "notes.txt", home.Path()).string(), "keep");
    // The unrelated file is older than every log, so a clean-up that looked at age alone would
    // delete it first.
    fs::last_write_time(other, past - std::chrono::hours(1));

    CGameProcess game(home.Path());
    game.SetEnv("QN_QUIT_AFTER_FRAMES", "1");
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), GameFolder()));
    EXPECT_EQ(game.Wait(), 0) << game.Stderr();

    // Twelve old logs and the one of this run make 13, so the three oldest, 00 to 02, have to go
    // and 03 is the oldest one kept.
    EXPECT_EQ(Logs(home).size(), 11u);  // ten logs and the unrelated file
    EXPECT_TRUE(fs::exists(other));
    for (int i = 0; i < 3; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "DorvainsAshgrove_2020-01-01_00-00-%02d.log", i);
        EXPECT_FALSE(fs::exists(LogFolder(home) / name)) << name;
    }
    EXPECT_TRUE(fs::exists(LogFolder(home) / "DorvainsAshgrove_2020-01-01_00-00-03.log"));
}

TEST(Entry, SecondInstanceExitsWithOneAndWritesNoLog) {
    QNTest::TempDir home;
    CGameProcess first(home.Path());
    // No frame limit is set here: the first game has to keep running until the signal below ends
    // it.
    ASSERT_TRUE(first.Start(CGameProcess::Executable(), GameFolder()));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The first log shows that the first game has got far enough to be found by a second one. The
    // deadline of 60 seconds keeps a game that never writes one from hanging the test.
    while (Logs(home).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Logs(home).size(), 1u) << first.Stderr();
    // Log names are exact to the second. Waiting more than one second gives a log wrongly written
    // by the second game a name of its own, so that the count below would show it instead of
    // hiding it in the same file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    CGameProcess second(home.Path());
    ASSERT_TRUE(second.Start(CGameProcess::Executable(), GameFolder()));
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_EQ(Logs(home).size(), 1u);

    // A termination signal closes the game like its window's close button.
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0) << first.Stderr();
    std::string log = QNTest::ReadFile(Logs(home).at(0));
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos);
}

// A locale given through LANG and the message text that has to appear for it.
struct NoDataFolderCase {
    const char* lang;
    const char* text;
};

// Found by GoogleTest through the argument's namespace; it names the case by its locale in failure
// output instead of printing raw bytes.
void PrintTo(const NoDataFolderCase& value, std::ostream* out) {
    *out << value.lang;
}

class EntryWithoutDataFolder : public ::testing::TestWithParam<NoDataFolderCase> {};

TEST_P(EntryWithoutDataFolder, ShowsErrDataDirNotFoundAndExitsWithOne) {
    QNTest::TempDir home;
    fs::path executable = home.Path() / "elsewhere" / "DorvainsAshgrove";
    fs::create_directories(executable.parent_path());
    // Only the program is copied, without the base folder and the rest of the tree, so there is no
    // game data around it to find.
    fs::copy_file(CGameProcess::Executable(), executable);
    CGameProcess game(home.Path());
    game.SetEnv("LANG", GetParam().lang);
    game.SetEnv("QN_QUIT_AFTER_FRAMES", "1");
    ASSERT_TRUE(game.Start(executable, home.Path()));
    EXPECT_EQ(game.Wait(), 1);
    EXPECT_NE(game.Stderr().find(std::string("DorvainsAshgrove - Fatal error: ") + GetParam().text), std::string::npos)
        << game.Stderr();
    // The program gives up before it opens a log, so the message on standard error is the only
    // trace of the failure.
    EXPECT_TRUE(Logs(home).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, EntryWithoutDataFolder,
    ::testing::Values(NoDataFolderCase{"C", "THE DORVAINS - Ashgrove data folder could not be found!"},
                      NoDataFolderCase{"en_GB.UTF-8", "THE DORVAINS - Ashgrove data folder could not be found!"},
                      NoDataFolderCase{"de_DE.UTF-8",
                                       "DIE DORVAIN - Ashgrove Datenverzeichnis konnte nicht gefunden werden!"}),
    [](const ::testing::TestParamInfo<NoDataFolderCase>& info) { return "Locale" + std::to_string(info.index); });

}  // namespace

namespace {

TEST(Entry, WithoutDocumentsFolderUsesFoldersBelowTheDataFolder) {
    QNTest::TempDir home;
    fs::path game = home.Path() / "game";
    fs::copy(GameFolder(), game, fs::copy_options::recursive);
    CGameProcess run(home.Path());
    // With both variables empty there is no documents folder to use, so saves, replays and the log
    // have to end up below the copied tree.
    run.SetEnv("HOME", "");
    run.SetEnv("XDG_DOCUMENTS_DIR", "");
    run.SetEnv("QN_QUIT_AFTER_FRAMES", "1");
    // The working directory is the home and not the game folder, so the data folder has to be
    // found from the program's own place.
    ASSERT_TRUE(run.Start(game / "bin" / "DorvainsAshgrove", home.Path()));
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_TRUE(fs::is_directory(game / "User" / "SaveGames"));
    EXPECT_TRUE(fs::is_directory(game / "Temp" / "Replays"));
    // Logs() looks below the documents folder and would find nothing here; in this case the log
    // lies directly in the game folder.
    int logs = 0;
    for (const auto& entry : fs::directory_iterator(game))
        if (entry.path().extension() == ".log") {
            ++logs;
            EXPECT_NE(QNTest::ReadFile(entry.path()).find("The program is exiting correctly"), std::string::npos);
        }
    EXPECT_EQ(logs, 1);
}

}  // namespace

namespace {

TEST(Entry, FailedWindowEndsWithFailureCodeAndNoClosingLine) {
    QNTest::TempDir home;
    CGameProcess game(home.Path());
    // SDL cannot start a video driver it does not know, which makes the window fail after the log
    // has been opened.
    game.SetEnv("SDL_VIDEODRIVER", "no-such-driver");
    game.SetEnv("QN_QUIT_AFTER_FRAMES", "1");
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), GameFolder()));
    EXPECT_EQ(game.Wait(), 2) << game.Stderr();
    std::vector<fs::path> logs = Logs(home);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(QNTest::ReadFile(logs[0]).find("The program is exiting correctly"), std::string::npos);
}

}  // namespace

#include "Main/Entry.h"
#include "Main/ProgramState.h"
#include "core/ErrorReport.h"
#include "core/Exception.h"
#include "core/Log.h"

#include <stdexcept>
#include <unistd.h>

namespace {

// An exception that escapes the start-up: how it is thrown, whether the
// error-report tool can be started, and what the log and the box show.
struct FatalExceptionCase {
    const char* name;
    // A plain function pointer is enough, because the lambdas that throw capture nothing.
    void (*raise)();
    bool toolStarts;
    // Set when the step has already begun to shut down before it throws; the handler must then not
    // shut down a second time.
    bool afterShutDown;
    const char* className;
    const char* message;
};

void PrintTo(const FatalExceptionCase& value, std::ostream* out) {
    *out << value.name;
}

// The dying child runs the test again: both name the log by the parent's id.
fs::path FatalLogPath(const char* name) {
    pid_t parent = ::testing::internal::InDeathTestChild() ? getppid() : getpid();
    return fs::temp_directory_path() / ("qntest-fatal-" + std::to_string(parent) + "-" + name + ".log");
}

// Runs one case to the end of the process, so it may only be called in a death-test child. Both
// the step and the shut-down callback count into shutDowns, and the exit code is the handler's
// only if the count is exactly 1. For AfterTheShutDownStarted the step counts 1 and the callback
// must stay out; a second call would give 2 and end with 100, which the parent reports as a wrong
// code.
void RunFatalCase(const FatalExceptionCase& c) {
    // /bin/true stands for a tool that starts; the other path does not exist, so starting it
    // fails.
    QN::SetErrorReportToolPath(c.toolStarts ? "/bin/true" : "/nonexistent/QNErrorReport");
    QN::InitLog(FatalLogPath(c.name).c_str(), 0);
    int shutDowns = 0;
    int code = Framework::RunWithFatalErrorHandler(
        [&](bool& shutDownReached) {
            if (c.afterShutDown) {
                shutDownReached = true;
                ++shutDowns;
                QN::LogWrite("The program is exiting correctly\n");
            }
            c.raise();
            return 0;
        },
        [&] {
            ++shutDowns;
            QN::LogWrite("The program is exiting correctly\n");
            QN::CloseLogFile();
        });
    std::exit(shutDowns == 1 ? code : 100);
}

class EntryFatalException : public ::testing::TestWithParam<FatalExceptionCase> {};

TEST_P(EntryFatalException, LogsTheBlockReportsAndEndsWithFailureCode) {
    // This style starts the test program anew for the child, so the child has its own log and
    // error-report state instead of a copy of the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const FatalExceptionCase& c = GetParam();
    fs::path path = FatalLogPath(c.name);
    // Without the tool the message goes to a box (standard error when headless);
    // with it no box is shown.
    std::string box = c.toolStarts ? "^$" : std::string("Fatal error: ") + c.message;
    EXPECT_EXIT(RunFatalCase(c), ::testing::ExitedWithCode(Framework::ExitFailed), box);
    std::string log = QNTest::ReadFile(path);
    fs::remove(path);
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[ \d{4}/\d\d/\d\d \d\d:\d\d:\d\d \] ERROR: FATAL ERROR!\r\n\r\n)")))
        << log;
    size_t block = log.find(std::string("    C++ Exception: ") + c.className + "\r\n    Error: " + c.message + "\r\n");
    EXPECT_NE(block, std::string::npos) << log;
    size_t closing = log.find("The program is exiting correctly");
    ASSERT_NE(closing, std::string::npos) << log;
    // Normally the block is logged first and the shut-down then writes the closing line. When the
    // step had already written that line before it threw, the order is reversed.
    EXPECT_EQ(closing < block, c.afterShutDown) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryFatalException,
    ::testing::Values(
        FatalExceptionCase{"CoreExceptionWithoutTool", [] { throw QN::CMessageException("Broken data!"); }, false,
                           false, "QN::CMessageException", "Broken data!"},
        FatalExceptionCase{"CoreExceptionWithTool", [] { throw QN::CMessageException("Broken data!"); }, true, false,
                           "QN::CMessageException", "Broken data!"},
        FatalExceptionCase{"StdExceptionWithoutText", [] { throw std::runtime_error(""); }, false, false,
                           "std::runtime_error", "Unknown error!"},
        FatalExceptionCase{"AfterTheShutDownStarted", [] { throw std::logic_error("late"); }, true, true,
                           "std::logic_error", "late"}),
    [](const ::testing::TestParamInfo<FatalExceptionCase>& info) { return info.param.name; });

// Without an exception the handler passes the step's code through, here 7, and does not call the
// shut-down, which is then the step's own business.
TEST(EntryFatalException, NoExceptionAnswersTheStepsCode) {
    int shutDowns = 0;
    EXPECT_EQ(Framework::RunWithFatalErrorHandler([](bool&) { return 7; }, [&] { ++shutDowns; }), 7);
    EXPECT_EQ(shutDowns, 0);
}

}  // namespace

namespace {

// A required archive that is missing makes the mounts throw: the entry logs the
// fatal error block, starts the error-report tool of the game tree instead of
// showing a box, shuts down and ends with the failure code.
TEST(Entry, FatalExceptionInTheStartUpIsLoggedAndFails) {
    QNTest::TempDir home;
    fs::path game = home.Path() / "game";
    fs::copy(GameFolder(), game, fs::copy_options::recursive);
    fs::remove(game / "base" / "data.qna");
    CGameProcess run(home.Path());
    run.SetEnv("QN_QUIT_AFTER_FRAMES", "1");
    ASSERT_TRUE(run.Start(game / "bin" / "DorvainsAshgrove", game));
    EXPECT_EQ(run.Wait(), Framework::ExitFailed) << run.Stderr();
    // The tool of the copied tree starts, so the message must not appear on standard error as
    // well.
    EXPECT_EQ(run.Stderr().find("Fatal error"), std::string::npos) << run.Stderr();

    std::vector<fs::path> logs = Logs(home);
    ASSERT_EQ(logs.size(), 1u);
    std::string log = QNTest::ReadFile(logs[0]);
    // The searches below begin at this position, so they also prove the order: the block first,
    // then its error text and the closing line.
    size_t block = log.find("] ERROR: FATAL ERROR!\r\n\r\n    C++ Exception: QN::");
    ASSERT_NE(block, std::string::npos) << log;
    EXPECT_NE(log.find("    Error: ", block), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly\r\n", block), std::string::npos) << log;
}

}  // namespace
