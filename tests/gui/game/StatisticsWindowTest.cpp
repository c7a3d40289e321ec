// The statistics window: the shared view, the chart, the technologies, the
// scores and the label widgets.
#include "ScriptTableFixture.h"
#include "WindowFakes.h"

#include "gui/game/StatisticsRendererWidget.h"

#include "core/ClassFactory.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/StaticTextWidget.h"
#include "gui/engine/StaticWidget.h"
#include "logic/game/GameStatistics.h"

#include <cmath>

namespace GuiGameTest {
namespace {

using GGUI::CStatisticsRendererCustomWidget;
using ChartFrame = CStatisticsRendererCustomWidget::SFrame;

// The left edge is 100, the top 200, the right edge 400 and the bottom 300. The coordinates the
// tests expect are worked out from these numbers.
const EGUIX::CRectangle Chart{100, 200, 300, 100};

// Each test starts with a status for player 1 and one initialized widget, which also brings the
// shared view state into being. Tests fill the statistics, set the view by hand and look at the
// frame that Compose returns, so nothing has to be rendered.
class StatisticsWindowTest : public CScriptTableTest {
protected:
    // The base sets up first because the status goes into its fake logic. The three colour parts
    // differ, so a line or text in the player's colour can be told by its red value of 200.
    void SetUp() override {
        CScriptTableTest::SetUp();
        logic.statuses[1] = std::make_unique<GGL::CPlayerStatus>();
        Status().playerColorR = 200;
        Status().playerColorG = 10;
        Status().playerColorB = 20;
        widget = std::make_unique<CStatisticsRendererCustomWidget>();
        widget->Initialize();
    }
    // The widget goes before the base is torn down. The view state goes with it, so a selection
    // made in one test does not reach the next.
    void TearDown() override {
        widget.reset();
        CScriptTableTest::TearDown();
    }
    // Needs the entry of player 1. After a test erases that entry this must not be called.
    GGL::CPlayerStatus& Status() { return *logic.statuses[1]; }
    // Replaces the whole serf series, which the chart shows under id 10. The amounts are unsigned,
    // so a negative value has to be passed as its cast.
    void Serfs(std::vector<uint32_t> values) {
        Status().statistics.timeLines[GGL::CGameStatistics::SerfTimeLine].amounts = std::move(values);
    }
    // Valid only while a widget lives, since GetViewState returns null after the last one is gone.
    GGUI::SStatisticsViewState& View() { return *CStatisticsRendererCustomWidget::GetViewState(); }
    // The alpha value tells the kinds of line apart: 190 is the zero line, 155 comes once per
    // sample and 255 once per pair of neighbouring samples.
    static size_t Count(const ChartFrame& frame, int32_t alpha) {
        return std::count_if(frame.lines.begin(), frame.lines.end(),
                             [alpha](const auto& line) { return line.color.alpha == alpha; });
    }
    // Keeps the order of the frame, so comparing the result checks the sequence of the labels as
    // well as their words.
    static std::vector<std::string> Texts(const ChartFrame& frame) {
        std::vector<std::string> texts;
        for (const auto& text : frame.texts)
            texts.push_back(text.text);
        return texts;
    }

    // Holds the widgets that UpdateLabels finds by name; a test adds the ones it wants to look at.
    CNamedScreen screen;
    std::unique_ptr<CStatisticsRendererCustomWidget> widget;
};

TEST_F(StatisticsWindowTest, TheViewIsSharedMadeByTheFirstWidgetAndGoneWithTheLast) {
    EXPECT_EQ(QN::GetClassFactory()->GetIdentifierByName("GGUI::CStatisticsRendererCustomWidget"), 0x9A90FE66u);
    EXPECT_EQ(View().selected, 0);
    EXPECT_EQ(View().timeScale, 0);
    EXPECT_EQ(View().postGamePlayer, 1);
    // The id arrives as a Lua number and loses its fraction: 31.7 selects 31.
    ASSERT_EQ(Run("GUI.StatisticsWindow_SelectStatistics(31.7) GUI.StatisticsWindow_PostGame_SetPlayerID(3)"), "");
    {
        // A post-game widget resets the shared view to the scores of every sample of player 1.
        CStatisticsRendererCustomWidget postGame;
        // User variable 0 marks the widget as post-game, but setting it alone leaves the view as
        // the script calls made it. The reset comes with Initialize.
        postGame.SetIntegerUserVariable(0, 1);
        EXPECT_EQ(View().selected, 31);
        EXPECT_EQ(View().postGamePlayer, 3);
        postGame.Initialize();
        EXPECT_TRUE(postGame.IsPostGame());
        EXPECT_EQ(View().selected, 60);
        EXPECT_EQ(View().timeScale, 4);
        EXPECT_EQ(View().postGamePlayer, 1);
    }
    // The post-game mark belongs to the single widget while the view is shared. The view outlives
    // the inner widget because the fixture's widget is still there.
    EXPECT_FALSE(widget->IsPostGame());
    ASSERT_NE(CStatisticsRendererCustomWidget::GetViewState(), nullptr);
    widget.reset();
    EXPECT_EQ(CStatisticsRendererCustomWidget::GetViewState(), nullptr);
    // With no view left, the script functions must still return without an error.
    EXPECT_EQ(Run("GUI.StatisticsWindow_ToggleTimeScale() GUI.StatisticsWindow_SelectStatistics(10)"), "");
}

TEST_F(StatisticsWindowTest, TheTimeScaleTogglesFromFourToZeroAndRoundAgain) {
    // Starting at 4 makes the first toggle show the wrap to 0.
    View().timeScale = 4;
    std::vector<int32_t> scales;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Run("GUI.StatisticsWindow_ToggleTimeScale()"), "");
        scales.push_back(View().timeScale);
    }
    EXPECT_EQ(scales, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // Each row holds scale, number of samples and expected window. Scales 0 to 3 have fixed
    // windows of 30, 60, 120 and 240, even with just 5 samples. Scale 4 takes all samples, so 77
    // gives 77, and a count of -1 falls back to 30.
    const int32_t windows[][3] = {{0, 100, 30}, {1, 100, 60}, {2, 5, 120}, {3, 5, 240}, {4, 77, 77}, {4, -1, 30}};
    for (const auto& [scale, samples, window] : windows)
        EXPECT_EQ(CStatisticsRendererCustomWidget::TimeWindow(scale, samples), window) << scale << " " << samples;
}

TEST_F(StatisticsWindowTest, ValuesNeverBelowZeroHaveNoZeroLineAndOnlyTheMaxLabel) {
    View().selected = 10;
    Serfs({0, 4, 8, 2});
    const ChartFrame frame = widget->Compose(Chart);
    EXPECT_EQ(Count(frame, 190), 0u);
    // Four samples give four lines of alpha 155 and three joining lines of 255. Index 4 below is
    // therefore read as the first joining line.
    EXPECT_EQ(Count(frame, 155), 4u);
    EXPECT_EQ(Count(frame, 255), 3u);
    // Max at the top right, then the newest value at its height.
    EXPECT_EQ(Texts(frame), (std::vector<std::string>{"8", "2"}));
    EXPECT_FLOAT_EQ(frame.texts[0].x, 400.0f);
    EXPECT_FLOAT_EQ(frame.texts[0].y, 200.0f);
    // The value 2 in a range from 0 to 8 lies 1 - 2/8 = 0.75 of the height below the top, which is
    // 275.
    EXPECT_FLOAT_EQ(frame.texts[1].y, 200.0f + 0.75f * 100.0f);
    // The newest sample sits at the right edge in the player's colour.
    const auto& newest = frame.lines[4];
    EXPECT_FLOAT_EQ(newest.x1, 400.0f);
    EXPECT_FLOAT_EQ(newest.y1, 275.0f);
    EXPECT_EQ(newest.color.red, 200);
}

TEST_F(StatisticsWindowTest, NegativeValuesAddTheZeroLineAndTheLabelsZeroAndMin) {
    View().selected = 10;
    // The cast wraps -5 to a large unsigned number. The chart has to read it back as signed, or
    // the maximum would be that number instead of 15.
    Serfs({static_cast<uint32_t>(-5), 15});
    const ChartFrame frame = widget->Compose(Chart);
    ASSERT_EQ(Count(frame, 190), 1u);
    // The range is 15 - (-5) = 20, so zero lies 15/20 = 0.75 down from the top. The zero line
    // comes first in the frame, ahead of the sample lines.
    EXPECT_FLOAT_EQ(frame.lines[0].y1, 200.0f + 0.75f * 100.0f);
    EXPECT_FLOAT_EQ(frame.lines[0].x2, 400.0f);
    // The newest value equals the maximum here, and 15 appears once.
    EXPECT_EQ(Texts(frame), (std::vector<std::string>{"15", "0", "-5"}));
    EXPECT_FLOAT_EQ(frame.texts[2].y, 300.0f);
}

TEST_F(StatisticsWindowTest, ScaleZeroDrawsTheNewestThirtyOverTheWholeWidth) {
    View().selected = 10;
    // The values equal their indices, so the newest thirty are 70 to 99 and a wrong window shows
    // at once in the label or the height.
    std::vector<uint32_t> values(100);
    for (uint32_t i = 0; i < 100; ++i)
        values[i] = i;
    Serfs(values);
    const ChartFrame frame = widget->Compose(Chart);
    EXPECT_EQ(Count(frame, 155), 30u);
    ASSERT_EQ(Count(frame, 255), 29u);
    const auto& oldest = frame.lines.back();
    // Thirty samples share 300 units, 10 each. The oldest is 29 steps left of the edge at 400,
    // which is 110.
    EXPECT_NEAR(oldest.x2, 100.0f + 300.0f / 30.0f, 1e-3);
    EXPECT_EQ(Texts(frame).front(), "99");
    // Values out of the window do not count: 70 is the lowest drawn, min stays 0.
    EXPECT_NEAR(oldest.y2, 200.0f + (1.0f - 70.0f / 99.0f) * 100.0f, 1e-3);
}

TEST_F(StatisticsWindowTest, AnIdWithoutSeriesDrawsNothingAndHasNoLabel) {
    Serfs({1, 2, 3});
    auto* selected = screen.Add<EGUIX::CStaticTextWidget>("Statistics_Selected");
    // The old text makes it visible that UpdateLabels clears the label and does not just leave it
    // alone.
    selected->SetText("old", true);
    for (int32_t id : {14, 0, 55, 70}) {
        View().selected = id;
        const ChartFrame frame = widget->Compose(Chart);
        EXPECT_TRUE(frame.lines.empty()) << id;
        EXPECT_TRUE(frame.texts.empty()) << id;
        widget->UpdateLabels();
        EXPECT_EQ(screen.Text("Statistics_Selected"), "") << id;
    }
}

TEST_F(StatisticsWindowTest, EqualValuesGiveNoNaN) {
    View().selected = 10;
    // All zeros leave a range of 0, where a plain division would be 0/0. With two sevens the
    // minimum stays 0, so the range is 7.
    for (const auto& values : {std::vector<uint32_t>{0, 0, 0}, std::vector<uint32_t>{7, 7}}) {
        Serfs(values);
        const ChartFrame frame = widget->Compose(Chart);
        for (const auto& line : frame.lines)
            EXPECT_TRUE(std::isfinite(line.y1) && std::isfinite(line.y2));
        for (const auto& text : frame.texts)
            EXPECT_TRUE(std::isfinite(text.y));
    }
    // Without a statistics record nothing is drawn.
    logic.statuses.erase(1);
    EXPECT_TRUE(widget->Compose(Chart).lines.empty());
}

TEST_F(StatisticsWindowTest, SoldiersAddLeadersAndSoldiersAndGoodsHaveTheirSeries) {
    Serfs({1, 1});
    Status().statistics.timeLines[GGL::CGameStatistics::LeaderTimeLine].amounts = {2, 3};
    Status().statistics.timeLines[GGL::CGameStatistics::SoldierTimeLine].amounts = {10, 20};
    View().selected = 12;
    // Leaders and soldiers are added sample by sample: 2 + 10 = 12, then 3 + 20 = 23. The newest
    // sum is also the maximum, hence the first label.
    EXPECT_EQ(Texts(widget->Compose(Chart)).front(), "23");
    Status().statistics.resourceStatistics.GetRecord(13)->timeLine.amounts = {40, 41};
    // Id 45 shows the series of resource record 13.
    View().selected = 45;
    EXPECT_EQ(Texts(widget->Compose(Chart)).front(), "41");
}

TEST_F(StatisticsWindowTest, ALongTechnologyListContinuesInASecondColumn) {
    View().selected = 50;
    for (uint32_t t = 1; t <= 25; ++t) {
        // The time is in seconds and always ends in :05. Technology 1 has 65 seconds, written as
        // 1:05.
        Status().statistics.researchedTechnologies.push_back({t, static_cast<int32_t>(60 * t + 5)});
        // Technology 2 is missing from the set and must be left out. That leaves 24 of 25 entries,
        // and the second text is the one of technology 3.
        if (t != 2)
            logic.statisticsTechnologies.insert(t);
    }
    const ChartFrame frame = widget->Compose(Chart);
    ASSERT_EQ(frame.texts.size(), 24u);
    EXPECT_NE(frame.texts[0].text.find(" - 1:05"), std::string::npos);
    EXPECT_NE(frame.texts[1].text.find(" - 3:05"), std::string::npos);
    EXPECT_FLOAT_EQ(frame.texts[0].x, 100.0f);
    EXPECT_NEAR(frame.texts[0].y, 212.0f, 1e-3);
    // 0.12 + 22 * 0.04 reaches 1.0: the 23rd entry starts the second column.
    EXPECT_FLOAT_EQ(frame.texts[21].x, 100.0f);
    // The 22nd entry still fits at 0.12 + 21 * 0.04 = 0.96. The next column begins half the width
    // further right, at 100 + 150.
    EXPECT_FLOAT_EQ(frame.texts[22].x, 250.0f);
    EXPECT_NEAR(frame.texts[22].y, 212.0f, 1e-3);
}

TEST_F(StatisticsWindowTest, TheScoresListEveryPlayerWithAStatusRightAligned) {
    View().selected = 60;
    Serfs({1});
    Status().playerNameStringRaw = "Astrid";
    // There is no player 2, so the list must step over the gap in the ids.
    logic.statuses[3] = std::make_unique<GGL::CPlayerStatus>();
    logic.statuses[3]->playerNameStringRaw = "Bjorn";
    const ChartFrame frame = widget->Compose(Chart);
    // Two players with seven texts each, the name and six more, so index 7 starts the second
    // player.
    ASSERT_EQ(frame.texts.size(), 14u);
    EXPECT_EQ(frame.texts[0].text, "Astrid");
    EXPECT_FLOAT_EQ(frame.texts[0].x, 106.0f);
    EXPECT_FLOAT_EQ(frame.texts[0].y, 220.0f);
    EXPECT_EQ(frame.texts[0].color.red, 200);
    EXPECT_EQ(frame.texts[1].text, "@ra 0");
    EXPECT_FLOAT_EQ(frame.texts[1].x, 472.0f);
    EXPECT_FLOAT_EQ(frame.texts[6].x, 722.0f);
    EXPECT_EQ(frame.texts[7].text, "Bjorn");
    // The rows are a tenth of the chart's height apart, from 220 to 230.
    EXPECT_FLOAT_EQ(frame.texts[7].y, 230.0f);
}

TEST_F(StatisticsWindowTest, TheUpdateSetsTheLabelsAndTheScoresButtons) {
    Serfs({1, 2, 3});
    screen.Add<EGUIX::CStaticTextWidget>("Statistics_Selected");
    screen.Add<EGUIX::CStaticTextWidget>("StatisticsWindowTimeScaleText");
    screen.Add<EGUIX::CStaticWidget>("StatisticsTopButtonContainer");
    View().selected = 60;
    // Scale 4 takes all three serf samples, which is where the 3 in the time scale text comes
    // from.
    View().timeScale = 4;
    EGUIX::CCustomWidget host;
    // The time event triggers the label update, yet the widget returns false and so does not
    // consume it.
    EXPECT_FALSE(widget->HandleEvent(host, EGUIX::CEventUpdateTime(0.0f), EGUIX::CEventUpdateTime(0.0f)));
    EXPECT_TRUE(screen.Shown("StatisticsTopButtonContainer"));
    // Without a text for the key the window's size is written plainly.
    EXPECT_NE(screen.Text("StatisticsWindowTimeScaleText").find('3'), std::string::npos);
    View().selected = 10;
    widget->UpdateLabels();
    EXPECT_FALSE(screen.Shown("StatisticsTopButtonContainer"));
}

}  // namespace
}  // namespace GuiGameTest
