/*
 * Exercises the Win32-style calls on Linux: registry files, locale, named mutexes, the documents
 * folder, clock, message queue, windows and child processes. Many tests steer the code through
 * environment variables and may leave them changed, so a test must first set or clear the ones it
 * depends on. The message tests share one queue, which DrainQueue empties beforehand, and
 * CountingProc reports to the window test through two globals. Files are written to temporary
 * folders.
 */
#include "platform/os/win32/Locale.h"
#include "platform/os/win32/MessageQueue.h"
#include "platform/os/win32/NamedMutex.h"
#include "platform/os/win32/Process.h"
#include "platform/os/win32/Registry.h"
#include "platform/os/win32/SystemInfo.h"
#include "platform/os/win32/Window.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace Win32;

class RegistryFile : public ::testing::Test {
protected:
    // Points the registry at this test's own folder, so that no real settings are read; TearDown
    // clears the variable because the folder does not outlive the test.
    void SetUp() override { setenv("QN_REGISTRY_DIR", m_folder.Path().c_str(), 1); }
    void TearDown() override { unsetenv("QN_REGISTRY_DIR"); }

    QNTest::TempDir m_folder;
};

TEST_F(RegistryFile, ParsesTypedValuesOfTheRightKey) {
    // Mixes line endings, stray spaces and escaped quotes with three malformed values: no hex
    // digits, nine digits (more than 32 bits) and a missing closing quote.
    m_folder.WriteFile("LocalMachine.reg",
                       "; comment\r\n"
                       "[A\\B]\r\n"
                       "\"Width\"=dword:00000514\r\n"
                       "  \"Name\" = \"x \\\"y\\\"\"  \r\n"
                       "\"Bad\"=dword:zz\n"
                       "\"TooLong\"=dword:123456789\n"
                       "\"Open\"=\"unterminated\n"
                       "[A\\B\\C]\n"
                       "\"Width\"=dword:00000001\n");
    RegistryValue value;
    // Key and value names match whatever their case. Hexadecimal 514 is 5 * 256 + 20 = 1300.
    ASSERT_TRUE(ReadRegistryValue(RegistryHive::LocalMachine, "a\\b", "WIDTH", value));
    EXPECT_EQ(value.type, REG_DWORD);
    EXPECT_EQ(value.dword, 1300u);
    ASSERT_TRUE(ReadRegistryValue(RegistryHive::LocalMachine, "A\\B", "Name", value));
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.text, "x \"y\"");
    EXPECT_FALSE(ReadRegistryValue(RegistryHive::LocalMachine, "A\\B", "Bad", value));
    EXPECT_FALSE(ReadRegistryValue(RegistryHive::LocalMachine, "A\\B", "TooLong", value));
    EXPECT_FALSE(ReadRegistryValue(RegistryHive::LocalMachine, "A\\B", "Open", value));
    // A occurs only as the start of longer key names, so it has no values of its own.
    EXPECT_FALSE(ReadRegistryValue(RegistryHive::LocalMachine, "A", "Width", value));
    ASSERT_TRUE(ReadRegistryValue(RegistryHive::LocalMachine, "A\\B\\C", "Width", value));
    EXPECT_EQ(value.dword, 1u);
    // Each hive has its own file, and none was written for CurrentUser.
    EXPECT_FALSE(ReadRegistryValue(RegistryHive::CurrentUser, "A\\B", "Width", value));
}

// Each step sets a variable that outranks the ones before: HOME, then XDG_CONFIG_HOME, then
// QN_REGISTRY_DIR, which is used as it stands, with no subfolder added.
TEST(RegistryFolder, FollowsTheVariablesInOrder) {
    setenv("HOME", "/home/someone", 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("QN_REGISTRY_DIR");
    EXPECT_EQ(RegistryFolder(), "/home/someone/.config/dorvainsashgrove");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(RegistryHiveFile(RegistryHive::CurrentUser), "/cfg/dorvainsashgrove/CurrentUser.reg");
    setenv("QN_REGISTRY_DIR", "/reg", 1);
    EXPECT_EQ(RegistryHiveFile(RegistryHive::LocalMachine), "/reg/LocalMachine.reg");
}

// A null variable is left unset; an empty code means that the language call must fail.
struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* code;
    uint16_t langId;
};

// LC_ALL outranks LC_MESSAGES, which outranks LANG. The language ID is German (0x0407) for the
// code "de" and US English (0x0409) for the rest, so "fr_FR.UTF-8" gives "fr" but 0x0409.
TEST(Locale, Iso639LanguageFromTheEnvironment) {
    const LocaleCase cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de", 0x0407}, {nullptr, nullptr, "de", "de", 0x0407},
        {nullptr, nullptr, "en_US.UTF-8", "en", 0x0409}, {nullptr, nullptr, "C", "", 0x0409},
        {nullptr, nullptr, "POSIX", "", 0x0409},         {nullptr, nullptr, nullptr, "", 0x0409},
        {nullptr, nullptr, "deu_DE", "deu", 0x0409},     {nullptr, nullptr, "de_AT@euro", "de", 0x0407},
        {"fr_FR.UTF-8", "de_DE", "de_DE", "fr", 0x0409}, {nullptr, "de_CH.UTF-8", "en_GB", "de", 0x0407},
    };
    for (const LocaleCase& c : cases) {
        auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        // Filled beforehand to show that a failing call still empties the buffer.
        char code[16] = "junk";
        EXPECT_EQ(GetUserIso639Language(code, sizeof code), c.code[0] != 0) << (c.lang ? c.lang : "(unset)");
        EXPECT_STREQ(code, c.code);
        EXPECT_EQ(GetUserDefaultLangID(), c.langId) << (c.lang ? c.lang : "(unset)");
    }
    setenv("LANG", "de_DE", 1);
    // "de" and its terminator need three bytes.
    char tiny[2];
    EXPECT_FALSE(GetUserIso639Language(tiny, sizeof tiny));
}

TEST(NamedMutex, SecondHolderSeesTheFirst) {
    QNTest::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    // Starts as true, so the check below proves that the call wrote to it.
    bool exists = true;
    HANDLE first = CreateNamedMutex("TestMutex", exists);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(exists);
    HANDLE second = CreateNamedMutex("TestMutex", exists);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(exists);
    CloseHandle(second);
    CloseHandle(first);
    // With both handles closed the name is free again, so this call counts as the first holder.
    HANDLE third = CreateNamedMutex("TestMutex", exists);
    EXPECT_FALSE(exists);
    CloseHandle(third);
    EXPECT_EQ(CreateNamedMutex("", exists), nullptr);
}

TEST(DocumentsFolder, FromXdgThenUserDirsThenHome) {
    QNTest::TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(GetDocumentsFolder(), (home.Path() / "Documents").string());
    // Asking for the folder also creates it.
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "Documents"));

    // $HOME inside the quoted value must be expanded.
    home.WriteFile(".config/user-dirs.dirs", "# x\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(GetDocumentsFolder(), (home.Path() / "Dokumente").string());
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "Dokumente"));

    setenv("XDG_DOCUMENTS_DIR", (home.Path() / "a" / "b").c_str(), 1);
    EXPECT_EQ(GetDocumentsFolder(), (home.Path() / "a" / "b").string());

    // A relative path gives an empty result, with no fallback to the user-dirs file that is still
    // there.
    setenv("XDG_DOCUMENTS_DIR", "relative", 1);
    EXPECT_EQ(GetDocumentsFolder(), "");
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    EXPECT_EQ(GetDocumentsFolder(), "");
}

TEST(SystemInfo, ClockAndNames) {
    int64_t frequency = 0, first = 0, second = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(frequency));
    EXPECT_GT(frequency, 0);
    QueryPerformanceCounter(first);
    Sleep(2);
    QueryPerformanceCounter(second);
    // Two milliseconds in counter ticks: at a frequency of 1,000,000,000 that is 2,000,000.
    EXPECT_GE(second - first, frequency / 1000 * 2);
    EXPECT_NE(GetModuleFileName().find("test_platform"), std::string::npos);
    EXPECT_FALSE(GetComputerName().empty());
    SYSTEMTIME now = GetLocalTime();
    EXPECT_GE(now.wYear, 2024);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
}

int g_calls = 0;
UINT g_lastMessage = 0;

// The 42 for WM_USER lets a test see that the procedure's result comes back through
// DispatchMessage. Other messages need the default handling, which destroys the window on
// WM_CLOSE.
LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++g_calls;
    g_lastMessage = message;
    return message == WM_USER ? 42 : DefWindowProc(window, message, wParam, lParam);
}

// Empties the queue left by earlier tests.
void DrainQueue() {
    MSG message;
    while (PeekMessage(message, true)) {
    }
}

TEST(MessageQueue, PostedMessagesThenQuitWhenEmpty) {
    DrainQueue();
    MSG message;
    // Posted first but delivered last: WM_QUIT appears once the queue is empty, with the exit code
    // in wParam.
    PostQuitMessage(3);
    PostMessage(nullptr, WM_USER + 1, 7, 8);
    PostMessage(nullptr, WM_USER + 2, 0, 0);
    // With false the message stays in the queue, so the next call returns the same one.
    ASSERT_TRUE(PeekMessage(message, false));
    EXPECT_EQ(message.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_USER + 1u);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.lParam, 8);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_USER + 2u);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessage(message, true));
}

TEST(MessageQueue, TranslateAddsControlCharacters) {
    DrainQueue();
    MSG message;
    // Only pressing Return queues a WM_CHAR, with 13 as its character; the letter key and the key
    // release queue nothing.
    EXPECT_TRUE(TranslateMessage(MSG{nullptr, WM_KEYDOWN, VK_RETURN, 1}));
    EXPECT_FALSE(TranslateMessage(MSG{nullptr, WM_KEYDOWN, 'A', 1}));
    EXPECT_FALSE(TranslateMessage(MSG{nullptr, WM_KEYUP, VK_RETURN, 1}));
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_CHAR);
    EXPECT_EQ(message.wParam, 13u);
    EXPECT_FALSE(PeekMessage(message, true));
}

TEST(Window, ClassWindowUserDataAndDispatch) {
    WNDCLASS windowClass;
    windowClass.wndProc = CountingProc;
    windowClass.className = "TestClass";
    EXPECT_NE(RegisterClass(windowClass), 0);
    // A class name can be registered only once; the second attempt returns 0.
    EXPECT_EQ(RegisterClass(windowClass), 0);
    EXPECT_EQ(CreateWindow("NoSuchClass", "x", 0, 8, 8, 64, 48), nullptr);

    HWND window = CreateWindow("TestClass", "Title", WS_CAPTION | WS_SYSMENU, 8, 8, 64, 48);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 0);
    // Returns the previous value, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtr(window, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 1234);
    EXPECT_TRUE(ShowWindow(window, SW_SHOWNORMAL));
    RECT rect;
    EXPECT_TRUE(GetWindowRect(window, rect));
    EXPECT_EQ(rect.right - rect.left, 64);
    EXPECT_EQ(rect.bottom - rect.top, 48);

    MSG message;
    // Handles whatever creating and showing the window queued, so that the count below covers
    // WM_USER alone.
    while (PeekMessage(message, true))
        DispatchMessage(message);
    g_calls = 0;
    PostMessage(window, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(DispatchMessage(message), 42);
    EXPECT_EQ(g_calls, 1);

    // The default handling of WM_CLOSE destroys the window.
    EXPECT_EQ(SendMessage(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(g_lastMessage, WM_DESTROY);
    // The handle of a destroyed window is refused, and its user data reads as 0.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 0);
}

TEST(ProcessStart, OnlyAbsolutePathsWithAnArgumentVector) {
    const char* args[] = {"true", nullptr};
    // A bare name is refused, even though /bin/true exists: PATH is not searched.
    EXPECT_FALSE(StartProcess("true", args));
    EXPECT_FALSE(StartProcess("bin/true", args));
    // A program that cannot be started must be reported to the caller.
    EXPECT_FALSE(StartProcess("/nonexistent/QNErrorReport", args));
    EXPECT_FALSE(StartProcess("/bin/true", nullptr));
    EXPECT_TRUE(StartProcess("/bin/true", args));
}

// Children of this process named `name`, running or ended and not waited for.
int Children(const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // A process may end during the listing, and some entries have no stat file; the failed
        // read skips them.
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat) || stat.find("(" + name + ")") == std::string::npos)
            continue;
        // The line reads like "1234 (sleep) Z 1200": number, name, state, parent. The name may
        // itself contain parentheses, so the fields are read after the last one.
        const size_t close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        // The state is read only to reach the parent's number, so ended children count too.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            ++count;
    }
    return count;
}

TEST(ProcessStart, AReapedProgramLeavesNoFinishedChildBehind) {
    const char* args[] = {"sleep", "0", nullptr};
    ASSERT_TRUE(StartProcessAndReap("/bin/sleep", args));
    ASSERT_TRUE(StartProcessAndReap("/bin/sleep", args));
    EXPECT_FALSE(StartProcessAndReap("/nonexistent/QNAutoUpdate", args));
    // Both end at once; an unreaped one would stay listed until we end.
    int left = 0;
    // Reaping may happen a little later, so this polls for about two seconds (200 times 10 ms)
    // before giving up.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = Children("sleep");
        if (left == 0)
            break;
    }
    EXPECT_EQ(left, 0);
}

}  // namespace
