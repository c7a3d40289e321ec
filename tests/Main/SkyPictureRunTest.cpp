// The sky and the sunlight through the program: headless Greenvale on the
// OpenGL device, the user script skipping the opening flight and lowering the
// camera over the lake shore until it looks across the valley to the horizon.
// The map script's gfx sets light the valley from the south-west; above the
// land the sky dome shows, pale at the horizon and deeper blue above. The
// frame at the fifth turn matches the golden frame.
#include "Main/FrameDumps.h"
#include "Main/GameProcess.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::LastFrame;

// A low camera: the zoom keeps the angle the script gives it.
constexpr const char* CameraScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    start()
    Cutscene.Cancel()
end
Camera.RotSetAngle(135)
Camera.ScrollSetLookAt(6000, 6400)
Camera.ZoomSetAngle(12)
function GameCallback_Camera_CalculateZoom() end
)";

std::string LogOf(const fs::path& user) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

// Mean red, green and blue of the rows [y0, y1) across the frame.
struct SMean {
    double r = 0.0, g = 0.0, b = 0.0;
};

SMean MeanOfRows(const QNTest::Image& image, uint32_t y0, uint32_t y1) {
    SMean mean;
    size_t count = 0;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (uint32_t x = 0; x < image.width * 3 / 4; ++x) {
            const uint8_t* p = image.At(x, y);
            mean.r += p[0];
            mean.g += p[1];
            mean.b += p[2];
            ++count;
        }
    if (count != 0) {
        mean.r /= double(count);
        mean.g /= double(count);
        mean.b /= double(count);
    }
    return mean;
}

TEST(SkyPictureRunOpenGl, TheSkyShowsAboveTheSunlitValley) {
    QNTest::TempDir home;
    QNTest::TempDir frames;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Script");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", CameraScript);
    CGameProcess game(home.Path());
    game.SetArgs({"-MAP:Greenvale", "-TICKRATE:50"});
    game.SetEnv("QN_D3D9_BACKEND", "opengl");
    game.SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
    game.SetEnv("QN_QUIT_AFTER_TURNS", "5");
    game.SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
    game.SetEnv("LP_NUM_THREADS", "0");
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    ASSERT_EQ(game.Wait(180.0), 0) << game.Stderr();
    const std::string log = LogOf(user);
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;

    const fs::path last = LastFrame(frames.Path());
    QNTest::Image frame;
    ASSERT_TRUE(!last.empty() && QNTest::ReadPng(last, frame)) << "no frames were dumped\n" << log;
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // The top of the frame is sky: blue, deeper at the top than near the horizon.
    const SMean top = MeanOfRows(frame, 0, 40);
    const SMean horizon = MeanOfRows(frame, 240, 280);
    EXPECT_GT(top.b, top.r + 40.0) << "the sky is blue";
    EXPECT_GT(top.b, 150.0);
    EXPECT_GT(horizon.r + horizon.g, top.r + top.g) << "paler towards the horizon";

    const fs::path golden = QNTest::TestDataDir() / "display" / "greenvale_sky.png";
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "greenvale_sky"));
}

}  // namespace
