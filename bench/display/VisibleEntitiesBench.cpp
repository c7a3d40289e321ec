// The visible-entity manager's update over 16 visible regions holding 500
// entities: in a new turn (every region filled from the logic) and again in
// the same turn (per-frame updates only). The entities' type has a display
// class but no model, so the figures are the manager's own work.
#include "display/DisplayStaticEntity.h"
#include "display/VisibleEntityManager.h"
#include "display/VisibleRegionGrid.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GLEEntitiesDisplay.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/DisplayEntityProps.h"
#include "logic/interfaces/DisplayTables.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures the visible-entity manager in two situations: when the turn has moved on and when it
// has not. A small game world is filled with entities of a single type, and a visibility grid
// marks the whole map. The manager asks for the entities of a region through a wrapper that counts
// these queries and passes them to the real view. Both benchmarks do one update first and then
// clear the counter, so setting up the entities is in neither the time nor the counts.
constexpr int MapCells = 128;  // 4 x 4 regions
constexpr int Entities = 500;

// The world's entity view, counting region queries.
class CCountingEntities final : public EGL::IEntitiesDisplay {
public:
    std::unique_ptr<EGL::IEntityDisplayIterator> CreateRegionIterator(int32_t x, int32_t y, uint32_t mask,
                                                                      uint32_t flags) override {
        // Only region queries are counted; area queries and single lookups pass through uncounted.
        ++queries;
        return m_world.CreateRegionIterator(x, y, mask, flags);
    }
    std::unique_ptr<EGL::IGLEEntityIDIterator> CreateAreaIterator(float x1, float y1, float x2, float y2,
                                                                  uint32_t flags) override {
        return m_world.CreateAreaIterator(x1, y1, x2, y2, flags);
    }
    EGL::IEntityDisplay* GetEntityDisplay(uint32_t id) override { return m_world.GetEntityDisplay(id); }

    int64_t queries = 0;

private:
    EGL::CGLEEntitiesDisplay m_world;
};

class CShownWorld {
public:
    CShownWorld() : m_props(nullptr, nullptr) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->accessCategory = 1;
        // Type 1 has to agree in three places: here, in the creator's type and as index 1 of the
        // display table below.
        m_props.SetProps(1, std::move(props));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(MapCells, MapCells);
        // 127 * 100 = 12700, one cell less than the map's full 12800.
        const float extent = float(MapCells - 1) * 100.0f;
        EGL::CGLEEntityCreator creator;
        creator.type = 1;
        for (int i = 0; i < Entities; ++i) {
            creator.position = {m_world->RandomFloat() * extent, m_world->RandomFloat() * extent};
            m_world->CreateEntity(creator, true);
        }
        m_type.displayClass = ED::CDisplayStaticEntity::ClassId;
        // Slot 0 is empty because the entities use type 1. The table holds only the address of
        // m_type, a member of the same object.
        m_types.props = {nullptr, &m_type};
        ED::SVisibleEntitySources sources;
        sources.types = &m_types;
        // The manager works on the logic member, which is declared before it and so already
        // exists.
        manager = std::make_unique<ED::CVisibleEntityManager>(logic, std::move(sources));
        grid.Reset();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                grid.Mark(x, y, {0, 0, 32, 32}, 0xFFFF);
    }
    ~CShownWorld() {
        // The manager has to go first and by hand. Members are destroyed in reverse order, so
        // m_types, whose address the manager was given, would otherwise be gone before it. The
        // game logic is released next, while m_props, which it was created with, still exists.
        manager.reset();
        EGL::IGLEGameLogic::Release(m_world);
    }

    CCountingEntities logic;
    ED::CVisibleRegionGrid grid;
    std::unique_ptr<ED::CVisibleEntityManager> manager;

private:
    EGL::CGLEEntitiesProps m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
    ED::CDisplayEntityProps m_type;
    GGlue::CEntitiesDisplayTable m_types;
};

void BM_VisibleEntitiesNewTurn(benchmark::State& state) {
    CShownWorld shown;
    // Also the divisor for the query counter: it starts at 0 and rises once per iteration, so at
    // the end it equals the number of timed updates.
    int32_t turn = 0;
    shown.manager->Update(turn, 0.0f, shown.grid);
    shown.logic.queries = 0;
    for (auto _ : state) {
        // A higher turn on every pass is what makes the manager fill the regions again; the time
        // moves on by 0.1 with it.
        ++turn;
        shown.manager->Update(turn, float(turn) * 0.1f, shown.grid);
    }
    state.counters["entities"] = double(shown.manager->GetEntityCount());
    // Two lists per region: A (categories 1-4) and B.
    state.counters["queries_per_region_turn"] = double(shown.logic.queries) / double(turn) / 16.0;
}
BENCHMARK(BM_VisibleEntitiesNewTurn)->Unit(benchmark::kMicrosecond);

void BM_VisibleEntitiesSameTurn(benchmark::State& state) {
    CShownWorld shown;
    // This update fills the regions for turn 1. The timed ones keep the turn and only give a later
    // time, 0.15 instead of 0.1.
    shown.manager->Update(1, 0.1f, shown.grid);
    shown.logic.queries = 0;
    for (auto _ : state)
        shown.manager->Update(1, 0.15f, shown.grid);
    state.counters["entities"] = double(shown.manager->GetEntityCount());
    // The total over all iterations, not divided: anything above 0 means that a region was filled
    // again within the turn.
    state.counters["queries"] = double(shown.logic.queries);
}
BENCHMARK(BM_VisibleEntitiesSameTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
