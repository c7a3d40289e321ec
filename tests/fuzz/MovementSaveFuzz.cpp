// libFuzzer harness: the input bytes are read as a saved walking unit (binary
// object stream, self-describing, pointed objects inline) with the game's
// path-finding movement and its path objects; a read with objects of foreign
// classes in its behaviours is refused, as the saved game's loader does; what
// is kept gets its behaviours attached and walks on for twelve turns.
// Seeds: units written mid-walk by the movement tests' writer.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/interfaces/EngineEvents.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = [] {
        auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CEvadingEntity::ClassId;
        props->accessCategory = 1;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = GGL::CDorvainMovement::ClassId;
        movement->speed = 300.0f;
        props->AddBehaviorProps(std::move(movement));
        table->SetProps(1, std::move(props));
        return table;
    }();
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(32, 32);
    QN::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    auto* unit = new GGL::CEvadingEntity;
    const uint32_t id = unit->GetID();
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    if (!reader->Deserialize(&stream, unit) || unit->RemoveForeignBehaviors() > 0) {
        unit->Kill(false);
    } else {
        unit->AttachBehaviors();
        for (int turn = 0; turn < 12; ++turn)
            world->Tick(nullptr);
        if (EGL::CGLEEntity* left = EGL::GetEntityByID(id))
            left->Kill(false);
    }
    world->Tick(nullptr);
    EGL::IGLEGameLogic::Release(world);
    return 0;
}
