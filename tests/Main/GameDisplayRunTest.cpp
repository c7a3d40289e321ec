// The game display through the program: a headless Greenvale whose user
// script starts the map once more makes the display once, at the first start.
#include "Main/GameRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(GameDisplayRun, RestartingTheMapKeepsTheOneGameDisplay) {
    QNTest::CGameRun run;
    QNTest::RunGreenvaleRestartedOnce(run);
    const std::string log = run.Log();
    EXPECT_EQ(Count(log, "The game display is made."), 1u) << log;
    EXPECT_EQ(log.find("The display is not there yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("The game display is not there yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be made"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
