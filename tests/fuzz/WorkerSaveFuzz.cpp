// libFuzzer harness: the input bytes are read as a saved worker (binary
// object stream, self-describing, pointed objects inline) into a world with a
// worker type (person unit with the worker behaviour, no task lists) and a
// building type with the building behaviour; a read with objects of foreign
// classes in its behaviours is refused, as the saved game's loader does; what
// is kept gets its behaviours attached, is linked to a building as workplace,
// farm and residence, gets the worker's events (cycle, pay day, overtime,
// blessing, building notices, queries, leaving) and twelve turns. Seeds:
// workers written by qn_fuzz_seeds.
#include "EntitySaveFuzzWorld.h"
#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Type 1: a worker; type 2: a building.
EGL::CGLEEntitiesProps* MakeTypes() {
    auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
    auto worker = std::make_unique<GGL::CGLDorvainProps>();
    worker->entityClass = GGL::CDorvain::ClassId;
    worker->accessCategory = 1;
    worker->maxHealth = 200;
    auto behavior = std::make_unique<GGL::CWorkerBehaviorProps>();
    behavior->behaviorClass = GGL::CWorkerBehavior::ClassId;
    behavior->workTimeMaxChangeFarm = 20;
    worker->AddBehaviorProps(std::move(behavior));
    table->SetProps(1, std::move(worker));
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->approachPos = {0.0f, -400.0f};
    auto buildingBehavior = std::make_unique<EGL::CGLEBehaviorProps>();
    buildingBehavior->behaviorClass = GGL::CBuildingBehavior::ClassId;
    building->AddBehaviorProps(std::move(buildingBehavior));
    table->SetProps(2, std::move(building));
    return table;
}

void Send(EGL::CGLEEntity& unit, uint32_t eventId) {
    QN::CEvent event(eventId);
    unit.DispatchEvent(event);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = MakeTypes();
    QnFuzz::CEntitySaveFuzzWorld world(types, 32);
    const uint32_t building = world.AddEntity(2, {1500.0f, 1500.0f});
    auto* unit = new GGL::CDorvain;
    const uint32_t id = unit->GetID();
    if (QnFuzz::CEntitySaveFuzzWorld::ReadOrKill(unit, data, size)) {
        unit->AttachBehaviors();
        for (uint32_t type : {GGL::ATTACHMENT_WORKER_WORKPLACE.GetID(), GGL::ATTACHMENT_WORKER_FARM.GetID(),
                              GGL::ATTACHMENT_WORKER_RESIDENCE.GetID()})
            EGL::AttachEntity(&unit->GetAttachable(), type, building, 0, 0);
        for (uint32_t query : {0x13007u, 0x13009u, 0x13013u, 0x1301Au, 0x1301Bu, 0x13020u, 0x20024u}) {
            EGL::CEventGetValueInt ask(query);
            unit->DispatchEvent(ask);
        }
        for (uint32_t eventId : {0x13017u, 0x13016u, 0x1300Au, 0x1300Bu, 0x13015u})
            Send(*unit, eventId);
        EGL::CEvent1Entity notice(0x1301D, building);
        unit->DispatchEvent(notice);
        // The unit may go in a turn (and be deleted at its end): it is reached by id from here.
        world.Turns(6);
        if (EGL::CGLEEntity* left = EGL::GetEntityByID(id)) {
            EGL::CEvent1Entity lost(0x13002, 0);
            left->DispatchEvent(lost);
            Send(*left, 0x1300C);
        }
        world.Turns(6);
        QnFuzz::CEntitySaveFuzzWorld::KillIfLeft(id);
    }
    return 0;
}
