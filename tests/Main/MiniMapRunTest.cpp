// The minimap through the program: headless Greenvale at 50 ticks a second,
// driven by a GUI replay. The user script selects a serf, puts a pulse and a
// marker on the minimap and notes every game second, in the options
// database, the camera's look-at point and where the serf stands. The replay
// left-clicks the minimap (the camera goes there) and right-clicks it (the
// serf walks there); the script also starts a fight between players 1 and 2.
// The game's replay plays back in step on OpenGL, where a frame of the
// minimap, with the fight's battle signal, is compared with the golden
// picture; a game saved with the pulse and the marker keeps them after
// loading, and the same save claiming 2^31 of them fails to load and leaves
// the program in the menu.
#include "Main/GuiReplayRun.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "gui/engine/Rectangle.h"
#include "gui/game/MiniMap.h"
#include "gui/game/MiniMapFakes.h"
#include "gui/game/MiniMapSignal.h"
#include "gui/game/MiniMapSignals.h"
#include "support/Image.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGuiReplayRun;
using QNTest::Distance;
using QNTest::SGuiInput;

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
// "Test\SaveAt" saves as "MiniMap" and "Test\ResaveAt" as "Reloaded";
// "Test\Battle" sends a sword group of player 1 against a spear group of
// player 2 at second 2.
constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
end
Camera.ZoomSetFactor(0.7)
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
    if s == 2 and GDB.GetValue("Test\\Battle") > 0 then
        Greenvale_Skirmish()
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

// The menu's user script loads the saved game "Broken" and notes, once the
// menu is back, the seconds the attempt took; then the program ends.
constexpr const char* MenuScript = R"(
local reinit = LuaMainMenu.Reinit
function LuaMainMenu.Reinit()
    if reinit then reinit() end
    GDB.SetValueNoSave("Test\\BackInMenuAfter", XGUIEng.GetSystemTime() - Test_LoadAskedAt)
    GDB.Save()
    Framework.ExitGame()
end
Test_LoadAskedAt = XGUIEng.GetSystemTime()
Framework.LoadGame("Broken")
)";

// Where the entry count of a "MiniMap.bin" holding a pulse and then a marker
// lies: 2, followed by two entries of seven 4-byte values whose last is the
// mode. Answers std::string::npos when nothing fits.
size_t PulseCountOffset(const std::string& bytes) {
    constexpr size_t EntryBytes = 28;
    auto at = [&bytes](size_t offset) {
        int32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    for (size_t offset = 0; offset + 4 + 2 * EntryBytes <= bytes.size(); ++offset)
        if (at(offset) == 2 && at(offset + 4 + EntryBytes - 4) == GGUI::CMiniMapSignalPulse::PulseMode &&
            at(offset + 4 + 2 * EntryBytes - 4) == GGUI::CMiniMapSignalPulse::MarkerMode)
            return offset;
    return std::string::npos;
}

// Pixels of the battle signal's red (player 1's side of the fight) within a
// radius of a minimap pixel.
int32_t BattleRedPixels(const QNTest::Image& miniMap, const SClick& at, int32_t radius) {
    int32_t red = 0;
    for (int32_t y = at.y - radius; y <= at.y + radius; ++y)
        for (int32_t x = at.x - radius; x <= at.x + radius; ++x) {
            const int32_t px = x - static_cast<int32_t>(MiniMapRect.x);
            const int32_t py = y - static_cast<int32_t>(MiniMapRect.y);
            if (px < 0 || py < 0 || px >= static_cast<int32_t>(miniMap.width) ||
                py >= static_cast<int32_t>(miniMap.height))
                continue;
            const uint8_t* pixel = miniMap.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
            if (pixel[0] > 160 && pixel[1] < 90 && pixel[2] < 90)
                ++red;
        }
    return red;
}

// A copy of the save whose "MiniMap.bin" claims 2^31 entries, loaded from the menu.
void ExpectBrokenSaveFallsBackToTheMenu(const fs::path& save) {
    CGuiReplayRun broken(10, UserScript);
    broken.AddSave(save, "Broken");
    const fs::path file = broken.SaveFolder("Broken") / "MiniMap.bin";
    std::string bytes = QNTest::ReadFile(file);
    const size_t count = PulseCountOffset(bytes);
    ASSERT_NE(count, std::string::npos) << bytes.size() << " bytes";
    const uint32_t claim = 0x80000000u;
    std::memcpy(bytes.data() + count, &claim, 4);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    broken.WriteScript("MainMenuUserScript.lua", MenuScript);
    broken.Run({});
    const std::string log = broken.Log();
    EXPECT_NE(log.find("MiniMap.bin\": Block \"GMiniMapStaticMarkersTag\" claims"), std::string::npos) << log;
    EXPECT_EQ(log.find("The saved game \"Broken\" goes on"), std::string::npos) << log;
    const float seconds = broken.Value("Test\\BackInMenuAfter");
    EXPECT_GT(seconds, 0.0f) << "the menu did not come back\n" << log;
    // The attempt stops at the count: from the menu's request to the menu
    // again it takes what reading the rest of the save takes (8 seconds under
    // the sanitizers on a busy machine), never the time for 2^31 entries.
    EXPECT_LT(seconds, 60.0f) << log;
}

// A move to the minimap pixel, then a click there.
void AddClick(std::vector<SGuiInput>& inputs, double time, const SClick& at, bool right) {
    QNTest::AddClick(inputs, time, at.x, at.y, right);
}

// One run, shared by every check: the clicks, then the save, its loading and
// the replay's playback with the frame.
TEST(MiniMapRun, ClicksMoveTheCameraAndSendTheSerfTheSaveKeepsSignalsTheReplayPlaysInStepOnOpenGl) {
    const SClick camera = MiniMapPixel(CameraX, CameraY);
    const SClick ground = MiniMapPixel(GroundX, GroundY);
    std::vector<SGuiInput> inputs;
    AddClick(inputs, 5.5, camera, false);
    AddClick(inputs, 6.5, ground, true);
    CGuiReplayRun run(140, UserScript);
    run.SetFlag("Test\\Select", 1.0f);
    run.SetFlag("Test\\Signals", 1.0f);
    run.SetFlag("Test\\SaveAt", static_cast<float>(SaveSecond));
    run.SetFlag("Test\\Battle", 1.0f);
    run.RunGuiReplay(inputs);
    const std::string log = run.Log();
    ASSERT_GE(run.LastSecond(), 13) << log;

    // The left click moved the camera there; before it the camera stood at the script's point.
    EXPECT_LT(Distance(run.Value(5, "LookAtX"), run.Value(5, "LookAtY"), 2700.0f, 5000.0f), CameraSlack) << log;
    EXPECT_LT(Distance(run.Value(8, "LookAtX"), run.Value(8, "LookAtY"), camera.worldX, camera.worldY), CameraSlack)
        << run.Value(8, "LookAtX") << ", " << run.Value(8, "LookAtY") << " for " << camera.worldX << ", "
        << camera.worldY << "\n"
        << log;
    // The right click sent the selected serf there.
    EXPECT_GT(Distance(run.Value(5, "SerfX"), run.Value(5, "SerfY"), ground.worldX, ground.worldY), ArrivalSlack);
    EXPECT_LT(Distance(run.Value(13, "SerfX"), run.Value(13, "SerfY"), ground.worldX, ground.worldY), ArrivalSlack)
        << run.Value(13, "SerfX") << ", " << run.Value(13, "SerfY") << "\n"
        << log;

    // The save has the pulse and the marker; loaded and saved again, it still has them.
    const fs::path save = run.SaveFolder("MiniMap");
    const std::vector<SSavedSignal> saved = SavedSignals(save);
    ASSERT_EQ(saved.size(), 2u) << log;
    EXPECT_EQ(saved[0].mode, GGUI::CMiniMapSignalPulse::PulseMode);
    EXPECT_EQ(saved[1].mode, GGUI::CMiniMapSignalPulse::MarkerMode);
    {
        CGuiReplayRun loaded(ResaveSecond * 10 + 10, UserScript);
        loaded.AddSave(save, "MiniMap");
        loaded.SetFlag("Test\\ResaveAt", static_cast<float>(ResaveSecond));
        loaded.Run({"-SAVEGAME:MiniMap"});
        const std::string loadLog = loaded.Log();
        const std::vector<SSavedSignal> reloaded = SavedSignals(loaded.SaveFolder("Reloaded"));
        ASSERT_EQ(reloaded.size(), saved.size()) << loadLog;
        for (size_t n = 0; n < saved.size(); ++n) {
            EXPECT_EQ(reloaded[n].mode, saved[n].mode);
            EXPECT_EQ(reloaded[n].x, saved[n].x);
            EXPECT_EQ(reloaded[n].y, saved[n].y);
        }
    }

    // The same save with "MiniMap.bin" claiming 2^31 entries fails to load at
    // once, names the file, and the menu comes back.
    ExpectBrokenSaveFallsBackToTheMenu(save);

    // The game's replay plays back in step, on OpenGL, with the minimap's fog
    // off so that its frame does not hang on the fog's refresh in real time.
    const fs::path replay = run.Replay();
    ASSERT_FALSE(replay.empty()) << log;
    CGuiReplayRun played(90, UserScript);
    played.SetFlag("Test\\NoFog", 1.0f);
    played.SetFlag("Test\\Battle", 1.0f);
    played.DrawOnOpenGl();
    played.Run({"-REPLAY:" + replay.string()});
    const std::string playLog = played.Log();
    EXPECT_TRUE(QNTest::PlayedInStep(playLog));

    // The minimap: terrain, the players' entities in their colours and the camera's view.
    QNTest::Image frame;
    ASSERT_TRUE(played.LastFrame(frame)) << "no frames were dumped\n" << playLog;
    ASSERT_EQ(frame.width, static_cast<uint32_t>(QNTest::GuiReplayScreenWidth));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(QNTest::GuiReplayScreenHeight));
    const QNTest::Image miniMap =
        QNTest::Crop(frame, static_cast<int32_t>(MiniMapRect.x), static_cast<int32_t>(MiniMapRect.y),
                     static_cast<int32_t>(MiniMapRect.w), static_cast<int32_t>(MiniMapRect.h));
    EXPECT_TRUE(QNTest::MatchesGuiGolden(miniMap, "minimap", 2));
    // The fight south of the hill shows the battle signal.
    const SClick battle = MiniMapPixel(4300.0f, 11300.0f);
    EXPECT_GT(BattleRedPixels(miniMap, battle, 12), 40);
}

}  // namespace
