// The player selects with the mouse, through the program: headless Greenvale
// at 50 ticks a second, driven by GUI replays of timed mouse input. The user
// script puts the camera on player 1's three serfs and notes every game
// second, in the options database, where the serfs, the hero and two spots of
// open ground stand and where the camera shows them. A first run without
// input tells where to click once the camera has settled; the replays then
// click a serf and send it to the first spot, double-click a serf to select
// every serf on screen, and draw a rectangle over the three serfs to send them
// three abreast to the second spot. The games' replays play back in step, and on OpenGL a frame during
// the drag shows the rubber band, the software cursor and the selection decal
// of the serf clicked before.
#include "Main/FrameDumps.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "Main/GuiReplayWriter.h"
#include "core/BinarySerializer.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "gui/game/ManagerRecord.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;
using QNTest::SGuiInput;

constexpr int32_t ScreenWidth = 1024;
constexpr int32_t ScreenHeight = 768;
// The open ground the serfs are sent to (world units).
constexpr float GroundAX = 3000.0f;
constexpr float GroundAY = 4600.0f;
constexpr float GroundBX = 3000.0f;
constexpr float GroundBY = 4400.0f;
// The ground under a pixel lies this near the point the camera projected
// there: the script aims as if the valley floor lay flat at height 2000, and
// the pick walks the ray in steps of a cell. The serfs start 850 and more away.
constexpr float GroundPickSlack = 450.0f;
// Slots of a formation lie this far apart across the walk.
constexpr float SlotSpacing = 500.0f;

// Notes by game second s under "Test\S<s>\<name>\": the position, the screen
// point (the valley floor near the serfs lies at height 2000; people are aimed
// at their middle) and the entity's id. "Test\SaveAt" names the second at
// which the game is saved as "Selection".
constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
end
Camera.ScrollSetLookAt(2700, 5000)
-- The view the expected screen points were taken in: the zoom keeps the
-- camera's starting distance and angle.
function GameCallback_Camera_CalculateZoom() end

function Test_Note(key, x, y, z, id)
    local sx, sy = Camera.GetScreenCoord(x, y, z)
    GDB.SetValueNoSave(key .. "\\X", x)
    GDB.SetValueNoSave(key .. "\\Y", y)
    GDB.SetValueNoSave(key .. "\\ScreenX", sx)
    GDB.SetValueNoSave(key .. "\\ScreenY", sy)
    GDB.SetValueNoSave(key .. "\\Id", id)
end

function Test_NoteEntity(key, name)
    local id = Logic.GetEntityIDByName(name)
    local x, y = Logic.GetEntityPosition(id)
    Test_Note(key .. name, x, y, 2060, id)
end

function Test_EverySecond()
    local s = math.floor(Logic.GetTime() + 0.5)
    local key = "Test\\S" .. s .. "\\"
    for n = 1, 3 do
        Test_NoteEntity(key, "Serf1_" .. n)
    end
    Test_NoteEntity(key, "Hero1")
    Test_Note(key .. "GroundA", 3000, 4600, 2000, 0)
    Test_Note(key .. "GroundB", 3000, 4400, 2000, 0)
    GDB.SetValueNoSave("Test\\LastSecond", s)
    GDB.Save()
    local saveAt = GDB.GetValue("Test\\SaveAt")
    if saveAt > 0 and saveAt == s then
        Framework.SaveGame("Selection", "the selection after the double click", 0)
    end
end
Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Test_EverySecond", 1)
)";

struct SPoint {
    float x = 0.0f;
    float y = 0.0f;
    float screenX = 0.0f;
    float screenY = 0.0f;
    uint32_t id = 0;
};

float Distance(float x1, float y1, float x2, float y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

class CSelectionRun {
public:
    explicit CSelectionRun(int turns) {
        m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turns));
        fs::create_directories(UserFolder() / "Script");
        fs::create_directories(ReplayFolder());
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", UserScript);
    }
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    fs::path ReplayFolder() const { return UserFolder() / "Temp" / "Replays"; }
    void SetEnv(const std::string& name, const std::string& value) { m_game.SetEnv(name, value); }

    // The second at which the user script saves the game.
    void SaveAt(int second) {
        GDB::CList options;
        options.SetValueByPath("Test\\SaveAt", static_cast<float>(second));
        fs::create_directories(UserFolder() / "Data");
        ASSERT_TRUE(GDB::SaveFile(options, (UserFolder() / "Data" / "GDB.bin").string().c_str()));
    }

    void Run(std::vector<std::string> args) {
        args.push_back("-TICKRATE:50");
        args.push_back("-AUTOSHUTDOWN:300");
        m_game.SetArgs(std::move(args));
        ASSERT_TRUE(m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
        ASSERT_EQ(m_game.Wait(300.0), 0) << m_game.Stderr();
        m_notes = GDB::CList();
        GDB::LoadFile(m_notes, (UserFolder() / "Data" / "GDB.bin").string().c_str());
    }
    // Plays the inputs as a GUI replay of Greenvale.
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
    // The game replay the run recorded.
    fs::path Replay() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(ReplayFolder(), error))
            if (entry.path().extension() == ".rpl")
                return entry.path();
        return fs::path();
    }
    int LastSecond() const { return static_cast<int>(m_notes.GetValueByPath("Test\\LastSecond")); }
    SPoint Note(int second, const std::string& name) const {
        const std::string key = "Test\\S" + std::to_string(second) + "\\" + name + "\\";
        return {m_notes.GetValueByPath((key + "X").c_str()), m_notes.GetValueByPath((key + "Y").c_str()),
                m_notes.GetValueByPath((key + "ScreenX").c_str()), m_notes.GetValueByPath((key + "ScreenY").c_str()),
                static_cast<uint32_t>(m_notes.GetValueByPath((key + "Id").c_str()))};
    }
    // The ids the saved game's GUI part selects (soldiers not counted).
    std::set<uint32_t> SavedSelection() const {
        const std::string bytes = QNTest::ReadFile(UserFolder() / "SaveGames" / "Selection" / GGUI::ManagerFileName);
        QN::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream.Seek(0, 0);
        QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
            QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
        GGUI::SManagerRecord record;
        std::set<uint32_t> ids;
        if (!serializer->DeserializeStruct(&stream, &record, GGUI::SManagerRecord::GetFieldTable()))
            return ids;
        for (const auto& entry : record.selection.entries)
            if (!entry.IsVisualMarker)
                ids.insert(entry.EntityID);
        return ids;
    }

private:
    QNTest::TempDir m_home;
    CGameProcess m_game{m_home.Path()};
    GDB::CList m_notes;
};

// The serfs, the hero and the ground as the camera shows them before any input.
struct SSurvey {
    SPoint serfs[3];
    SPoint hero;
    SPoint groundA;
    SPoint groundB;
};

SSurvey* g_survey = nullptr;
// The camera's glide to its look-at point has ended by then; input comes later.
constexpr int SurveySecond = 4;

int32_t Pixel(float value) {
    return static_cast<int32_t>(std::lround(value));
}

// A move to the point, then a left click there.
void Click(std::vector<SGuiInput>& inputs, double time, const SPoint& at, uint32_t button = QN::MouseButtonLeft) {
    inputs.push_back({time - 0.05, QN::EventMouseMove, 0, Pixel(at.screenX), Pixel(at.screenY)});
    const std::vector<SGuiInput> click = button == QN::MouseButtonLeft
                                             ? QNTest::LeftClick(time, Pixel(at.screenX), Pixel(at.screenY))
                                             : QNTest::RightClick(time, Pixel(at.screenX), Pixel(at.screenY));
    inputs.insert(inputs.end(), click.begin(), click.end());
}

// The rectangle around the three serfs, a margin wider than their screen points.
void SerfRectangle(const SSurvey& survey, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    constexpr float Margin = 14.0f;
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const SPoint& serf : survey.serfs) {
        left = std::min(left, serf.screenX);
        right = std::max(right, serf.screenX);
        top = std::min(top, serf.screenY);
        bottom = std::max(bottom, serf.screenY);
    }
    x1 = Pixel(left - Margin);
    y1 = Pixel(top - Margin);
    x2 = Pixel(right + Margin);
    y2 = Pixel(bottom + Margin);
}

// Press at one corner, three moves on the way, the last at the other corner; the release when asked.
std::vector<SGuiInput> RectangleDrag(const SSurvey& survey, double time, bool release) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SerfRectangle(survey, x1, y1, x2, y2);
    std::vector<SGuiInput> inputs = {{time - 0.05, QN::EventMouseMove, 0, x1, y1},
                                     {time, QN::EventButtonDown, QN::MouseButtonLeft, x1, y1}};
    for (int step = 1; step <= 3; ++step) {
        const int32_t x = x1 + (x2 - x1) * step / 3;
        const int32_t y = y1 + (y2 - y1) * step / 3;
        inputs.push_back({time + 0.05 * step, QN::EventMouseMove, QN::MouseButtonLeft, x, y});
    }
    if (release)
        inputs.push_back({time + 0.5, QN::EventButtonUp, QN::MouseButtonLeft, x2, y2});
    return inputs;
}

class MouseSelectionRun : public ::testing::Test {
protected:
    // One run without input tells where everything appears once the camera
    // has glided to its look-at point.
    static void SetUpTestSuite() {
        CSelectionRun run(70);
        run.Run({"-MAP:Greenvale"});
        g_survey = new SSurvey;
        for (int n = 0; n < 3; ++n)
            g_survey->serfs[n] = run.Note(SurveySecond, "Serf1_" + std::to_string(n + 1));
        g_survey->hero = run.Note(SurveySecond, "Hero1");
        g_survey->groundA = run.Note(SurveySecond, "GroundA");
        g_survey->groundB = run.Note(SurveySecond, "GroundB");
        s_surveyLog = run.Log();
        // Unordered serfs stay where they are, and the camera stays put.
        for (int n = 0; n < 3; ++n) {
            const SPoint later = run.Note(SurveySecond + 2, "Serf1_" + std::to_string(n + 1));
            const SPoint& first = g_survey->serfs[n];
            s_serfsStayed = s_serfsStayed && later.x == first.x && later.y == first.y &&
                            later.screenX == first.screenX && later.screenY == first.screenY;
        }
    }
    static void TearDownTestSuite() {
        delete g_survey;
        g_survey = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(g_survey);
        ASSERT_TRUE(s_serfsStayed) << s_surveyLog;
        for (const SPoint* point : {&g_survey->serfs[0], &g_survey->serfs[1], &g_survey->serfs[2], &g_survey->groundA,
                                    &g_survey->groundB}) {
            ASSERT_GT(point->screenX, 40.0f) << s_surveyLog;
            ASSERT_LT(point->screenX, ScreenWidth - 40.0f);
            ASSERT_GT(point->screenY, 40.0f);
            ASSERT_LT(point->screenY, ScreenHeight - 40.0f);
        }
        ASSERT_NE(g_survey->serfs[0].id, 0u);
    }

    static void ExpectReplayInStep(const CSelectionRun& recorded, int turns) {
        const fs::path replay = recorded.Replay();
        ASSERT_FALSE(replay.empty()) << recorded.Log();
        CSelectionRun played(turns);
        played.Run({"-REPLAY:" + replay.string()});
        const std::string log = played.Log();
        EXPECT_NE(log.find("The replay plays back."), std::string::npos) << log;
        EXPECT_EQ(log.find("*** REPLAY DESYNC ***"), std::string::npos) << log;
    }

    static std::string s_surveyLog;
    static bool s_serfsStayed;
};

std::string MouseSelectionRun::s_surveyLog;
bool MouseSelectionRun::s_serfsStayed = true;

TEST_F(MouseSelectionRun, AClickAndARightClickSendASerfAndADoubleClickSelectsTheSerfsOnScreen) {
    const SSurvey& survey = *g_survey;
    std::vector<SGuiInput> inputs;
    Click(inputs, 5.5, survey.serfs[0]);
    Click(inputs, 6.5, survey.groundA, QN::MouseButtonRight);
    // Two presses 0.25 seconds apart on the second serf.
    Click(inputs, 8.5, survey.serfs[1]);
    Click(inputs, 8.75, survey.serfs[1]);
    CSelectionRun run(140);
    run.SaveAt(11);
    run.RunGuiReplay(inputs);
    const std::string log = run.Log();
    ASSERT_GE(run.LastSecond(), 13) << log;

    const SPoint first = run.Note(13, "Serf1_1");
    EXPECT_LT(Distance(first.x, first.y, GroundAX, GroundAY), GroundPickSlack) << first.x << ", " << first.y << "\n" << log;
    for (int n = 2; n <= 3; ++n) {
        const SPoint serf = run.Note(13, "Serf1_" + std::to_string(n));
        EXPECT_EQ(serf.x, survey.serfs[n - 1].x) << "Serf1_" << n << " stays";
        EXPECT_EQ(serf.y, survey.serfs[n - 1].y) << "Serf1_" << n << " stays";
    }
    // The double click selected every serf of player 1 on screen, and nothing else.
    EXPECT_EQ(run.SavedSelection(),
              (std::set<uint32_t>{survey.serfs[0].id, survey.serfs[1].id, survey.serfs[2].id}))
        << log;

    ExpectReplayInStep(run, 140);
}

TEST_F(MouseSelectionRun, ARectangleOverThreeSerfsAndARightClickSendThemThreeAbreast) {
    const SSurvey& survey = *g_survey;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SerfRectangle(survey, x1, y1, x2, y2);
    const bool heroOutside =
        survey.hero.screenX < x1 || survey.hero.screenX > x2 || survey.hero.screenY < y1 || survey.hero.screenY > y2;
    ASSERT_TRUE(heroOutside) << "the rectangle " << x1 << ", " << y1 << " - " << x2 << ", " << y2
                             << " takes the hero at " << survey.hero.screenX << ", " << survey.hero.screenY;
    std::vector<SGuiInput> inputs = RectangleDrag(survey, 5.5, true);
    Click(inputs, 7.0, survey.groundB, QN::MouseButtonRight);
    CSelectionRun run(170);
    run.RunGuiReplay(inputs);
    const std::string log = run.Log();
    ASSERT_GE(run.LastSecond(), 16) << log;

    SPoint serfs[3];
    for (int n = 0; n < 3; ++n) {
        serfs[n] = run.Note(16, "Serf1_" + std::to_string(n + 1));
        const SPoint before = run.Note(15, "Serf1_" + std::to_string(n + 1));
        EXPECT_EQ(serfs[n].x, before.x) << "Serf1_" << n + 1 << " has arrived\n" << log;
        EXPECT_EQ(serfs[n].y, before.y) << "Serf1_" << n + 1 << " has arrived";
    }
    // One serf at the spot, one slot to either side on a line across the walk:
    // the two farthest apart are the outer ones.
    int outerA = 0, outerB = 1, inner = 2;
    for (const auto& [a, b, c] : {std::tuple{0, 2, 1}, std::tuple{1, 2, 0}}) {
        if (Distance(serfs[a].x, serfs[a].y, serfs[b].x, serfs[b].y) >
            Distance(serfs[outerA].x, serfs[outerA].y, serfs[outerB].x, serfs[outerB].y)) {
            outerA = a;
            outerB = b;
            inner = c;
        }
    }
    const SPoint& middle = serfs[inner];
    EXPECT_LT(Distance(middle.x, middle.y, GroundBX, GroundBY), GroundPickSlack) << middle.x << ", " << middle.y << "\n"
                                                                                 << log;
    for (int n : {outerA, outerB})
        EXPECT_NEAR(Distance(serfs[n].x, serfs[n].y, middle.x, middle.y), SlotSpacing, 100.0f)
            << serfs[n].x << ", " << serfs[n].y;
    EXPECT_NEAR(Distance(serfs[outerA].x, serfs[outerA].y, serfs[outerB].x, serfs[outerB].y), 2.0f * SlotSpacing,
                100.0f)
        << "the outer serfs stand on either side of the middle one";
    // Across the walk: the line of the three is about square to the way from where they stood.
    const float walkX = GroundBX - survey.serfs[1].x;
    const float walkY = GroundBY - survey.serfs[1].y;
    const float lineX = serfs[outerB].x - serfs[outerA].x;
    const float lineY = serfs[outerB].y - serfs[outerA].y;
    const float cosine = (walkX * lineX + walkY * lineY) / (std::hypot(walkX, walkY) * std::hypot(lineX, lineY));
    EXPECT_LT(std::fabs(cosine), 0.4f);

    ExpectReplayInStep(run, 170);
}

TEST_F(MouseSelectionRun, OpenGlAFrameDuringTheDragShowsTheRubberBandAndTheCursor) {
    const SSurvey& survey = *g_survey;
    QNTest::TempDir frames;
    // The first serf is clicked; the run ends at turn 58 with the button
    // still down at the far corner, the serf still selected.
    CSelectionRun run(58);
    run.SetEnv("QN_D3D9_BACKEND", "opengl");
    run.SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
    run.SetEnv("LSAN_OPTIONS", QNTest::OpenGlLsanOptions());
    run.SetEnv("LP_NUM_THREADS", "0");
    std::vector<SGuiInput> inputs;
    Click(inputs, 5.0, survey.serfs[0]);
    const std::vector<SGuiInput> drag = RectangleDrag(survey, 5.5, false);
    inputs.insert(inputs.end(), drag.begin(), drag.end());
    run.RunGuiReplay(inputs);
    const std::string log = run.Log();
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;

    const fs::path last = QNTest::LastFrame(frames.Path());
    QNTest::Image frame;
    ASSERT_TRUE(!last.empty() && QNTest::ReadPng(last, frame)) << "no frames were dumped\n" << log;
    ASSERT_EQ(frame.width, static_cast<uint32_t>(ScreenWidth));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(ScreenHeight));

    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SerfRectangle(survey, x1, y1, x2, y2);
    // White at alpha 140 over anything leaves every channel of the outline at 140 or more.
    int32_t bright = 0;
    int32_t edge = 0;
    for (int32_t x = x1 + 2; x <= x2 - 2; ++x) {
        for (int32_t y : {y1, y2}) {
            for (int32_t dy = -1; dy <= 1; ++dy) {
                const uint8_t* pixel = frame.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y + dy));
                if (pixel[0] >= 139 && pixel[1] >= 139 && pixel[2] >= 139) {
                    ++bright;
                    break;
                }
            }
            ++edge;
        }
    }
    EXPECT_GT(bright, edge * 9 / 10) << bright << " of " << edge << " outline pixels are light\n" << last;

    // The selected serf stands on the thin green ring of its selection decal,
    // greener than any grass around it.
    int32_t ring = 0;
    const SPoint& serf = survey.serfs[0];
    for (int32_t y = Pixel(serf.screenY) - 30; y <= Pixel(serf.screenY) + 30; ++y) {
        for (int32_t x = Pixel(serf.screenX) - 30; x <= Pixel(serf.screenX) + 30; ++x) {
            const uint8_t* pixel = frame.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            ring += pixel[1] >= 150 && pixel[1] >= pixel[0] + 110 && pixel[1] >= pixel[2] + 100 ? 1 : 0;
        }
    }
    EXPECT_GE(ring, 6) << ring << " pixels of the ring around " << serf.screenX << ", " << serf.screenY << "\n" << last;

    // The band with the cursor at its far corner, compared with the golden picture.
    const uint32_t left = static_cast<uint32_t>(std::max(x1 - 8, 0));
    const uint32_t top = static_cast<uint32_t>(std::max(y1 - 8, 0));
    const uint32_t right = static_cast<uint32_t>(std::min(x2 + 40, ScreenWidth));
    const uint32_t bottom = static_cast<uint32_t>(std::min(y2 + 40, ScreenHeight));
    QNTest::Image band;
    band.width = right - left;
    band.height = bottom - top;
    for (uint32_t y = top; y < bottom; ++y)
        band.rgba.insert(band.rgba.end(), frame.At(left, y), frame.At(left, y) + 4 * band.width);
    const fs::path golden = QNTest::TestDataDir() / "gui" / "game" / "rubber_band.png";
    if (std::getenv("QN_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        ASSERT_TRUE(QNTest::WritePng(golden, band));
    }
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(band, expected, 2, "rubber_band"));
}

}  // namespace
