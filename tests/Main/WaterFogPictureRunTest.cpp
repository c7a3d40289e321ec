// The lake and the fog of war through the program: headless Greenvale on the
// OpenGL device, the user script skipping the opening flight and placing the
// camera. The lake: a tower of player 1 on its west shore explores it, and the
// camera looks across the water, whose blue lies transparent over the sand of
// the lake bed. The fog: the camera looks from player 1's village towards the
// lake; the land nobody of player 1 has seen is darkened. Both frames match
// their golden frames, and the colours of a few boxes tell a missing pass
// apart from a changed picture.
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

constexpr const char* LakeScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    start()
    Cutscene.Cancel()
    Logic.CreateEntity(Entities.PB_Tower1, 8200, 9700, 0, 1)
end
Camera.RotSetAngle(0)
Camera.ScrollSetLookAt(9700, 9700)
-- The close view the boxes below are measured in: the zoom keeps the
-- camera's starting distance and angle.
function GameCallback_Camera_CalculateZoom() end
)";

constexpr const char* FogScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    start()
    Cutscene.Cancel()
end
Camera.RotSetAngle(0)
Camera.ScrollSetLookAt(1300, 5600)
-- The close view the boxes below are measured in: the zoom keeps the
-- camera's starting distance and angle.
function GameCallback_Camera_CalculateZoom() end
)";

// A box of the frame in pixels: left, top, right, bottom (exclusive).
struct SBox {
    uint32_t x0, y0, x1, y1;
};

// Mean red, green and blue of a box.
struct SMean {
    double r = 0.0, g = 0.0, b = 0.0;
    double Luminance() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

SMean MeanOf(const QNTest::Image& image, const SBox& box) {
    SMean mean;
    size_t count = 0;
    for (uint32_t y = box.y0; y < box.y1 && y < image.height; ++y)
        for (uint32_t x = box.x0; x < box.x1 && x < image.width; ++x) {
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

std::string Describe(const SMean& m) {
    return "(" + std::to_string(int(m.r)) + ", " + std::to_string(int(m.g)) + ", " + std::to_string(int(m.b)) + ")";
}

std::string LogOf(const fs::path& user) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

// Runs Greenvale for ten turns with the user script; the last frame dumped.
bool RunGreenvale(const char* script, QNTest::Image& frame, std::string& log) {
    QNTest::TempDir home;
    QNTest::TempDir frames;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Script");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", script);
    CGameProcess game(home.Path());
    game.SetArgs({"-MAP:Greenvale", "-TICKRATE:50"});
    game.SetEnv("QN_D3D9_BACKEND", "opengl");
    game.SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
    game.SetEnv("QN_QUIT_AFTER_TURNS", "10");
    game.SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
    game.SetEnv("LP_NUM_THREADS", "0");
    if (!game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path())) {
        log = "the game did not start";
        return false;
    }
    const int status = game.Wait(180.0);
    log = LogOf(user);
    if (status != 0) {
        log += game.Stderr();
        return false;
    }
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    const fs::path last = LastFrame(frames.Path());
    return !last.empty() && QNTest::ReadPng(last, frame);
}

void MatchGolden(const QNTest::Image& frame, const char* name) {
    const fs::path golden = QNTest::TestDataDir() / "display" / (std::string(name) + ".png");
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, name));
}

TEST(WaterFogPictureRunOpenGl, TheLakeLiesTransparentBlueOverItsBed) {
    QNTest::Image frame;
    std::string log;
    ASSERT_TRUE(RunGreenvale(LakeScript, frame, log)) << log;
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // The middle of the lake is blue; the sand and grass of the near shore are not.
    const SMean deep = MeanOf(frame, {440, 400, 600, 480});
    const SMean shallow = MeanOf(frame, {480, 585, 560, 595});
    const SMean shore = MeanOf(frame, {440, 640, 600, 700});
    EXPECT_GT(deep.b, deep.r + 40.0) << Describe(deep);
    EXPECT_GT(deep.b, deep.g + 10.0) << Describe(deep);
    EXPECT_LT(shore.b, shore.g) << Describe(shore);
    // Towards the shore the water thins and lets more of the bright sand through.
    EXPECT_GT(shallow.Luminance(), deep.Luminance() + 10.0) << Describe(shallow) << " over " << Describe(deep);
    MatchGolden(frame, "greenvale_lake");
}

TEST(WaterFogPictureRunOpenGl, LandPlayerOneNeverSawIsDarkened) {
    QNTest::Image frame;
    std::string log;
    ASSERT_TRUE(RunGreenvale(FogScript, frame, log)) << log;
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // Grass by the village in front, unexplored land towards the lake behind.
    const SMean seen = MeanOf(frame, {700, 650, 900, 740});
    const SMean unexplored = MeanOf(frame, {700, 140, 800, 160});
    EXPECT_GT(seen.g, 100.0) << Describe(seen);
    EXPECT_LT(unexplored.Luminance(), seen.Luminance() * 0.4) << Describe(unexplored) << " against " << Describe(seen);
    MatchGolden(frame, "greenvale_fog");
}

}  // namespace
