// One computer-player turn of eight enabled players with 300 unit records each.
#include "ai/Manager.h"
#include "ai/Player.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures CManager::Update with the manager holding a record for each unit and all eight players
// under computer control. CManagerWorld sets up in a fixed order: the engine world, the manager
// singleton, then for each player the units with their records and last the AI switch. The manager
// is one shared instance, so the destructor frees it and the next run starts with a new one.
constexpr uint32_t UnitType = 1;
constexpr uint32_t PlayerCount = 8;
constexpr int RecordsPerPlayer = 300;

// An engine world of 128 x 128 cells with 2,400 units, 300 of each player.
class CManagerWorld {
public:
    CManagerWorld() {
        auto unit = std::make_unique<GGL::CGLDorvainProps>();
        unit->entityClass = GGL::CEvadingEntity::ClassId;
        unit->accessCategory = 1;
        m_props.SetProps(UnitType, std::move(unit));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(128, 128);
        GAI::CManager& manager = GAI::CManager::GetInstance();
        manager.Create();
        for (uint32_t player = 1; player <= PlayerCount; ++player) {
            m_world->GetPlayers()->AddPlayer(static_cast<int>(player));
            for (int i = 0; i < RecordsPerPlayer; ++i) {
                EGL::CGLEEntityCreator creator;
                creator.type = UnitType;
                creator.playerId = static_cast<int>(player);
                // A player's units fill 5 rows of 60. Player 1 takes y from 1500 to 2300 and
                // player 2 starts at 3000, so the blocks do not overlap.
                creator.position = {200.0f * static_cast<float>(1 + i % 60),
                                    1500.0f * static_cast<float>(player) + 200.0f * static_cast<float>(i / 60)};
                manager.CreateDynamicEntityRecord(m_world->CreateEntity(creator, true), player);
            }
            manager.FindPlayer(player)->SetAiEnabled(true);
        }
    }
    ~CManagerWorld() {
        // The manager goes first, while the entities its records were made for still exist.
        GAI::CManager::FreeInstance();
        EGL::IGLEGameLogic::Release(m_world);
    }

private:
    EGL::CGLEEntitiesProps m_props{nullptr, nullptr};
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_ManagerUpdateEightPlayersOf300Records(benchmark::State& state) {
    CManagerWorld world;
    GAI::CManager& manager = GAI::CManager::GetInstance();
    for (auto _ : state)
        manager.Update();
    // Shows 2400 as long as all 8 x 300 records are still there after the updates.
    state.counters["records"] = static_cast<double>(manager.GetDynamicRecords().size());
}
BENCHMARK(BM_ManagerUpdateEightPlayersOf300Records)->Unit(benchmark::kMicrosecond);

}  // namespace
