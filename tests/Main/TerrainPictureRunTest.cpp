// The ground through the program: headless Greenvale on the OpenGL device,
// the user script skipping the opening flight and turning the camera to look
// from the lake shore (grass blending into the sand around the lake) across
// the river's cut to the hill. The dumped frames match the golden frame of
// the terrain detail option: as the game starts it (2, which the
// fixed-function effects draw at 1: every type through the standard
// transition tiles), and at 0 set through the options database and applied by
// "DisplayOptions.Update" (a quarter of the triangles: the hill and the
// river's banks lose their curves).
#include "Main/FrameDumps.h"
#include "Main/GameProcess.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::LastFrame;

// The camera looks north-west from the lake's shore towards the hill.
constexpr const char* CameraScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    start()
    Cutscene.Cancel()
    %DETAIL%
end
Camera.RotSetAngle(135)
Camera.ScrollSetLookAt(6000, 6400)
)";

constexpr const char* LowDetail = R"(GDB.SetValue("Config\\Display\\TerrainDetail", 0)
    DisplayOptions.Update())";

struct STerrainCase {
    const char* name;
    bool lowDetail;
    const char* golden;
};

std::string UserScript(const STerrainCase& c) {
    std::string script = CameraScript;
    const std::string marker = "%DETAIL%";
    script.replace(script.find(marker), marker.size(), c.lowDetail ? LowDetail : "");
    return script;
}

std::string LogOf(const fs::path& user) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

// The share of pixels something was drawn on (alpha not 0).
double DrawnShare(const QNTest::Image& image) {
    size_t drawn = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            drawn += image.At(x, y)[3] != 0 ? 1 : 0;
    return double(drawn) / double(size_t(image.width) * image.height);
}

// Distinct colours, counted on every fourth pixel of every fourth row.
size_t Colours(const QNTest::Image& image) {
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < image.height; y += 4)
        for (uint32_t x = 0; x < image.width; x += 4) {
            const uint8_t* p = image.At(x, y);
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return colours.size();
}

class TerrainPictureRunOpenGl : public testing::TestWithParam<STerrainCase> {};

TEST_P(TerrainPictureRunOpenGl, TheGroundIsDrawnAsInTheGoldenFrame) {
    const STerrainCase& c = GetParam();
    QNTest::TempDir home;
    QNTest::TempDir frames;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Script");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", UserScript(c));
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
    // The ground fills the view below the sky, textured and shaded: not one flat colour.
    EXPECT_GT(DrawnShare(frame), 0.6);
    EXPECT_GT(Colours(frame), 1000u);

    const fs::path golden = QNTest::TestDataDir() / "display" / c.golden;
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, c.name));
}

INSTANTIATE_TEST_SUITE_P(Detail, TerrainPictureRunOpenGl,
                         testing::Values(STerrainCase{"greenvale_terrain_q2", false, "greenvale_terrain_q2.png"},
                                         STerrainCase{"greenvale_terrain_q0", true, "greenvale_terrain_q0.png"}),
                         [](const testing::TestParamInfo<STerrainCase>& info) {
                             return std::string(info.param.lowDetail ? "LowDetail" : "AsStarted");
                         });

}  // namespace
