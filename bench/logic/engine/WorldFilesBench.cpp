// A generated map of 768 x 768 cells with 2,400 sample entities (trees, rocks
// and walkers of eight players) loaded with LoadMap: its turn (target 2 ms),
// and Save and Load of the whole world (target 200 ms each).
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "tests/logic/world/StandInBehaviors.h"
#include "tools/terrain/TerrainDescription.h"
#include "tools/terrain/TerrainWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes a map to a temporary folder, loads it into worlds, and times a turn, a save and a load of
// them. Map() builds the one CGeneratedMap on first use; it holds the entity types and properties
// that each world refers to, so it has to outlive them all. MakeWorld and LoadedWorld return a
// bare pointer, which the caller gives back with Release. The benchmarks call LoadedWorld before
// the timed loop, so writing the map and loading it from XML are not measured.
constexpr int Entities = 2400;

// The map folder, the save folder and the entity types, for the process.
class CGeneratedMap {
public:
    CGeneratedMap() : m_types(QN::CIDManagerEx::Create()), m_props(nullptr, nullptr) {
        // The process id in the name keeps two runs at the same time out of each other's folder,
        // which the destructor deletes.
        m_folder = std::filesystem::temp_directory_path() / ("qnbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "Map");
        std::filesystem::create_directories(m_folder / "Save");
        AddType("XD_Tree", false);
        AddType("XD_Rock", false);
        AddType("PU_Walker", true);
        // The map's XML names its types as text, such as PU_Walker, so the table has to be in
        // place before LoadMap.
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        QNTools::CTerrainDescription description;
        std::string error;
        QNTools::ParseTerrainDescription("size 769 769\nwave 300 96\nhill 200 200 40 3000\n"
                                         "water 500 500 600 600 1900 1\n",
                                         "", description, error);
        QNTools::WriteTerrainFiles(description, (m_folder / "Map").string(), error);
        // The stream closes when the constructor ends, so the file is complete before LoadMap can
        // read it.
        std::ofstream xml(m_folder / "Map" / "MapData.xml");
        xml << "<root><MapProps classname=\"EGL::CMapProps\"><NumberOfPlayer>8</NumberOfPlayer></MapProps>"
               "<Entities>\n";
        for (int i = 0; i < Entities; ++i) {
            // Types take turns, which gives 800 of each. For i = 101 the remainder is 2, so it is
            // a walker of player 1 + 5 = 6 at (5500, 4000); trees and rocks get player 0.
            const char* type = i % 3 == 0 ? "XD_Tree" : i % 3 == 1 ? "XD_Rock" : "PU_Walker";
            xml << "<Entity classname=\"EGL::CGLEEntityCreator\"><Type>" << type << "</Type><Position><X>"
                << 1000 + (i % 49) * 1500 << "</X><Y>" << 1000 + (i / 49) * 1500 << "</Y></Position><PlayerID>"
                << (i % 3 == 2 ? 1 + i % 8 : 0) << "</PlayerID></Entity>\n";
        }
        xml << "</Entities></root>\n";
    }
    ~CGeneratedMap() {
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        std::error_code ignored;
        // The error_code overload reports a failed removal in ignored instead of throwing, which
        // in a destructor would end the process.
        std::filesystem::remove_all(m_folder, ignored);
    }

    EGL::CGLEGameLogic* MakeWorld() {
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        return EGL::CGLEGameLogic::Create(params);
    }
    // A world with the map loaded and every walker sent far away.
    EGL::CGLEGameLogic* LoadedWorld() {
        EGL::CGLEGameLogic* world = MakeWorld();
        world->LoadMap((m_folder / "Map").string().c_str());
        EGL::CGLEEntityManager& store = world->GetEntityManager();
        // Slots count from 1 and the highest is included; a slot in between may be empty, hence
        // the null test.
        for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
            EGL::CGLEEntity* entity = store.GetSlot(s).item;
            if (!entity || entity->GetPlayer() == 0)
                continue;
            // The target depends on the slot alone, so each run sends the walkers the same way:
            // slot 10 goes to (3190, 59290). The products fit into 32 bits up to slot 20,505.
            EGL::CEventPosition move(EGL::EventId::MoveToPosition,
                                     {static_cast<float>((s * 7919) % 76000), static_cast<float>((s * 104729) % 76000)});
            entity->DispatchEvent(move);
        }
        return world;
    }
    std::string SaveFolder() const { return (m_folder / "Save").string(); }

private:
    void AddType(const char* name, bool walker) {
        const uint32_t type = m_types->AddID(name, 0);
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->visible = true;
        if (walker) {
            props->entityClass = EGL::CMovingEntity::ClassId;
            auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
            movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
            movement->speed = 320.0f;
            movement->rotationSpeed = 6.3f;
            props->AddBehaviorProps(std::move(movement));
        }
        m_props.SetProps(type, std::move(props));
    }

    std::filesystem::path m_folder;
    QN::TReleasePtr<QN::CIDManagerEx> m_types;
    EGL::CGLEEntitiesProps m_props;
};

CGeneratedMap& Map() {
    static CGeneratedMap map;
    return map;
}

// Every tenth turn the walkers that arrived are sent on, as a map script would.
void SendArrivedWalkers(const std::vector<EGL::CMovingEntity*>& walkers, uint32_t round) {
    for (size_t i = 0; i < walkers.size(); ++i) {
        if (!walkers[i]->IsAtTarget())
            continue;
        // The turn number enters the target, so a walker is sent somewhere new each time: i = 1 in
        // round 10 gives n = 1,055,209 and the target (5709, 514). The arithmetic is unsigned, so
        // a long run wraps instead of overflowing.
        const uint32_t n = static_cast<uint32_t>(i) * 7919u + round * 104729u;
        EGL::CEventPosition move(EGL::EventId::MoveToPosition,
                                 {static_cast<float>(500 + n % 75000), static_cast<float>(500 + (n / 75000) % 75000)});
        walkers[i]->DispatchEvent(move);
    }
}

void BM_TurnOfGeneratedMap(benchmark::State& state) {
    EGL::CGLEGameLogic* world = Map().LoadedWorld();
    std::vector<EGL::CMovingEntity*> walkers;
    EGL::CGLEEntityManager& entities = world->GetEntityManager();
    for (int32_t s = 1; s <= entities.GetHighestUsedSlot(); ++s) {
        // The cast gives null for an empty slot, a tree or a rock, so only walkers are kept. The
        // pointers are gathered once and stay in use for the whole run, which relies on no walker
        // being deleted meanwhile.
        if (auto* walker = dynamic_cast<EGL::CMovingEntity*>(entities.GetSlot(s).item))
            walkers.push_back(walker);
    }
    for (int i = 0; i < 20; ++i)
        world->Tick(nullptr);
    uint32_t turn = 0;
    for (auto _ : state) {
        if (++turn % 10 == 0)
            SendArrivedWalkers(walkers, turn);
        world->Tick(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * Entities);
    // The walkers still on their way at the end (the turn measured moves them).
    int walking = 0;
    EGL::CGLEEntityManager& store = world->GetEntityManager();
    for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
        auto* walker = dynamic_cast<EGL::CMovingEntity*>(store.GetSlot(s).item);
        walking += walker && !walker->IsAtTarget() ? 1 : 0;
    }
    state.counters["walking"] = walking;
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_TurnOfGeneratedMap)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_SaveWorld(benchmark::State& state) {
    EGL::CGLEGameLogic* world = Map().LoadedWorld();
    for (int i = 0; i < 20; ++i)
        world->Tick(nullptr);
    // No turn runs between saves, so each pass writes the same state to the same folder.
    for (auto _ : state) {
        if (!world->Save(Map().SaveFolder().c_str()))
            state.SkipWithError("the save failed");
    }
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_SaveWorld)->Unit(benchmark::kMillisecond);

void BM_LoadWorld(benchmark::State& state) {
    EGL::CGLEGameLogic* saved = Map().LoadedWorld();
    for (int i = 0; i < 20; ++i)
        saved->Tick(nullptr);
    saved->Save(Map().SaveFolder().c_str());
    // Released before the loop, so that this benchmark holds only one world at a time.
    EGL::IGLEGameLogic::Release(saved);
    for (auto _ : state) {
        state.PauseTiming();
        EGL::CGLEGameLogic* world = Map().MakeWorld();
        state.ResumeTiming();
        if (!world->Load(Map().SaveFolder().c_str()))
            state.SkipWithError("the load failed");
        // Attaching the behaviours and notifying the effects follow Load in this order and count
        // towards the load time, unlike creating and releasing the world.
        world->GetEntityManager().AttachAllBehaviors();
        EGL::GetEffectManager()->NotifyLoadedAll();
        state.PauseTiming();
        EGL::IGLEGameLogic::Release(world);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadWorld)->Unit(benchmark::kMillisecond);

}  // namespace
