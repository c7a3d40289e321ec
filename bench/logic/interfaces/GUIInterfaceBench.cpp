// The GUI's questions asked every frame: the info panel of the selected
// entity (target 5 us) and whether a building may stand where the player is
// placing it (target 20 us).
#include "bench/logic/game/BenchRules.h"

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/CGLGUIInterface.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Both numbers must match the ids under which the constructor registers the two names, because
// properties are stored and entities created by these numbers.
constexpr uint32_t UnitType = 1;
constexpr uint32_t BuildingType = 2;

// A game logic of players 1-8 on a 128 x 128 map with a person-unit type and a building type.
class CBenchGame {
public:
    // The property table is built from raw pointers to the two id managers, which works because
    // they are declared, and so constructed, before it.
    CBenchGame() : m_props(m_types.get(), m_categories.get()) {
        m_types->AddID("PU_Unit", 0);
        m_types->AddID("PB_Building", 0);
        auto unit = std::make_unique<GGL::CGLDorvainProps>();
        unit->entityClass = GGL::CDorvain::ClassId;
        unit->accessCategory = 1;
        unit->maxHealth = 200;
        m_props.SetProps(UnitType, std::move(unit));
        auto building = std::make_unique<GGL::CGLBuildingProps>();
        building->entityClass = GGL::CBuilding::ClassId;
        building->accessCategory = 3;
        building->maxHealth = 1000;
        building->maxWorkers = 4;
        // The terrain rectangle is 800 x 800 around the position and the blocked one 600 x 600
        // inside it. The approach point lies at y = -500, 100 units outside the terrain edge.
        building->terrainPos1 = {-400.0f, -400.0f};
        building->terrainPos2 = {400.0f, 400.0f};
        building->blockingArea.push_back({{-300.0f, -300.0f}, {300.0f, 300.0f}});
        building->approachPos = {0.0f, -500.0f};
        m_props.SetProps(BuildingType, std::move(building));
        GGL::SGameLogicInitData init;
        init.entitiesProps = &m_props;
        m_logic = GGL::CGLGameLogic::Create(init);
        // The map has to exist before Create places entities on it.
        m_logic->GetEngine().NewMap(128, 128);
    }
    // The destructor body runs before the members are destroyed, so the logic is released while
    // the property table it was given still exists.
    ~CBenchGame() { m_logic->Release(); }
    // A copy would release the same logic a second time.
    CBenchGame(const CBenchGame&) = delete;
    CBenchGame& operator=(const CBenchGame&) = delete;

    // Creates an entity for player 1, the player in whose name both benchmarks ask, and returns
    // its id.
    uint32_t Create(uint32_t type, EGL::C2DVector position) {
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.playerId = 1;
        creator.position = position;
        return m_logic->GetEngine().CreateEntity(creator, true);
    }
    GGL::CGLGUIInterface& Gui() { return *m_logic->GetGUIInterface(); }

private:
    QNBench::CMountedRules m_rules;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    EGL::CGLEEntitiesProps m_props;
    GGL::CGLGameLogic* m_logic = nullptr;
};

// A building with four workers attached, or one of the workers.
void BM_GetEntityInfo(benchmark::State& state) {
    CBenchGame game;
    const uint32_t building = game.Create(BuildingType, {5000.0f, 5000.0f});
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        // The workers stand at x = 3000, 3100, 3200 and 3300. After the loop `unit` holds the id
        // of the last one, which is the worker asked about.
        unit = game.Create(UnitType, {3000.0f + 100.0f * static_cast<float>(i), 3000.0f});
        EGL::AttachEntity(&EGL::GetEntityByID(unit)->GetAttachable(), GGL::ATTACHMENT_WORKER_WORKPLACE, building,
                          0, 0);
    }
    GGL::SGUIEntityInfo info;
    // Argument 0 asks about the building, argument 1 about the last worker.
    const uint32_t asked = state.range(0) == 0 ? building : unit;
    for (auto _ : state) {
        // The structure carries the question in and the answer out, so the id is set again before
        // each call.
        info.entityId = asked;
        game.Gui().GetEntityInfo(1, info);
        benchmark::DoNotOptimize(info.healthFraction);
    }
    // Checked once after the timing, so that a query that filled in neither part is reported as an
    // error and not as a fast result.
    if (info.building == nullptr && info.unit == nullptr)
        state.SkipWithError("nothing was described");
}
BENCHMARK(BM_GetEntityInfo)->ArgName("unit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A free place among 40 own units and two standing buildings.
void BM_CanPlayerPlaceBuilding(benchmark::State& state) {
    CBenchGame game;
    // The terrain of these two spans x = 3600 to 4400 and 5600 to 6400. The place asked for spans
    // 4600 to 5400, which leaves 200 units free on either side.
    game.Create(BuildingType, {4000.0f, 5000.0f});
    game.Create(BuildingType, {6000.0f, 5000.0f});
    // A grid of 8 columns and 5 rows: i = 0 stands at (4600, 4800) and i = 39 at (5300, 5200). The
    // units are therefore inside the terrain rectangle of the place asked for, and the answer must
    // still be yes.
    for (int i = 0; i < 40; ++i)
        game.Create(UnitType, {5000.0f + 100.0f * static_cast<float>(i % 8 - 4),
                               5000.0f + 100.0f * static_cast<float>(i / 8 - 2)});
    bool placeable = false;
    for (auto _ : state) {
        placeable = game.Gui().CanPlayerPlaceBuilding(1, BuildingType, 5000.0f, 5000.0f, 0.0f);
        benchmark::DoNotOptimize(placeable);
    }
    // A refusal may end the check early and would time a different path, so the last answer has to
    // be yes.
    if (!placeable)
        state.SkipWithError("the place should be free");
}
BENCHMARK(BM_CanPlayerPlaceBuilding)->Unit(benchmark::kMicrosecond);

}  // namespace
