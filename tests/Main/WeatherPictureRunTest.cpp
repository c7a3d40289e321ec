// The weather through the program: headless Greenvale on the OpenGL device,
// the user script skipping the opening flight and holding the camera north of
// the meadow between the villages, looking south over it; the game runs one
// turn a frame. The map script's lightning strikes the meadow at turn 90 and
// flashes the scene; the weather cycle's rain (graphics set 2, from turn 100)
// falls in streaks; its snow (set 3, from turn 200) drifts in flakes. Each of
// the three frames matches its golden frame, and the game's replay plays back
// in step. One game and its replay serve all of it.
#include "Main/GameRun.h"
#include "Main/PictureRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::Image;

constexpr const char* FastGame = R"(
local mapStart = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    mapStart()
    Cutscene.Cancel()
    Game.GameTimeSetFactor(5)
    if TestView then
        TestView()
    end
end
)";

// 2000 units north of the strike, 30 degrees above the ground.
constexpr const char* FixedCamera = R"(
function TestView()
    Camera.RotSetFlipBack(0)
    Camera.RotSetAngle(180)
    Camera.ScrollSetLookAt(4200, 6000)
end
function GameCallback_Camera_CalculateZoom(factor)
    Camera.ZoomSetDistance(2000)
    Camera.ZoomSetAngle(30)
end
)";

// Frames by turn: five turns a frame's time, one frame a turn.
constexpr int Turns = 240;
constexpr size_t BeforeTheStrike = 88;
constexpr size_t Flash = 92;  // the third flicker, near its brightest
constexpr size_t Rain = 150;  // the rain at its full count
constexpr size_t Snow = Turns - 1;

Image Read(const fs::path& path) {
    Image image;
    EXPECT_TRUE(QNTest::ReadPng(path, image)) << path;
    return image;
}

// Pixels whose colour differs by more than a little between the two frames.
size_t Changed(const Image& a, const Image& b) {
    size_t count = 0;
    for (uint32_t y = 0; y < a.height && y < b.height; ++y)
        for (uint32_t x = 0; x < a.width && x < b.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > 12) {
                    ++count;
                    break;
                }
    return count;
}

double Luminance(const Image& frame) {
    double sum = 0.0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.At(x, y);
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
    return sum / double(size_t(frame.width) * frame.height);
}

// Near-white pixels in the upper left, where the bolt rises over the river.
size_t BoltPixels(const Image& frame) {
    size_t count = 0;
    for (uint32_t y = 0; y < 300 && y < frame.height; ++y)
        for (uint32_t x = 200; x < 420 && x < frame.width; ++x) {
            const uint8_t* p = frame.At(x, y);
            if (p[0] > 235 && p[1] > 235 && p[2] > 235)
                ++count;
        }
    return count;
}

TEST(WeatherPictureRunOpenGl, RainFlashAndSnowShowAndTheReplayPlaysBack) {
    QNTest::CPictureRun run(std::string(FastGame) + FixedCamera);
    ASSERT_NO_FATAL_FAILURE(run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, Turns));
    const std::vector<fs::path> frames = run.Frames();
    ASSERT_GE(frames.size(), size_t(Turns)) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("Lightning"), std::string::npos) << log;

    // The strike: a bolt of white pieces, the scene lit brighter than before it.
    const Image before = Read(frames[BeforeTheStrike]);
    const Image flash = Read(frames[Flash]);
    ASSERT_EQ(flash.width, 1024u);
    EXPECT_GT(BoltPixels(flash), BoltPixels(before) + 50);
    EXPECT_GT(Luminance(flash), Luminance(before) + 2.0);
    QNTest::MatchesGolden(flash, "greenvale_lightning");

    // Rain and snow move all over the view from one frame to the next; the
    // dry scene before the strike hardly does.
    const size_t dry = Changed(Read(frames[BeforeTheStrike - 1]), before);
    const Image rain = Read(frames[Rain]);
    EXPECT_GT(Changed(rain, Read(frames[Rain + 1])), dry + 2000);
    QNTest::MatchesGolden(rain, "greenvale_rain");
    const Image snow = Read(frames[Snow]);
    EXPECT_GT(Changed(Read(frames[Snow - 1]), snow), dry + 2000);
    QNTest::MatchesGolden(snow, "greenvale_snow");

    // The game's replay, played without pictures, keeps in step with it.
    const fs::path replay = run.Replay();
    ASSERT_FALSE(replay.empty()) << log;
    QNTest::CGameRun played;
    played.WriteScript("UserScript.lua", FastGame);
    ASSERT_NO_FATAL_FAILURE(played.RunToTurn({"-REPLAY:" + replay.string(), "-TICKRATE:50"}, Turns));
    const std::string playedLog = played.Log();
    EXPECT_NE(playedLog.find("The replay plays back."), std::string::npos) << playedLog;
    EXPECT_EQ(playedLog.find("*** REPLAY DESYNC ***"), std::string::npos) << playedLog;
}

}  // namespace
