// libFuzzer harness: the first byte picks what the rest is read as (binary
// object stream, self-describing, pointed objects inline): 0 a saved arrow,
// 1 a saved cannon ball, 2 a saved unit with the follow, dying and fading
// behaviours. An effect is filed in the effect blocks as the saved game's
// loader does and flies on; a unit whose behaviours are all its own gets them
// attached, follows a standing unit for twelve turns, is faded and dies.
// Seeds: written by tests/logic/behaviours/FuzzSeedsTest.cpp.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/game/AlphaBlendingEvent.h"
#include "logic/interfaces/EngineEvents.h"
#include "support/FlightFollowWorld.h"
#include "logic/interfaces/events/CommandIds.h"

#include <cstddef>
#include <cstdint>

namespace {

using QnFuzz::CFlightFollowWorld;
using QnFuzz::EFlightFollowKind;

bool Read(QN::CMemoryStream& stream, QN::IObject& object) {
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    return reader->Deserialize(&stream, &object);
}

void Effect(CFlightFollowWorld& world, QN::CMemoryStream& stream, EGL::CFlyingEffect* effect) {
    const uint32_t id = effect->GetID();
    Read(stream, *effect);
    EGL::GetEffectManager()->GetBlockLists().Rebuild(CFlightFollowWorld::MapCells, CFlightFollowWorld::MapCells);
    for (int turn = 0; turn < 40 && EGL::GetEffectByIDChecked(id); ++turn)
        world.World().Tick(nullptr);
}

void Follower(CFlightFollowWorld& world, QN::CMemoryStream& stream) {
    EGL::CGLEEntityCreator creator;
    creator.type = CFlightFollowWorld::Mover;
    creator.position = {1500.0f, 1500.0f};
    const uint32_t standing = world.World().CreateEntity(creator, true);
    auto* unit = new EGL::CMovingEntity;
    const uint32_t id = unit->GetID();
    if (!Read(stream, *unit) || unit->RemoveForeignBehaviors() > 0) {
        unit->Kill(false);
        return;
    }
    unit->AttachBehaviors();
    GGL::CEventFollowInfo follow(GGL::MovementEvents::Follow, standing, 50.0f, 2000.0f, 900);
    for (int turn = 0; turn < 12; ++turn) {
        if (turn == 6)
            if (EGL::CGLEEntity* left = EGL::GetEntityByID(id))
                left->DispatchEvent(follow);
        world.World().Tick(nullptr);
    }
    if (EGL::CGLEEntity* left = EGL::GetEntityByID(id)) {
        GGL::CEventStartAlphaBlending fade(100, 2.0f);
        left->DispatchEvent(fade);
        left->Hurt(left->GetHealth());
    }
    if (EGL::CGLEEntity* left = EGL::GetEntityByID(id))
        left->Kill(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    CFlightFollowWorld world;
    QN::CMemoryStream stream;
    stream.Write(data + 1, static_cast<uint32_t>(size - 1));
    stream.SetPosition(0);
    switch (static_cast<EFlightFollowKind>(data[0] % 3)) {
    case EFlightFollowKind::Arrow: Effect(world, stream, new GGL::CArrowEffect); break;
    case EFlightFollowKind::CannonBall: Effect(world, stream, new GGL::CCannonBallEffect); break;
    case EFlightFollowKind::Follower: Follower(world, stream); break;
    }
    world.World().Tick(nullptr);
    return 0;
}
