// libFuzzer harness: the input bytes are read as a saved fighter (binary
// object stream, self-describing, pointed objects inline) into a world with
// a fighter type (person unit with the battle behaviour), a civilian type
// (the worker battle behaviour) and a dummy, no task lists; a read with
// objects of foreign classes in its behaviours is refused, as the saved
// game's loader does. What is kept gets its behaviours attached, a target,
// the battle's queries and events (attacked, call for help, orders), every
// battle task run once, its state handlers and twelve turns. Seeds: fighters
// written by qn_fuzz_seeds.
#include "EntitySaveFuzzWorld.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/workers/WorkerBattleBehavior.h"
#include "logic/behaviours/workers/WorkerBattleBehaviorProps.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Type 1: a fighter; type 2: a civilian defending itself; type 3: a dummy.
EGL::CGLEEntitiesProps* MakeTypes() {
    auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
    for (uint32_t type = 1; type <= 3; ++type) {
        auto unit = std::make_unique<GGL::CGLDorvainProps>();
        unit->entityClass = GGL::CDorvain::ClassId;
        unit->accessCategory = 1;
        unit->maxHealth = 200;
        if (type == 1) {
            auto battle = std::make_unique<GGL::CBattleBehaviorProps>();
            battle->behaviorClass = GGL::CBattleBehavior::ClassId;
            battle->damageAmount = 10;
            battle->maxRandomDamageBonus = 3;
            battle->battleWaitUntil = 1000;
            unit->AddBehaviorProps(std::move(battle));
        } else if (type == 2) {
            auto battle = std::make_unique<GGL::CWorkerBattleBehaviorProps>();
            battle->behaviorClass = GGL::CWorkerBattleBehavior::ClassId;
            battle->damageAmount = 5;
            unit->AddBehaviorProps(std::move(battle));
        }
        table->SetProps(type, std::move(unit));
    }
    return table;
}

void Send(EGL::CGLEEntity& unit, uint32_t eventId) {
    QN::CEvent event(eventId);
    unit.DispatchEvent(event);
}

void Tell(EGL::CGLEEntity& unit, uint32_t eventId, uint32_t about) {
    EGL::CEvent1Entity event(eventId, about);
    unit.DispatchEvent(event);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = MakeTypes();
    QnFuzz::CEntitySaveFuzzWorld world(types, 32);
    const uint32_t dummy = world.AddEntity(3, {1500.0f, 1500.0f});
    auto* unit = new GGL::CDorvain;
    const uint32_t id = unit->GetID();
    if (QnFuzz::CEntitySaveFuzzWorld::ReadOrKill(unit, data, size)) {
        unit->AttachBehaviors();
        for (uint32_t query : {0x15011u, 0x15013u, 0x15021u, 0x15024u, 0x15025u, 0x1503Du, 0x10008u}) {
            EGL::CEventGetValueInt ask(query);
            unit->DispatchEvent(ask);
        }
        for (uint32_t query : {0x15049u, 0x18007u, 0x18009u}) {
            EGL::CEventGetValueBool ask(query);
            unit->DispatchEvent(ask);
        }
        Tell(*unit, 0x1500C, dummy);
        Tell(*unit, 0x1500E, dummy);
        Tell(*unit, 0x15045, dummy);
        for (uint32_t task : {95u, 104u, 96u, 97u, 94u, 110u, 98u, 174u, 175u, 176u, 112u, 129u}) {
            if (!EGL::GetEntityByID(id))
                break;
            EGL::CGLETaskArgs args;
            args.taskType = task;
            unit->ExecuteTask(args);
        }
        if (EGL::GetEntityByID(id))
            unit->RunStateHandlers();
        // The unit may go in a turn (and be deleted at its end): it is reached by id from here.
        world.Turns(6);
        if (EGL::CGLEEntity* left = EGL::GetEntityByID(id)) {
            Tell(*left, 0x15004, dummy);
            Send(*left, 0x20005);
            EGL::CEventPosition move(0x11002, {900.0f, 900.0f});
            left->DispatchEvent(move);
            Send(*left, 0x1503C);
            Tell(*left, 0x1500D, dummy);
        }
        world.Turns(6);
        QnFuzz::CEntitySaveFuzzWorld::KillIfLeft(id);
    }
    QnFuzz::CEntitySaveFuzzWorld::KillIfLeft(dummy);
    return 0;
}
