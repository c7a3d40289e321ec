// libFuzzer harness: the input bytes are read as a saved evading unit (binary
// object stream, self-describing, pointed objects inline) into a world with a
// unit type and a second unit; a read with objects of foreign classes in its
// behaviours is refused, as the saved game's loader does; what is kept gets
// its behaviours attached, an evasion request and twelve turns, so that its
// waits and links run out. Seeds: units written by qn_fuzz_seeds.
#include "EntitySaveFuzzWorld.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadeExecutionBehavior.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/interfaces/events/CommandIds.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = [] {
        auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CEvadingEntity::ClassId;
        props->accessCategory = 1;
        auto evasion = std::make_unique<GGL::CEvadeExecutionBehaviorProps>();
        evasion->behaviorClass = GGL::CEvadeExecutionBehavior::ClassId;
        props->AddBehaviorProps(std::move(evasion));
        table->SetProps(1, std::move(props));
        return table;
    }();
    QnFuzz::CEntitySaveFuzzWorld world(types, 16);
    world.AddEntity(1, {500.0f, 500.0f});
    auto* unit = new GGL::CEvadingEntity;
    const uint32_t id = unit->GetID();
    if (QnFuzz::CEntitySaveFuzzWorld::ReadOrKill(unit, data, size)) {
        unit->AttachBehaviors();
        QN::CEvent request(GGL::MovementEvents::EvadeStartRequest);
        unit->DispatchEvent(request);
        // The unit may go in a turn (and be deleted at its end): it is reached by id from here.
        world.Turns(12);
        QnFuzz::CEntitySaveFuzzWorld::KillIfLeft(id);
    }
    return 0;
}
