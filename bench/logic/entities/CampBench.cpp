// Founding a camp, as a worker with nowhere to go does: on open ground (target
// 50 us) and where no site lies within the 250 rings searched (target 10 ms).
#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/nature/CampBehavior.h"
#include "logic/entities/nature/CamperBehavior.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint32_t WorkerType = 1;
constexpr uint32_t CampType = 2;

// A world of size x size with a worker type and the camp type, found by name.
class CCampWorld {
public:
    // The property table is built from m_types, which already exists at this point because it is
    // declared before m_props and has its own initialiser. Swapping the two members would pass an
    // uninitialised pointer.
    explicit CCampWorld(int size) : m_props(m_types, nullptr) {
        m_types->AddID("PU_BenchWorker", WorkerType);
        m_types->AddID("XD_Camp_Internal", CampType);
        // The table is set for the whole process, not for this world, so the names can be looked
        // up from anywhere. The destructor has to take it back.
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
        auto worker = std::make_unique<EGL::CGLEEntityProps>();
        worker->entityClass = EGL::CMovingEntity::ClassId;
        worker->accessCategory = 1;
        auto camper = std::make_unique<GGL::CCamperBehaviorProperties>();
        camper->behaviorClass = GGL::CCamperBehavior::ClassId;
        worker->AddBehaviorProps(std::move(camper));
        m_props.SetProps(WorkerType, std::move(worker));
        auto camp = std::make_unique<EGL::CGLEEntityProps>();
        camp->accessCategory = 5;
        auto campBehavior = std::make_unique<GGL::CCampBehaviorProperties>();
        campBehavior->behaviorClass = GGL::CCampBehavior::ClassId;
        // Two slots, 200 to either side of the camp's centre.
        campBehavior->slot = {{-200.0f, 0.0f}, {200.0f, 0.0f}};
        camp->AddBehaviorProps(std::move(campBehavior));
        m_props.SetProps(CampType, std::move(camp));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        world = EGL::CGLEGameLogic::Create(params);
        world->NewMap(size, size);
    }
    // The world goes first, as it still uses the properties. The global table is then cleared
    // before m_types is released, so that it does not keep pointing to a released object.
    ~CCampWorld() {
        EGL::IGLEGameLogic::Release(world);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        m_types->Release();
    }
    // A copy would release the same world and ID table a second time.
    CCampWorld(const CCampWorld&) = delete;
    CCampWorld& operator=(const CCampWorld&) = delete;

    // Creates a worker and returns its camper behaviour, which is at index 0 because it is the
    // only one added to the type. The reference is good only as long as the worker entity lives.
    GGL::CCamperBehavior& Worker(EGL::C2DVector at) {
        EGL::CGLEEntityCreator creator;
        creator.type = WorkerType;
        creator.playerId = 1;
        creator.position = at;
        EGL::CGLEEntity* worker = EGL::GetEntityByID(world->CreateEntity(creator, true));
        return *dynamic_cast<GGL::CCamperBehavior*>(worker->GetBehavior(0));
    }

    EGL::CGLEGameLogic* world = nullptr;

private:
    QN::CIDManagerEx* m_types = QN::CIDManagerEx::Create();
    EGL::CGLEEntitiesProps m_props;
};

void BM_FoundCampOnOpenGround(benchmark::State& state) {
    CCampWorld w(128);
    // The middle of the map: cells are 100 wide, so 6400 is cell 64 of 128.
    GGL::CCamperBehavior& camper = w.Worker({6400.0f, 6400.0f});
    uint32_t camp = 0;
    for (auto _ : state) {
        camp = camper.FindCamp();
        benchmark::DoNotOptimize(camp);
        state.PauseTiming();
        // The camp is removed and a turn run, both untimed, so that the next call has to found a
        // camp again instead of finding the one just made. The worker stays and is used again.
        if (EGL::CGLEEntity* made = EGL::GetEntityByID(camp))
            made->Kill(false);
        w.world->Tick(nullptr);
        state.ResumeTiming();
    }
    // FindCamp returns 0 when it gets no camp. Only the last round is checked.
    if (camp == 0)
        state.SkipWithError("a camp should be founded");
}
BENCHMARK(BM_FoundCampOnOpenGround)->Unit(benchmark::kMicrosecond);

void BM_FindNoCampSiteWithin250Cells(benchmark::State& state) {
    // The map is large enough for the whole search: from cell 300, 250 rings reach from 50 to 550,
    // inside 0 to 599.
    CCampWorld w(600);
    // Blocked ground all around the worker's own cell.
    EGL::CGrid& grid = w.world->GetLandscape()->GetGrid();
    // Flags 359,999 of the 360,000 cells and leaves out only cell (300, 300), where the worker is
    // put afterwards.
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 600; ++x)
            if (x != 300 || y != 300)
                grid.SetFlags(x, y, EGL::CGrid::Blocked);
    GGL::CCamperBehavior& camper = w.Worker({30000.0f, 30000.0f});
    // Starts at 1, so the check below also fails if the loop never sets it.
    uint32_t camp = 1;
    for (auto _ : state) {
        camp = camper.FindCamp();
        benchmark::DoNotOptimize(camp);
    }
    if (camp != 0)
        state.SkipWithError("no camp should be founded");
}
BENCHMARK(BM_FindNoCampSiteWithin250Cells)->Unit(benchmark::kMillisecond);

void BM_FindNoCampSiteFromAnIslandWithin250Cells(benchmark::State& state) {
    CCampWorld w(600);
    // Open land of another sector around the worker's island of 5 x 5 cells.
    EGL::CGLELandscape& landscape = *w.world->GetLandscape();
    // The four pairs draw the sides of a square ring from 297 to 303, one cell thick, with the
    // corners set twice. Inside remain cells 298 to 302, the 5 x 5 island with the worker in its
    // middle at 300. Here the search meets mostly open cells and has to turn them down for another
    // reason than being blocked.
    for (int32_t i = 297; i <= 303; ++i)
        for (const auto& [x, y] : {std::pair{i, 297}, {i, 303}, {297, i}, {303, i}})
            landscape.SetCellBlocking(x, y, EGL::CGrid::Blocked);
    GGL::CCamperBehavior& camper = w.Worker({30000.0f, 30000.0f});
    uint32_t camp = 1;
    for (auto _ : state) {
        camp = camper.FindCamp();
        benchmark::DoNotOptimize(camp);
    }
    if (camp != 0)
        state.SkipWithError("no camp should be founded");
}
BENCHMARK(BM_FindNoCampSiteFromAnIslandWithin250Cells)->Unit(benchmark::kMillisecond);

}  // namespace
