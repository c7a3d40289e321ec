// Information over the world and short messages through the program: a GUI
// replay of Greenvale drawn on OpenGL clicks a serf (selected, it shows its
// details) and then rests the mouse on the village centre (hovered, it shows
// its own); the user script researches a technology, whose message appears in
// the message column. A first run without input tells where the camera shows
// the serf and the building.
#include "Main/GuiReplayRun.h"
#include "support/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using QNTest::CGuiReplayRun;
using QNTest::Pixel;
using QNTest::SGuiInput;
using QNTest::SNotedPoint;

// Notes by game second s under "Test\S<s>\<name>\": position, screen point
// (people aimed at their middle, the building at its door) and id.
// "Test\ResearchAt" names the second at which player 1 gets "GT_Alchemy".
constexpr const char* UserScript = R"(
local start = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    if start then start() end
    Cutscene.Cancel()
end
Camera.ScrollSetLookAt(2700, 5000)
function GameCallback_Camera_CalculateZoom() end

function Test_Note(key, name, z)
    local id = Logic.GetEntityIDByName(name)
    local x, y = Logic.GetEntityPosition(id)
    local sx, sy = Camera.GetScreenCoord(x, y, z)
    GDB.SetValueNoSave(key .. name .. "\\X", x)
    GDB.SetValueNoSave(key .. name .. "\\Y", y)
    GDB.SetValueNoSave(key .. name .. "\\ScreenX", sx)
    GDB.SetValueNoSave(key .. name .. "\\ScreenY", sy)
    GDB.SetValueNoSave(key .. name .. "\\Id", id)
end

function Test_EverySecond()
    local s = math.floor(Logic.GetTime() + 0.5)
    local key = "Test\\S" .. s .. "\\"
    Test_Note(key, "Serf1_1", 2060)
    Test_Note(key, "VillageCenter1", 2100)
    GDB.SetValueNoSave(key .. "Selected", table.getn({GUI.GetSelectedEntities()}))
    GDB.SetValueNoSave(key .. "MessageShown", XGUIEng.IsWidgetShown("ShortMessagesListWindowOutputButton00"))
    GDB.SetValueNoSave("Test\\LastSecond", s)
    GDB.Save()
    if GDB.GetValue("Test\\ResearchAt") == s then
        Logic.SetTechnologyState(1, Technologies.GT_Alchemy, 3)
    end
end
Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, "Test_EverySecond", 1)
)";

// The camera has settled by then; input comes later.
constexpr int SurveySecond = 4;
constexpr int ResearchSecond = 5;
// The message column of the in-game screen.
constexpr int32_t MessagesX = 956;
constexpr int32_t MessagesY = 120;
constexpr int32_t MessagesW = 64;
constexpr int32_t MessagesH = 580;

TEST(OnScreenInfoRun, OpenGlASelectedSerfAHoveredBuildingAndAResearchMessageShowTheirInformation) {
    SNotedPoint serf;
    SNotedPoint building;
    {
        CGuiReplayRun survey(50, UserScript);
        survey.Run({"-MAP:Greenvale"});
        ASSERT_GE(survey.LastSecond(), SurveySecond) << survey.Log();
        serf = survey.Point(SurveySecond, "Serf1_1");
        building = survey.Point(SurveySecond, "VillageCenter1");
        for (const SNotedPoint* point : {&serf, &building}) {
            ASSERT_GT(point->screenX, 100.0f) << survey.Log();
            ASSERT_LT(point->screenX, QNTest::GuiReplayScreenWidth - 180.0f);
            ASSERT_GT(point->screenY, 100.0f);
            ASSERT_LT(point->screenY, QNTest::GuiReplayScreenHeight - 100.0f);
        }
    }

    std::vector<SGuiInput> inputs;
    QNTest::AddClick(inputs, 5.5, Pixel(serf.screenX), Pixel(serf.screenY));
    QNTest::AddMove(inputs, 6.0, Pixel(building.screenX) - 4, Pixel(building.screenY));
    QNTest::AddMove(inputs, 6.1, Pixel(building.screenX), Pixel(building.screenY));
    // The run ends at turn 75, the mouse resting on the building.
    CGuiReplayRun run(75, UserScript);
    run.SetFlag("Test\\ResearchAt", static_cast<float>(ResearchSecond));
    run.DrawOnOpenGl();
    run.RunGuiReplay(inputs);
    const std::string log = run.Log();
    ASSERT_GE(run.LastSecond(), 7) << log;
    EXPECT_EQ(run.Value(7, "Selected"), 1.0f) << log;
    EXPECT_EQ(run.Value(7, "MessageShown"), 1.0f) << log;
    // Nobody walked: the screen points of the survey still hold.
    const SNotedPoint serfLater = run.Point(7, "Serf1_1");
    EXPECT_EQ(Pixel(serfLater.screenX), Pixel(serf.screenX)) << log;
    EXPECT_EQ(Pixel(serfLater.screenY), Pixel(serf.screenY)) << log;

    QNTest::Image frame;
    ASSERT_TRUE(run.LastFrame(frame)) << "no frames were dumped\n" << log;
    ASSERT_EQ(frame.width, static_cast<uint32_t>(QNTest::GuiReplayScreenWidth));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(QNTest::GuiReplayScreenHeight));

    // The serf and the building with what is drawn above them.
    const int32_t left = Pixel(std::min(serf.screenX, building.screenX)) - 80;
    const int32_t right = Pixel(std::max(serf.screenX, building.screenX)) + 260;
    const int32_t top = Pixel(std::min(serf.screenY, building.screenY)) - 150;
    const int32_t bottom = Pixel(std::max(serf.screenY, building.screenY)) + 40;
    EXPECT_TRUE(QNTest::MatchesGuiGolden(QNTest::Crop(frame, left, top, right - left, bottom - top), "onscreen_info"));
    EXPECT_TRUE(
        QNTest::MatchesGuiGolden(QNTest::Crop(frame, MessagesX, MessagesY, MessagesW, MessagesH), "messages"));
}

}  // namespace
