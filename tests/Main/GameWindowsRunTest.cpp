// The game's windows through the program: Greenvale on OpenGL at a fixed
// tick rate, driven by a GUI replay. F10 opens the in-game menu, a typed name
// and Enter reach the save-name input's callback (the user script notes the
// name in the options database) and save the game under it. The user script
// asks the menu's video panel for "..\x", which opens nothing, and shows the
// statistics window: the serfs chart, then the score table; a frame of each
// is compared with its golden picture.
#include "Main/FrameDumps.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/GuiReplayWriter.h"
#include "core/InputEvent.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::SGuiInput;

constexpr int32_t ScreenWidth = 1024;
constexpr int32_t ScreenHeight = 768;
constexpr uint32_t KeyEnter = 13;
constexpr uint32_t KeyF10 = 121;
constexpr int Turns = 80;
// The statistics window below its buttons: the selected statistic, the score
// heads and the chart; and the row of the score heads alone.
struct SArea {
    uint32_t x, y, w, h;
};
constexpr SArea StatisticsArea{112, 220, 800, 420};
constexpr SArea ScoreHeads{442, 256, 300, 24};

// Second 1 asks for the video; second 2 shows the statistics window with its
// background made opaque (the picture does not show the land moving behind
// it) and the serfs chart, which has two samples a minute apart before the
// scores replace it at second 65. "Test\Name" keeps the name the save-name
// input sent; "Test\LastSecond" the game's last second.
constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
    -- Only the windows are looked at: the land and its floating texts are not drawn.
    XGUIEng.ShowWidget("3DView", 0)
    XGUIEng.ShowWidget("3DOnScreenInformation", 0)
end

local save = GameCallback_GUI_SaveNameEntered
function GameCallback_GUI_SaveNameEntered(name)
    GDB.SetStringNoSave("Test\\Name", name)
    GDB.Save()
    save(name)
end

function Test_EverySecond()
    local s = math.floor(Logic.GetTime() + 0.5)
    GDB.SetValueNoSave("Test\\LastSecond", s)
    GDB.Save()
    if s == 1 then
        XGUIEng.StartVideoPlayback("InGameMenuVideo", "..\\x", 0)
    end
    if s == 2 then
        XGUIEng.SetMaterialColor("StatisticsWindowBackground", 0, 20, 20, 10, 255)
        XGUIEng.ShowWidget("StatisticsWindow", 1)
        GUI.StatisticsWindow_SelectStatistics(10)
    end
    if s == 5 then
        GUI.StatisticsWindow_SelectStatistics(60)
    end
end
Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Test_EverySecond", 1)
)";

fs::path UserFolder(const QNTest::TempDir& home) {
    return home.Path() / "docs" / "THE DORVAINS - Ashgrove";
}

std::string LogOf(const QNTest::TempDir& home) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(UserFolder(home) / "Temp" / "Logs" / "Game", error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

std::vector<fs::path> Frames(const fs::path& folder) {
    std::vector<fs::path> frames;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".png")
            frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

QNTest::Image Crop(const QNTest::Image& frame, const SArea& area) {
    QNTest::Image part;
    part.width = area.w;
    part.height = area.h;
    for (uint32_t y = area.y; y < area.y + area.h; ++y)
        part.rgba.insert(part.rgba.end(), frame.At(area.x, y), frame.At(area.x, y) + 4 * area.w);
    return part;
}

// Whether the score heads are written: bright text pixels in their row.
bool ShowsScoreHeads(const QNTest::Image& frame) {
    int bright = 0;
    for (uint32_t y = ScoreHeads.y; y < ScoreHeads.y + ScoreHeads.h; ++y)
        for (uint32_t x = ScoreHeads.x; x < ScoreHeads.x + ScoreHeads.w; ++x) {
            const uint8_t* p = frame.At(x, y);
            if (p[0] + p[1] + p[2] > 450)
                ++bright;
        }
    return bright > 20;
}

void ExpectGolden(const QNTest::Image& picture, const char* name) {
    const fs::path golden = QNTest::TestDataDir() / "gui" / "game" / (std::string(name) + ".png");
    if (std::getenv("QN_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, picture));
    }
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(picture, expected, 2, name));
}

// One run for every check.
TEST(GameWindowsRunOpenGl, TheSaveNameReachesItsCallbackTheVideoPathIsRefusedTheStatisticsMatchTheirGoldens) {
    QNTest::TempDir home;
    QNTest::TempDir frames;
    const fs::path user = UserFolder(home);
    fs::create_directories(user / "Script");
    fs::create_directories(user / "Data");
    fs::create_directories(user / "Temp" / "Replays");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", UserScript);

    std::vector<SGuiInput> inputs = {{2.0, QN::EventKeyDown, KeyF10, 0, 0}, {2.1, QN::EventKeyUp, KeyF10, 0, 0}};
    const std::vector<SGuiInput> typed = QNTest::TypeText(2.5, "Keep1");
    inputs.insert(inputs.end(), typed.begin(), typed.end());
    inputs.push_back({3.5, QN::EventKeyDown, KeyEnter, 0, 0});
    inputs.push_back({3.6, QN::EventKeyUp, KeyEnter, 0, 0});
    const std::string replay =
        QNTest::WriteGuiReplay(user / "Temp" / "Replays", "Greenvale", 0, ScreenWidth, ScreenHeight, inputs);
    ASSERT_FALSE(replay.empty());

    CGameProcess game(home.Path());
    game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(Turns));
    game.SetEnv("QN_D3D9_BACKEND", "opengl");
    game.SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
    game.SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
    game.SetEnv("LP_NUM_THREADS", "0");
    game.SetArgs({"-GUIREPLAY:" + replay, "-TICKRATE:50", "-AUTOSHUTDOWN:300"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    ASSERT_EQ(game.Wait(600.0), 0) << game.Stderr();
    const std::string log = LogOf(home);
    GDB::CList notes;
    GDB::LoadFile(notes, (user / "Data" / "GDB.bin").string().c_str());
    ASSERT_GE(notes.GetValueByPath("Test\\LastSecond"), 7.0f) << log;

    // F10, the name and Enter: the callback got the name and saved the game under it.
    EXPECT_EQ(notes.GetStringByPath("Test\\Name"), "Keep1") << log;
    EXPECT_TRUE(fs::is_directory(user / "SaveGames" / "Keep1")) << log;

    // The video panel refused the path and loaded nothing.
    EXPECT_NE(log.find("StartVideoPlayback: \"..\\x\" is no path within the data."), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot be loaded"), std::string::npos) << log;

    // The last frame shows the scores; the last one before the score heads the serfs chart.
    const std::vector<fs::path> dumped = Frames(frames.Path());
    ASSERT_FALSE(dumped.empty()) << "no frames were dumped\n" << log;
    QNTest::Image scores;
    ASSERT_TRUE(QNTest::ReadPng(dumped.back(), scores));
    ASSERT_EQ(scores.width, static_cast<uint32_t>(ScreenWidth));
    ASSERT_EQ(scores.height, static_cast<uint32_t>(ScreenHeight));
    ASSERT_TRUE(ShowsScoreHeads(scores));
    QNTest::Image chart;
    bool found = false;
    for (auto frame = dumped.rbegin(); frame != dumped.rend() && !found; ++frame) {
        ASSERT_TRUE(QNTest::ReadPng(*frame, chart)) << *frame;
        found = !ShowsScoreHeads(chart);
    }
    ASSERT_TRUE(found) << "no frame shows the serfs chart";
    ExpectGolden(Crop(chart, StatisticsArea), "statistics_serfs");
    ExpectGolden(Crop(scores, StatisticsArea), "statistics_scores");
}

}  // namespace
