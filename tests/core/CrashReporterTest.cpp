/*
 * Tests the crash reporter with real crashes. RunChild starts this same program again with
 * QN_CRASH_CHILD set; while its globals are initialized, the child sees the variable and
 * RunCrashChild sets up the log, the dump folder and a fake report tool and then crashes on
 * purpose. The parent waits for it, collects exit status, log, stderr, dumps and tool starts in a
 * ChildRun, and the tests compare these. The tests at the end call the reporter's functions
 * directly in the test process, without a child.
 */
#include "core/CrashReporter.h"

#include "ErrorReportTestTools.h"
#include "core/ErrorReport.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// ---- The crashing child: this test program started again with QN_CRASH_CHILD set.
// Outside the anonymous namespace, so that the stack dump can name them.

__attribute__((noinline, no_sanitize("undefined"))) int DivideByZero() {
    // Volatile values keep the compiler from working out or dropping the division, so the fault
    // happens at run time in this function. It is not inlined, so that it has a frame of its own
    // in the stack dump.
    volatile int zero = 0;
    volatile int value = 7;
    return value / zero;
}

// The pointer itself is volatile too, so its null value is not known in advance and a real write
// takes place. The sanitizers are off here because they would report the access before the signal
// arises.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteToNull() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadFromNull() {
    volatile int* volatile source = nullptr;
    return *source;
}

// Being volatile, the flag could change at any time, so the compiler cannot treat the recursion as
// endless.
volatile bool g_recurse = true;

__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int depth) {
    // Each call uses at least 1 KiB, so a stack of 8 MiB is full after fewer than 8192 calls.
    // Reading the block after the inner call returns keeps the recursion from being turned into a
    // loop.
    volatile char block[1024];
    block[0] = static_cast<char>(depth);
    return (g_recurse ? Recurse(depth + 1) : 0) + block[0];
}

namespace {

// Does not return: it ends in the crash that the mode asks for or in an exit. The order of setup
// counts, since tool, dump folder and log must be in place before the fault.
void RunCrashChild(const char* mode, const std::filesystem::path& dir) {
    // "defaults": the program never got as far as setting the tool's arguments.
    if (std::strcmp(mode, "defaults") != 0)
        QN::SetErrorReportArguments("Crash Test", "Dorvains5", "1.00.0001");
    QN::SetErrorReportToolPath((dir / "fake tool/QNErrorReport").c_str());
    QN::SetMiniDumpLocation((dir / "dumps/").c_str(), "MiniDump");
    std::string log = (dir / "game.log").string();
    // Opening the log installs the crash handler and hands the log to the report.
    QN::InitLog(log.c_str(), 0);
    if (std::strcmp(mode, "divide") == 0 || std::strcmp(mode, "defaults") == 0)
        std::exit(DivideByZero());
    // A fatal error already handed the log to the tool; then the program crashes.
    if (std::strcmp(mode, "reported") == 0) {
        QN::StartErrorReport();
        std::exit(DivideByZero());
    }
    if (std::strcmp(mode, "null") == 0)
        WriteToNull();
    if (std::strcmp(mode, "readnull") == 0)
        std::exit(ReadFromNull());
    if (std::strcmp(mode, "overflow") == 0)
        std::exit(Recurse(0));
    // The exception leaves the initializer of a global, where no handler can exist, so the runtime
    // calls terminate and the child ends with SIGABRT.
    if (std::strcmp(mode, "throw") == 0)
        throw std::runtime_error("nobody catches this");
    // Reached with an unknown mode or when a crash did not happen. The child then ends normally,
    // and the checks for a signal in the parent fail.
    std::_Exit(3);
}

using QNTest::ReadFile;
using QNTest::TempDir;

// Runs before the tests: a child crashes here and never reaches them.
const bool g_isCrashChild = [] {
    const char* mode = std::getenv("QN_CRASH_CHILD");
    const char* dir = std::getenv("QN_CRASH_DIR");
    // Both variables are needed. The parent has neither set, so it gets false and goes on to the
    // tests.
    if (mode && dir)
        RunCrashChild(mode, dir);
    return false;
}();

// ---- The tests.

struct ChildRun {
    // The raw value from waitpid, to be read with WIFSIGNALED and WTERMSIG. It stays 0 when the
    // child could not be started, which does not count as ended by a signal.
    int status = 0;
    std::string log;
    std::string stderrText;
    std::vector<std::filesystem::path> dumps;
    // One entry for each start of the tool, holding its arguments in order.
    std::vector<std::vector<std::string>> toolStarts;
};

// Runs one crash from start to end inside `dir` and returns all traces it left. Each run needs a
// fresh folder, or the logs and dumps of an earlier one would be counted too.
ChildRun RunChild(const char* mode, const TempDir& dir) {
    std::filesystem::path argsFile = dir.Path() / "tool-args.txt";
    QNTest::WriteFakeReportTool(dir, argsFile);
    // The folder must exist even if the child writes no dump, because listing it below would
    // otherwise throw.
    std::filesystem::create_directories(dir.Path() / "dumps");

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // An inherited ASAN_OPTIONS is left out, since with two entries of the same name the older
        // one could win over the one added below.
        if (!std::string(*e).starts_with("ASAN_OPTIONS="))
            env.emplace_back(*e);
    }
    env.push_back(std::string("QN_CRASH_CHILD=") + mode);
    env.push_back("QN_CRASH_DIR=" + dir.Path().string());
    // Lets SDL work without a display, so the child also runs on machines that have none.
    env.push_back("SDL_VIDEODRIVER=dummy");
    // The sanitizer must leave the fatal signals to the crash handler.
    env.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
                  "allow_user_segv_handler=1:detect_leaks=0");
    // These pointers lead into the strings of `env`, so `env` must not change from here until the
    // child is started.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The link leads to the running program, so the child is the same binary whatever the working
    // directory is.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* args[] = {self.data(), nullptr};
    std::filesystem::path errFile = dir.Path() / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child goes to a file. Unlike a pipe, it needs no reader while the parent
    // waits.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, args, envp.data()) == 0)
        waitpid(pid, &run.status, 0);
    posix_spawn_file_actions_destroy(&actions);

    // The child has ended by now, but the tool it started is a process of its own and may still be
    // running, so its starts are waited for.
    run.toolStarts = QNTest::WaitForToolStarts(argsFile);
    run.log = ReadFile(dir.Path() / "game.log");
    run.stderrText = ReadFile(errFile);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "dumps"))
        run.dumps.push_back(entry.path());
    return run;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads four bytes with the lowest first, going from the last byte down: 94 00 00 C0 gives
// 0xC0000094. The cast to unsigned char keeps bytes from 0x80 up from turning negative and
// spoiling the upper bits.
uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

uint64_t U64(const std::string& bytes, size_t at) {
    // The upper half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return U32(bytes, at) | static_cast<uint64_t>(U32(bytes, at + 4)) << 32;
}

struct CrashCase {
    // Selects the crash in RunCrashChild. The signal is what the parent sees, the code and the
    // name are what the report must show for it.
    const char* mode;
    int signal;
    uint32_t code;
    const char* name;
    const char* extraLine;  // a line the report holds for this crash, or null
};

const CrashCase CrashCases[] = {
    {"divide", SIGFPE, 0xC0000094, "an integer divide by zero", nullptr},
    {"null", SIGSEGV, 0xC0000005, "an access violation", "  Write to location 0x00000000 caused an access violation."},
    {"readnull", SIGSEGV, 0xC0000005, "an access violation", "  Read from location 0x00000000 caused an access violation."},
    {"throw", SIGABRT, 0xE06D7363, "a Microsoft C++", nullptr},
};

TEST(CrashReporter, FatalFaultWritesReportDumpAndStartsToolOnce) {
    for (const CrashCase& c : CrashCases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        ChildRun run = RunChild(c.mode, dir);
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << run.status << run.stderrText;

        char exceptionLine[64];
        // The report writes the code in small letters, so 0xC0000094 is searched as 0xc0000094.
        std::snprintf(exceptionLine, sizeof exceptionLine, "ERROR: Exception 0x%08x at 0x", c.code);
        EXPECT_TRUE(Contains(run.log, exceptionLine)) << run.log;
        EXPECT_TRUE(Contains(run.log, std::string(") caused ") + c.name + " exception in\r\n  module ")) << run.log;
        if (c.extraLine) {
            EXPECT_TRUE(Contains(run.log, std::string(c.extraLine) + "\r\n")) << run.log;
        }
        EXPECT_TRUE(Contains(run.log, "  Registers:\r\n\r\n    RAX=")) << run.log;
        EXPECT_TRUE(Contains(run.log, "  CS:EIP memory dump:\r\n\r\n    ")) << run.log;
        EXPECT_TRUE(Contains(run.log, "  Stack dump:\r\n\r\n    ")) << run.log;
        EXPECT_TRUE(Contains(run.log, "Minidump successfully written.")) << run.log;

        // Stops the test here if the count is wrong, because the lines below read the first dump.
        ASSERT_EQ(run.dumps.size(), 1u);
        EXPECT_TRUE(run.dumps[0].filename().string().starts_with("MiniDump_"));
        EXPECT_EQ(run.dumps[0].extension(), ".dmp");

        ASSERT_EQ(run.toolStarts.size(), 1u);
        // The three texts from SetErrorReportArguments come first, then the log, then the dump.
        // "Crash Test" contains a space and must still arrive as one argument.
        std::vector<std::string> expected = {"Crash Test", "Dorvains5", "1.00.0001", (dir.Path() / "game.log").string(),
                                             run.dumps[0].string()};
        EXPECT_EQ(run.toolStarts[0], expected);
    }
}

// The tool was started before the crash, so it got four arguments and no dump path. The crash
// still writes its report and a dump, but the second start is refused with a message on stderr.
TEST(CrashReporter, CrashAfterTheToolStartedStartsNothingMore) {
    TempDir dir;
    ChildRun run = RunChild("reported", dir);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGFPE) << run.status << run.stderrText;
    EXPECT_TRUE(Contains(run.log, "caused an integer divide by zero exception")) << run.log;
    EXPECT_EQ(run.dumps.size(), 1u);
    EXPECT_TRUE(Contains(run.stderrText, "Error: StartErrorReport is called a second Time\n")) << run.stderrText;
    ASSERT_EQ(run.toolStarts.size(), 1u);
    std::vector<std::string> expected = {"Crash Test", "Dorvains5", "1.00.0001", (dir.Path() / "game.log").string()};
    EXPECT_EQ(run.toolStarts[0], expected);
}

TEST(CrashReporter, ToolGetsDefaultArgumentsWhenNoneWereSet) {
    TempDir dir;
    ChildRun run = RunChild("defaults", dir);
    // Only the first three arguments are compared; the child of this mode skipped
    // SetErrorReportArguments and must show the built-in texts.
    ASSERT_EQ(run.toolStarts.size(), 1u);
    ASSERT_GE(run.toolStarts[0].size(), 3u);
    EXPECT_EQ(run.toolStarts[0][0], "ApplicationName");
    EXPECT_EQ(run.toolStarts[0][1], "DefaultName");
    EXPECT_EQ(run.toolStarts[0][2], "Version1");
}

TEST(CrashReporter, DivideByZeroReportNamesTheFunctionAndCodeBytes) {
    TempDir dir;
    ChildRun run = RunChild("divide", dir);
    // 64 code bytes in four lines of 16, each after its address.
    std::regex codeBytes(R"(  CS:EIP memory dump:\r\n\r\n(    [0-9a-f]{8,16}  ([0-9a-f]{2} ){16}\r\n){4}\r\n)");
    EXPECT_TRUE(std::regex_search(run.log, codeBytes)) << run.log;
    EXPECT_TRUE(Contains(run.log, "DivideByZero")) << run.log;
    // Frames: segment:address, four stack parameters, then the symbol; the
    // walk starts at the faulting function and goes on to its callers.
    std::regex frame(R"(  Stack dump:\r\n\r\n    [0-9a-f]{4}:[0-9a-f]{8,16}  (0x[0-9A-F]{8,16} ){4} [^\r]*DivideByZero[^\r]*\r\n)"
                     R"(    [0-9a-f]{4}:[0-9a-f]{8,16}  (0x[0-9A-F]{8,16} ){4} )");
    EXPECT_TRUE(std::regex_search(run.log, frame)) << run.log;
}

// The signal is SIGSEGV as for a null access, so only the code 0xc00000fd and the name tell the
// two apart. The handler needs a stack of its own, because the normal one has no room left.
TEST(CrashReporter, StackOverflowIsReportedFromTheAlternateStack) {
    TempDir dir;
    ChildRun run = RunChild("overflow", dir);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV) << run.status;
    EXPECT_TRUE(Contains(run.log, "ERROR: Exception 0xc00000fd at 0x")) << run.log;
    EXPECT_TRUE(Contains(run.log, "caused a stack overflow exception")) << run.log;
    // Sixteen frames of the recursion, then the mark that the walk goes on.
    std::regex frames(R"(  Stack dump:\r\n\r\n(    [0-9a-f]{4}:[^\r]*Recurse[^\r]*\r\n){16}    <\.\.\.>\r\n)");
    EXPECT_TRUE(std::regex_search(run.log, frames)) << run.log;
    EXPECT_TRUE(Contains(run.stderrText, "Error: Stack Overflow\n")) << run.stderrText;
    EXPECT_EQ(run.dumps.size(), 1u);
    EXPECT_EQ(run.toolStarts.size(), 1u);
}

// The dump starts with 16 bytes: an eight-byte mark, the number 1 and the number of blocks. Each
// block has a 16-byte head, with its kind at 0 and its size at 8, followed by that many bytes of
// body. The test walks the blocks and compares values that must agree between them.
TEST(CrashReporter, DumpFileHoldsFaultRegistersMemoryAndModules) {
    TempDir dir;
    ChildRun run = RunChild("divide", dir);
    ASSERT_EQ(run.dumps.size(), 1u);
    std::string dump = ReadFile(run.dumps[0]);
    ASSERT_GE(dump.size(), 16u);
    // The length is given because the mark ends in two zero bytes, at which a plain C string would
    // stop.
    EXPECT_EQ(dump.substr(0, 8), std::string("QNDUMP\0\0", 8));
    EXPECT_EQ(U32(dump, 8), 1u);
    ASSERT_EQ(U32(dump, 12), 5u);

    std::vector<uint32_t> kinds;
    size_t at = 16;
    uint64_t faultRip = 0, registerRip = 0, stackStart = 0, registerRsp = 0;
    uint32_t modules = 0;
    while (at + 16 <= dump.size()) {
        uint32_t kind = U32(dump, at);
        uint64_t size = U64(dump, at + 8);
        size_t body = at + 16;
        // Keeps the walk inside the file before the body is read and `at` moves past it.
        ASSERT_LE(body + size, dump.size());
        kinds.push_back(kind);
        if (kind == 1) {
            EXPECT_EQ(size, 48u);
            EXPECT_EQ(U32(dump, body), 0xC0000094u);
            EXPECT_EQ(U32(dump, body + 4), static_cast<uint32_t>(SIGFPE));
            faultRip = U64(dump, body + 16);
        } else if (kind == 2) {
            EXPECT_EQ(size, 160u);
            // The 160 bytes are 20 values of 8 bytes. The stack pointer is value 7, at byte 56,
            // and the instruction pointer is value 16, at byte 128.
            registerRsp = U64(dump, body + 7 * 8);
            registerRip = U64(dump, body + 16 * 8);
        } else if (kind == 3 && stackStart == 0) {
            // Only the first of the two memory blocks is the stack. It opens with its start
            // address, which must equal the stack pointer, and must hold more than these 8 bytes.
            stackStart = U64(dump, body);
            EXPECT_GT(size, 8u);
        } else if (kind == 4) {
            modules = U32(dump, body);
        }
        at = body + size;
    }
    // The last block must end exactly at the end of the file, with nothing left over.
    EXPECT_EQ(at, dump.size());
    EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 2, 3, 3, 4}));
    EXPECT_NE(faultRip, 0u);
    EXPECT_EQ(faultRip, registerRip);
    EXPECT_EQ(stackStart, registerRsp);
    EXPECT_GT(modules, 1u);
}

TEST(CrashReporter, DumpsOnRequestKeepEachOtherAndHaveNoFault) {
    TempDir dir;
    QN::InitLog((dir.Path() / "dump.log").c_str(), 0);
    QN::SetMiniDumpLocation(dir.Path().c_str(), "MiniDump");
    // Two dumps, most likely within the same second: neither replaces the other.
    QN::WriteMiniDump(nullptr);
    QN::WriteMiniDump(nullptr);
    // The log is closed before it is read, so that everything written is in the file.
    QN::CloseLogFile();

    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        if (entry.path().extension() == ".dmp")
            dumps.push_back(entry.path());
    }
    ASSERT_EQ(dumps.size(), 2u);
    for (const auto& path : dumps) {
        EXPECT_TRUE(path.filename().string().starts_with("MiniDump_")) << path;
        std::string dump = ReadFile(path);
        ASSERT_GE(dump.size(), 16u);
        EXPECT_EQ(U32(dump, 12), 4u) << "registers, stack, code and modules, no fault";
    }
    std::string log = ReadFile(dir.Path() / "dump.log");
    size_t first = log.find("Minidump successfully written.");
    ASSERT_NE(first, std::string::npos) << log;
    // The search goes on one character after the first hit, so the message must be there twice,
    // once for each dump.
    EXPECT_NE(log.find("Minidump successfully written.", first + 1), std::string::npos) << log;
}

// A code that is not in the list gets "an unknown" and no null, so the name can go straight into
// the report line.
TEST(CrashReporter, ExceptionNamesFollowTheCode) {
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0xC0000094, "an integer divide by zero"}, {0xC0000005, "an access violation"},
        {0xC00000FD, "a stack overflow"},          {0xC000008E, "a float divide by zero"},
        {0x80000003, "a breakpoint"},              {0xC000001D, "an illegal instruction"},
        {0x12345678, "an unknown"},                {0x40000015, "an unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(QN::ExceptionName(c.code), c.name) << std::hex << c.code;
}

TEST(CrashReporter, DumpNamesCarryPrefixAndLocalTime) {
    char name[256];
    QN::FormatMiniDumpName(name, sizeof name, "/u/MiniDump/", "MiniDump", 2006, 2, 3, 9, 5, 7);
    EXPECT_STREQ(name, "/u/MiniDump/MiniDump_2006-02-03_09-05-07.dmp");
    // An empty folder puts no path before the name, and an empty prefix falls back to "MiniDump".
    // Single digits are padded, so second 0 becomes 00.
    QN::FormatMiniDumpName(name, sizeof name, "", "", 2026, 12, 31, 23, 59, 0);
    EXPECT_STREQ(name, "MiniDump_2026-12-31_23-59-00.dmp");
}

TEST(CrashReporter, SystemDescriptionListsTheModules) {
    TempDir dir;
    QN::InitLog((dir.Path() / "header.log").c_str(), 0);
    QN::LogSystemDescription();
    QN::CloseLogFile();
    std::string log = ReadFile(dir.Path() / "header.log");
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The program itself and the C library are both loaded for certain, so both must be listed.
    EXPECT_TRUE(Contains(log, ") " + self + " (0.0.0.0, 0x")) << log;
    EXPECT_TRUE(Contains(log, "libc.so.6 (0.0.0.0, 0x")) << log;
}

}  // namespace
