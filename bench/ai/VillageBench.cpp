// A village turn with full queues and 100 serfs, and the resource search over 2,400 entities.
#include "ai/EntityDynamic.h"
#include "ai/EntityKinds.h"
#include "ai/FindResource.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times two parts of the computer player's village logic on a small walled map. CVillageWorld sets
// up the category ids, the map, the manager and three entity types, and the benchmarks add
// entities to it. One benchmark repeats a single resource search; the other advances the game turn
// and updates the village and then its serfs.
constexpr int MapCells = 128;

std::vector<std::string> Rows() {
    // The result is a closed ring of '#' around 126 x 126 open cells: the first and last row are
    // solid, the others have a '#' at both ends.
    std::vector<std::string> rows(MapCells, "#" + std::string(MapCells - 2, '.') + "#");
    rows.front() = std::string(MapCells, '#');
    rows.back() = std::string(MapCells, '#');
    return rows;
}

// An open 128 x 128 map with stone ("XD_Stone1"), serfs ("PU_Serf", idle) and
// a tower type ("PB_Tower1"), and the computer-player manager.
class CVillageWorld {
public:
    CVillageWorld() {
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        // The ids are published before the world and its types are made, and withdrawn in the
        // destructor after the world is gone.
        GGL::PublishEntityCategoryIDs(m_categories.get());
        world = std::make_unique<LogicTest::CAsciiWorld>(Rows());
        GAI::CManager::GetInstance().Create();
        auto serf = std::make_unique<GGL::CGLDorvainProps>();
        serf->entityClass = GGL::CDorvain::ClassId;
        serf->accessCategory = 1;
        serfType = world->AddType("PU_Serf", std::move(serf));
        stoneType = world->AddType("XD_Stone1", EntitiesTest::TestObjectProps());
        towerType = world->AddType("PB_Tower1", EntitiesTest::TestBuildingProps());
        EGL::ResolveStaticIDs();
    }
    ~CVillageWorld() {
        GAI::CManager::FreeInstance();
        world.reset();
        GGL::PublishEntityCategoryIDs(nullptr);
    }
    // Stones on a grid of 2 x 2 cells from (2, 2).
    void Stones(int count) {
        for (int i = 0; i < count; ++i) {
            // With 60 stones to a row, x runs from 2 to 120, and 2400 stones fill 40 rows down to
            // y = 80, inside the border. The factor 100 below turns cells into world units.
            const float x = 2.0f + 2.0f * static_cast<float>(i % 60);
            const float y = 2.0f + 2.0f * static_cast<float>(i / 60);
            world->Create(stoneType, {x * 100.0f, y * 100.0f}, 0);
        }
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<LogicTest::CAsciiWorld> world;
    uint32_t serfType = 0;
    uint32_t stoneType = 0;
    uint32_t towerType = 0;
};

void BM_FindResourceOver2400Entities(benchmark::State& state) {
    CVillageWorld w;
    w.Stones(2400);
    // Stone 1891 (column 31, row 31) stands at (64, 64), right on the searched point.
    for (auto _ : state)
        benchmark::DoNotOptimize(GAI::FindResource(64.0f, 64.0f, GAI::KindStone, 0.0f));
}
BENCHMARK(BM_FindResourceOver2400Entities)->Unit(benchmark::kMicrosecond);

// 100 idle serfs looking for work and resources among 200 stones; 20
// construction, 20 upgrade (each waiting for its building) and 20 research
// requests in the queues.
void BM_VillageTurnWithFullQueuesAnd100Serfs(benchmark::State& state) {
    CVillageWorld w;
    w.Stones(200);
    GAI::CManager& manager = GAI::CManager::GetInstance();
    std::vector<GAI::CEntityDynamic*> serfs;
    for (int i = 0; i < 100; ++i) {
        const float x = 10.0f + static_cast<float>(i % 50);
        // The serfs stand in two rows of 50 at y = 80 and 81. The 200 stones end at y = 8, so serf
        // 0 at (10, 80) has 72 cells to go to the stone at (10, 8).
        const float y = 80.0f + static_cast<float>(i / 50);
        serfs.push_back(manager.CreateDynamicEntityRecord(w.world->Create(w.serfType, {x * 100.0f, y * 100.0f}, 1), 1));
    }
    GAI::CPlayer& player = *manager.FindPlayer(1);
    player.SetAiEnabled(true);
    GAI::CVillageComponentExpansion& expansion = player.GetVillage().GetExpansion();
    for (int i = 0; i < 20; ++i) {
        const float x = 10.0f + 5.0f * static_cast<float>(i);
        const uint32_t tower = w.world->Create(w.towerType, {x * 100.0f, 100.0f * 100.0f}, 1);
        manager.CreateStaticEntityRecord(tower, 1);
        // The flag is what keeps the upgrade request waiting: it names the same spot as the tower,
        // in cells where the tower was created in world units.
        GGL::CBuilding::FromEntity(w.world->Entity(tower))->isBeingUpgraded = true;
        expansion.AddUpgrade(w.towerType, {x, 100.0f}, 3);
        expansion.AddConstruction(w.towerType, {x, 110.0f}, 1);
        expansion.AddResearch(1, w.towerType, 0, 0.0f);
    }
    uint32_t turn = 1;
    for (auto _ : state) {
        // The turn is set before the updates, so the village and its serfs see the same new
        // number. Queues and serfs carry their state from one iteration to the next.
        w.world->Engine().GetGameTime().currentTurn = turn++;
        player.GetVillage().Update();
        for (GAI::CEntityDynamic* serf : serfs)
            serf->Update();
    }
}
BENCHMARK(BM_VillageTurnWithFullQueuesAnd100Serfs)->Unit(benchmark::kMicrosecond);

}  // namespace
