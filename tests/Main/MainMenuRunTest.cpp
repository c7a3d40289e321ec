// The main menu through the program. Headless on the OpenGL device, the
// dumped frames at 1024 x 768 and at 1280 x 1024 match their golden frames
// and show the buttons against the background. In a real window under Xvfb
// (skipped where Xvfb, xwd or xdotool are missing), a screenshot of the window
// is not black and "-AUTOSHUTDOWN:" ends the menu on time, a click on
// "Options" shows the options page with its name field and volume slider, and
// Q quits. Full screen, the menu and Greenvale started from it cover the
// screen from its corner. Driven by clicks and keys only: Meadow and
// Battlefield start from the map list; Greenvale saved from F10 loads from the
// list of saved games and goes on at its turn; a screen mode chosen in the
// options is the mode of the next start.
#include "Main/FrameDumps.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/PictureRun.h"
#include "core/Log.h"
#include "platform/os/win32/SystemInfo.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::LastFrame;

constexpr const char* WindowTitle = "THE DORVAINS - Ashgrove";

struct Area {
    const char* name;
    uint32_t x, y, w, h;

    // The area in a frame of `width` x `height`: the GUI scales from 1024 x 768.
    Area ScaledTo(uint32_t width, uint32_t height) const {
        return {name, x * width / 1024, y * height / 768, w * width / 1024, h * height / 768};
    }
};

// The start page's buttons and a stretch of bare background, in pixels of a 1024 x 768 frame.
constexpr Area Buttons[] = {{"Single Player", 362, 250, 300, 36}, {"Load Game", 362, 296, 300, 36},
                             {"Options", 362, 342, 300, 36},       {"Video", 362, 388, 300, 36},
                             {"Keys", 362, 434, 300, 36},          {"Quit", 362, 480, 300, 36},
                             {"Multiplayer", 690, 300, 280, 40},   {"Online", 690, 360, 280, 40}};
constexpr Area Background{"background", 40, 300, 250, 160};

fs::path GameFolder() {
    return CGameProcess::Executable().parent_path().parent_path();
}

fs::path UserFolder(const QNTest::TempDir& home) {
    return home.Path() / "docs" / "THE DORVAINS - Ashgrove";
}

std::string LogOf(const QNTest::TempDir& home) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(UserFolder(home) / "Temp" / "Logs" / "Game", error))
        return QNTest::ReadFile(entry.path());
    return std::string();
}

// Mean brightness (0-255) and its standard deviation over an area.
struct Brightness {
    double mean = 0;
    double deviation = 0;
};

Brightness BrightnessOf(const QNTest::Image& image, const Area& area) {
    double sum = 0, squares = 0;
    uint32_t count = 0;
    for (uint32_t y = area.y; y < area.y + area.h && y < image.height; ++y)
        for (uint32_t x = area.x; x < area.x + area.w && x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            const double value = (p[0] + p[1] + p[2]) / 3.0;
            sum += value;
            squares += value * value;
            ++count;
        }
    if (count == 0)
        return {};
    const double mean = sum / count;
    return {mean, std::sqrt(std::max(0.0, squares / count - mean * mean))};
}

size_t ColoursOf(const QNTest::Image& image) {
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < image.height; y += 2)
        for (uint32_t x = 0; x < image.width; x += 2) {
            const uint8_t* p = image.At(x, y);
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return colours.size();
}

// The registry's "Development" values of a run: "DefaultResolution" and, on
// a development machine, its key (which lets widths above 1600 through).
void WriteDevelopmentValues(const QNTest::TempDir& home, const std::string& resolution,
                            bool developmentMachine = false) {
    std::string values = "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n";
    if (!resolution.empty())
        values += "\"DefaultResolution\"=\"" + resolution + "\"\n";
    if (developmentMachine) {
        char key[16];
        std::snprintf(key, sizeof key, "%08x", QN::DevelopmentMachineKey(Win32::GetComputerName().c_str()));
        values += "\"DevelopmentMachine\"=dword:" + std::string(key) + "\n";
    }
    home.WriteFile("reg/LocalMachine.reg", values);
}

struct MenuScreen {
    const char* golden;
    const char* resolution;  // empty: the options' default, 1024 x 768 x 32
    uint32_t width, height;
};

class MainMenuRunOpenGl : public testing::TestWithParam<MenuScreen> {};

TEST_P(MainMenuRunOpenGl, DumpedFramesMatchTheGoldenFrameAndShowTheButtons) {
    const MenuScreen& screen = GetParam();
    QNTest::TempDir home;
    QNTest::TempDir frames;
    WriteDevelopmentValues(home, screen.resolution);
    CGameProcess game(home.Path());
    QNTest::DrawOnOpenGl(game, frames.Path());
    game.SetEnv("QN_QUIT_AFTER_FRAMES", "3");
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), GameFolder()));
    ASSERT_EQ(game.Wait(120.0), 0) << game.Stderr();
    const fs::path last = LastFrame(frames.Path());
    QNTest::Image frame;
    ASSERT_TRUE(!last.empty() && QNTest::ReadPng(last, frame)) << "no frames were dumped\n" << LogOf(home);
    ASSERT_EQ(frame.width, screen.width);
    ASSERT_EQ(frame.height, screen.height);

    EXPECT_GT(ColoursOf(frame), 100u) << "the frame is nearly one flat colour";
    const Brightness background = BrightnessOf(frame, Background.ScaledTo(screen.width, screen.height));
    for (const Area& button : Buttons) {
        const Brightness inside = BrightnessOf(frame, button.ScaledTo(screen.width, screen.height));
        // The button's gradient and its text vary; its colour stands out from the background.
        EXPECT_GT(inside.deviation, 8.0) << button.name;
        EXPECT_GT(std::abs(inside.mean - background.mean), 10.0) << button.name;
    }

    const fs::path golden = QNTest::TestDataDir() / "gui" / "engine" / (std::string(screen.golden) + ".png");
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, screen.golden));
}

INSTANTIATE_TEST_SUITE_P(Screens, MainMenuRunOpenGl,
                         testing::Values(MenuScreen{"main_menu", "", 1024, 768},
                                         MenuScreen{"main_menu_1280x1024", "1280 x 1024", 1280, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// --- In a window under Xvfb ------------------------------------------------

bool OnPath(const char* program) {
    return fs::exists(fs::path("/usr/bin") / program) || fs::exists(fs::path("/bin") / program);
}

fs::path ProgramPath(const char* program) {
    const fs::path usr = fs::path("/usr/bin") / program;
    return fs::exists(usr) ? usr : fs::path("/bin") / program;
}

// An X server of its own on a free display number, stopped with the object.
class CXServer {
public:
    explicit CXServer(const fs::path& folder) : m_process(folder) {}
    // Stopped politely, so that it removes its lock file and socket.
    ~CXServer() {
        m_process.Signal(SIGTERM);
        m_process.Wait(10.0);
    }

    // `screen`: width x height x depth.
    bool Start(const std::string& screen = "1280x1024x24") {
        for (int tries = 0; tries < 50; ++tries) {
            m_number = 100 + int((getpid() + tries * 7) % 800);
            if (!fs::exists(SocketPath()) && !fs::exists("/tmp/.X" + std::to_string(m_number) + "-lock"))
                break;
        }
        m_process.SetArgs({Display(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
        if (!m_process.Start(ProgramPath("Xvfb"), "/"))
            return false;
        for (int wait = 0; wait < 200; ++wait) {
            if (fs::exists(SocketPath()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string Display() const { return ":" + std::to_string(m_number); }

private:
    fs::path SocketPath() const { return "/tmp/.X11-unix/X" + std::to_string(m_number); }

    CGameProcess m_process;
    int m_number = 0;
};

// The game on an X server of its own, its frames dumped so that the test
// knows when the menu is drawn. Unless a test opens it otherwise, the server's
// screen is 1280 x 1024 and the game runs in a 1024 x 768 window.
class MainMenuWindowRun : public testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"xvfb-run", "Xvfb", "xwd", "xdotool"})
            if (!OnPath(program))
                GTEST_SKIP() << program << " is missing";
    }

    // `screen`: the server's width x height x depth; the rest as WriteDevelopmentValues.
    void Open(const std::string& screen = "1280x1024x24", const std::string& resolution = "WINDOW",
              bool developmentMachine = false) {
        fs::create_directories(home.Path() / "x");
        server = std::make_unique<CXServer>(home.Path() / "x");
        ASSERT_TRUE(server->Start(screen)) << "Xvfb did not start";
        WriteDevelopmentValues(home, resolution, developmentMachine);
    }

    void StartGame(std::vector<std::string> args) {
        if (!server)
            ASSERT_NO_FATAL_FAILURE(Open());
        game = std::make_unique<CGameProcess>(home.Path());
        game->SetEnv("DISPLAY", server->Display());
        game->SetEnv("SDL_VIDEODRIVER", "x11");
        game->SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
        game->SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
        game->SetEnv("LP_NUM_THREADS", "0");
        game->SetArgs(std::move(args));
        started = std::chrono::steady_clock::now();
        ASSERT_TRUE(game->Start(CGameProcess::Executable(), GameFolder()));
        // The third frame shows the menu with its script run.
        ASSERT_TRUE(WaitForFrame(2)) << "the menu was not drawn\n" << game->Stderr();
    }

    // Waits up to a minute for the frame of that number to be dumped.
    bool WaitForFrame(int number) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", number);
        for (int wait = 0; wait < 1200 && !fs::exists(frames.Path() / name); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fs::exists(frames.Path() / name);
    }

    // Runs an X tool on the server; answers its exit code.
    int RunTool(const char* program, std::vector<std::string> args) {
        const fs::path folder = home.Path() / ("tool" + std::to_string(++m_tools));
        CGameProcess tool(folder);
        tool.SetEnv("DISPLAY", server->Display());
        tool.SetArgs(std::move(args));
        if (!tool.Start(ProgramPath(program), folder))
            return -1;
        const int code = tool.Wait(30.0);
        EXPECT_EQ(code, 0) << program << ": " << tool.Stderr();
        return code;
    }

    // Moves the mouse into the window at (x, y), lets the menu see it, then clicks.
    void ClickAt(int x, int y) {
        RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", WindowTitle, "mousemove", "--window", "%1",
                            std::to_string(x), std::to_string(y), "sleep", "0.5", "click", "1"});
    }
    void PressKey(const char* key) {
        RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", WindowTitle, "windowfocus", "--sync", "%1",
                            "sleep", "0.2", "key", key});
    }
    void PressKeys(const std::vector<std::string>& keys) {
        std::vector<std::string> args = {"search", "--sync", "--onlyvisible", "--name", WindowTitle,
                                         "windowfocus", "--sync", "%1", "sleep", "0.2", "key", "--delay", "100"};
        args.insert(args.end(), keys.begin(), keys.end());
        RunTool("xdotool", std::move(args));
    }
    // Waits up to `seconds` for the game's log to hold the text.
    bool WaitForLog(const std::string& text, int seconds = 120) {
        for (int wait = 0; wait < seconds * 10; ++wait) {
            if (LogOf(home).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits until `count` more frames than now have been dumped.
    bool WaitForMoreFrames(int count) {
        const fs::path last = QNTest::LastFrame(frames.Path());
        const int first = last.empty() ? 0 : std::stoi(last.stem().string().substr(6));
        return WaitForFrame(first + count);
    }
    // The game's window as xwd dumps it; empty when it cannot.
    std::string DumpWindow(const char* name) {
        const fs::path shot = home.Path() / name;
        if (RunTool("xwd", {"-silent", "-name", WindowTitle, "-out", shot.string()}) != 0)
            return std::string();
        return QNTest::ReadFile(shot);
    }

    QNTest::TempDir home;
    QNTest::TempDir frames;
    std::unique_ptr<CXServer> server;
    std::unique_ptr<CGameProcess> game;
    std::chrono::steady_clock::time_point started;

private:
    int m_tools = 0;
};

// Points (centres, in 1024 x 768 GUI units) of the pages the tests click.
struct Point {
    int x, y;
    // The point in a screen of `width` x `height`: the GUI scales from 1024 x 768.
    Point ScaledTo(uint32_t width, uint32_t height) const {
        return {int(x * int(width) / 1024), int(y * int(height) / 768)};
    }
};
constexpr Point SinglePlayerButton{512, 268}, LoadGameButton{512, 314}, OptionsButton{512, 360};
constexpr Point OptionsBack{512, 620}, ModeNext{672, 534};
constexpr Point ListAction{722, 560};
// The result page's Back; the in-game menu's "Main menu".
constexpr Point ResultBack{790, 700}, InGameMainMenu{607, 288};
// The map list's rows: Battlefield, Greenvale, Meadow, then the user's maps and the campaign's.
constexpr Point ListRow(int row) {
    return {302, 272 + (row - 1) * 36 + 16};
}
constexpr int BattlefieldRow = 1, GreenvaleRow = 2, MeadowRow = 3;

uint32_t BigEndian32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// What an xwd dump of a window in 24 or 32 bits per pixel shows: the window's
// place on the screen, its size and the share of pixels (0 to 1) that are not
// black; a share of -1 for a dump this cannot read.
struct XwdShot {
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    double litShare = -1;
};

XwdShot ReadXwd(const std::string& bytes) {
    XwdShot shot;
    if (bytes.size() < 100)
        return shot;
    const uint32_t headerSize = BigEndian32(bytes, 0);
    shot.width = BigEndian32(bytes, 16);
    shot.height = BigEndian32(bytes, 20);
    const uint32_t bitsPerPixel = BigEndian32(bytes, 44), bytesPerLine = BigEndian32(bytes, 48);
    const uint32_t colours = BigEndian32(bytes, 76);
    shot.x = int32_t(BigEndian32(bytes, 88));
    shot.y = int32_t(BigEndian32(bytes, 92));
    const size_t pixels = size_t(headerSize) + size_t(colours) * 12;
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || shot.width == 0 || shot.height == 0 ||
        pixels + size_t(bytesPerLine) * shot.height > bytes.size())
        return shot;
    const uint32_t step = bitsPerPixel / 8;
    size_t lit = 0;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) {
            const size_t at = pixels + size_t(y) * bytesPerLine + size_t(x) * step;
            if (bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 0)
                ++lit;
        }
    shot.litShare = double(lit) / (double(shot.width) * shot.height);
    return shot;
}

// What a game process of the sanitizer build spends before the framework
// starts its clock and after the quit (loading, the leak check).
constexpr double StartAndEndAllowance = 3.0;

// "-AUTOSHUTDOWN:10" ends the menu 10 seconds after the start (whole seconds
// above 10 from the framework's creation, early in the run), without input.
TEST_F(MainMenuWindowRun, AScreenshotIsNotBlackAndTheAutomaticShutDownEndsTheMenuOnTime) {
    StartGame({"-AUTOSHUTDOWN:10"});
    EXPECT_GT(ReadXwd(DumpWindow("menu.xwd")).litShare, 0.9);
    EXPECT_EQ(game->Wait(60.0), 0) << game->Stderr();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(seconds, 10.0);
    EXPECT_LE(seconds, 12.0 + StartAndEndAllowance);
    EXPECT_NE(LogOf(home).find("The program is exiting correctly"), std::string::npos) << LogOf(home);
}

// The frame before the newest one of the folder (the newest may still be written); empty when
// there are fewer than two.
fs::path WrittenFrame(const fs::path& folder) {
    std::vector<fs::path> frames;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".png")
            frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames.size() < 2 ? fs::path() : frames[frames.size() - 2];
}

// Pixels of the area within 40 levels of a colour.
uint32_t PixelsNear(const QNTest::Image& image, const Area& area, const uint8_t (&colour)[3]) {
    uint32_t count = 0;
    for (uint32_t y = area.y; y < area.y + area.h && y < image.height; ++y)
        for (uint32_t x = area.x; x < area.x + area.w && x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            if (std::abs(p[0] - colour[0]) < 40 && std::abs(p[1] - colour[1]) < 40 && std::abs(p[2] - colour[2]) < 40)
                ++count;
        }
    return count;
}

TEST_F(MainMenuWindowRun, AClickOnOptionsShowsItsPageAndBackReturns) {
    StartGame({});
    ClickAt(OptionsButton.x, OptionsButton.y);
    // The slider's knob, 16 x 16 in its golden colour, somewhere on the volume track.
    constexpr uint8_t Knob[3] = {255, 200, 60};
    constexpr Area Track{"volume track", 332, 392, 360, 20};
    QNTest::Image page;
    uint32_t knob = 0;
    for (int wait = 0; wait < 300 && knob == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const fs::path frame = WrittenFrame(frames.Path());
        if (!frame.empty() && QNTest::ReadPng(frame, page))
            knob = PixelsNear(page, Track, Knob);
    }
    EXPECT_GT(knob, 150u) << "the options page was not drawn\n" << game->Stderr();
    EXPECT_LT(knob, 300u);
    // The dark name field where the start page showed the Load Game button's lower half.
    EXPECT_LT(BrightnessOf(page, {"name field", 340, 314, 340, 16}).mean, 60.0);
    // Back shows the start page again, whose Q quits.
    ClickAt(OptionsBack.x, OptionsBack.y);
    PressKey("q");
    EXPECT_EQ(game->Wait(60.0), 0) << game->Stderr();
}

struct FullScreen {
    const char* screen;
    const char* resolution;
    uint32_t width, height;
    // Widths above 1600 need it.
    bool developmentMachine;
};

class MainMenuFullScreenRun : public MainMenuWindowRun, public testing::WithParamInterface<FullScreen> {};

// Full screen in the screen's own mode, the window covers the screen from its
// corner with the menu; Greenvale started from the map list (where the GUI,
// scaled from 1024 x 768, puts its buttons) covers it too.
TEST_P(MainMenuFullScreenRun, TheMenuAndGreenvaleCoverTheScreenFromItsCorner) {
    const FullScreen& screen = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(screen.screen, screen.resolution, screen.developmentMachine));
    // The map's opening flight is cancelled: the camera looks at the village.
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua",
                   QNTest::GreenvaleViewScript({.lookX = 1300, .lookY = 5600}));
    StartGame({});
    const XwdShot menu = ReadXwd(DumpWindow("menu.xwd"));
    EXPECT_EQ(menu.x, 0);
    EXPECT_EQ(menu.y, 0);
    EXPECT_EQ(menu.width, screen.width);
    EXPECT_EQ(menu.height, screen.height);
    EXPECT_GT(menu.litShare, 0.9);

    for (const Point point : {SinglePlayerButton, ListRow(GreenvaleRow), ListAction}) {
        const Point scaled = point.ScaledTo(screen.width, screen.height);
        ClickAt(scaled.x, scaled.y);
    }
    bool loaded = false;
    for (int wait = 0; wait < 1200 && !loaded; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        loaded = LogOf(home).find("Finished loading map") != std::string::npos;
    }
    ASSERT_TRUE(loaded) << LogOf(home);
    // A few frames of the map drawn.
    const fs::path mapStart = QNTest::LastFrame(frames.Path());
    const int first = std::stoi(mapStart.stem().string().substr(6));
    ASSERT_TRUE(WaitForFrame(first + 5)) << LogOf(home);
    const XwdShot map = ReadXwd(DumpWindow("map.xwd"));
    EXPECT_EQ(map.x, 0);
    EXPECT_EQ(map.y, 0);
    EXPECT_EQ(map.width, screen.width);
    EXPECT_EQ(map.height, screen.height);
    // The sky, the village and the hill: well over half of the view.
    EXPECT_GT(map.litShare, 0.6);
    // Drawing on would prove nothing more: SIGTERM closes it as the window's button does.
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(120.0), 0) << game->Stderr();
    std::vector<fs::path> replays;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(UserFolder(home) / "Temp" / "Replays", error))
        if (entry.path().extension() == ".rpl")
            replays.push_back(entry.path());
    EXPECT_EQ(replays.size(), 1u) << LogOf(home);
}

INSTANTIATE_TEST_SUITE_P(Screens, MainMenuFullScreenRun,
                         testing::Values(FullScreen{"1280x1024x24", "1280 x 1024", 1280, 1024, false},
                                         FullScreen{"1920x1080x24", "1920 x 1080", 1920, 1080, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Meadow, then (back through the in-game menu and the result page) Battlefield,
// each chosen in the map list and started.
TEST_F(MainMenuWindowRun, MeadowAndBattlefieldStartFromTheMapList) {
    StartGame({});
    for (const Point point : {SinglePlayerButton, ListRow(MeadowRow), ListAction})
        ClickAt(point.x, point.y);
    ASSERT_TRUE(WaitForLog("Finished loading map maps\\singleplayer\\meadow.")) << LogOf(home);
    ASSERT_TRUE(WaitForMoreFrames(5)) << LogOf(home);
    PressKey("F10");
    ASSERT_TRUE(WaitForMoreFrames(3)) << LogOf(home);
    ClickAt(InGameMainMenu.x, InGameMainMenu.y);
    ASSERT_TRUE(WaitForMoreFrames(5)) << LogOf(home);
    for (const Point point : {ResultBack, SinglePlayerButton, ListRow(BattlefieldRow), ListAction})
        ClickAt(point.x, point.y);
    ASSERT_TRUE(WaitForLog("Finished loading map maps\\singleplayer\\battlefield.")) << LogOf(home);
    ASSERT_TRUE(WaitForMoreFrames(3)) << LogOf(home);
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(120.0), 0) << game->Stderr();
    EXPECT_EQ(LogOf(home).find("could not be started"), std::string::npos) << LogOf(home);
}

// Keeps the turn at which the in-game menu saves; the map's opening flight is cancelled.
constexpr const char* SavedTurnScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
end
local save = GameCallback_GUI_SaveNameEntered
function GameCallback_GUI_SaveNameEntered(name)
    GDB.SetValueNoSave("Test\\SavedTurn", Logic.GetCurrentTurn())
    GDB.Save()
    save(name)
end
)";

// Greenvale from the map list, saved under a name typed into the in-game
// menu (F10), back to the main menu, loaded from the list of saved games: the
// game goes on at the turn it was saved at.
TEST_F(MainMenuWindowRun, GreenvaleSavedFromTheInGameMenuLoadsFromTheListAtItsTurn) {
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", SavedTurnScript);
    StartGame({});
    for (const Point point : {SinglePlayerButton, ListRow(GreenvaleRow), ListAction})
        ClickAt(point.x, point.y);
    ASSERT_TRUE(WaitForLog("Finished loading map maps\\singleplayer\\greenvale.")) << LogOf(home);
    ASSERT_TRUE(WaitForMoreFrames(10)) << LogOf(home);
    // Each key waits for frames that show what the last one did.
    PressKey("F10");
    ASSERT_TRUE(WaitForMoreFrames(3)) << LogOf(home);
    PressKeys({"k", "e", "e", "p", "1", "Return"});
    ASSERT_TRUE(WaitForLog("The game was saved as")) << LogOf(home);
    ASSERT_TRUE(WaitForMoreFrames(3)) << LogOf(home);
    PressKey("F10");
    ASSERT_TRUE(WaitForMoreFrames(3)) << LogOf(home);
    ClickAt(InGameMainMenu.x, InGameMainMenu.y);
    ASSERT_TRUE(WaitForMoreFrames(5)) << LogOf(home);
    for (const Point point : {ResultBack, LoadGameButton, ListRow(1), ListAction})
        ClickAt(point.x, point.y);
    ASSERT_TRUE(WaitForLog("Finished loading Game from \"keep1\"")) << LogOf(home);
    ASSERT_TRUE(WaitForMoreFrames(5)) << LogOf(home);
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(120.0), 0) << game->Stderr();

    GDB::CList notes;
    GDB::LoadFile(notes, (UserFolder(home) / "Data" / "GDB.bin").string().c_str());
    const int savedTurn = int(notes.GetValueByPath("Test\\SavedTurn"));
    EXPECT_GT(savedTurn, 0);
    const std::string log = LogOf(home);
    EXPECT_NE(log.find("The saved game \"keep1\" goes on at turn " + std::to_string(savedTurn) + " "),
              std::string::npos)
        << "saved at turn " << savedTurn << "\n"
        << log;
}

// The options page offers the display's modes: the next one chosen there is
// the mode of the next start (a mode takes effect when the program starts).
TEST_F(MainMenuWindowRun, AScreenModeChosenInTheOptionsIsTheNextStartsMode) {
    constexpr uint32_t Width = 1280, Height = 1024;
    ASSERT_NO_FATAL_FAILURE(Open("1280x1024x24", ""));
    StartGame({});
    ASSERT_TRUE(WaitForLog("Display: 1280 x 1024 x 32 full screen")) << LogOf(home);
    for (const Point point : {OptionsButton, ModeNext}) {
        const Point scaled = point.ScaledTo(Width, Height);
        ClickAt(scaled.x, scaled.y);
    }
    const fs::path options = UserFolder(home) / "Data" / "GDB.bin";
    std::string chosen;
    for (int wait = 0; wait < 100 && chosen.empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        GDB::CList stored;
        if (GDB::LoadFile(stored, options.string().c_str()) && stored.ExistsByPath("Config\\Display\\Resolution"))
            chosen = stored.GetStringByPath("Config\\Display\\Resolution");
    }
    // The display offers 1280 x 1024 in 32 bits first, then in 16.
    ASSERT_EQ(chosen, "1280 x 1024 x 16") << LogOf(home);
    const Point back = OptionsBack.ScaledTo(Width, Height);
    ClickAt(back.x, back.y);
    PressKey("q");
    ASSERT_EQ(game->Wait(60.0), 0) << game->Stderr();

    fs::remove_all(UserFolder(home) / "Temp" / "Logs");
    fs::remove_all(frames.Path());
    fs::create_directories(frames.Path());
    StartGame({});
    EXPECT_TRUE(WaitForLog("Display: 1280 x 1024 x 16 full screen")) << LogOf(home);
    ASSERT_TRUE(WaitForMoreFrames(2));
    const fs::path frame = WrittenFrame(frames.Path());
    QNTest::Image picture;
    ASSERT_TRUE(!frame.empty() && QNTest::ReadPng(frame, picture));
    EXPECT_EQ(picture.width, Width);
    EXPECT_EQ(picture.height, Height);
    PressKey("q");
    EXPECT_EQ(game->Wait(60.0), 0) << game->Stderr();
}

}  // namespace
