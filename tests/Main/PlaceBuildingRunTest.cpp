// A person places a farm through the program: headless Greenvale at 50 ticks
// a second, driven by a GUI replay. A rectangle selects player 1's three
// serfs, which shows the command bar; the bar's farm button starts the
// placement, "C" cancels it and the shortcut "F" starts it again; a click on
// open ground places the farm, and the three serfs build it; "C" leaves the
// finished placement. The
// user script notes every game second, in the options database, where
// everything stands and where the camera shows it. The game's replay plays
// back in step; on OpenGL a frame shows the farm's preview over the ground
// and the command bar with its labels, and in a real window under Xvfb a
// screenshot shows the command bar.
#include "Main/FrameDumps.h"
#include "Main/GuiReplayRun.h"
#include "core/InputEvent.h"
#include "support/Image.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::CGuiReplayRun;
using QNTest::Distance;
using QNTest::Pixel;
using QNTest::SGuiInput;
using SPoint = QNTest::SNotedPoint;

constexpr int32_t ScreenWidth = QNTest::GuiReplayScreenWidth;
constexpr int32_t ScreenHeight = QNTest::GuiReplayScreenHeight;
constexpr const char* WindowTitle = "THE DORVAINS - Ashgrove";
// The farm button of the command bar and the bar's first pixels (screen pixels of a 1024 x 768 screen).
constexpr int32_t FarmButtonX = 84;
constexpr int32_t FarmButtonY = 736;
// The command bar's rectangle on that screen.
constexpr int32_t CommandBarX = 12;
constexpr int32_t CommandBarY = 664;
constexpr int32_t CommandBarW = 1000;
constexpr int32_t CommandBarH = 96;

// Notes by game second s under "Test\S<s>\<name>\": position, screen point
// and id; the farms of player 1 beside the map's own, the command bar's
// state, the placement callbacks' counts and the completed buildings.
const std::string UserScript = std::string(QNTest::SerfViewScript) + R"(
local complete = GameCallback_OnBuildingConstructionComplete
function GameCallback_OnBuildingConstructionComplete(id, player)
    if complete then complete(id, player) end
    GDB.SetValueNoSave("Test\\Completed\\" .. id, Logic.GetTime())
end

function Test_EverySecond()
    local s = math.floor(Logic.GetTime() + 0.5)
    local key = "Test\\S" .. s .. "\\"
    for n = 1, 3 do
        Test_NoteEntity(key, "Serf1_" .. n)
    end
    Test_Note(key .. "Farm", 2700, 4200, 2000, 0)
    local farms = {Logic.GetPlayerEntities(1, Entities.PB_Farm1, 8)}
    local placed = 0
    for i = 2, farms[1] + 1 do
        local x, y = Logic.GetEntityPosition(farms[i])
        -- Only a farm near the spot clicked counts.
        if (x - 2700) * (x - 2700) + (y - 4200) * (y - 4200) < 1500 * 1500 then
            placed = placed + 1
            Test_Note(key .. "NewFarm", x, y, 2000, farms[i])
        end
    end
    GDB.SetValueNoSave(key .. "NewFarms", placed)
    GDB.SetValueNoSave(key .. "BarShown", XGUIEng.IsWidgetShown("CommandBar"))
    GDB.SetValueNoSave(key .. "Placed", GameGui.Placed)
    GDB.SetValueNoSave(key .. "Aborted", GameGui.Aborted)
    if GUI ~= nil then
        GDB.SetString(key .. "State", GUI.GetCurrentStateName())
        GDB.SetValueNoSave(key .. "Selected", table.getn({GUI.GetSelectedEntities()}))
        local mx, my = GUI.GetMousePosition()
        local wx, wy = GUI.Debug_GetMapPositionUnderMouse()
        GDB.SetString(key .. "Mouse", mx .. ", " .. my .. " over " .. wx .. ", " .. wy)
        GDB.SetValueNoSave(key .. "MouseGround\\X", wx)
        GDB.SetValueNoSave(key .. "MouseGround\\Y", wy)
    end
    GDB.SetValueNoSave("Test\\LastSecond", s)
    GDB.Save()
end
Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Test_EverySecond", 1)
)";

class CPlacementRun : public CGuiReplayRun {
public:
    explicit CPlacementRun(int turns) : CGuiReplayRun(turns, UserScript) {}
    SPoint Note(int second, const std::string& name) const { return Point(second, name); }
    // The mouse state, the selection's size and the mouse by second, for the failure messages.
    std::string Trace(int upTo) const {
        std::string text;
        for (int second = 1; second <= upTo; ++second)
            text += std::to_string(second) + ": " + String(second, "State") + ", " +
                    std::to_string(static_cast<int>(Value(second, "Selected"))) + " selected, mouse " +
                    String(second, "Mouse") + "\n";
        return text;
    }
    float CompletedAt(uint32_t id) const { return Value("Test\\Completed\\" + std::to_string(id)); }
};

// Where the camera shows the serfs and the two spots before any input.
struct SSurvey {
    QNTest::SSerfs serfs;
    SPoint farm;
};

SSurvey* g_survey = nullptr;

using QNTest::AddClick;
using QNTest::AddKey;
using QNTest::AddMove;

// A rectangle around the three serfs, drawn from corner to corner.
void SelectSerfs(std::vector<SGuiInput>& inputs, const SSurvey& survey, double time) {
    const QNTest::SScreenRect rect = QNTest::SerfRectangle(survey.serfs);
    QNTest::AddDrag(inputs, time, rect.x1, rect.y1, rect.x2, rect.y2, 0.1);
}

// Selects the serfs, starts placing a farm by the button,
// cancels, starts again by the shortcut and moves over the farm's spot
// within one grid cell.
std::vector<SGuiInput> ToThePreview(const SSurvey& survey) {
    std::vector<SGuiInput> inputs;
    SelectSerfs(inputs, survey, 1.5);
    AddClick(inputs, 3.8, FarmButtonX, FarmButtonY);
    AddKey(inputs, 4.2, 'C');
    AddKey(inputs, 4.6, 'F');
    const int32_t x = Pixel(survey.farm.screenX), y = Pixel(survey.farm.screenY);
    AddMove(inputs, 4.9, x - 2, y);
    AddMove(inputs, 5.0, x, y);
    return inputs;
}

// The preview, a click there and "C".
std::vector<SGuiInput> PlaceTheFarm(const SSurvey& survey) {
    std::vector<SGuiInput> inputs = ToThePreview(survey);
    AddClick(inputs, 5.6, Pixel(survey.farm.screenX), Pixel(survey.farm.screenY));
    AddKey(inputs, 6.1, 'C');
    return inputs;
}

class PlaceBuildingRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CPlacementRun run(30);
        run.Run({"-MAP:Greenvale"});
        g_survey = new SSurvey;
        g_survey->serfs = QNTest::NotedSerfs(run, 1);
        g_survey->farm = run.Note(1, "Farm");
        s_surveyLog = run.Log();
    }
    static void TearDownTestSuite() {
        delete g_survey;
        g_survey = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(g_survey);
        // Above the command bar.
        for (const SPoint* point : {&g_survey->serfs[0], &g_survey->serfs[1], &g_survey->serfs[2], &g_survey->farm})
            ASSERT_TRUE(QNTest::OnScreen(*point, 80.0f)) << s_surveyLog;
        ASSERT_NE(g_survey->serfs[0].id, 0u);
    }

    static std::string s_surveyLog;
};

std::string PlaceBuildingRun::s_surveyLog;

TEST_F(PlaceBuildingRun, TheSerfsBuildTheFarmPlacedWhereThePreviewStood) {
    const SSurvey& survey = *g_survey;
    CPlacementRun run(450);
    run.RunGuiReplay(PlaceTheFarm(survey));
    const std::string log = run.Log();
    const int last = run.LastSecond();
    ASSERT_GE(last, 44) << log;

    // The bar showed with the selection; the button, "C" and the shortcut did their part.
    EXPECT_EQ(run.Value(1, "BarShown"), 0.0f) << log;
    EXPECT_EQ(run.Value(3, "BarShown"), 1.0f) << run.Trace(8);
    EXPECT_EQ(run.Value(5, "Aborted"), 1.0f) << "the first placement was cancelled by \"C\"\n" << run.Trace(8);
    EXPECT_EQ(run.Value(last, "Placed"), 1.0f) << run.Trace(8);
    EXPECT_EQ(run.Value(last, "Aborted"), 2.0f) << "\"C\" left the finished placement\n" << run.Trace(8);

    // One farm, on the grid tile under the mouse where the preview stood.
    ASSERT_EQ(run.Value(8, "NewFarms"), 1.0f) << run.Trace(8) << log;
    const SPoint farm = run.Note(8, "NewFarm");
    const float groundX = run.Value(6, "MouseGround\\X");
    const float groundY = run.Value(6, "MouseGround\\Y");
    EXPECT_LE(std::fabs(farm.x - groundX), 50.0f) << farm.x << " under the mouse at " << groundX;
    EXPECT_LE(std::fabs(farm.y - groundY), 50.0f) << farm.y << " under the mouse at " << groundY;
    EXPECT_EQ(std::fmod(farm.x, 100.0f), 0.0f) << farm.x;
    EXPECT_EQ(std::fmod(farm.y, 100.0f), 0.0f) << farm.y;
    EXPECT_EQ(run.Value(last, "NewFarms"), 1.0f) << log;
    // The three serfs went to it and finished it.
    for (int n = 1; n <= 3; ++n) {
        const SPoint serf = run.Note(14, "Serf1_" + std::to_string(n));
        EXPECT_LT(Distance(serf.x, serf.y, farm.x, farm.y), 1000.0f) << "Serf1_" << n << " builds";
    }
    EXPECT_GT(run.CompletedAt(farm.id), 7.0f) << "the farm was not finished by second " << last << "\n" << log;

    const fs::path replay = run.Replay();
    ASSERT_FALSE(replay.empty()) << log;
    CPlacementRun played(450);
    played.Run({"-REPLAY:" + replay.string()});
    const std::string playedLog = played.Log();
    EXPECT_TRUE(QNTest::PlayedInStep(playedLog));
    EXPECT_EQ(played.Value(last, "NewFarms"), 1.0f) << playedLog;
    EXPECT_EQ(played.CompletedAt(farm.id), run.CompletedAt(farm.id)) << playedLog;
}

// The square around the mouse: the farm's preview in its valid look on the
// ground under the cursor (QN_WRITE_GOLDEN=1 rewrites the picture).
TEST_F(PlaceBuildingRun, OpenGlTheFarmsPreviewStandsUnderTheMouse) {
    const SSurvey& survey = *g_survey;
    // The run ends at turn 54, with the preview over the farm's spot.
    CPlacementRun run(54);
    run.DrawOnOpenGl();
    run.RunGuiReplay(ToThePreview(survey));
    const std::string log = run.Log();
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    EXPECT_EQ(log.find("The placement preview has no model"), std::string::npos) << log;

    QNTest::Image frame;
    ASSERT_TRUE(run.LastFrame(frame)) << "no frames were dumped\n" << log;
    ASSERT_EQ(frame.width, static_cast<uint32_t>(ScreenWidth));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(ScreenHeight));

    // A square around the mouse holds the preview with the cursor.
    constexpr int32_t Half = 110;
    const int32_t cx = Pixel(survey.farm.screenX), cy = Pixel(survey.farm.screenY);
    const int32_t left = std::max(cx - Half, 0);
    const int32_t top = std::max(cy - Half, 0);
    const QNTest::Image square = QNTest::Crop(frame, left, top, cx + Half - left, cy + Half - top);
    EXPECT_TRUE(QNTest::MatchesGuiGolden(square, "place_farm", 2));
    // The command bar of the selected serfs, each label within its button.
    const QNTest::Image bar = QNTest::Crop(frame, CommandBarX, CommandBarY, CommandBarW, CommandBarH);
    EXPECT_TRUE(QNTest::MatchesGuiGolden(bar, "command_bar", 2));
}

// --- In a window under Xvfb ------------------------------------------------

fs::path ProgramPath(const char* program) {
    const fs::path usr = fs::path("/usr/bin") / program;
    return fs::exists(usr) ? usr : fs::path("/bin") / program;
}

bool OnPath(const char* program) {
    return fs::exists(ProgramPath(program));
}

// An X server of its own on a free display number, stopped with the object.
class CXServer {
public:
    explicit CXServer(const fs::path& folder) : m_process(folder) {}
    ~CXServer() {
        m_process.Signal(SIGTERM);
        m_process.Wait(10.0);
    }
    bool Start() {
        for (int tries = 0; tries < 50; ++tries) {
            m_number = 100 + int((getpid() + 400 + tries * 7) % 800);
            if (!fs::exists(SocketPath()) && !fs::exists("/tmp/.X" + std::to_string(m_number) + "-lock"))
                break;
        }
        m_process.SetArgs({Display(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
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

uint32_t BigEndian32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The share (0 to 1) of an xwd dump's pixels in a rectangle whose red is
// above their blue, as on the command bar's brown buttons (black and grey
// ground have none); -1 for a
// dump this cannot read (24 or 32 bits per pixel, blue in the lowest byte).
double OrangeShareOfXwd(const std::string& bytes, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    if (bytes.size() < 100)
        return -1;
    const uint32_t headerSize = BigEndian32(bytes, 0);
    const uint32_t width = BigEndian32(bytes, 16), height = BigEndian32(bytes, 20);
    const uint32_t bitsPerPixel = BigEndian32(bytes, 44), bytesPerLine = BigEndian32(bytes, 48);
    const uint32_t colours = BigEndian32(bytes, 76);
    const size_t pixels = size_t(headerSize) + size_t(colours) * 12;
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || x0 + w > width || y0 + h > height ||
        pixels + size_t(bytesPerLine) * height > bytes.size())
        return -1;
    const uint32_t step = bitsPerPixel / 8;
    size_t orange = 0;
    for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x) {
            const size_t at = pixels + size_t(y) * bytesPerLine + size_t(x) * step;
            const int blue = uint8_t(bytes[at]), red = uint8_t(bytes[at + 2]);
            if (red > blue + 20)
                ++orange;
        }
    return double(orange) / (double(w) * h);
}

TEST_F(PlaceBuildingRun, XvfbTheReplayInAWindowShowsTheCommandBar) {
    for (const char* program : {"Xvfb", "xwd"})
        if (!OnPath(program))
            GTEST_SKIP() << program << " is missing";
    const SSurvey& survey = *g_survey;
    CPlacementRun run(450);
    CXServer server(run.Home() / "x");
    fs::create_directories(run.Home() / "x");
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    run.SetEnv("DISPLAY", server.Display());
    run.SetEnv("SDL_VIDEODRIVER", "x11");
    run.SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
    run.SetEnv("LP_NUM_THREADS", "0");
    const fs::path regFile = run.Home() / "reg" / "LocalMachine.reg";
    fs::create_directories(regFile.parent_path());
    {
        std::FILE* file = std::fopen(regFile.string().c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultResolution\"=\"WINDOW\"\n",
                   file);
        std::fclose(file);
    }
    const std::string replay = run.WriteReplay(PlaceTheFarm(survey));
    ASSERT_FALSE(replay.empty());
    run.Start({"-GUIREPLAY:" + replay});

    // Once the bar has shown for a few seconds, the window is dumped.
    bool shown = false;
    for (int wait = 0; wait < 2400 && !shown; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run.ReadNotes();
        shown = run.LastSecond() >= 8 && run.Value(run.LastSecond(), "BarShown") == 1.0f;
    }
    ASSERT_TRUE(shown) << run.Log();
    const fs::path shot = run.Home() / "ingame.xwd";
    fs::create_directories(run.Home() / "xwd");
    CGameProcess xwd(run.Home() / "xwd");
    xwd.SetEnv("DISPLAY", server.Display());
    xwd.SetArgs({"-silent", "-name", WindowTitle, "-out", shot.string()});
    ASSERT_TRUE(xwd.Start(ProgramPath("xwd"), run.Home()));
    EXPECT_EQ(xwd.Wait(30.0), 0) << xwd.Stderr();
    // Drawing the rest of the 450 turns in the window would prove nothing more.
    run.Stop();
    run.Finish();

    // The farm button, in the window's pixels.
    EXPECT_GT(OrangeShareOfXwd(QNTest::ReadFile(shot), FarmButtonX - 60, FarmButtonY - 14, 120, 28), 0.5)
        << run.Log();
}

}  // namespace
