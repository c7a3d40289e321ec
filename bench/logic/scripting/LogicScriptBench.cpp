// Query functions of the game logic's "Logic" table called from Lua: 10^5
// calls per run, each to stay at or below 1 microsecond.
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Used both for the loop bound written into the Lua text and for the per-call figures, which must
// agree.
constexpr int CallsPerRun = 100000;

// A game logic with 100 person units of player 1 and a script state that
// has every "Logic" function.
class CScriptGame {
public:
    CScriptGame() {
        // The object's address in the name keeps two objects that live at the same time in
        // separate folders.
        m_dir = std::filesystem::temp_directory_path() / ("qn_logic_script_bench_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_dir / "Data" / "Config");
        std::ofstream(m_dir / "Data" / "Config" / "Logic.xml") << "<root/>";
        // Any file system instance left from before is dropped, so that only this object's folder
        // is mounted.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.string().c_str(), false, {});
        // The id 1 given here is the one used below for the properties and for the creator's type.
        m_types->AddID("PU_Serf", 1);
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        // The tables are reached through global pointers while this object owns the managers, so
        // the destructor has to clear the pointers again.
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        auto serf = std::make_unique<GGL::CGLDorvainProps>();
        serf->entityClass = GGL::CDorvain::ClassId;
        serf->accessCategory = 1;
        serf->maxHealth = 100;
        m_props->SetProps(1, std::move(serf));
        m_lua = EScr::CreateLuaState(nullptr, true);
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        // One Lua state serves in both roles, so it is closed only once.
        init.callbackScriptState = m_lua;
        init.secondScriptState = m_lua;
        m_logic = GGL::CGLGameLogic::Create(init);
        m_logic->GetEngine().NewMap(64, 64);
        EGL::CGLEEntityCreator creator;
        creator.type = 1;
        creator.playerId = 1;
        // The units stand in a row from x = 200 to x = 5150. `m_unit` keeps the id of the last
        // one, which the scripts then ask about.
        for (int i = 0; i < 100; ++i) {
            creator.position = {200.0f + 50.0f * static_cast<float>(i), 1000.0f};
            m_unit = m_logic->GetEngine().CreateEntity(creator, true);
        }
    }
    // The order matters: the logic goes first because it was given the script state, which is
    // closed next. The global id tables are cleared here because the managers behind them are
    // destroyed with the members, after this body has run.
    ~CScriptGame() {
        m_logic->Release();
        EScr::CloseLuaState(m_lua);
        QN::CFileSystemMgr::DestroyInstance();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        GGL::PublishEntityCategoryIDs(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    EScr::CLuaState* Lua() { return m_lua; }
    uint32_t Unit() const { return m_unit; }

private:
    std::filesystem::path m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    // Declared after the two id managers it points to, so it is destroyed before them.
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EScr::CLuaState* m_lua = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    uint32_t m_unit = 0;
};

// Runs `call` 10^5 times in a Lua loop per iteration (`id` is a unit of player 1).
void RunCalls(benchmark::State& state, const char* call) {
    // Everything up to the timed loop is setup, so building the game and compiling the chunk are
    // not measured.
    CScriptGame game;
    // For unit 70 and the call "Logic.IsSerf(id)" the text is "local id = 70", then "for i = 1,
    // 100000 do Logic.IsSerf(id) end". The call stands as a statement, so Lua discards its result.
    // The local variable spares a global look-up of the id in each round.
    const std::string chunk = "local id = " + std::to_string(game.Unit()) + "\nfor i = 1, " +
                              std::to_string(CallsPerRun) + " do " + call + " end";
    EScr::CLuaState* L = game.Lua();
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "bench") != 0) {
        state.SkipWithError("the chunk does not load");
        return;
    }
    // The compiled chunk stays at this stack index for the whole run.
    const int function = lua_gettop(L);
    for (auto _ : state) {
        // lua_pcall removes the function it calls, so a copy is pushed each time. With no
        // arguments and no results the stack is back at its old height after each iteration.
        lua_pushvalue(L, function);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            // On failure the error message is on top of the stack. The loop must be left after
            // SkipWithError, hence the return.
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
    }
    // Ten iterations, for example, count as 1,000,000 items, so the report's item rate is calls
    // per second.
    state.SetItemsProcessed(state.iterations() * CallsPerRun);
    // Seconds per call; the report prints it with its unit prefix (ns, us).
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * CallsPerRun,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IsSerf(benchmark::State& state) {
    RunCalls(state, "Logic.IsSerf(id)");
}
BENCHMARK(BM_IsSerf)->Unit(benchmark::kMillisecond);

void BM_GetDorvainsAttractionLimitValue(benchmark::State& state) {
    RunCalls(state, "Logic.GetDorvainsAttractionLimitValue(id)");
}
BENCHMARK(BM_GetDorvainsAttractionLimitValue)->Unit(benchmark::kMillisecond);

void BM_PlayerGetGameState(benchmark::State& state) {
    // Passes the player number 1 directly, so the chunk's `id` is not used here.
    RunCalls(state, "Logic.PlayerGetGameState(1)");
}
BENCHMARK(BM_PlayerGetGameState)->Unit(benchmark::kMillisecond);

}  // namespace
