// The game world through the program: headless Greenvale on the OpenGL
// device, the user script skipping the opening flight and putting the camera
// on player 1's village. The dumped frames show the village's buildings,
// trees and units standing on the ground, the sky still the display camera's
// clear colour (transparent black), and match the golden frame.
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

// The map's opening flight is cancelled as soon as it starts, so that the
// camera handler, not the cutscene, places the camera.
constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    start()
    Cutscene.Cancel()
end
Camera.ScrollSetLookAt(1300, 5600)
)";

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

TEST(GameDisplayRunOpenGl, TheVillagesEntitiesAreDrawnAsInTheGoldenFrame) {
    QNTest::TempDir home;
    QNTest::TempDir frames;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Script");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", UserScript);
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
    // The sky above the village is the clear colour; the village covers a good part of the view.
    const uint8_t* corner = frame.At(0, 0);
    EXPECT_EQ(corner[0] | corner[1] | corner[2] | corner[3], 0) << "the clear colour is transparent black";
    EXPECT_GT(DrawnShare(frame), 0.05);

    const fs::path golden = QNTest::TestDataDir() / "display" / "greenvale_entities.png";
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "greenvale_entities"));
}

}  // namespace
