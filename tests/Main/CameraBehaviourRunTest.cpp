// The default camera behaviour through the program: a headless Greenvale
// whose user script starts the map once more; both starts prepare it.
#include "Main/GameRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CameraBehaviourRun, EveryStartOfTheMapPreparesTheDefaultCameraBehaviour) {
    QNTest::CGameRun run;
    QNTest::RunGreenvaleRestartedOnce(run);
    const std::string log = run.Log();
    EXPECT_EQ(log.find("default camera behaviour"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
