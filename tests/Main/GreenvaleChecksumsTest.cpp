// The sync checksum on the sample map Greenvale under a weather cycle (rain
// slows the walkers, snow freezes the water): two runs give the same checksum
// every tenth turn, and a game saved at turn 500 and loaded into a fresh game
// logic gives the straight run's checksums for turns 500-1000. The weather,
// which the checksum leaves out, is compared beside it.
#include "GreenvaleGame.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/WeatherHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

class GreenvaleChecksums : public QNTest::GreenvaleGame {
protected:
    // Greenvale with its map script's weather cycle of dry, rain and snow, each with its graphics set.
    void StartGreenvale() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        const auto& elements = m_logic->GetWeatherHandler()->GetElements();
        ASSERT_EQ(elements.size(), 3u);
        const GGL::SWeatherElement& rain = std::next(elements.begin())->second;
        EXPECT_EQ(rain.weatherState, GGL::WeatherStateRain);
        EXPECT_EQ(rain.duration, 80u);
        EXPECT_EQ(rain.transitionForeRun, 20u);
    }
    // Runs to `last`, taking the checksum before every tenth turn as the game
    // modes do, with the weather's state, turn and the movement's speed factor.
    std::vector<std::string> RunTo(int32_t last) {
        return GreenvaleGame::RunTo(last, [this] {
            const GGL::CWeatherHandler& weather = *m_logic->GetWeatherHandler();
            return " weather " + std::to_string(weather.GetCurrentWeatherState()) + " at " +
                   std::to_string(weather.GetPeriodTurn()) + " speed " +
                   std::to_string(m_logic->GetEngine().GetGameTime().globalMoveSpeedModifier);
        });
    }
};

TEST_F(GreenvaleChecksums, AlikeTwiceAndAcrossASaveAtTurn500) {
    StartGreenvale();
    const std::vector<std::string> first = RunTo(500);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<std::string> straight = RunTo(1000);
    End();

    StartGreenvale();
    EXPECT_EQ(RunTo(500), first);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(m_logic->GetTurn(), 500);
    EXPECT_EQ(m_logic->GetWeatherHandler()->GetPeriodDuration(), 280u);
    EXPECT_EQ(RunTo(1000), straight);
}

}  // namespace
