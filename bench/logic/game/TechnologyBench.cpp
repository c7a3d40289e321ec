#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GameStatistics.h"
#include "logic/game/GameStatisticsServices.h"
#include "logic/game/Goods.h"
#include "logic/game/ResourceRecord.h"
#include "logic/game/Technology.h"
#include "logic/game/TechnologyServices.h"
#include "logic/game/TechnologyStates.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Research services over a fixed list of technologies and rich players.
class CBenchTechnologyServices : public GGL::CGameTechnologyServices {
public:
    explicit CBenchTechnologyServices(std::vector<GGL::STechnology> list) : technologies(std::move(list)) {
        for (GGL::CResourceRecord& record : resources)
            record.Set(GGL::GoodGold, 1.0e9f);
    }
    const GGL::STechnology* GetTechnology(uint32_t id) override {
        // Ids start at 1, so id 1 is element 0, while 0 and ids past the end give null. The
        // pointer leads into the vector, which must not grow while somebody holds it.
        return id >= 1 && id <= technologies.size() ? &technologies[id - 1] : nullptr;
    }
    // One more than the number of technologies, because id 0 is counted too: 40 technologies have
    // ids 1 to 40 and give 41.
    uint32_t GetTechnologyCount() override { return static_cast<uint32_t>(technologies.size() + 1); }
    GGL::CResourceRecord* GetResources(int player) override {
        return player >= 1 && player <= 8 ? &resources[player] : nullptr;
    }
    void AddResearchedTechnology(int, uint32_t) override {}

    std::vector<GGL::STechnology> technologies;
    // Indexed directly by player number, 1 to 8. Element 0 is filled as well but never handed out.
    GGL::CResourceRecord resources[9];
};

// An engine world with `typeCount` entity types, each in the given categories.
struct CBenchWorld {
    CBenchWorld(int typeCount, const std::vector<uint32_t>& categories) {
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, types.get());
        props = std::make_unique<EGL::CGLEEntitiesProps>(types.get(), categoryIds.get());
        for (int i = 0; i < typeCount; ++i) {
            const uint32_t type = types->AddID(("B_Type" + std::to_string(i)).c_str(), 0);
            auto typeProps = std::make_unique<EGL::CGLEEntityProps>();
            // The categories are dealt out in turn and start over when there are more types than
            // categories. With an empty list the type gets category 0, which also avoids a modulo
            // by zero.
            typeProps->categories.push_back(categories.empty() ? 0 : categories[i % categories.size()]);
            props->SetProps(type, std::move(typeProps));
        }
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = props.get();
        world = EGL::CGLEGameLogic::Create(params);
        world->NewMap(64, 64);
    }
    ~CBenchWorld() {
        // The world is released in the body, before the members are destroyed, because it uses the
        // props by pointer. The global table is cleared while the type ids still exist.
        EGL::IGLEGameLogic::Release(world);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    }
    // The type must be an id registered by the constructor. The position depends on the type
    // alone, so entities of one type share a point: type 3 stands at (1150, 1000) whoever owns it.
    void Create(uint32_t type, int player) {
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.playerId = player;
        creator.position = {1000.0f + static_cast<float>(type) * 50.0f, 1000.0f};
        world->CreateEntity(creator, true);
    }

    QN::TReleasePtr<QN::CIDManagerEx> types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> categoryIds{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> props;
    EGL::CGLEGameLogic* world = nullptr;
};

// One research turn of 8 players, each with 40 automatic researches running.
void BM_ResearchTurnEightPlayersFortyResearches(benchmark::State& state) {
    std::vector<GGL::STechnology> list(40);
    for (GGL::STechnology& technology : list) {
        // Long enough that no research finishes during a run, so the number of running researches
        // stays at 40 for each player.
        technology.timeToResearch = 1.0e6f;
        technology.resourceCosts.Set(GGL::GoodGold, 1.0f);
    }
    CBenchTechnologyServices services(list);
    // Set before Initialize and StartResearch, which have to find the technologies and the gold
    // for their costs.
    GGL::SetTechnologyServices(&services);
    GGL::CTechnologyStates players[8];
    for (int player = 1; player <= 8; ++player) {
        players[player - 1].Initialize(player);
        for (uint32_t id = 1; id <= 40; ++id)
            players[player - 1].StartResearch(id, 0);
    }
    for (auto _ : state) {
        for (GGL::CTechnologyStates& states : players)
            states.Tick();
    }
    benchmark::DoNotOptimize(players[7].GetEntries()[40].elapsed);
    state.SetItemsProcessed(state.iterations() * 8 * 40);
    GGL::SetTechnologyServices(nullptr);
}
BENCHMARK(BM_ResearchTurnEightPlayersFortyResearches);

// The conditions of a technology with 20 entity conditions, counted over the
// player's 500 ready entities of 20 types (25 asked of each, all present).
void BM_CheckConditionsTwentyEntriesFiveHundredEntities(benchmark::State& state) {
    CBenchWorld world(20, {});
    // 500 entities over 20 types make exactly 25 of each, the amount asked for below. One entity
    // missing from the count would make the check fail, and the benchmark would report an error.
    for (int i = 0; i < 500; ++i)
        world.Create(static_cast<uint32_t>(i % 20 + 1), 1);
    std::vector<GGL::STechnology> list(1);
    for (uint32_t type = 1; type <= 20; ++type)
        list[0].conditions.entityConditions.push_back({type, 25});
    CBenchTechnologyServices services(list);
    GGL::SetTechnologyServices(&services);
    GGL::CTechnologyStates states;
    states.Initialize(1);
    bool holds = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(holds = states.CheckConditions(1, GGL::CTechConditionPredicate()));
    if (!holds)
        state.SkipWithError("the conditions should hold");
    GGL::SetTechnologyServices(nullptr);
}
BENCHMARK(BM_CheckConditionsTwentyEntriesFiveHundredEntities);

// Statistics services over the world's entities, with a turn that runs on.
class CBenchStatisticsServices : public GGL::CGameStatisticsServices {
public:
    uint32_t GetCurrentTurn() override { return turn; }
    float GetAverageMotivation(int) override { return 0.8f; }
    float GetResourceAmount(int, int32_t good) override { return static_cast<float>(good) * 10.0f; }
    uint32_t turn = 0;
};

// The statistics turn of 8 players with 100 entities each in the counted
// categories; a sample falls every 601 turns, as in a game.
void BM_StatisticsTickEightPlayers(benchmark::State& state) {
    QN::CIDManagerEx* categories = GGL::CreateEntityCategoryIDManager();
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, categories);
    {
        // The ids are read after the manager has been created above. Ten categories for ten types
        // give each type its own, so a player has 10 entities in each.
        const std::vector<uint32_t> counted = {
            GGL::CategorySerf.GetID(),     GGL::CategoryWorker.GetID(),    GGL::CategoryLeader.GetID(),
            GGL::CategorySoldier.GetID(),  GGL::CategoryHero.GetID(),      GGL::CategoryFarm.GetID(),
            GGL::CategoryResidence.GetID(), GGL::CategoryWorkplace.GetID(), GGL::CategoryVillageCenter.GetID(),
            GGL::CategoryMilitaryBuilding.GetID()};
        CBenchWorld world(10, counted);
        for (int player = 1; player <= 8; ++player)
            for (int i = 0; i < 100; ++i)
                world.Create(static_cast<uint32_t>(i % 10 + 1), player);
        CBenchStatisticsServices services;
        GGL::SetGameStatisticsServices(&services);
        std::vector<GGL::CGameStatistics> players;
        for (int player = 1; player <= 8; ++player)
            players.emplace_back(player);
        for (auto _ : state) {
            // The turn moves on once per round, before the players tick, so all eight see the same
            // turn number.
            ++services.turn;
            for (GGL::CGameStatistics& statistics : players)
                statistics.Tick();
        }
        benchmark::DoNotOptimize(players[0].timeLines[0].amounts.size());
        state.SetItemsProcessed(state.iterations() * 8);
        // The services are a local of this block, so the global pointer to them is dropped first.
        GGL::SetGameStatisticsServices(nullptr);
    }
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    GGL::PublishEntityCategoryIDs(nullptr);
    categories->Release();
}
BENCHMARK(BM_StatisticsTickEightPlayers);

}  // namespace
