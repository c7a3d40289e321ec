// The command road of the game GUI: one walk order for a full selection of
// 24 units, each placed in its formation slot and posted to the command
// sink (the logic's answers come from the tests' fake logic). Budget: 50 us.
#include "tests/gui/game/GuiGameFakes.h"

#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"
#include "gui/game/State.h"
#include "gui/game/ViewHandler.h"

#include "core/IDManager.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <benchmark/benchmark.h>

namespace {

class CCountingSink final : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent&) override { ++posted; }
    int64_t posted = 0;
};

void BM_ExecuteForSelection24Walkers(benchmark::State& state) {
    QN::CIDManagerEx* categories = GGL::CreateEntityCategoryIDManager();
    GuiGameTest::CFakeLogic logic;
    CCountingSink sink;
    GGUI::SInitRecord record;
    record.engineInterface = &logic;
    record.guiInterface = &logic;
    record.commandSink = &sink;
    GGUI::Init(record);
    GGUI::CManager& manager = *GGUI::CManager::GetExisting();
    for (int i = 0; i < 24; ++i) {
        GuiGameTest::SFakeEntity unit;
        unit.person = true;
        unit.position = {1000.0f + 100.0f * static_cast<float>(i), 1000.0f};
        unit.categories = {GGL::CategoryMilitary};
        manager.AddToSelection(logic.Add(unit));
    }
    manager.Get3DViewHandler().SetState(0xC6BF8157);  // walk
    GGUI::CState* walk = manager.Get3DViewHandler().GetState();
    GGUI::SCommandTarget target;
    target.position = {20000.0f, 20000.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.ExecuteForSelection(target, walk));
    state.counters["commands"] = benchmark::Counter(static_cast<double>(sink.posted), benchmark::Counter::kIsRate);
    GGUI::Shutdown();
    GGL::PublishEntityCategoryIDs(nullptr);
    categories->Release();
}
BENCHMARK(BM_ExecuteForSelection24Walkers)->Unit(benchmark::kMicrosecond);

}  // namespace
