/*
 * Checks the allocation hooks against the C heap: growing a block keeps its bytes, and the null
 * and zero-size edges behave as malloc, realloc and free do.
 */
#include "online/hooks/SdkAlloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(SdkAlloc, BlocksGrowKeepTheirBytesAndGoBack) {
    char* block = static_cast<char*>(ENetworkVexlink::SdkAlloc(4));
    ASSERT_NE(block, nullptr);
    // Four bytes include the terminator, so the string comparison after the move to 4096 bytes
    // stays inside copied data.
    std::memcpy(block, "abc", 4);
    block = static_cast<char*>(ENetworkVexlink::SdkRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    ENetworkVexlink::SdkFree(block);
}

TEST(SdkAlloc, SizeZeroAnswersWhatTheHeapAnswersAndNullFreesNothing) {
    void* heap = std::malloc(0);
    void* hook = ENetworkVexlink::SdkAlloc(0);
    // malloc(0) may give null or a unique pointer, so only nullness is compared.
    EXPECT_EQ(hook == nullptr, heap == nullptr);
    std::free(heap);
    ENetworkVexlink::SdkFree(hook);
    ENetworkVexlink::SdkFree(nullptr);
}

TEST(SdkAlloc, ReallocOfNullAllocates) {
    void* block = ENetworkVexlink::SdkRealloc(nullptr, 16);
    EXPECT_NE(block, nullptr);
    ENetworkVexlink::SdkFree(block);
}

}  // namespace
