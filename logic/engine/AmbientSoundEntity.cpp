/*
 * Carries the ambient sound type from an entity creator into the entity and back, and reports it
 * with id, position, range and health in a sound record. The base class does its part first in
 * both directions, and the lines after it set what is particular to this entity.
 */
#include "logic/engine/AmbientSoundEntity.h"

#include "core/ClassFactory.h"
#include "logic/engine/EntityCreator.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace EGL {

void CAmbientSoundEntity::InitFromCreator(const CGLEEntityCreator& creator) {
    CGLEEntity::InitFromCreator(creator);
    m_ambientSoundType = creator.ambientSoundType;
    // Set after the base call, so this player number stays whatever the base took from the
    // creator.
    m_player = 1;
}

void CAmbientSoundEntity::FillCreator(CGLEEntityCreator& creator) const {
    CGLEEntity::FillCreator(creator);
    creator.orientation = 0.0f;
    creator.ambientSoundType = m_ambientSoundType;
    creator.health = m_health;
}

void CAmbientSoundEntity::GetSoundInfo(CEntitySoundInfo& out) const {
    out.entityId = m_id;
    out.x = m_position.x;
    out.y = m_position.y;
    // A scale of 2.5 gives a range of 250 world units.
    out.range = m_scale * RangePerScale;
    out.health = m_health;
    out.ambientSoundType = m_ambientSoundType;
}

const QN::CFieldInfo* CAmbientSoundEntity::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEEntity), CGLEEntity::GetFieldTable()),
        CFieldInfo::Member("AmbientSoundType", QN_FIELD_OFFSET(CAmbientSoundEntity, m_ambientSoundType), 4,
                           &AmbientSoundTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CAmbientSoundEntity);
