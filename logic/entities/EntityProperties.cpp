/*
 * Describes the nature-object props to the field loader by name, offset and size, and finds them
 * again from an entity type's number.
 */
#include "logic/entities/EntityProperties.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace GGL {

using QN::CFieldInfo;

const CFieldInfo* CEntityProperties::GetFieldTable() {
    using P = CEntityProperties;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEntityProps), EGL::CGLEEntityProps::GetFieldTable()),
        CFieldInfo::Member("ResourceEntity", QN_FIELD_OFFSET(P, resourceEntity), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("ResourceAmount", QN_FIELD_OFFSET(P, resourceAmount), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("SummerEffect", QN_FIELD_OFFSET(P, summerEffect), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("WinterEffect", QN_FIELD_OFFSET(P, winterEffect), 4, &EGL::EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CEntityProperties* GetEntityPropertiesOfType(uint32_t entityType) {
    // The dynamic cast keeps a null from the lookup null and turns props of another class into
    // null, so one null check covers both cases for the caller.
    return dynamic_cast<const CEntityProperties*>(EGL::GetEntityTypeProps(entityType));
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CEntityProperties);
