/*
 * Checks the fatal-error path piece by piece: finding a text by its key in the user's language,
 * throwing it, showing it and logging it as a block. What is fixed once per process or ends the
 * process is checked in a death-test child, which starts as a fresh program. The parent then sees
 * only the exit code and, for the pure virtual call, the log left behind.
 */
#include "Main/FatalError.h"
#include "Main/ProgramState.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "platform/os/win32/PureCall.h"
#include "platform/os/win32/SystemInfo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <unistd.h>
#include <string>

namespace {

struct TextCase {
    const char* key;
    bool found;
    const char* text;
};

// LC_ALL and LC_MESSAGES take precedence over LANG in POSIX, so both are removed to let LANG
// decide.
void SetLanguage(const char* lang) {
    setenv("LANG", lang, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

TEST(FatalError, ErrorTextsInEnglish) {
    SetLanguage("C");
    // The language stays as first worked out in this process, so the comparisons below make sense
    // only if that was English.
    ASSERT_FALSE(Framework::IsFatalErrorLanguageGerman());
    const TextCase cases[] = {
        {"ErrRwEngineOpenFailed", true, "Unable to initialize graphics engine!"},
        {"ErrDataDirNotFound", true, "THE DORVAINS - Ashgrove data folder could not be found!"},
        {"ErrDX9.0cRequired", true, "THE DORVAINS - Ashgrove requires DirectX 9.0c or higher!"},
        {"ErrNoValidVideoMode", true, "Unable to find valid video mode!"},
        {"errrwengineopenfailed", false, "Unknown error (errrwengineopenfailed)!"},
        {"ErrUnknown", false, "Unknown error (ErrUnknown)!"},
        {"", false, "Unknown error!"},
        {nullptr, false, "Unknown error!"},
    };
    // Keys are compared with regard to case, and an unknown key is named in the text. An empty or
    // null key gives the short text without brackets.
    for (const TextCase& c : cases) {
        char text[2048];
        EXPECT_EQ(Framework::GetErrorText(text, sizeof text, c.key), c.found) << (c.key ? c.key : "(null)");
        EXPECT_STREQ(text, c.text);
    }
    // Seven characters and the terminating zero fit into eight bytes, so "Unable to find..." is
    // cut to "Unable ". The result is still true, as it tells whether the key was found and not
    // whether the text fitted.
    char small[8];
    EXPECT_TRUE(Framework::GetErrorText(small, sizeof small, "ErrNoValidVideoMode"));
    EXPECT_STREQ(small, "Unable ");
}

// Answers with one value because the child can report to the parent only through its exit code.
// The expected text holds the u umlaut as the single byte FC, not as UTF-8.
bool GermanTextsShown() {
    char unknown[64];
    char mode[128];
    return Framework::IsFatalErrorLanguageGerman() && !Framework::GetErrorText(unknown, sizeof unknown, nullptr) &&
           std::string(unknown) == "Unbekannter Fehler!" &&
           Framework::GetErrorText(mode, sizeof mode, "ErrNoValidVideoMode") &&
           std::string(mode) == "Es konnte kein g\xFCltiger Videomodus gefunden werden!";
}

// The language is worked out once per process: check German in a fresh one.
TEST(FatalError, ErrorTextsInGerman) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetLanguage("de_DE.UTF-8");
    EXPECT_EXIT(std::exit(GermanTextsShown() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(FatalError, ThrowCarriesTheText) {
    try {
        Framework::ThrowFatalError("ErrNoValidVideoMode");
        FAIL();
    } catch (const QN::CException& exception) {
        char text[256];
        EXPECT_TRUE(exception.GetMessage(text, sizeof text));
        EXPECT_STREQ(text, "Unable to find valid video mode!");
        EXPECT_EQ(exception.SourceFile(), nullptr);
        EXPECT_EQ(exception.Line(), 0u);
    }
}

TEST(FatalError, ShownOnStandardErrorWhenHeadless) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::testing::internal::CaptureStderr();
    // A null message is shown as the unknown error instead of being an error itself.
    EXPECT_EQ(Framework::ShowFatalError(nullptr), 1);
    Framework::ShowFatalError("Broken!");
    std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "test_main - Fatal error: Unknown error!\ntest_main - Fatal error: Broken!\n");
}

}  // namespace

namespace {

TEST(FatalError, BlockInTheLog) {
    QNTest::TempDir folder;
    std::string path = (folder.Path() / "fatal.log").string();
    QN::InitLog(path.c_str(), 0);
    QN::LogWrite("x\n");
    Framework::LogFatalErrorBlock("QN::CMessageException", "Unable to find valid video mode!");
    Framework::LogFatalErrorBlock("", "Unknown error!");
    QN::LogWrite("after\n");
    // The log is closed before it is read, so that everything written is in the file.
    QN::CloseLogFile();
    std::string log = QNTest::ReadFile(path);
    EXPECT_TRUE(std::regex_search(
        log, std::regex("x\r\n\r\n\\[ \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\] ERROR: FATAL ERROR!\r\n\r\n"
                        "    C\\+\\+ Exception: QN::CMessageException\r\n"
                        "    Error: Unable to find valid video mode!\r\n\r\n")))
        << log;
    // An empty class name is logged as <NULL>. The next line follows the error text directly: a
    // block begins with an empty line but does not end with one, so the empty line after the first
    // block belongs to the second.
    EXPECT_NE(log.find("    C++ Exception: <NULL>\r\n    Error: Unknown error!\r\nafter\r\n"), std::string::npos) << log;
}

struct PureBase {
    // While this constructor runs the object is still a PureBase, so the override in PureDerived
    // is not in effect yet. Going through CallPure makes it an ordinary virtual call, which
    // reaches the pure virtual handler.
    PureBase() { CallPure(); }
    virtual ~PureBase() = default;
    void CallPure() { Pure(); }
    virtual void Pure() = 0;
};

struct PureDerived : PureBase {
    void Pure() override {}
};

void CallPureVirtual(const std::string& logPath) {
    QN::InitLog(logPath.c_str(), 0);
    Win32::SetPureCallHandler(Framework::PureCallHandler);
    // Constructing the object is the whole test: the base constructor makes the pure call, so the
    // handler has to be set before this line.
    PureDerived object;
}

TEST(FatalError, PureVirtualCallLogsAndFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again: both name the log by the parent's id.
    pid_t parent = ::testing::internal::InDeathTestChild() ? getppid() : getpid();
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qntest-pure-" + std::to_string(parent) + ".log");
    EXPECT_EXIT(CallPureVirtual(path.string()), ::testing::ExitedWithCode(Framework::ExitFailed), "");
    std::string log = QNTest::ReadFile(path);
    std::filesystem::remove(path);
    // The address differs from run to run, so the text is compared only up to the 0x.
    EXPECT_NE(log.find("Pure Virtual Function Call! The return address to the function where the "
                                          "problem occurred is 0x"),
              std::string::npos);
}

}  // namespace
