// Battlefield with armies of the benchmark's argument a side (the map's own
// is a thousand), leaders with soldiers, beside the camps, woods and rocks.
// BM_BattlefieldTurn times single logic turns of the battle on one core (heap
// allocations per turn as a counter, and the units per side at turn 30);
// BM_BattlefieldToTheEnd plays it to the end of one side (at most 4,000
// turns) twice, comparing the whole state's digests (positions, health and
// tasks of every entity beside the sync checksum) of every tenth turn, and
// once more from a game saved at turn 600, and fails loudly on any difference;
// "winner" is 0 when both armies still stand at the last turn; "fallen_left"
// counts the units at health 0 still in the world once the last dying lists ran.
#include "Main/GameModes/GameEnvironment.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/StateDigest.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t SaveTurn = 600;
constexpr int32_t LastTurn = 4000;

// A game of the game tree's data, entered as the game modes enter it.
class CBattleGame {
public:
    CBattleGame() {
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->RemoveAll();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_BENCH_GAME_DIR) + "/base/data.qna").c_str(), false);
        m_environment = std::make_unique<Framework::CGameEnvironment>();
        m_script = EScr::CreateLuaState(nullptr, false);
        GGL::SGameLogicInitData init;
        m_environment->FillGameLogicInitData(init);
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        m_logic = GGL::CGLGameLogic::Create(init);
    }
    ~CBattleGame() {
        if (m_logic)
            m_logic->Release();
        m_environment.reset();
        EScr::CloseLuaState(m_script);
    }
    bool LoadMap(int unitsPerSide) {
        if (!m_logic)
            return false;
        lua_pushnumber(m_script, unitsPerSide);
        lua_setglobal(m_script, "Battle_UnitsPerSide");
        return m_logic->LoadMap("Maps\\SinglePlayer\\Battlefield");
    }
    bool Load(const std::string& folder) { return m_logic && m_logic->Load(folder.c_str()); }
    bool Save(const std::string& folder) { return m_logic->Save(folder.c_str()); }
    int Winner() {
        lua_getglobal(m_script, "Battle_Winner");
        const int value = static_cast<int>(lua_tonumber(m_script, -1));
        lua_pop(m_script, 1);
        return value;
    }
    // The whole state's digest every tenth turn until the end of one side; saves at `saveTurn`.
    std::vector<GGL::CStateDigest> RunToTheEnd(int32_t saveTurn = -1, const std::string& folder = {}) {
        std::vector<GGL::CStateDigest> digests;
        while (m_logic->GetTurn() < LastTurn && Winner() == 0) {
            if (m_logic->GetTurn() == saveTurn)
                Save(folder);
            if (m_logic->GetTurn() % 10 == 0)
                digests.push_back(GGL::ComputeStateDigest(*m_logic));
            m_logic->Tick();
        }
        return digests;
    }
    GGL::CGLGameLogic& Logic() { return *m_logic; }

private:
    std::unique_ptr<Framework::CGameEnvironment> m_environment;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
};

// Units of either army at health 0 still in the world.
double FallenUnits() {
    int fallen = 0;
    for (int player = 1; player <= 2; ++player) {
        EGL::CPlayerEntityIterator it(player, 0);
        while (it.Next())
            if (GGL::CDorvain::FromEntity(it.Current()) && it.Current()->GetHealth() <= 0)
                ++fallen;
    }
    return fallen;
}

// The units (leaders and soldiers) of a player in the world.
double Units(int player) {
    int units = 0;
    EGL::CPlayerEntityIterator it(player, 0);
    while (it.Next())
        if (GGL::CDorvain::FromEntity(it.Current()))
            ++units;
    return units;
}

double LiveEntities() {
    const EGL::CGLEEntityManager* entities = EGL::GetEntityManager();
    return entities ? static_cast<double>(entities->GetNumberOfItems()) : 0.0;
}

// Turns 30 to 330: the armies close in and the lines fight.
void BM_BattlefieldTurn(benchmark::State& state) {
    QN::InitLog("/dev/null", 0);
    CBattleGame game;
    if (!game.LoadMap(static_cast<int>(state.range(0)))) {
        state.SkipWithError("Battlefield could not be loaded");
        return;
    }
    while (game.Logic().GetTurn() < 30)
        game.Logic().Tick();
    state.counters["entities"] = LiveEntities();
    state.counters["units_1"] = Units(1);
    state.counters["units_2"] = Units(2);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        game.Logic().Tick();
    state.counters["allocations_per_turn"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["entities_after"] = LiveEntities();
}
BENCHMARK(BM_BattlefieldTurn)
    ->ArgName("units_per_side")
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

void BM_BattlefieldToTheEnd(benchmark::State& state) {
    QN::InitLog("/dev/null", 0);
    const int unitsPerSide = static_cast<int>(state.range(0));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qn_battlefield_save";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        std::vector<GGL::CStateDigest> straight;
        int winner = 0;
        int32_t endTurn = 0;
        double ms = 0.0;
        {
            CBattleGame game;
            if (!game.LoadMap(unitsPerSide)) {
                state.SkipWithError("Battlefield could not be loaded");
                return;
            }
            const auto start = std::chrono::steady_clock::now();
            straight = game.RunToTheEnd(SaveTurn, folder.string());
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            winner = game.Winner();
            endTurn = game.Logic().GetTurn();
            // The dying lists of the last fallen run out.
            for (int turn = 0; turn < 30; ++turn)
                game.Logic().Tick();
            state.counters["fallen_left"] = FallenUnits();
            state.counters["entities_at_end"] = LiveEntities();
        }
        std::vector<GGL::CStateDigest> again;
        {
            CBattleGame game;
            game.LoadMap(unitsPerSide);
            again = game.RunToTheEnd();
        }
        std::vector<GGL::CStateDigest> loaded;
        {
            CBattleGame game;
            if (!game.Load(folder.string())) {
                state.SkipWithError("the save of turn 600 could not be loaded");
                return;
            }
            loaded = game.RunToTheEnd();
        }
        const std::vector<GGL::CStateDigest> tail(straight.begin() + std::min<size_t>(SaveTurn / 10, straight.size()),
                                         straight.end());
        if (again != straight)
            state.SkipWithError("MISMATCH: a second run gave another state");
        else if (loaded != tail)
            state.SkipWithError("MISMATCH: the game loaded at turn 600 gave another state");
        state.counters["end_turn"] = endTurn;
        state.counters["winner"] = winner;
        state.counters["checksums"] = static_cast<double>(straight.size());
        state.counters["last_checksum"] = straight.empty() ? 0.0 : static_cast<double>(straight.back().sync);
        state.counters["last_state"] = straight.empty() ? 0.0 : static_cast<double>(straight.back().Combined());
        state.counters["ms_per_turn"] = ms / std::max(1, endTurn);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BattlefieldToTheEnd)
    ->ArgName("units_per_side")
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
