// libFuzzer harness: the input bytes are read as a saved moving entity (binary
// object stream, self-describing, pointed objects inline) into a world with a
// walking type; what is read gets its behaviours attached and one tick. Seeds:
// entities written by SavedEntityTest (tests/logic/engine).
#include "EntitySaveFuzzWorld.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = [] {
        auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = EGL::CMovingEntity::ClassId;
        props->maxHealth = 100;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
        movement->speed = 100.0f;
        props->AddBehaviorProps(std::move(movement));
        table->SetProps(1, std::move(props));
        return table;
    }();
    QnFuzz::CEntitySaveFuzzWorld world(types, 16);
    auto* entity = new EGL::CMovingEntity;
    if (QnFuzz::CEntitySaveFuzzWorld::Read(entity, data, size)) {
        entity->AttachBehaviors();
        entity->Tick();
    }
    entity->Kill(false);
    return 0;
}
