// libFuzzer harness: the first byte picks the kind, the rest is read as a
// saved entity (binary object stream, self-describing, pointed objects
// inline): 0 a camp (slot table, countdown), 1 a neutral bridge (progress,
// taken builder places), 2 a bridge. A read with objects of foreign classes
// in its behaviours is refused, as the saved game's loader does; what is kept
// gets its behaviours attached, is asked and sent what campers and builders
// send, and runs twelve turns. Seeds: entities written by qn_fuzz_seeds.
#include "EntitySaveFuzzWorld.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/entities/buildings/BridgeEntity.h"
#include "logic/entities/buildings/BridgeProperties.h"
#include "logic/entities/buildings/NeutralBridgeBehavior.h"
#include "logic/entities/nature/CampBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Type 1: a camp with two places; 2: a neutral bridge with two builder places; 3: a bridge; 4: a unit.
EGL::CGLEEntitiesProps* MakeTypes() {
    auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
    auto camp = std::make_unique<EGL::CGLEEntityProps>();
    camp->accessCategory = 5;
    auto campBehavior = std::make_unique<GGL::CCampBehaviorProperties>();
    campBehavior->behaviorClass = GGL::CCampBehavior::ClassId;
    campBehavior->slot = {{-200.0f, 0.0f}, {200.0f, 0.0f}};
    camp->AddBehaviorProps(std::move(campBehavior));
    table->SetProps(1, std::move(camp));
    auto neutral = std::make_unique<EGL::CGLEEntityProps>();
    neutral->accessCategory = 5;
    auto neutralBehavior = std::make_unique<GGL::CNeutralBridgeBehaviorProperties>();
    neutralBehavior->behaviorClass = GGL::CNeutralBridgeBehavior::ClassId;
    neutralBehavior->constructionInfo.builderSlots = {{{-100.0f, -500.0f}, 0.0f}, {{100.0f, -500.0f}, 0.0f}};
    neutral->AddBehaviorProps(std::move(neutralBehavior));
    table->SetProps(2, std::move(neutral));
    auto bridge = std::make_unique<GGL::CBridgeProperties>();
    bridge->entityClass = GGL::CBridgeEntity::ClassId;
    bridge->accessCategory = 3;
    bridge->maxHealth = 1000;
    bridge->bridgeArea.push_back({{-100.0f, -300.0f}, {100.0f, 300.0f}});
    bridge->height = 100;
    bridge->constructionModel0 = 1;
    table->SetProps(3, std::move(bridge));
    auto unit = std::make_unique<EGL::CGLEEntityProps>();
    unit->accessCategory = 1;
    table->SetProps(4, std::move(unit));
    return table;
}

void AskCamp(EGL::CGLEEntity& camp, uint32_t unit) {
    EGL::CEventGetValueBool free(GGL::CampEvents::HasFreeSlot);
    camp.DispatchEvent(free);
    EGL::CEventGetValueInt first(GGL::CampEvents::FirstFreeSlot);
    camp.DispatchEvent(first);
    for (int32_t index : {first.GetValue(), 0, 5, -3}) {
        GGL::CEventGetPositionFromID place(GGL::CampEvents::SlotPosition, index);
        camp.DispatchEvent(place);
        GGL::CEventEntityIndex occupy(GGL::CampEvents::Occupy, unit, index);
        camp.DispatchEvent(occupy);
    }
    EGL::CEvent1Entity left(GGL::UnitEvents::CamperLeft, unit);
    camp.DispatchEvent(left);
}

void AskNeutralBridge(EGL::CGLEEntity& bridge, uint32_t unit) {
    EGL::CEventGetValue<GGL::CNeutralBridgeBehavior*, 1150290935> ask(0x13027);
    bridge.DispatchEvent(ask);
    if (GGL::CNeutralBridgeBehavior* behavior = ask.GetValue()) {
        float length = 0.0f;
        const int shore = behavior->GetNearestShore({1500.0f, 1000.0f}, length);
        behavior->AttachBuilder(unit, behavior->FindFreeSlot({1500.0f, 1000.0f}, shore), shore);
    }
    EGL::CEvent1Entity left(0x1600E, unit);
    bridge.DispatchEvent(left);
    for (uint32_t player : {0u, 1u, 8u, 9u}) {
        GGL::CEventBridgeProgress progress(0x13028, player, 0.0f);
        bridge.DispatchEvent(progress);
    }
    GGL::CEventBridgeProgress step(0x13026, 2, 0.25f);
    bridge.DispatchEvent(step);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = MakeTypes();
    if (size < 1)
        return 0;
    QnFuzz::CEntitySaveFuzzWorld world(types, 32);
    const uint32_t unit = world.AddEntity(4, {1500.0f, 1500.0f});
    const uint8_t kind = data[0] % 3;
    EGL::CGLEEntity* entity = kind == 2 ? new GGL::CBridgeEntity : new EGL::CGLEEntity;
    const uint32_t id = entity->GetID();
    if (QnFuzz::CEntitySaveFuzzWorld::ReadOrKill(entity, data + 1, size - 1)) {
        entity->AttachBehaviors();
        if (kind == 0)
            AskCamp(*entity, unit);
        else if (kind == 1)
            AskNeutralBridge(*entity, unit);
        else if (auto* bridge = dynamic_cast<GGL::CBridgeEntity*>(entity)) {
            bridge->SetConstructionProgress(0.5f);
            bridge->SetConstructionProgress(1.0f);
            bridge->UpdateBlocking();
            QN::CEvent healthZero(0x2000A);
            bridge->DispatchEvent(healthZero);
        }
        // The entity may go in a turn (and be deleted at its end): it is reached by id from here.
        world.Turns(12);
        QnFuzz::CEntitySaveFuzzWorld::KillIfLeft(id);
    }
    return 0;
}
