// The debug overlay's display line: the game display's statistics summary,
// made anew at each refresh, kept while no frame was counted since.
#include "Main/GameModes/GameDisplayAdapter.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/DisplayLogic.h"
#include "display/GameDisplay.h"
#include "display/RenderStatistics.h"
#include "logic/game/GLGameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using LineStats = ED::CRenderStatistics;

TEST(GameDisplayAdapterStatistics, TheDisplayLineIsTheDisplaysSummary) {
    QNTest::TempDir data;
    for (const char* name : {"Display.xml", "Models.xml", "BuildingEffects.xml"})
        data.WriteFile(std::string("Data/Config/") + name, "<root/>");
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(data.Path().string().c_str(), false, {});
    QN::TReleasePtr<QN::CIDManagerEx> models(QN::CIDManagerEx::Create());
    QN::TReleasePtr<QN::CIDManagerEx> animations(QN::CIDManagerEx::Create());
    GD::SDisplayInitData init;
    // The display gets plain pointers while the release pointers above keep ownership, so both
    // managers have to outlive the display.
    init.modelIds = models.get();
    init.animationIds = animations.get();
    std::unique_ptr<GD::IDDisplay> display(GD::CreateDisplay(init));
    ASSERT_NE(display, nullptr);
    {
        LogicTest::CAsciiWorld world({"######", "#....#", "######"});
        display->AttachGameLogic(&world.Logic());
        // The statistics belong to the display's logic object, which is reached through the global
        // display and cast to its concrete class to fill the counters by hand.
        auto* logic = static_cast<ED::CDisplayLogic*>(GD::GetDisplay()->GetDisplayLogic());
        ASSERT_NE(logic, nullptr);
        LineStats& stats = logic->GetStatistics();
        // The line shows averages per frame: 8 clumps over 2 frames give C: 4, and 2 unit atomics
        // give Unit: 1.
        stats.frameCount = 2;
        stats.counters[LineStats::Clumps] = 8;
        stats.counters[LineStats::UnitAtomics] = 2;

        Framework::CGameDisplayAdapter adapter;
        adapter.RefreshDebugStatistics();
        const std::string line = adapter.GetDebugLine();
        // A search backwards from position 0 can only match at the start, so this checks the
        // prefix and leaves the rest of the line open.
        EXPECT_EQ(line.rfind("R: 0 (0x0) CiW: 0 C: 4 Unit: 1 (max 0) ", 0), 0u) << line;
        adapter.RefreshDebugStatistics();
        EXPECT_EQ(adapter.GetDebugLine(), line) << "no frame counted since";
        // Detached before the block ends, because the world and its logic are destroyed there.
        display->AttachGameLogic(nullptr);
    }
    // Destroyed by hand so that the display is gone before the file system instance.
    display.reset();
    QN::CFileSystemMgr::DestroyInstance();
}

}  // namespace
