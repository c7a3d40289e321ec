/*
 * Exercises the crash helpers on the running test process itself: reading memory that may be
 * unmapped, finding loaded modules, naming addresses and walking the stack. A last test covers
 * starting a process. Bad input has to come back as a short count, false or an empty text, because
 * these calls must not fault themselves.
 */
#include "platform/crash/Memory.h"
#include "platform/crash/Modules.h"
#include "platform/crash/StackWalk.h"
#include "platform/win32/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

TEST(CrashMemory, ReadStopsAtTheFirstUnreadablePage) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<unsigned char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    std::memset(pages, 0xAB, page);
    // The second page becomes a guard, so the readable range ends exactly at a page boundary.
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

    unsigned char buffer[64] = {};
    uint64_t nearEnd = reinterpret_cast<uint64_t>(pages + page - 16);
    // 64 bytes are asked for but only 16 lie before the guard page; the count tells the caller how
    // much of the buffer is filled.
    EXPECT_EQ(Crash::ReadMemory(nearEnd, buffer, sizeof buffer), 16u);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[15], 0xAB);
    EXPECT_EQ(Crash::ReadMemory(reinterpret_cast<uint64_t>(pages + page), buffer, sizeof buffer), 0u);
    EXPECT_EQ(Crash::ReadMemory(0, buffer, sizeof buffer), 0u);
    munmap(pages, 2 * page);
}

TEST(CrashModules, TheExecutableIsListedAndFound) {
    char exe[1024];
    ASSERT_GT(Crash::ExecutablePath(exe, sizeof exe), 0u);
    Crash::Module module{};
    // Either address will do: the helper's own code or this test's caller.
    ASSERT_TRUE(Crash::FindModule(reinterpret_cast<uint64_t>(&Crash::ExecutablePath), module) ||
                Crash::FindModule(reinterpret_cast<uint64_t>(__builtin_return_address(0)), module));
    EXPECT_GT(module.size, 0u);
    EXPECT_NE(module.timeStamp, 0u);

    Crash::Module none{};
    EXPECT_FALSE(Crash::FindModule(0, none));
    int count = Crash::ListModules([](const Crash::Module&, void*) {}, nullptr);
    // More than the executable alone must be listed, so loaded shared libraries count too.
    EXPECT_GT(count, 1);
}

TEST(CrashStackWalk, NamesExportedFunctionsAndNothingForZero) {
    char text[256];
    EXPECT_TRUE(Crash::DescribeAddress(reinterpret_cast<uint64_t>(&Crash::DescribeAddress) + 4, text, sizeof text));
    EXPECT_NE(std::string(text).find("DescribeAddress"), std::string::npos) << text;
    // The text carries the offset from the symbol's start, here the 4 added above.
    EXPECT_NE(std::string(text).find("+4"), std::string::npos) << text;
    EXPECT_FALSE(Crash::DescribeAddress(0, text, sizeof text));
    EXPECT_STREQ(text, "");

    uint64_t frames[8];
    EXPECT_GT(Crash::CaptureStack(frames, 8), 0);
    // The given address is stored as the first frame even though nothing is mapped there, and the
    // walk ends after it.
    EXPECT_EQ(Crash::CaptureStackFrom(0x1234, frames, 8), 1);
    EXPECT_EQ(frames[0], 0x1234u);
}

TEST(ProcessStart, OnlyAbsolutePathsWithAnArgumentVector) {
    const char* args[] = {"true", nullptr};
    EXPECT_FALSE(Win32::StartProcess("true", args));
    EXPECT_FALSE(Win32::StartProcess("bin/true", args));
    // An absolute path is not enough: a program that cannot be run must be reported as a failure
    // to the caller.
    EXPECT_FALSE(Win32::StartProcess("/nonexistent/QNErrorReport", args));
    EXPECT_FALSE(Win32::StartProcess("/bin/true", nullptr));
    EXPECT_TRUE(Win32::StartProcess("/bin/true", args));
}

}  // namespace
