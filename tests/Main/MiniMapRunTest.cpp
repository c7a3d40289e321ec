// The minimap through the program: headless Greenvale at 50 ticks a second,
// driven by a GUI replay. The user script selects a serf, puts a pulse and a
// marker on the minimap and notes every game second, in the options
// database, the camera's look-at point and where the serf stands. The replay
// left-clicks the minimap (the camera goes there) and right-clicks it (the
// serf walks there). The game's replay plays back in step on OpenGL, where
// a frame of the minimap is compared with the golden picture; a game saved
// with the pulse and the marker keeps them after loading.
#include "Main/FrameDumps.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/GuiReplayWriter.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "gui/engine/Rectangle.h"
#include "gui/game/MiniMap.h"
#include "gui/game/MiniMapFakes.h"
#include "gui/game/MiniMapSignal.h"
#include "gui/game/MiniMapSignals.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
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
// The minimap widget on the in-game screen, and the world it shows.
const EGUIX::CRectangle MiniMapRect{860.0f, 40.0f, 120.0f, 100.0f};
constexpr float WorldSize = 12800.0f;
// Where the clicks aim (world units): the camera's new look-at point, and
// open ground for the serf.
constexpr float CameraX = 5000.0f;
constexpr float CameraY = 7000.0f;
constexpr float GroundX = 3000.0f;
constexpr float GroundY = 4600.0f;
// A walk ends this near the point clicked (the command aims at a cell of the ground).
constexpr float ArrivalSlack = 450.0f;
// The camera stands on the point it was sent to, give or take its clamping to the map.
constexpr float CameraSlack = 50.0f;
constexpr int SaveSecond = 10;
constexpr int ResaveSecond = 12;

// Notes by game second s under "Test\S<s>\". Flags in the options database
// before the start: "Test\Select" selects Serf1_1 and "Test\Signals" adds a
// pulse and a marker at second 3; "Test\NoFog" turns the minimap's fog off;
// "Test\SaveAt" saves as "MiniMap" and "Test\ResaveAt" as "Reloaded".
constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
end
Camera.ScrollSetLookAt(2700, 5000)

function Test_EverySecond()
    local s = math.floor(Logic.GetTime() + 0.5)
    local key = "Test\\S" .. s .. "\\"
    local serf = Logic.GetEntityIDByName("Serf1_1")
    local x, y = Logic.GetEntityPosition(serf)
    local cx, cy = Camera.ScrollGetLookAt()
    GDB.SetValueNoSave(key .. "SerfX", x)
    GDB.SetValueNoSave(key .. "SerfY", y)
    GDB.SetValueNoSave(key .. "LookAtX", cx)
    GDB.SetValueNoSave(key .. "LookAtY", cy)
    GDB.SetValueNoSave("Test\\LastSecond", s)
    GDB.Save()
    if GDB.GetValue("Test\\NoFog") > 0 then
        GUI.MiniMap_SetRenderFogOfWar(0)
    end
    if s == 3 and GDB.GetValue("Test\\Select") > 0 then
        GUI.SelectEntity(serf)
    end
    if s == 3 and GDB.GetValue("Test\\Signals") > 0 then
        GUI.CreateMinimapPulse(3000, 9000, 1, 0)
        GUI.CreateMinimapMarker(9000, 3000, 2, 0)
    end
    if GDB.GetValue("Test\\SaveAt") == s then
        Framework.SaveGame("MiniMap", "a pulse and a marker", 0)
    end
    if GDB.GetValue("Test\\ResaveAt") == s then
        Framework.SaveGame("Reloaded", "the pulse and the marker loaded", 0)
    end
end
Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Test_EverySecond", 1)
)";

class CMiniMapRun {
public:
    explicit CMiniMapRun(int turns) {
        m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
        fs::create_directories(UserFolder() / "Script");
        fs::create_directories(ReplayFolder());
        fs::create_directories(UserFolder() / "Data");
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", UserScript);
    }
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    fs::path ReplayFolder() const { return UserFolder() / "Temp" / "Replays"; }
    void SetEnv(const std::string& name, const std::string& value) { m_game.SetEnv(name, value); }
    void SetFlag(const char* name, float value) { m_flags.SetValueByPath(name, value); }

    void Run(std::vector<std::string> args) {
        ASSERT_TRUE(GDB::SaveFile(m_flags, (UserFolder() / "Data" / "GDB.bin").string().c_str()));
        args.push_back("-TICKRATE:50");
        args.push_back("-AUTOSHUTDOWN:300");
        m_game.SetArgs(std::move(args));
        ASSERT_TRUE(m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
        ASSERT_EQ(m_game.Wait(300.0), 0) << m_game.Stderr();
        m_notes = GDB::CList();
        GDB::LoadFile(m_notes, (UserFolder() / "Data" / "GDB.bin").string().c_str());
    }
    void RunGuiReplay(const std::vector<SGuiInput>& inputs) {
        const std::string file =
            QNTest::WriteGuiReplay(ReplayFolder(), "Greenvale", 0, ScreenWidth, ScreenHeight, inputs);
        ASSERT_FALSE(file.empty());
        Run({"-GUIREPLAY:" + file});
    }

    std::string Log() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }
    fs::path Replay() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(ReplayFolder(), error))
            if (entry.path().extension() == ".rpl")
                return entry.path();
        return fs::path();
    }
    int LastSecond() const { return static_cast<int>(m_notes.GetValueByPath("Test\\LastSecond")); }
    float Note(int second, const std::string& name) const {
        return m_notes.GetValueByPath(("Test\\S" + std::to_string(second) + "\\" + name).c_str());
    }

private:
    QNTest::TempDir m_home;
    CGameProcess m_game{m_home.Path()};
    GDB::CList m_flags;
    GDB::CList m_notes;
};

struct SClick {
    int32_t x = 0;
    int32_t y = 0;
    // The world point the minimap maps the pixel to.
    float worldX = 0.0f;
    float worldY = 0.0f;
};

// The minimap pixel nearest to a world point: the drawing turns the map 45
// degrees about its centre and mirrors it.
SClick MiniMapPixel(float worldX, float worldY) {
    const float a = worldX / WorldSize;
    const float b = worldY / WorldSize;
    const float u = (a - b) / std::sqrt(2.0f);
    const float v = (a + b - 1.0f) / std::sqrt(2.0f);
    SClick click;
    click.x = static_cast<int32_t>(std::lround(MiniMapRect.x + (u + 0.5f) * MiniMapRect.w));
    click.y = static_cast<int32_t>(std::lround(MiniMapRect.y + (0.5f - v) * MiniMapRect.h));
    float mappedA = 0.0f, mappedB = 0.0f;
    EXPECT_TRUE(GGUI::CMiniMap::MapPoint(MiniMapRect, static_cast<float>(click.x), static_cast<float>(click.y),
                                         mappedA, mappedB));
    click.worldX = mappedA * WorldSize;
    click.worldY = mappedB * WorldSize;
    return click;
}

void AddClick(std::vector<SGuiInput>& inputs, double time, const SClick& at, uint32_t button) {
    inputs.push_back({time - 0.05, QN::EventMouseMove, 0, at.x, at.y});
    const std::vector<SGuiInput> click = button == QN::MouseButtonLeft ? QNTest::LeftClick(time, at.x, at.y)
                                                                       : QNTest::RightClick(time, at.x, at.y);
    inputs.insert(inputs.end(), click.begin(), click.end());
}

struct SSavedSignal {
    float x = 0.0f;
    float y = 0.0f;
    int32_t mode = 0;
};

// The pulses and markers of a saved game's "MiniMap.bin".
std::vector<SSavedSignal> SavedSignals(const fs::path& save) {
    const std::string bytes = QNTest::ReadFile(save / "MiniMap.bin");
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.Seek(0, 0);
    MiniMapTest::CRecordingCanvas canvas;
    GGUI::CMiniMapSignals signals(canvas);
    std::vector<SSavedSignal> saved;
    try {
        signals.Load(stream, 0.0f);
    } catch (...) {
        ADD_FAILURE() << save / "MiniMap.bin" << " does not load";
        return saved;
    }
    for (const auto& pulse : signals.GetPulses())
        saved.push_back({pulse->x, pulse->y, pulse->mode});
    return saved;
}

float Distance(float x1, float y1, float x2, float y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

// One run, shared by every check: the clicks, then the save, its loading and
// the replay's playback with the frame.
TEST(MiniMapRun, ClicksMoveTheCameraAndSendTheSerfTheSaveKeepsSignalsTheReplayPlaysInStepOnOpenGl) {
    const SClick camera = MiniMapPixel(CameraX, CameraY);
    const SClick ground = MiniMapPixel(GroundX, GroundY);
    std::vector<SGuiInput> inputs;
    AddClick(inputs, 5.5, camera, QN::MouseButtonLeft);
    AddClick(inputs, 6.5, ground, QN::MouseButtonRight);
    CMiniMapRun run(140);
    run.SetFlag("Test\\Select", 1.0f);
    run.SetFlag("Test\\Signals", 1.0f);
    run.SetFlag("Test\\SaveAt", static_cast<float>(SaveSecond));
    run.RunGuiReplay(inputs);
    const std::string log = run.Log();
    ASSERT_GE(run.LastSecond(), 13) << log;

    // The left click moved the camera there; before it the camera stood at the script's point.
    EXPECT_LT(Distance(run.Note(5, "LookAtX"), run.Note(5, "LookAtY"), 2700.0f, 5000.0f), CameraSlack) << log;
    EXPECT_LT(Distance(run.Note(8, "LookAtX"), run.Note(8, "LookAtY"), camera.worldX, camera.worldY), CameraSlack)
        << run.Note(8, "LookAtX") << ", " << run.Note(8, "LookAtY") << " for " << camera.worldX << ", "
        << camera.worldY << "\n"
        << log;
    // The right click sent the selected serf there.
    EXPECT_GT(Distance(run.Note(5, "SerfX"), run.Note(5, "SerfY"), ground.worldX, ground.worldY), ArrivalSlack);
    EXPECT_LT(Distance(run.Note(13, "SerfX"), run.Note(13, "SerfY"), ground.worldX, ground.worldY), ArrivalSlack)
        << run.Note(13, "SerfX") << ", " << run.Note(13, "SerfY") << "\n"
        << log;

    // The save has the pulse and the marker; loaded and saved again, it still has them.
    const fs::path save = run.UserFolder() / "SaveGames" / "MiniMap";
    const std::vector<SSavedSignal> saved = SavedSignals(save);
    ASSERT_EQ(saved.size(), 2u) << log;
    EXPECT_EQ(saved[0].mode, GGUI::CMiniMapSignalPulse::PulseMode);
    EXPECT_EQ(saved[1].mode, GGUI::CMiniMapSignalPulse::MarkerMode);
    {
        CMiniMapRun loaded(ResaveSecond * 10 + 10);
        fs::create_directories(loaded.UserFolder() / "SaveGames");
        fs::copy(save, loaded.UserFolder() / "SaveGames" / "MiniMap", fs::copy_options::recursive);
        loaded.SetFlag("Test\\ResaveAt", static_cast<float>(ResaveSecond));
        loaded.Run({"-SAVEGAME:MiniMap"});
        const std::string loadLog = loaded.Log();
        const std::vector<SSavedSignal> reloaded =
            SavedSignals(loaded.UserFolder() / "SaveGames" / "Reloaded");
        ASSERT_EQ(reloaded.size(), saved.size()) << loadLog;
        for (size_t n = 0; n < saved.size(); ++n) {
            EXPECT_EQ(reloaded[n].mode, saved[n].mode);
            EXPECT_EQ(reloaded[n].x, saved[n].x);
            EXPECT_EQ(reloaded[n].y, saved[n].y);
        }
    }

    // The game's replay plays back in step, on OpenGL, with the minimap's fog
    // off so that its frame does not hang on the fog's refresh in real time.
    const fs::path replay = run.Replay();
    ASSERT_FALSE(replay.empty()) << log;
    QNTest::TempDir frames;
    CMiniMapRun played(90);
    played.SetFlag("Test\\NoFog", 1.0f);
    played.SetEnv("QN_D3D9_BACKEND", "opengl");
    played.SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
    played.SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
    played.SetEnv("LP_NUM_THREADS", "0");
    played.Run({"-REPLAY:" + replay.string()});
    const std::string playLog = played.Log();
    EXPECT_NE(playLog.find("The replay plays back."), std::string::npos) << playLog;
    EXPECT_EQ(playLog.find("*** REPLAY DESYNC ***"), std::string::npos) << playLog;

    // The minimap: terrain, the players' entities in their colours and the camera's view.
    const fs::path last = QNTest::LastFrame(frames.Path());
    QNTest::Image frame;
    ASSERT_TRUE(!last.empty() && QNTest::ReadPng(last, frame)) << "no frames were dumped\n" << playLog;
    ASSERT_EQ(frame.width, static_cast<uint32_t>(ScreenWidth));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(ScreenHeight));
    QNTest::Image miniMap;
    miniMap.width = static_cast<uint32_t>(MiniMapRect.w);
    miniMap.height = static_cast<uint32_t>(MiniMapRect.h);
    const auto left = static_cast<uint32_t>(MiniMapRect.x);
    for (uint32_t y = static_cast<uint32_t>(MiniMapRect.y); y < static_cast<uint32_t>(MiniMapRect.y) + miniMap.height;
         ++y)
        miniMap.rgba.insert(miniMap.rgba.end(), frame.At(left, y), frame.At(left, y) + 4 * miniMap.width);
    const fs::path golden = QNTest::TestDataDir() / "gui" / "game" / "minimap.png";
    if (std::getenv("QN_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, miniMap));
    }
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    // A few marks around the village under the camera's view change from run
    // to run (they follow real time): up to 40 pixels may be off.
    ASSERT_EQ(miniMap.rgba.size(), expected.rgba.size());
    int32_t off = 0;
    for (size_t n = 0; n < miniMap.rgba.size(); n += 4) {
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(int32_t(miniMap.rgba[n + c]) - int32_t(expected.rgba[n + c])) > 2) {
                ++off;
                break;
            }
        }
    }
    if (off > 40)
        ADD_FAILURE() << QNTest::ImagesMatch(miniMap, expected, 2, "minimap").message();
}

}  // namespace
