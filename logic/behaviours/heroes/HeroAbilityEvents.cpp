/*
 * Describes the fields of the two events that carry an ability number and an integer, and
 * registers both classes with the class factory.
 */
#include "logic/game/HeroAbilityEvents.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace GGL {

const QN::CFieldInfo* CEventHeroAbilityGetInteger::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CEventHeroAbilityGetInteger;
    // Value is the slot the ability's handler writes its answer into; AbilityID selects which
    // ability answers.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(Self, value), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("AbilityID", QN_FIELD_OFFSET(Self, ability), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CEventHeroAbilityInteger::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CEventHeroAbilityInteger;
    // Same field names as the query above, but here the value travels to the ability, which only
    // reads it. Offsets are taken from this class, so the two layouts need not match.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()),
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(Self, value), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("AbilityID", QN_FIELD_OFFSET(Self, ability), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CEventHeroAbilityGetInteger);
QN_REGISTER_CLASS(GGL::CEventHeroAbilityInteger);
