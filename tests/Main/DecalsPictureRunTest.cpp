// Marks on the ground through the program: headless Greenvale on the OpenGL
// device, the user script skipping the opening flight and putting the camera
// between player 1's headquarters and the wood north of it. The dumped frame
// shows the buildings' ground decals, the trees' doodads lit as the terrain
// under them and the players' colours, and matches the golden frame.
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

constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    start()
    Cutscene.Cancel()
end
Camera.ScrollSetLookAt(2300, 6400)
)";

std::string DecalsLogOf(const fs::path& user) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

TEST(DecalsPictureRunOpenGl, GroundDecalsDoodadsAndColoursAreDrawnAsInTheGoldenFrame) {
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
    const std::string log = DecalsLogOf(user);
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;

    const fs::path last = LastFrame(frames.Path());
    QNTest::Image frame;
    ASSERT_TRUE(!last.empty() && QNTest::ReadPng(last, frame)) << "no frames were dumped\n" << log;
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);

    const fs::path golden = QNTest::TestDataDir() / "display" / "greenvale_decals.png";
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "greenvale_decals"));
}

}  // namespace
