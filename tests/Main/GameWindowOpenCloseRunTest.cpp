// The game's windows open and close through the program: Greenvale on OpenGL
// at a fixed tick rate, driven by a GUI replay, once by the keys and once by
// the buttons at the top left (clicked where the mouse lands, with no move
// before a click). The notes hide and show; each window (statistics,
// diplomacy, quests, trade, network and the in-game menu) opens and closes
// again (the in-game menu by its Continue); the last frame it shows matches
// its golden picture, the same for keys and buttons, and after it closed no
// frame shows it.
#include "Main/GuiReplayRun.h"
#include "core/InputEvent.h"
#include "support/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::SGuiInput;

constexpr int Turns = 140;

// The land is not drawn; each window's background is made opaque in a
// colour of its own that nothing else on the screen has, so a frame tells
// which window is open. A note is written so that the notes show a line.
constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
    XGUIEng.ShowWidget("3DView", 0)
    XGUIEng.ShowWidget("3DOnScreenInformation", 0)
    -- The save name's caret blinks by the real clock.
    XGUIEng.ShowWidget("InGameMenuSaveName", 0)
    XGUIEng.SetMaterialColor("StatisticsWindowBackground", 0, 90, 40, 120, 255)
    XGUIEng.SetMaterialColor("DiplomacyWindowBackground", 0, 40, 90, 120, 255)
    XGUIEng.SetMaterialColor("QuestWindowBackground", 0, 120, 90, 40, 255)
    XGUIEng.SetMaterialColor("TradeWindowBackground", 0, 40, 120, 60, 255)
    XGUIEng.SetMaterialColor("NetworkWindowBackground", 0, 120, 40, 60, 255)
    XGUIEng.SetMaterialColor("InGameMenuBackground", 0, 60, 60, 120, 255)
    XGUIEng.SetMaterialColor("NotesWindowOutput", 0, 100, 100, 30, 255)
    GUI.AddStaticNote("A note for the notes window.")
end
)";

// A window: its place on the screen, a point of its background that no other
// open window covers, the background's colour and its golden picture.
struct SWindow {
    const char* golden;
    int32_t x, y, w, h;
    uint32_t probeX, probeY;
    int colour[3];
};

// In the order the replays open them.
const SWindow Windows[] = {
    {"window_statistics", 112, 120, 800, 520, 906, 634, {90, 40, 120}},
    {"window_diplomacy", 212, 80, 600, 380, 806, 454, {40, 90, 120}},
    {"window_quests", 212, 80, 600, 380, 806, 454, {120, 90, 40}},
    {"window_trade", 212, 80, 600, 350, 806, 424, {40, 120, 60}},
    {"window_network", 700, 60, 320, 320, 1014, 374, {120, 40, 60}},
    {"window_ingame_menu", 312, 160, 400, 420, 706, 574, {60, 60, 120}},
};
const SWindow Notes{"window_notes", 12, 60, 600, 240, 20, 290, {100, 100, 30}};

// A way to open or close each window: a key (virtual key code) or a click
// at a point; the in-game menu always closes by its Continue.
struct SToggle {
    uint32_t key;
    int32_t x, y;
};
struct SWay {
    const char* name;
    SToggle notes;
    SToggle windows[5];  // statistics, diplomacy, quests, trade, network
    SToggle menu;
};

constexpr int32_t BarY = 22;
constexpr SToggle Continue{0, 417, 288};

const SWay Ways[] = {
    {"ByKeys", {117, 0, 0}, {{113, 0, 0}, {114, 0, 0}, {115, 0, 0}, {116, 0, 0}, {118, 0, 0}}, {121, 0, 0}},
    {"ByButtons",
     {0, 648, BarY},
     {{0, 184, BarY}, {0, 300, BarY}, {0, 416, BarY}, {0, 532, BarY}, {0, 764, BarY}},
     {0, 68, BarY}},
};

void Add(std::vector<SGuiInput>& inputs, double time, const SToggle& toggle) {
    if (toggle.key) {
        inputs.push_back({time, QN::EventKeyDown, toggle.key, 0, 0});
        inputs.push_back({time + 0.1, QN::EventKeyUp, toggle.key, 0, 0});
        return;
    }
    // A button acts on its release, a key on its press: the release comes at the key's time.
    const std::vector<SGuiInput> click = QNTest::LeftClick(time - 0.1, toggle.x, toggle.y);
    inputs.insert(inputs.end(), click.begin(), click.end());
}

// The notes hide first (they lie over the windows) and show again at the end;
// each window is open for a second. The mouse ends on the in-game menu's
// Continue (off the buttons, so that no tooltip lies over the notes) either way.
std::vector<SGuiInput> Inputs(const SWay& way) {
    std::vector<SGuiInput> inputs;
    Add(inputs, 1.0, way.notes);
    double time = 2.0;
    for (const SToggle& window : way.windows) {
        Add(inputs, time, window);
        Add(inputs, time + 1.0, window);
        time += 1.5;
    }
    Add(inputs, time, way.menu);
    Add(inputs, time + 1.0, Continue);
    Add(inputs, time + 2.0, way.notes);
    inputs.push_back({time + 2.5, QN::EventMouseMove, 0, Continue.x, Continue.y});
    return inputs;
}

bool Shows(const QNTest::Image& frame, const SWindow& window) {
    const uint8_t* p = frame.At(window.probeX, window.probeY);
    return std::abs(p[0] - window.colour[0]) < 12 && std::abs(p[1] - window.colour[1]) < 12 &&
           std::abs(p[2] - window.colour[2]) < 12;
}

QNTest::Image Crop(const QNTest::Image& frame, const SWindow& window) {
    return QNTest::Crop(frame, window.x, window.y, window.w, window.h);
}

// The frames (by index) that show a window, as runs of consecutive frames.
std::vector<std::pair<size_t, size_t>> Runs(const std::vector<QNTest::Image>& frames, const SWindow& window) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!Shows(frames[i], window))
            continue;
        if (!runs.empty() && runs.back().second + 1 == i)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

class GameWindowOpenCloseRunOpenGl : public testing::TestWithParam<SWay> {};

TEST_P(GameWindowOpenCloseRunOpenGl, EachWindowOpensAndClosesAgain) {
    QNTest::CGuiReplayRun run(Turns, UserScript);
    run.DrawOnOpenGl();
    run.SetTickRate(10);
    run.RunGuiReplay(Inputs(GetParam()));
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    std::vector<QNTest::Image> pictures;
    for (const fs::path& frame : run.Frames()) {
        pictures.emplace_back();
        ASSERT_TRUE(QNTest::ReadPng(frame, pictures.back())) << frame;
        ASSERT_EQ(pictures.back().width, static_cast<uint32_t>(QNTest::GuiReplayScreenWidth));
    }
    ASSERT_GT(pictures.size(), 100u);

    // One run each, in the order they were opened; none open at the end.
    size_t after = 0;
    for (const SWindow& window : Windows) {
        const std::vector<std::pair<size_t, size_t>> runs = Runs(pictures, window);
        ASSERT_EQ(runs.size(), 1u) << window.golden;
        EXPECT_GE(runs[0].first, after) << window.golden;
        EXPECT_LT(runs[0].second + 1, pictures.size()) << window.golden << " stays open";
        after = runs[0].second + 1;
        EXPECT_TRUE(QNTest::MatchesGuiGolden(Crop(pictures[runs[0].second], window), window.golden));
    }
    // The notes show from the start, hide before the first window opens and show again after the last.
    const std::vector<std::pair<size_t, size_t>> notes = Runs(pictures, Notes);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].first, 0u);
    EXPECT_GE(notes[1].first, after);
    EXPECT_EQ(notes[1].second + 1, pictures.size());
    EXPECT_TRUE(QNTest::MatchesGuiGolden(Crop(pictures.back(), Notes), Notes.golden));
}

INSTANTIATE_TEST_SUITE_P(Ways, GameWindowOpenCloseRunOpenGl, testing::ValuesIn(Ways),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
