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
#include "Main/GuiReplayRun.h"
#include "core/BinarySerializer.h"
#include "core/InputEvent.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "gui/game/ManagerRecord.h"
#include "support/Image.h"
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
using QNTest::CGuiReplayRun;
using QNTest::Distance;
using QNTest::Pixel;
using QNTest::SGuiInput;
using SPoint = QNTest::SNotedPoint;

constexpr int32_t ScreenWidth = QNTest::GuiReplayScreenWidth;
constexpr int32_t ScreenHeight = QNTest::GuiReplayScreenHeight;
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
// point and the entity's id. "Test\SaveAt" names the second at which the game
// is saved as "Selection".
const std::string UserScript = std::string(QNTest::SerfViewScript) + R"(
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

// A run with the user script; "Test\SaveAt" names the second at which it saves the game.
class CSelectionRun : public CGuiReplayRun {
public:
    explicit CSelectionRun(int turns) : CGuiReplayRun(turns, UserScript) {}
    SPoint Note(int second, const std::string& name) const { return Point(second, name); }
    // The ids the saved game's GUI part selects (soldiers not counted).
    std::set<uint32_t> SavedSelection() const {
        const std::string bytes = QNTest::ReadFile(SaveFolder("Selection") / GGUI::ManagerFileName);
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
};

// The serfs, the hero and the ground as the camera shows them before any input.
struct SSurvey {
    QNTest::SSerfs serfs;
    SPoint hero;
    SPoint groundA;
    SPoint groundB;
};

SSurvey* g_survey = nullptr;
// The camera's glide to its look-at point has ended by then; input comes later.
constexpr int SurveySecond = 4;

// A move to the point, then a click there.
void Click(std::vector<SGuiInput>& inputs, double time, const SPoint& at, uint32_t button = QN::MouseButtonLeft) {
    QNTest::AddClick(inputs, time, Pixel(at.screenX), Pixel(at.screenY), button != QN::MouseButtonLeft);
}

// Press at one corner of the serfs' rectangle, three moves on the way, the
// last at the other corner; the release when asked.
std::vector<SGuiInput> RectangleDrag(const SSurvey& survey, double time, bool release) {
    const QNTest::SScreenRect rect = QNTest::SerfRectangle(survey.serfs);
    std::vector<SGuiInput> inputs;
    QNTest::AddDrag(inputs, time, rect.x1, rect.y1, rect.x2, rect.y2, 0.05, release);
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
        g_survey->serfs = QNTest::NotedSerfs(run, SurveySecond);
        g_survey->hero = run.Note(SurveySecond, "Hero1");
        g_survey->groundA = run.Note(SurveySecond, "GroundA");
        g_survey->groundB = run.Note(SurveySecond, "GroundB");
        s_surveyLog = run.Log();
        // Unordered serfs stay where they are, and the camera stays put.
        const QNTest::SSerfs later = QNTest::NotedSerfs(run, SurveySecond + 2);
        for (size_t n = 0; n < later.size(); ++n) {
            const SPoint& first = g_survey->serfs[n];
            s_serfsStayed = s_serfsStayed && later[n].x == first.x && later[n].y == first.y &&
                            later[n].screenX == first.screenX && later[n].screenY == first.screenY;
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
                                    &g_survey->groundB})
            ASSERT_TRUE(QNTest::OnScreen(*point)) << s_surveyLog;
        ASSERT_NE(g_survey->serfs[0].id, 0u);
    }

    static void ExpectReplayInStep(const CSelectionRun& recorded, int turns) {
        const fs::path replay = recorded.Replay();
        ASSERT_FALSE(replay.empty()) << recorded.Log();
        CSelectionRun played(turns);
        played.Run({"-REPLAY:" + replay.string()});
        EXPECT_TRUE(QNTest::PlayedInStep(played.Log()));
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
    run.SetFlag("Test\\SaveAt", 11.0f);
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
    const auto [x1, y1, x2, y2] = QNTest::SerfRectangle(survey.serfs);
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
    // The first serf is clicked; the run ends at turn 58 with the button
    // still down at the far corner, the serf still selected.
    CSelectionRun run(58);
    run.DrawOnOpenGl();
    std::vector<SGuiInput> inputs;
    Click(inputs, 5.0, survey.serfs[0]);
    const std::vector<SGuiInput> drag = RectangleDrag(survey, 5.5, false);
    inputs.insert(inputs.end(), drag.begin(), drag.end());
    run.RunGuiReplay(inputs);
    const std::string log = run.Log();
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;

    QNTest::Image frame;
    ASSERT_TRUE(run.LastFrame(frame)) << "no frames were dumped\n" << log;
    ASSERT_EQ(frame.width, static_cast<uint32_t>(ScreenWidth));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(ScreenHeight));

    const auto [x1, y1, x2, y2] = QNTest::SerfRectangle(survey.serfs);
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
    EXPECT_GT(bright, edge * 9 / 10) << bright << " of " << edge << " outline pixels are light\n" << log;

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
    EXPECT_GE(ring, 6) << ring << " pixels of the ring around " << serf.screenX << ", " << serf.screenY << "\n" << log;

    // The band with the cursor at its far corner, compared with the golden picture.
    const int32_t left = std::max(x1 - 8, 0);
    const int32_t top = std::max(y1 - 8, 0);
    const QNTest::Image band = QNTest::Crop(frame, left, top, x2 + 40 - left, y2 + 40 - top);
    EXPECT_TRUE(QNTest::MatchesGuiGolden(band, "rubber_band", 2));
}

}  // namespace
