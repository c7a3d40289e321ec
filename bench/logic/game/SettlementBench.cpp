// Game-logic turns on the sample data, headless (the game tree's data
// archive mounted as the game mounts it):
// - one turn of the eight-player benchmark map (tools/benchmap): 300 live
//   entities a player, serfs extracting and building, workers, buildings,
//   sites, piles and trees (target 2 ms), with heap allocations per turn;
// - the sample settlement's replay on Greenvale (tests/data/replays), 3,000
//   turns, in times real time (target 50). With QN_SETTLEMENT_CHECKSUMS=<file>
//   its checksums every tenth turn are written there, in the form the tests
//   compare the sanitizer build's run with.
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Building.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "support/AllocationCounter.h"
#include "tools/benchmap/BenchMap.h"
#include "tools/replayscript/CommandScript.h"
#include "tools/replayscript/HeadlessGame.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t ExtractCommand = 0x11019;

// Gives 0 when no table of entity types is set, so it is useful only once a game has been started.
uint32_t TypeId(const char* name) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    return types ? types->GetIDByName(name) : 0;
}

int32_t LiveEntities(GGL::CGLGameLogic& logic) {
    EGL::CGLEEntityManager& store = logic.GetEngine().GetEntityManager();
    int32_t live = 0;
    // Slots count from 1 and the highest used one is included. Slots in between may be free, which
    // shows as a null item, so the highest slot is not itself the number of entities.
    for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s)
        live += store.GetSlot(s).item ? 1 : 0;
    return live;
}

// The eight villages at work: per player, 20 serfs on stone, 10 on clay, 20
// on wood and 10 building the four sites.
class CEightVillages {
public:
    // The map is written to a folder named after the process id, so that runs side by side do not
    // share it, and is then loaded from there. A failure does not throw: it is printed, and no
    // serf gets an order. Users have to check Logic() for null before they run turns.
    CEightVillages() : m_folder(fs::temp_directory_path() / ("qnbenchmap-" + std::to_string(getpid()))) {
        std::string error;
        if (!QNTools::WriteBenchMap(m_folder.string(), error))
            std::fprintf(stderr, "bench map: %s\n", error.c_str());
        m_game = std::make_unique<QNTools::CHeadlessGame>(QN_BENCH_GAME_DIR);
        if (!m_game->Start() || !m_game->LoadMap(m_folder.string().c_str()))
            std::fprintf(stderr, "bench map: the map could not be loaded\n");
        else
            SetToWork();
    }
    ~CEightVillages() {
        // The game goes first because its map was loaded from the folder that is removed next.
        // Errors of the removal are ignored, as a destructor should not throw.
        m_game.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    GGL::CGLGameLogic* Logic() { return m_game->Logic(); }

private:
    void SetToWork() {
        const std::vector<QNTools::CBenchMapEntity> entities = QNTools::BenchMapEntities();
        std::vector<uint32_t> sites;
        // The sites are kept in the order of BenchSites(), which the index used for Build further
        // down depends on.
        for (const QNTools::CBenchMapEntity& site : QNTools::BenchSites())
            sites.push_back(GGL::CreateBuildingEntity({site.x, site.y}, 0.0f, TypeId(site.type.c_str()), site.player));
        for (int32_t player = 1; player <= QNTools::BenchPlayers; ++player) {
            std::vector<uint32_t> serfs;
            EGL::CPlayerEntityIterator it(player, TypeId("PU_Serf"));
            // The ids are collected before the first order is given, so no command runs while the
            // iterator is still walking the player's entities.
            while (it.Next())
                serfs.push_back(it.Current()->GetID());
            for (size_t i = 0; i < serfs.size(); ++i) {
                if (i < 20)
                    Extract(player, serfs[i], "XD_StonePile1", 6, entities, i);
                else if (i < 30)
                    Extract(player, serfs[i], "XD_ClayPile1", 12, entities, i);
                else if (i < 50)
                    Extract(player, serfs[i], "XD_Tree", 14, entities, i * 7);
                else
                    Build(serfs[i], sites[static_cast<size_t>(player - 1) * 4 + i % 4]);
            }
        }
    }
    // The serf goes to the n-th entity of the type in its player's region.
    void Extract(int32_t player, uint32_t serf, const char* type, uint32_t good,
                 const std::vector<QNTools::CBenchMapEntity>& entities, size_t n) {
        std::vector<const QNTools::CBenchMapEntity*> candidates;
        // The regions lie four to a row. Player 6 has column 5 % 4 = 1 and row 5 / 4 = 1, so the
        // region starts one region size in on both axes. The lower bounds count as inside and the
        // upper ones do not, so an entity on a border belongs to one region only.
        const float x0 = static_cast<float>((player - 1) % 4) * QNTools::BenchRegionSize;
        const float y0 = static_cast<float>((player - 1) / 4) * QNTools::BenchRegionSize;
        for (const QNTools::CBenchMapEntity& entity : entities)
            if (entity.type == type && entity.x >= x0 && entity.x < x0 + QNTools::BenchRegionSize &&
                entity.y >= y0 && entity.y < y0 + QNTools::BenchRegionSize)
                candidates.push_back(&entity);
        // Also protects the modulo below from a division by zero. The serf then simply gets no
        // order.
        if (candidates.empty())
            return;
        const QNTools::CBenchMapEntity& target = *candidates[n % candidates.size()];
        GGL::CNetEventExtractResource command(ExtractCommand);
        command.serfId = serf;
        command.resourceType = good;
        command.position = {target.x, target.y};
        // The command goes through the game logic like one from a player, so it has to name its
        // sender.
        command.SetSender(player);
        Logic()->PostEvent(command);
    }
    // The order goes straight to the serf's own handlers and not through the game logic as in
    // Extract. Nothing happens if either entity is missing, if the site id is not a construction
    // site, or if no slot is free, which a negative slot reports.
    void Build(uint32_t serfId, uint32_t siteId) {
        auto* site = GGL::CConstructionSite::FromEntity(EGL::GetEntityByID(siteId));
        EGL::CGLEEntity* serf = EGL::GetEntityByID(serfId);
        if (!site || !serf)
            return;
        const int32_t slot = site->FindNearestFreeSlot(serf->GetPosition());
        if (slot < 0)
            return;
        GGL::CEventEntityIndex order(GGL::SerfEvents::WorkAtSlot, siteId, slot);
        serf->DispatchEvent(order);
    }

    fs::path m_folder;
    std::unique_ptr<QNTools::CHeadlessGame> m_game;
};

void BM_EightPlayerMapTurn(benchmark::State& state) {
    QN::InitLog("/dev/null", 0);
    CEightVillages villages;
    GGL::CGLGameLogic* logic = villages.Logic();
    if (!logic) {
        state.SkipWithError("the benchmark map could not be loaded");
        return;
    }
    // These turns are not measured. They let the serfs act on their orders, so that the timing
    // starts with the villages already in motion.
    for (int i = 0; i < 100; ++i)
        logic->Tick();
    const int32_t entities = LiveEntities(*logic);
    // Read after the set-up and the first 100 turns, so their allocations do not count.
    // kAvgIterations divides the difference by the number of timed turns.
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        logic->Tick();
    state.counters["entities"] = entities;
    state.counters["allocs_per_turn"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    QN::CloseLogFile();
}
BENCHMARK(BM_EightPlayerMapTurn)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// A file that cannot be opened gives an empty string and no error, so it is up to the caller to
// notice.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One line per sample, the turn and its checksum with a space between. Binary mode keeps the line
// ends the same on every platform, which matters for comparing files.
void WriteChecksums(const char* path, const std::vector<std::pair<int32_t, uint32_t>>& sums) {
    std::ofstream file(path, std::ios::binary);
    for (const auto& [turn, sum] : sums)
        file << turn << ' ' << sum << '\n';
}

// 3,000 turns of the settlement replay; each iteration runs it whole.
void BM_SettlementReplay(benchmark::State& state) {
    constexpr int32_t Turns = 3000;
    QN::InitLog("/dev/null", 0);
    QNTools::CCommandScript script;
    std::string error;
    const fs::path fixture = fs::path(QN_BENCH_SOURCE_DIR) / "tests/data/replays/GreenvaleSettlement.txt";
    if (!script.Parse(ReadText(fixture), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::pair<int32_t, uint32_t>> sums;
    for (auto _ : state) {
        // Starting the game and loading the map take place with the clock stopped, as does End(),
        // so that the turns are what is measured.
        state.PauseTiming();
        QNTools::CHeadlessGame game(QN_BENCH_GAME_DIR);
        if (!game.Start() || !game.LoadMap("Maps\\SinglePlayer\\Greenvale") || !game.SetCommands(script, error)) {
            state.SkipWithError("Greenvale could not be started");
            break;
        }
        // Every iteration plays the same script from the start. Clearing here leaves the checksums
        // of the last run only, not three runs in a row.
        sums.clear();
        state.ResumeTiming();
        game.RunTo(Turns, &sums);
        state.PauseTiming();
        game.End();
        state.ResumeTiming();
    }
    // Game seconds per second of the run.
    state.counters["times_real_time"] =
        benchmark::Counter(double(state.iterations()) * Turns * 0.1, benchmark::Counter::kIsRate);
    if (const char* out = std::getenv("QN_SETTLEMENT_CHECKSUMS"))
        WriteChecksums(out, sums);
    QN::CloseLogFile();
}
BENCHMARK(BM_SettlementReplay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
