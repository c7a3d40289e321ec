/*
 * Carries a shot's data from its creation record to the landing. InitFromCreator copies the
 * shooter, player, overrides and damage class, the field table lists the same five values, and
 * OnArrived turns them into one area hit plus an optional impact effect before the ball deletes
 * itself.
 */
#include "logic/behaviours/effects/CannonBallEffect.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/behaviours/effects/ProjectileEffectProps.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/DamageRule.h"

namespace GGL {

namespace {
const QN::CPropsRegistration s_cannonBallEffectProps(CCannonBallEffect::ClassId, CCannonBallEffectProps::ClassId);
}  // namespace

const QN::CFieldInfo* CCannonBallEffect::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CCannonBallEffect;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CFlyingEffect), EGL::CFlyingEffect::GetFieldTable()),
        CFieldInfo::Member("FiringEntityID", QN_FIELD_OFFSET(Self, firingEntityId), 4, &QN::UIntFieldHandler),
        // Not "PlayerID": the effect's own field has that name, and a stored table names each member once.
        CFieldInfo::Member("ShooterPlayerID", QN_FIELD_OFFSET(Self, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("OverrideDamage", QN_FIELD_OFFSET(Self, overrideDamage), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("OverrideDamageRange", QN_FIELD_OFFSET(Self, overrideDamageRange), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("DamageClass", QN_FIELD_OFFSET(Self, damageClass), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CCannonBallEffect::InitFromCreator(const EGL::CGLEEffectCreator& creator) {
    CFlyingEffect::InitFromCreator(creator);
    // A record of another class fails this cast and leaves the member defaults: no shooter, player
    // 0, and overrides of -1, which OnArrived reads as "use the props".
    if (const auto* projectile = dynamic_cast<const CProjectileEffectCreator*>(&creator)) {
        firingEntityId = projectile->firingEntityId;
        // A record that names no shooter's player still carries the creator's.
        playerId = projectile->shooterPlayerId != 0 ? projectile->shooterPlayerId : creator.playerId;
        overrideDamage = projectile->overrideDamage;
        overrideDamageRange = projectile->overrideDamageRange;
        damageClass = projectile->damageClass;
    }
}

void CCannonBallEffect::OnArrived() {
    const auto* props = dynamic_cast<const CCannonBallEffectProps*>(GetFlyingProps());
    // The ball keeps an id and resolves it on landing because the shooter can vanish during the
    // flight; playerId is passed separately for that case.
    EGL::CGLEEntity* attacker = EGL::GetEntityByID(firingEntityId);
    // With props damage 50, an override of 80 gives 80, while 0 or -1 gives 50. Without cannon
    // ball props and without an override, damage and radius are both 0.
    const int32_t damage = overrideDamage >= 1 ? overrideDamage : (props ? props->damage : 0);
    const float radius = overrideDamageRange > 0.0f ? overrideDamageRange : (props ? props->radius : 0.0f);
    HurtEntitiesInArea(attacker, GetPosition(), radius, damage, playerId, damageClass);
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (props && props->impactEffectId != 0 && world) {
        EGL::CGLEEffectCreator impact;
        impact.effectType = props->impactEffectId;
        impact.position = GetPosition();
        world->CreateEffect(impact);
    }
    // This has to stay the last step: no member can be read after it, and the caller must not
    // touch the ball once OnArrived returns.
    delete this;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CCannonBallEffect);
