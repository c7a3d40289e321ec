/*
 * Throws projectiles at an ordered target and at hostile units close to it. When the task list
 * reaches ThrowTask, OnThrow gets a target from CurrentTarget, widens it to a list in
 * TargetsAround, and lets FillProjectile and ComputeDamage prepare one effect record for each
 * entry. The state carried between order and throw is targetId, which CurrentTarget may overwrite
 * with the choice of ChooseAnother. InArc, ChooseAnother and TargetsAround use the hero and the
 * props without testing them, so CurrentTarget, which does test them, has to succeed before a
 * throw goes on.
 */
#include "logic/behaviours/units/ShurikenAbility.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/battle/DamageOfHit.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/EntityProfile.h"
#include "logic/game/DamageRule.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <climits>
#include <cmath>

namespace GGL {

namespace {

constexpr uint32_t PersonUnitMask = 2;
constexpr float RadiansPerDegree = 0.017453292f;

const QN::CPropsRegistration s_shurikenAbilityProps(CShurikenAbility::ClassId, CShurikenAbilityProps::ClassId);

template <int Id>
using TShurikenAbilityTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CShurikenAbility>;

}  // namespace

const QN::CFieldInfo* CShurikenAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CShurikenAbilityProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CTaskAbilityProps), CTaskAbilityProps::GetFieldTable()),
        CFieldInfo::Member("MaxArcDegree", QN_FIELD_OFFSET(P, maxArcDegree), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("NumberShuriken", QN_FIELD_OFFSET(P, numberShuriken), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ProjectileType", QN_FIELD_OFFSET(P, projectileType), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("ProjectileOffsetHeight", QN_FIELD_OFFSET(P, projectileOffsetHeight), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ProjectileOffsetFront", QN_FIELD_OFFSET(P, projectileOffsetFront), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ProjectileOffsetRight", QN_FIELD_OFFSET(P, projectileOffsetRight), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("DamageClass", QN_FIELD_OFFSET(P, damageClass), 4, &GetDamageClassIdFieldHandler()),
        CFieldInfo::Member("DamageAmount", QN_FIELD_OFFSET(P, damageAmount), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// targetId is inherited, yet it is listed here because the base entry goes straight to the table
// of CHeroAbility. The offset is therefore taken within CShurikenAbility.
const QN::CFieldInfo* CShurikenAbility::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Member("TargetID", QN_FIELD_OFFSET(CShurikenAbility, targetId), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CShurikenAbility::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    // The shared targeting code is bound to this ability's own order event, range query and task
    // numbers through the template arguments; only the throw itself needs a handler from this
    // class.
    AddTargetHandlers<HeroEvents::ShurikenOrder, HeroEvents::ShurikenRange, SetAnimTask, TurnTask>(*entity);
    entity->AddTaskHandler(ThrowTask, new TShurikenAbilityTask<ThrowTask>(this, &CShurikenAbility::OnThrow));
}

// The base gets the same props for its own use; this typed pointer is kept beside it for the
// fields of the throw. It is null when the props are of another class, and CurrentTarget then
// finds no target.
void CShurikenAbility::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CTargetedHeroAbility::SetPropsAfterLoad(props);
    m_shurikenProps = dynamic_cast<const CShurikenAbilityProps*>(props);
}

// MaxArcDegree is a half width: 30 allows about 0.524 radians to either side of the direction, so
// 60 degrees in all. The limit itself still counts as inside.
bool CShurikenAbility::InArc(const EGL::CGLEEntity& entity, float direction) const {
    const float angle = GetEntity()->GetPosition().AngleTo(entity.GetPosition());
    return std::fabs(AbilitySupport::FoldAngle(angle - direction)) <= m_shurikenProps->maxArcDegree * RadiansPerDegree;
}

// Looks for a substitute along the line from the hero to where the old target stands now, even if
// that is out of reach. The old target cannot be chosen again, because it has just failed the same
// IsInReach test in CurrentTarget. Returns 0 when nobody fits.
uint32_t CShurikenAbility::ChooseAnother(const EGL::CGLEEntity& oldTarget) const {
    EGL::CGLEEntity* hero = GetEntity();
    const float direction = hero->GetPosition().AngleTo(oldTarget.GetPosition());
    uint32_t best = 0;
    float bestDifference = 0.0f;
    for (EGL::CGLEEntity* entity : AbilitySupport::PersonUnitsAround(*hero, m_shurikenProps->range, false)) {
        if (!AbilitySupport::IsHostileTo(hero->GetPlayer(), *entity) || !IsInReach(*entity) || !InArc(*entity, direction))
            continue;
        // The plain difference decides, unfolded.
        const float difference = std::fabs(direction - hero->GetPosition().AngleTo(entity->GetPosition()));
        // An id of 0 marks that nothing is chosen yet, so the first candidate is taken whatever
        // its difference. On a tie the earlier one stays, as the comparison is strict.
        if (best == 0 || difference < bestDifference) {
            best = entity->GetID();
            bestDifference = difference;
        }
    }
    return best;
}

// More than a query: a call can change targetId and give the charge back, so its result should be
// kept and not asked for twice within one step.
EGL::CGLEEntity* CShurikenAbility::CurrentTarget() {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEEntity* target = EGL::GetEntityByID(targetId);
    if (!hero || !m_shurikenProps || !target) {
        ResetRecharge();
        return nullptr;
    }
    if (IsInReach(*target))
        return target;
    // The new id is stored in the field, so later tasks and the saved "TargetID" follow the
    // substitute. When none is found, the old id is lost as well.
    targetId = ChooseAnother(*target);
    target = EGL::GetEntityByID(targetId);
    if (!target)
        ResetRecharge();
    return target;
}

std::vector<EGL::CGLEEntity*> CShurikenAbility::TargetsAround(EGL::CGLEEntity& target) const {
    const EGL::CGLEEntity* hero = GetEntity();
    const float direction = hero->GetPosition().AngleTo(target.GetPosition());
    // The clamp comes before the cast, since a negative count turned into size_t would become a
    // huge limit.
    const size_t most = static_cast<size_t>(std::max(0, m_shurikenProps->numberShuriken));
    // The ordered target is placed before the limit is looked at, so it is in the list even for a
    // count of 0 or 1. A count of 3 leaves room for two more.
    std::vector<EGL::CGLEEntity*> targets{&target};
    // The search is centred on the target, not on the hero; IsInReach and InArc then keep the
    // finds to those the hero can strike.
    EGL::CNearbyEntityIterator search(target.GetPosition(), m_shurikenProps->range, PersonUnitMask, nullptr, 0);
    while (targets.size() < most && search.Next()) {
        EGL::CGLEEntity* entity = search.Current();
        // The target lies within its own circle and would otherwise be listed, and hit, twice.
        if (!entity || entity == &target)
            continue;
        if (AbilitySupport::IsHostileTo(hero->GetPlayer(), *entity) && IsInReach(*entity) && InArc(*entity, direction))
            targets.push_back(entity);
    }
    return targets;
}

// Passes DamageAmount through the hero's Damage handlers, multiplies by the class and hero
// factors, truncates, and takes the armour off last. If the handlers leave 50 as it is, a class
// factor of 1.5 gives 75, a hero factor of 2 gives 150, and armour 4 leaves 146.
int32_t CShurikenAbility::ComputeDamage(EGL::CGLEEntity& target) const {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !m_shurikenProps)
        return 1;
    float d = EGL::CHandlerMap::Call(hero->GetID(), CEntityProfile::Damage,
                                     static_cast<float>(m_shurikenProps->damageAmount));
    const int32_t armorClass = GetArmorClass(target);
    // A target without a positive armour class skips the table lookup, and the cast to unsigned
    // never sees a negative value.
    if (armorClass > 0)
        d = d * GetDamageClassFactor(m_shurikenProps->damageClass, static_cast<uint32_t>(armorClass));
    d = d * GetHeroDamageFactor(*hero);
    const int64_t armor = BattleSupport::AskInt(target, BattleEvents::Armor);
    // The subtraction is done in 64 bits, so that a large hit against negative armour cannot
    // overflow before the result is cut to the int32 range. A hit of 3 against armour 10 gives -7
    // and is raised to 1.
    const int64_t result = static_cast<int64_t>(BattleSupport::Truncate(d)) - armor;
    return result < 1 ? 1 : static_cast<int32_t>(result > INT32_MAX ? INT32_MAX : result);
}

void CShurikenAbility::FillProjectile(EGL::CGLEEntity& target, CProjectileEffectCreator& record) const {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero || !m_shurikenProps)
        return;
    const CShurikenAbilityProps& props = *m_shurikenProps;
    // The offset is given in the hero's own frame, front along x and right along negative y, and
    // then turned with the hero. At orientation 0, a front of 100 and a right of 20 start the
    // projectile at (+100, -20) from the hero.
    const EGL::C2DVector offset =
        EGL::C2DVector{props.projectileOffsetFront, -props.projectileOffsetRight}.Rotated(hero->GetOrientation());
    const EGL::C2DVector start{hero->GetPosition().x + offset.x, hero->GetPosition().y + offset.y};
    record.effectType = props.projectileType;
    record.position = start;
    record.startPosition = start;
    record.targetPosition = target.GetPosition();
    // The height travels separately, because the positions are two-dimensional.
    record.extra = props.projectileOffsetHeight;
    record.firingEntityId = hero->GetID();
    record.targetEntityId = target.GetID();
    record.damageClass = props.damageClass;
    // With a DamageAmount of 0 the override is not written, and the record keeps the value it was
    // built with.
    if (props.damageAmount != 0)
        record.overrideDamage = ComputeDamage(target);
}

int CShurikenAbility::OnThrow(EGL::CGLETaskArgs* /*task*/) {
    // The target is checked again at the moment of the throw, since it may have died or moved
    // after the order. A result that is not null also proves that hero and props exist, which the
    // lines below rely on.
    EGL::CGLEEntity* target = CurrentTarget();
    if (!target)
        return 0;
    const std::vector<EGL::CGLEEntity*> targets = TargetsAround(*target);
    const EGL::CGLEEntity* hero = GetEntity();
    QN::Log("Hero %u of player %d throws %zu shuriken.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            targets.size());
    EGL::CGLEGameLogic* world = hero->GetWorld();
    for (EGL::CGLEEntity* entity : targets) {
        // A fresh record for each target keeps values of one projectile, such as its damage, from
        // carrying over to the next.
        CProjectileEffectCreator record;
        FillProjectile(*entity, record);
        if (world)
            world->CreateEffect(record);
    }
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CShurikenAbilityProps);
QN_REGISTER_CLASS(GGL::CShurikenAbility);
