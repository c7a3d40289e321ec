// libFuzzer harness: the input bytes are read as a saved moving entity (binary
// object stream, self-describing, pointed objects inline) into a world with a
// walking type; what is read gets its behaviours attached and one tick. Seeds:
// entities written by SavedEntityTest (tests/logic/engine).
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/StandInBehaviors.h"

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
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(16, 16);
    QN::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    auto* entity = new EGL::CMovingEntity;
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    if (reader->Deserialize(&stream, entity)) {
        entity->AttachBehaviors();
        entity->Tick();
    }
    entity->Kill(false);
    world->Tick(nullptr);
    EGL::IGLEGameLogic::Release(world);
    return 0;
}
