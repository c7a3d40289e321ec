/*
 * Shows that the ai library links, by reading its version.
 */
#include "ai/AI.h"

#include <gtest/gtest.h>

TEST(AILibrary, Links) {
  EXPECT_GT(GAI::LibraryVersion, 0);
}
