/*
 * Tests the crash layer's memory reads, module list, address names and stack capture on the
 * running test program itself. Most checks call the layer directly. The last one goes through two
 * helper functions that must stay separate frames: the outer one receives known stack parameters,
 * the inner one captures, and the outer one then copies its parameters to a global for the test to
 * compare.
 */
#include "platform/os/crash/Memory.h"
#include "platform/os/crash/Modules.h"
#include "platform/os/crash/StackWalk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// A frame with stack parameters: the seventh to tenth integer arguments are
// passed on the stack. Outside the anonymous namespace, so that it is named.
__attribute__((noinline)) int CaptureFromHere(Crash::StackFrame* frames, int max) {
    // The capture starts at the caller of the function that calls CaptureStack, so this extra
    // layer makes FrameWithStackParameters the first frame.
    return Crash::CaptureStack(frames, max);
}

// Filled by FrameWithStackParameters and checked by the test after that frame is gone.
uint64_t g_frameParameters[4];

// The pointer, max and the four unnamed longs use up the six integer registers of the x86-64
// System V convention. p7 to p10 therefore lie on the stack from the frame's cfa upwards, eight
// bytes each.
__attribute__((noinline)) int FrameWithStackParameters(Crash::StackFrame* frames, int max, long, long, long, long,
                                                        long p7, long p8, long p9, long p10) {
    int count = CaptureFromHere(frames, max);
    // Read while this frame lives: its caller reuses the place afterwards.
    if (count > 0)
        Crash::ReadMemory(frames[0].cfa, g_frameParameters, sizeof g_frameParameters);
    // Used after the call, so that the call is no tail call.
    return count + static_cast<int>((p7 ^ p8 ^ p9 ^ p10) & 0);
}

namespace {

TEST(CrashMemory, ReadStopsAtTheFirstUnreadablePage) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<unsigned char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    std::memset(pages, 0xAB, page);
    // The second page becomes unreadable, so the end of readable memory is known exactly.
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

    unsigned char buffer[64] = {};
    uint64_t nearEnd = reinterpret_cast<uint64_t>(pages + page - 16);
    // 64 bytes are asked for, but only 16 lie before the boundary: a partial read returns the
    // count it managed.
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
    ASSERT_TRUE(Crash::FindModule(reinterpret_cast<uint64_t>(&Crash::ExecutablePath), module) ||
                Crash::FindModule(reinterpret_cast<uint64_t>(__builtin_return_address(0)), module));
    EXPECT_GT(module.size, 0u);
    EXPECT_NE(module.timeStamp, 0u);

    Crash::Module none{};
    EXPECT_FALSE(Crash::FindModule(0, none));
    // The callback does nothing, as only the returned count matters here.
    int count = Crash::ListModules([](const Crash::Module&, void*) {}, nullptr);
    EXPECT_GT(count, 1);
}

TEST(CrashStackWalk, NamesExportedFunctionsAndNothingForZero) {
    char text[256];
    // The four bytes past the function's start must appear in the text as "+4".
    EXPECT_TRUE(Crash::DescribeAddress(reinterpret_cast<uint64_t>(&Crash::DescribeAddress) + 4, text, sizeof text));
    EXPECT_NE(std::string(text).find("DescribeAddress"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("+4"), std::string::npos) << text;
    EXPECT_FALSE(Crash::DescribeAddress(0, text, sizeof text));
    EXPECT_STREQ(text, "");

    Crash::StackFrame frames[8];
    EXPECT_GT(Crash::CaptureStack(frames, 8), 0);
    // A start address that cannot be unwound still yields one frame, with the address as pc and a
    // cfa of 0.
    EXPECT_EQ(Crash::CaptureStackFrom(0x1234, frames, 8), 1);
    EXPECT_EQ(frames[0].pc, 0x1234u);
    EXPECT_EQ(frames[0].cfa, 0u);
}

TEST(CrashStackWalk, FramesStartAtTheCallerWithItsStackParameters) {
    Crash::StackFrame frames[8] = {};
    int count = FrameWithStackParameters(frames, 8, 1, 2, 3, 4, 0x1111, 0x2222, 0x3333, 0x4444);
    // Two frames are needed, as the last check compares the second with the first.
    ASSERT_GE(count, 2);
    char text[256];
    ASSERT_TRUE(Crash::DescribeAddress(frames[0].pc, text, sizeof text));
    EXPECT_NE(std::string(text).find("FrameWithStackParameters"), std::string::npos) << text;
    ASSERT_NE(frames[0].cfa, 0u);
    EXPECT_EQ(g_frameParameters[0], 0x1111u);
    EXPECT_EQ(g_frameParameters[1], 0x2222u);
    EXPECT_EQ(g_frameParameters[2], 0x3333u);
    EXPECT_EQ(g_frameParameters[3], 0x4444u);
    // Outer frames lie higher on the stack.
    EXPECT_GT(frames[1].cfa, frames[0].cfa);
}

}  // namespace
