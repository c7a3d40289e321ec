#include "logic/engine/AStar64Search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using EGL::AStar64Window::CCellWeights;

// A search must never take a weight an earlier search kept, however many
// searches ran since, including across the wrap of the stamps.
TEST(CellWeights, ASearchFindsOnlyTheWeightsItKept) {
    auto weights = std::make_unique<CCellWeights>();
    weights->NextSearch();
    uint32_t weight = 0;
    for (uint32_t n : {0u, 1u, 200u, EGL::AStar64Window::Indices - 1})
        EXPECT_FALSE(weights->Find(n, weight)) << n;
    for (uint32_t search = 1; search < 0x10000 + 3; ++search) {
        const uint32_t n = search % EGL::AStar64Window::Indices;
        ASSERT_FALSE(weights->Find(n, weight)) << search;
        ASSERT_FALSE(weights->Find(7, weight)) << search;
        weights->Keep(n, search % 8 == 0 ? CCellWeights::Closed : 8 * (search % 1000));
        weights->Keep(7, 0);
        ASSERT_TRUE(weights->Find(n, weight)) << search;
        ASSERT_EQ(weight, n == 7 ? 0 : search % 8 == 0 ? CCellWeights::Closed : 8 * (search % 1000)) << search;
        ASSERT_TRUE(weights->Find(7, weight));
        ASSERT_EQ(weight, 0u);
        weights->NextSearch();
    }
}

TEST(CellWeights, AWeightAboveClosedIsNotKept) {
    auto weights = std::make_unique<CCellWeights>();
    weights->NextSearch();
    weights->Keep(5, CCellWeights::Closed + 1);
    uint32_t weight = 0;
    EXPECT_FALSE(weights->Find(5, weight));
}

}  // namespace
