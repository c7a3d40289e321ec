// The game's windows through the program: Greenvale on OpenGL at a fixed
// tick rate, driven by a GUI replay. F10 opens the in-game menu, a typed name
// and Enter reach the save-name input's callback (the user script notes the
// name in the options database) and save the game under it. The user script
// asks the menu's video panel for "..\x", which opens nothing, and shows the
// statistics window: the serfs chart, then the score table; a frame of each
// is compared with its golden picture.
#include "Main/GuiReplayRun.h"
#include "core/InputEvent.h"
#include "support/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::SGuiInput;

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

QNTest::Image Crop(const QNTest::Image& frame, const SArea& area) {
    return QNTest::Crop(frame, int32_t(area.x), int32_t(area.y), int32_t(area.w), int32_t(area.h));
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

// One run for every check.
TEST(GameWindowsRunOpenGl, TheSaveNameReachesItsCallbackTheVideoPathIsRefusedTheStatisticsMatchTheirGoldens) {
    QNTest::CGuiReplayRun run(Turns, UserScript);
    run.DrawOnOpenGl();
    std::vector<SGuiInput> inputs = {{2.0, QN::EventKeyDown, KeyF10, 0, 0}, {2.1, QN::EventKeyUp, KeyF10, 0, 0}};
    const std::vector<SGuiInput> typed = QNTest::TypeText(2.5, "Keep1");
    inputs.insert(inputs.end(), typed.begin(), typed.end());
    inputs.push_back({3.5, QN::EventKeyDown, KeyEnter, 0, 0});
    inputs.push_back({3.6, QN::EventKeyUp, KeyEnter, 0, 0});
    run.RunGuiReplay(inputs);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const std::string log = run.Log();
    ASSERT_GE(run.Value("Test\\LastSecond"), 7.0f) << log;

    // F10, the name and Enter: the callback got the name and saved the game under it.
    EXPECT_EQ(run.String("Test\\Name"), "Keep1") << log;
    EXPECT_TRUE(fs::is_directory(run.SaveFolder("Keep1"))) << log;

    // The video panel refused the path and loaded nothing.
    EXPECT_NE(log.find("StartVideoPlayback: \"..\\x\" is no path within the data."), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot be loaded"), std::string::npos) << log;

    // The last frame shows the scores; the last one before the score heads the serfs chart.
    const std::vector<fs::path> dumped = run.Frames();
    ASSERT_FALSE(dumped.empty()) << "no frames were dumped\n" << log;
    QNTest::Image scores;
    ASSERT_TRUE(QNTest::ReadPng(dumped.back(), scores));
    ASSERT_EQ(scores.width, static_cast<uint32_t>(QNTest::GuiReplayScreenWidth));
    ASSERT_EQ(scores.height, static_cast<uint32_t>(QNTest::GuiReplayScreenHeight));
    ASSERT_TRUE(ShowsScoreHeads(scores));
    QNTest::Image chart;
    bool found = false;
    for (auto frame = dumped.rbegin(); frame != dumped.rend() && !found; ++frame) {
        ASSERT_TRUE(QNTest::ReadPng(*frame, chart)) << *frame;
        found = !ShowsScoreHeads(chart);
    }
    ASSERT_TRUE(found) << "no frame shows the serfs chart";
    EXPECT_TRUE(QNTest::MatchesGuiGolden(Crop(chart, StatisticsArea), "statistics_serfs"));
    EXPECT_TRUE(QNTest::MatchesGuiGolden(Crop(scores, StatisticsArea), "statistics_scores"));
}

}  // namespace
