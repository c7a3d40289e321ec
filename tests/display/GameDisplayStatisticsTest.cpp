// The game display's statistics: its summary and history are the display
// logic's, and nothing without one.
#include "display/GameDisplay.h"

#include "DisplayTestFolder.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/DisplayLogic.h"
#include "display/RenderStatistics.h"
#include "logic/game/GLGameLogic.h"
#include "logic/world/AsciiWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using DisplayStats = ED::CRenderStatistics;

class GameDisplayStatistics : public DisplayTest::ConfigFolder {
protected:
    // Fills the init data and mounts the folder first, because the display reads its files while
    // it is being constructed. The caller owns the result.
    std::unique_ptr<GD::CDDisplay> Make() {
        m_init.modelIds = m_models.get();
        m_init.animationIds = m_animations.get();
        Mount();
        return std::unique_ptr<GD::CDDisplay>(static_cast<GD::CDDisplay*>(GD::CreateDisplay(m_init)));
    }

    static size_t HistoryLines(const std::string& log) {
        // One line per entry: six right-aligned numbers of ten places, each followed by a blank.
        size_t lines = 0;
        // The pattern is two zero columns, so it matches several times within one line of zeros.
        // Only a match at the start of a line counts, which makes it one per entry.
        for (size_t at = log.find("         0          0 "); at != std::string::npos;
             at = log.find("         0          0 ", at + 1))
            if (at == 0 || log[at - 1] == '\n')
                ++lines;
        return lines;
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_models{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_animations{QN::CIDManagerEx::Create()};
    GD::SDisplayInitData m_init;
};

TEST_F(GameDisplayStatistics, TheSummaryAndTheHistoryAreTheDisplayLogics) {
    auto display = Make();
    LogicTest::CAsciiWorld world({"######", "#....#", "######"});
    display->AttachGameLogic(&world.Logic());
    auto* logic = static_cast<ED::CDisplayLogic*>(display->GetDisplayLogic());
    ASSERT_NE(logic, nullptr);
    DisplayStats& stats = logic->GetStatistics();
    // Six clumps over two frames appear as "C: 3", since the summary gives averages per frame.
    // Searching with rfind from position 0 tests for a prefix.
    stats.frameCount = 2;
    stats.counters[DisplayStats::Clumps] = 6;
    display->MakeStatisticsSummary();
    const std::string text = display->GetStatisticsText();
    EXPECT_EQ(text.rfind("R: 0 (0x0) CiW: 0 C: 3 Unit: 0 (max 0) A: 0 = 0 (0) A, ", 0), 0u) << text;
    EXPECT_EQ(text, logic->GetStatisticsText());

    display->DbgDumpLoopCounters();
    EXPECT_EQ(HistoryLines(LogText()), DisplayStats::HistorySize);
    // The world was declared after the display and is destroyed first, so the display has to let
    // go of its logic here.
    display->AttachGameLogic(nullptr);
}

TEST_F(GameDisplayStatistics, WithoutADisplayLogicTheTextIsEmptyAndNothingIsLogged) {
    auto display = Make();
    // Both calls must simply return when no logic was ever attached.
    display->MakeStatisticsSummary();
    EXPECT_EQ(display->GetStatisticsText(), "");
    display->DbgDumpLoopCounters();
    EXPECT_EQ(HistoryLines(LogText()), 0u);
}

}  // namespace
