// The window keys of the game screen through the program: Greenvale on
// OpenGL at a fixed tick rate, driven by a GUI replay of keys and a click.
// The notes hide and show by their key; each window (statistics, diplomacy,
// quests, trade, network and the in-game menu) opens by its key and closes
// again (the in-game menu by its Continue); the last frame it shows matches
// its golden picture, and after it closed no frame shows it.
#include "Main/FrameDumps.h"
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
    uint32_t x, y, w, h;
    uint32_t probeX, probeY;
    int colour[3];
};

// In the order the replay opens them.
const SWindow Windows[] = {
    {"window_statistics", 112, 120, 800, 520, 906, 634, {90, 40, 120}},
    {"window_diplomacy", 212, 80, 600, 380, 806, 454, {40, 90, 120}},
    {"window_quests", 212, 80, 600, 380, 806, 454, {120, 90, 40}},
    {"window_trade", 212, 80, 600, 350, 806, 424, {40, 120, 60}},
    {"window_network", 700, 60, 320, 320, 1014, 374, {120, 40, 60}},
    {"window_ingame_menu", 312, 160, 400, 420, 706, 574, {60, 60, 120}},
};
const SWindow Notes{"window_notes", 12, 60, 600, 240, 20, 290, {100, 100, 30}};

// The keys (virtual key codes) and the in-game menu's Continue.
constexpr uint32_t KeyF2 = 113, KeyF3 = 114, KeyF4 = 115, KeyF5 = 116, KeyF6 = 117, KeyF7 = 118, KeyF10 = 121;
constexpr int32_t ContinueX = 417, ContinueY = 288;

void AddKey(std::vector<SGuiInput>& inputs, double time, uint32_t key) {
    inputs.push_back({time, QN::EventKeyDown, key, 0, 0});
    inputs.push_back({time + 0.1, QN::EventKeyUp, key, 0, 0});
}

// The mouse moves onto the button, then clicks.
void AddClick(std::vector<SGuiInput>& inputs, double time, int32_t x, int32_t y) {
    inputs.push_back({time - 0.2, QN::EventMouseMove, 0, x, y});
    const std::vector<SGuiInput> click = QNTest::LeftClick(time, x, y);
    inputs.insert(inputs.end(), click.begin(), click.end());
}

// The notes hide first (they lie over the windows) and show again at the end;
// each window is open for a second and closed by its key again; the in-game
// menu closes by its Continue.
std::vector<SGuiInput> Inputs() {
    std::vector<SGuiInput> inputs;
    AddKey(inputs, 1.0, KeyF6);
    double time = 2.0;
    for (const uint32_t key : {KeyF2, KeyF3, KeyF4, KeyF5, KeyF7}) {
        AddKey(inputs, time, key);
        AddKey(inputs, time + 1.0, key);
        time += 1.5;
    }
    AddKey(inputs, time, KeyF10);
    AddClick(inputs, time + 1.0, ContinueX, ContinueY);
    AddKey(inputs, time + 2.0, KeyF6);
    return inputs;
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

bool Shows(const QNTest::Image& frame, const SWindow& window) {
    const uint8_t* p = frame.At(window.probeX, window.probeY);
    return std::abs(p[0] - window.colour[0]) < 12 && std::abs(p[1] - window.colour[1]) < 12 &&
           std::abs(p[2] - window.colour[2]) < 12;
}

QNTest::Image Crop(const QNTest::Image& frame, const SWindow& window) {
    QNTest::Image part;
    part.width = window.w;
    part.height = window.h;
    for (uint32_t y = window.y; y < window.y + window.h; ++y)
        part.rgba.insert(part.rgba.end(), frame.At(window.x, y), frame.At(window.x, y) + 4 * window.w);
    return part;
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

TEST(GameWindowKeysRunOpenGl, EachWindowOpensAndClosesByItsKey) {
    QNTest::TempDir home;
    QNTest::TempDir frames;
    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    fs::create_directories(user / "Temp" / "Replays");
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", UserScript);
    const std::string replay =
        QNTest::WriteGuiReplay(user / "Temp" / "Replays", "Greenvale", 0, ScreenWidth, ScreenHeight, Inputs());
    ASSERT_FALSE(replay.empty());

    CGameProcess game(home.Path());
    game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(Turns));
    game.SetEnv("QN_D3D9_BACKEND", "opengl");
    game.SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
    game.SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
    game.SetEnv("LP_NUM_THREADS", "0");
    game.SetArgs({"-GUIREPLAY:" + replay, "-TICKRATE:10", "-AUTOSHUTDOWN:300"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    ASSERT_EQ(game.Wait(600.0), 0) << game.Stderr();

    std::vector<QNTest::Image> pictures;
    for (const fs::path& frame : Frames(frames.Path())) {
        pictures.emplace_back();
        ASSERT_TRUE(QNTest::ReadPng(frame, pictures.back())) << frame;
        ASSERT_EQ(pictures.back().width, static_cast<uint32_t>(ScreenWidth));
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
        ExpectGolden(Crop(pictures[runs[0].second], window), window.golden);
    }
    // The notes show from the start, hide before the first window opens and show again after the last.
    const std::vector<std::pair<size_t, size_t>> notes = Runs(pictures, Notes);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].first, 0u);
    EXPECT_GE(notes[1].first, after);
    EXPECT_EQ(notes[1].second + 1, pictures.size());
    ExpectGolden(Crop(pictures.back(), Notes), Notes.golden);
}

}  // namespace
