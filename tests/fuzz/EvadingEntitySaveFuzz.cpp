// libFuzzer harness: the input bytes are read as a saved evading unit (binary
// object stream, self-describing, pointed objects inline) into a world with a
// unit type and a second unit; a read with objects of foreign classes in its
// behaviours is refused, as the saved game's loader does; what is kept gets
// its behaviours attached, an evasion request and twelve turns, so that its
// waits and links run out. Seeds: units written by qn_fuzz_seeds.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadeExecutionBehavior.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionEvents.h"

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
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(16, 16);
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {500.0f, 500.0f};
    world->CreateEntity(creator, true);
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
        QN::CEvent request(GGL::EvasionEvent::StartRequest);
        unit->DispatchEvent(request);
        // The unit may go in a turn (and be deleted at its end): it is reached by id from here.
        for (int turn = 0; turn < 12; ++turn)
            world->Tick(nullptr);
        if (EGL::CGLEEntity* left = EGL::GetEntityByID(id))
            left->Kill(false);
    }
    world->Tick(nullptr);
    EGL::IGLEGameLogic::Release(world);
    return 0;
}
