// Re-attaching 300 free workers to 40 residences and 40 farms with their
// limited attachments (target 1 ms).
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/LimitedAttachmentBehavior.h"
#include "logic/game/PlayerAttraction.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t WorkerType = 1;
constexpr uint32_t ResidenceType = 2;
constexpr uint32_t FarmType = 3;

// Describes an entity for player 1, the same player the handler in the benchmark is made for.
EGL::CGLEEntityCreator Creator(uint32_t type, EGL::C2DVector position) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = 1;
    creator.position = position;
    return creator;
}

// Residences and farms share these properties. The attachment behaviour gets no limits here; the
// benchmark writes them into the behaviour of each placed building, because that is where the two
// kinds differ.
std::unique_ptr<GGL::CGLBuildingProps> PlaceType() {
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->approachPos = {0.0f, -300.0f};
    auto places = std::make_unique<GGL::CLimitedAttachmentBehaviorProperties>();
    places->behaviorClass = GGL::CLimitedAttachmentBehavior::ClassId;
    building->AddBehaviorProps(std::move(places));
    return building;
}

void BM_ReAttach300WorkersTo40ResidencesAnd40Farms(benchmark::State& state) {
    // The world is given only the address of this table through the params, so the table has to
    // outlive it. That is why the world is released explicitly at the end, before the locals go.
    EGL::CGLEEntitiesProps props(nullptr, nullptr);
    auto unit = std::make_unique<GGL::CGLDorvainProps>();
    unit->entityClass = GGL::CEvadingEntity::ClassId;
    unit->accessCategory = 1;
    props.SetProps(WorkerType, std::move(unit));
    props.SetProps(ResidenceType, PlaceType());
    props.SetProps(FarmType, PlaceType());
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &props;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(128, 128);
    {
        // The inner block ends the handler's life before the world is released, while the entities
        // it was told about still exist.
        GGL::CPlayerAttractionHandler handler(1);
        // The properties come from a static call and are const, so the cast is what lets the
        // benchmark set both distance limits to 4000. This happens before the first AddEntity.
        auto* shared = const_cast<GGL::CPlayerAttractionProps*>(GGL::CPlayerAttractionHandler::GetProps());
        shared->maximumDistanceWorkerToFarm = shared->maximumDistanceWorkerToResidence = 4000.0f;
        // Places stand in 8 columns, 1400 apart. As 8 is even, the parity of i is also that of the
        // column: i = 9 is a farm in column 1, row 1, at (2400, 2400), and residences fill the
        // even columns.
        for (int i = 0; i < 80; ++i) {
            const bool farm = i % 2 == 1;
            const EGL::C2DVector at{1000.0f + 1400.0f * static_cast<float>(i % 8), 1000.0f + 1400.0f * (i / 8)};
            EGL::CGLEEntity* place = EGL::GetEntityByID(world->CreateEntity(Creator(farm ? FarmType : ResidenceType, at), true));
            // Index 0 holds because PlaceType adds just this one behaviour.
            auto* limits = dynamic_cast<GGL::CLimitedAttachmentBehavior*>(place->GetBehavior(0));
            // Farms take attachment type 21 and residences 22, with 8 per place. By count, 40
            // places of a kind offer 320 for 300 workers. The same two numbers are used below to
            // undo the links.
            limits->attachmentMap = {{farm ? 21u : 22u, {8, true}}};
            handler.AddEntity(place->GetID());
        }
        std::vector<uint32_t> workers;
        for (int i = 0; i < 300; ++i) {
            // The factors come to 140 per step, in 20 columns and 15 rows. The last worker, i =
            // 299, stands at 800 + 19 * 140 = 3460 and 800 + 14 * 140 = 2760.
            const EGL::C2DVector at{800.0f + 40.0f * static_cast<float>(i % 20) * 14.0f / 4.0f,
                                    800.0f + 40.0f * static_cast<float>(i / 20) * 14.0f / 4.0f};
            workers.push_back(world->CreateEntity(Creator(WorkerType, at), true));
            handler.AddEntity(workers.back());
        }
        for (auto _ : state) {
            handler.ReAttachAllWorkers(true);
            // Undoing the attachments is not timed. Without it the next round would start with
            // workers that already have their places.
            state.PauseTiming();
            for (uint32_t id : workers) {
                EGL::CGLEAttachableBase& links = EGL::GetEntityByID(id)->GetAttachable();
                // A worker may hold a link of either type, so both are looked up; a result of 0
                // means there is no such link and nothing to detach.
                for (uint32_t type : {21u, 22u})
                    if (const uint32_t place = EGL::GetFirst(links.LinksToEntities(), type))
                        links.DetachEntity(type, place, false);
            }
            state.ResumeTiming();
        }
        // Read once after the loop and set as a plain counter, so the library reports it as it is
        // and does not divide it by time or rounds.
        state.counters["without_bed"] = static_cast<double>(handler.workersWithoutSleepPlace);
    }
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_ReAttach300WorkersTo40ResidencesAnd40Farms)->Unit(benchmark::kMicrosecond);

}  // namespace
