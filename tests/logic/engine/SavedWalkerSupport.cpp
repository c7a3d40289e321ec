/*
 * Takes an entity to bytes and back through an in-memory stream, and builds props for a moving
 * test entity. Writer and reader are created with the same two serializer modes, so a change to
 * one belongs in the other as well.
 */
#include "SavedWalkerSupport.h"

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "tests/logic/world/StandInBehaviors.h"

namespace EngineTest {

using EGL::CMovingEntity;

std::vector<uint8_t> Save(EGL::CGLEEntity& entity) {
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    writer->Serialize(&stream, &entity);
    const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
    return {bytes, bytes + stream.GetSize()};
}

CMovingEntity* Load(const std::vector<uint8_t>& bytes) {
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end, so reading has to start from 0 again.
    stream.SetPosition(0);
    auto* entity = new CMovingEntity;
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    if (!reader->Deserialize(&stream, entity)) {
        // A refused entity is disposed of through Kill, and never gets its behaviours attached.
        entity->Kill(false);
        return nullptr;
    }
    // Comes after the read, so the behaviours are attached to an entity that already has its
    // stored state.
    entity->AttachBehaviors();
    return entity;
}

std::unique_ptr<EGL::CGLEEntityProps> WalkerProps(float speed, float rotationSpeed) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->entityClass = CMovingEntity::ClassId;
    props->maxHealth = 100;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
    movement->speed = speed;
    movement->rotationSpeed = rotationSpeed;
    props->AddBehaviorProps(std::move(movement));
    return props;
}

}  // namespace EngineTest
