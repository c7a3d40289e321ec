/*
 * Implements the library's allocation hooks over malloc with a count of live blocks and a
 * countdown to forced failure. A listener registered during static initialization notes the count
 * when a test starts and compares it when the test ends.
 */
#include "CountingHooks.h"

#include "online/hooks/SdkAlloc.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int64_t g_liveBlocks = 0;
int64_t g_allocationsLeft = -1;  // -1: never fail

bool NextAllocationFails() {
    if (g_allocationsLeft < 0)
        return false;
    // The counter stays at 0, so failure persists: after a count of 2, two allocations succeed and
    // later ones fail until reset.
    if (g_allocationsLeft == 0)
        return true;
    --g_allocationsLeft;
    return false;
}

// Fails a test that leaves blocks of the library behind.
class LeakCheck : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { m_start = g_liveBlocks; }
    void OnTestEnd(const testing::TestInfo&) override {
        // Stops forced failures from carrying over into the next test.
        OnlineTest::StopFailingAllocations();
        EXPECT_EQ(g_liveBlocks, m_start) << "blocks of the client library left after the test";
    }

private:
    int64_t m_start = 0;
};

const bool g_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
    return true;
}();

}  // namespace

namespace OnlineTest {

int64_t LiveBlocks() {
    return g_liveBlocks;
}

void FailAllocationsAfter(int64_t count) {
    g_allocationsLeft = count;
}

void StopFailingAllocations() {
    g_allocationsLeft = -1;
}

}  // namespace OnlineTest

namespace ENetworkVexlink {

void* SdkAlloc(std::size_t size) {
    if (NextAllocationFails())
        return nullptr;
    void* block = std::malloc(size > 0 ? size : 1);
    if (block)
        ++g_liveBlocks;
    return block;
}

void* SdkRealloc(void* block, std::size_t size) {
    if (NextAllocationFails())
        return nullptr;
    void* grown = std::realloc(block, size > 0 ? size : 1);
    // Only growth from null creates a block; resizing keeps the count, and a failed resize leaves
    // the old block alive and counted.
    if (grown && !block)
        ++g_liveBlocks;
    return grown;
}

void SdkFree(void* block) {
    if (block)
        --g_liveBlocks;
    std::free(block);
}

}  // namespace ENetworkVexlink
