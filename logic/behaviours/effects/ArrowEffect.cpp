/*
 * Carries a shot's data from its creator to the moment of impact. InitFromCreator copies the ids,
 * damage and miss flag; the flying base class moves the arrow; OnArrived applies the damage, shows
 * the impact and ends the object. Shooter and target are held as ids and looked up on arrival,
 * because either may be gone by then.
 */
#include "logic/behaviours/effects/ArrowEffect.h"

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
const QN::CPropsRegistration s_arrowEffectProps(CArrowEffect::ClassId, CArrowEffectProps::ClassId);
}  // namespace

const QN::CFieldInfo* CArrowEffect::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CFlyingEffect), EGL::CFlyingEffect::GetFieldTable()),
        CFieldInfo::Member("FiringEntityID", QN_FIELD_OFFSET(CArrowEffect, firingEntityId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TargetEntityID", QN_FIELD_OFFSET(CArrowEffect, targetEntityId), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("OverrideDamage", QN_FIELD_OFFSET(CArrowEffect, overrideDamage), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Misses", QN_FIELD_OFFSET(CArrowEffect, misses), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// A creator of another type still sets up the flight, but the fields keep their defaults: ids 0,
// the props' damage and no miss.
void CArrowEffect::InitFromCreator(const EGL::CGLEEffectCreator& creator) {
    CFlyingEffect::InitFromCreator(creator);
    if (const auto* projectile = dynamic_cast<const CProjectileEffectCreator*>(&creator)) {
        firingEntityId = projectile->firingEntityId;
        targetEntityId = projectile->targetEntityId;
        overrideDamage = projectile->overrideDamage;
        misses = projectile->misses;
    }
}

void CArrowEffect::OnArrived() {
    EGL::CGLEEntity* target = misses ? nullptr : EGL::GetEntityByID(targetEntityId);
    const auto* props = dynamic_cast<const CArrowEffectProps*>(GetFlyingProps());
    if (target) {
        // -1 asks for the props' damage, or 0 when the props are of another type. An override of 0
        // is a real value: it hurts nobody, yet the impact effect below is still shown.
        const int32_t damage = overrideDamage == -1 ? (props ? props->damage : 0) : overrideDamage;
        if (damage != 0)
            HurtEntity(EGL::GetEntityByID(firingEntityId), target, damage);
        // The target pointer is not used from here on, since the hurt above may have ended that
        // entity. The impact appears at the arrow's own position.
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
        if (props && props->impactEffectId != 0 && world) {
            EGL::CGLEEffectCreator impact;
            impact.effectType = props->impactEffectId;
            impact.position = GetPosition();
            world->CreateEffect(impact);
        }
    }
    // Must stay the last statement, and the caller must not touch the arrow after OnArrived. It
    // also means that arrows have to be created with new.
    delete this;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CArrowEffect);
