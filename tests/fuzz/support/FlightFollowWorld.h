/*
 * Builds a complete engine world in its constructor from effect and entity tables filled by hand,
 * and hands it out through World(). The tables and the attachment ids are members because the
 * engine world and the published accessors are given only their addresses. Publishing the ids
 * writes to a slot outside the object, and the destructor clears that slot, so two of these alive
 * at once would replace and then clear each other's table.
 */
#pragma once

// The world of the FlightFollowSave harness and of the test that writes its
// seeds: effect types 1 (arrow), 2 (cannon ball), 3 (their impact) and entity
// type 1, a mover that follows, dies and fades; the game's attachment types
// resolved. Header only, so that only the users of the behaviours link it.
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/battle/BehaviorFollow.h"
#include "logic/behaviours/effects/ArrowEffect.h"
#include "logic/behaviours/effects/CannonBallEffect.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/nature/AlphaBlendingBehavior.h"
#include "logic/entities/nature/BehaviorDying.h"
#include "logic/game/StaticGameIDs.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <cstdint>
#include <memory>

namespace QnFuzz {

// The first byte of a seed: what the rest of it holds.
enum class EFlightFollowKind : uint8_t { Arrow = 0, CannonBall = 1, Follower = 2 };

class CFlightFollowWorld {
public:
    // Entity type id under which the mover's properties are stored; creators of a mover have to
    // name it.
    static constexpr uint32_t Mover = 1;
    static constexpr int32_t MapCells = 32;

    // ResolveAll is passed no table, so the ids are published before it is called.
    CFlightFollowWorld() : m_attachmentIds(QN::CIDManagerEx::Create()) {
        GGL::PublishedAccessors().attachmentTypeIds = m_attachmentIds.get();
        GGL::StaticAttachmentTypeList().ResolveAll();
        auto arrow = std::make_unique<GGL::CArrowEffectProps>();
        arrow->effectClass = GGL::CArrowEffect::ClassId;
        arrow->speed = 1000.0f;
        arrow->damage = 10;
        // Only a number at this point: the properties of effect 3 are set further down, after both
        // projectiles that name it.
        arrow->impactEffectId = 3;
        m_effects.SetProps(1, std::move(arrow));
        auto ball = std::make_unique<GGL::CCannonBallEffectProps>();
        ball->effectClass = GGL::CCannonBallEffect::ClassId;
        ball->speed = 800.0f;
        ball->damage = 30;
        ball->radius = 300.0f;
        ball->impactEffectId = 3;
        m_effects.SetProps(2, std::move(ball));
        auto impact = std::make_unique<EGL::CGLEEffectProps>();
        impact->duration = 1.0f;
        m_effects.SetProps(3, std::move(impact));
        // Comes after the last SetProps so that it covers all three effect types; a type added
        // below this call would be missed.
        m_effects.ComputeDurationTurns();

        auto mover = std::make_unique<EGL::CGLEEntityProps>();
        mover->entityClass = EGL::CMovingEntity::ClassId;
        mover->maxHealth = 100;
        mover->accessCategory = 1;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
        movement->speed = 100.0f;
        mover->AddBehaviorProps(std::move(movement));
        // These two get plain base props carrying nothing but the class id, while movement and
        // dying use props classes of their own.
        for (uint32_t behavior : {GGL::CBehaviorFollow::ClassId, GGL::CAlphaBlendingBehavior::ClassId}) {
            auto props = std::make_unique<EGL::CGLEBehaviorProps>();
            props->behaviorClass = behavior;
            mover->AddBehaviorProps(std::move(props));
        }
        auto dying = std::make_unique<GGL::CGLBehaviorPropsDying>();
        dying->behaviorClass = GGL::CGLBehaviorDying::ClassId;
        mover->AddBehaviorProps(std::move(dying));
        m_entities.SetProps(Mover, std::move(mover));

        // The params carry addresses of members, so both tables must stay in place for as long as
        // the world lives.
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_entities;
        params.effectsProps = &m_effects;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(MapCells, MapCells);
    }
    ~CFlightFollowWorld() {
        // The world goes first, while the tables it was created over still exist: members are
        // destroyed only after this body. The published pointer is cleared before the ids behind
        // it are freed.
        EGL::IGLEGameLogic::Release(m_world);
        GGL::PublishedAccessors().attachmentTypeIds = nullptr;
    }
    // A copy would release the same world a second time and clear the published ids under the
    // first object.
    CFlightFollowWorld(const CFlightFollowWorld&) = delete;
    CFlightFollowWorld& operator=(const CFlightFollowWorld&) = delete;

    EGL::CGLEGameLogic& World() { return *m_world; }

private:
    QN::TReleasePtr<QN::CIDManagerEx> m_attachmentIds;
    EGL::CGLEEffectsProps m_effects;
    EGL::CGLEEntitiesProps m_entities{nullptr, nullptr};
    // Raw, because it is given back through IGLEGameLogic::Release and not by delete.
    EGL::CGLEGameLogic* m_world = nullptr;
};

}  // namespace QnFuzz
