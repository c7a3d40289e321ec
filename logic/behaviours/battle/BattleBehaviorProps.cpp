/*
 * Exposes a fighting unit type's settings as named fields, so that generic field code can read and
 * write them without knowing the class. The table begins with the base class's own fields, and
 * each later entry pairs a name with a member's offset, its size and the handler that converts its
 * value. Ids go through handlers of their own kind, while plain amounts, ranges and offsets use
 * the int and float ones. The registration at the end makes the class known under its type.
 */
#include "logic/behaviours/battle/BattleBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

const QN::CFieldInfo* CBattleBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CBattleBehaviorProps;
    const QN::CFieldTypeHandler& anim = EGL::AnimationFieldHandler;
    // Built on the first call and shared from then on, so the returned pointer stays valid. Each
    // member entry has size 4, which fits the uint32_t, int32_t and float members; a member of
    // another width needs its own size and a matching handler.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("BattleTaskList", QN_FIELD_OFFSET(P, battleTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("NormalAttackAnim1", QN_FIELD_OFFSET(P, normalAttackAnim1), 4, &anim),
        CFieldInfo::Member("NormalAttackAnim2", QN_FIELD_OFFSET(P, normalAttackAnim2), 4, &anim),
        CFieldInfo::Member("CounterAttackAnim", QN_FIELD_OFFSET(P, counterAttackAnim), 4, &anim),
        CFieldInfo::Member("FinishingMoveAnim", QN_FIELD_OFFSET(P, finishingMoveAnim), 4, &anim),
        CFieldInfo::Member("MissAttackAnim", QN_FIELD_OFFSET(P, missAttackAnim), 4, &anim),
        CFieldInfo::Member("BattleIdleAnim", QN_FIELD_OFFSET(P, battleIdleAnim), 4, &anim),
        CFieldInfo::Member("BattleWalkAnim", QN_FIELD_OFFSET(P, battleWalkAnim), 4, &anim),
        CFieldInfo::Member("HitAnim", QN_FIELD_OFFSET(P, hitAnim), 4, &anim),
        CFieldInfo::Member("DamageClass", QN_FIELD_OFFSET(P, damageClass), 4, &GetDamageClassIdFieldHandler()),
        CFieldInfo::Member("DamageAmount", QN_FIELD_OFFSET(P, damageAmount), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MaxRandomDamageBonus", QN_FIELD_OFFSET(P, maxRandomDamageBonus), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("DamageRange", QN_FIELD_OFFSET(P, damageRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ProjectileEffectID", QN_FIELD_OFFSET(P, projectileEffectId), 4,
                           &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("ProjectileOffsetFront", QN_FIELD_OFFSET(P, projectileOffsetFront), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ProjectileOffsetRight", QN_FIELD_OFFSET(P, projectileOffsetRight), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ProjectileOffsetHeight", QN_FIELD_OFFSET(P, projectileOffsetHeight), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("BattleWaitUntil", QN_FIELD_OFFSET(P, battleWaitUntil), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MissChance", QN_FIELD_OFFSET(P, missChance), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MaxRange", QN_FIELD_OFFSET(P, maxRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MinRange", QN_FIELD_OFFSET(P, minRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    // The caller gets a bare pointer without a count, so the End entry has to stay last and new
    // members go before it.
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBattleBehaviorProps);
