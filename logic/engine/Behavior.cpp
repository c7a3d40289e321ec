/*
 * Ties a behaviour to its entity by id alone: AddHandlers stores the id, and each later request
 * looks the entity up again.
 */
#include "logic/engine/Behavior.h"

#include "core/TypeHandler.h"
#include "logic/engine/MovingEntity.h"

namespace EGL {

void CGLEBehavior::AddHandlers(uint32_t id) {
    entityId = id;
}

void CGLEBehavior::SetProps(const CGLEBehaviorProps* /*props*/) {}

CMovingEntity* CGLEBehavior::GetMovingEntity() const {
    // The lookup can give null, so the cast is tried only on a found entity; callers must check
    // the result.
    CGLEEntity* entity = GetEntity();
    return entity ? entity->AsMovingEntity() : nullptr;
}

const QN::CFieldInfo* CGLEBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("SlotIndex", QN_FIELD_OFFSET(CGLEBehavior, slotIndex), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(CGLEBehavior, entityId), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

CGLEBehavior* AsBehavior(QN::IObject* object) {
    // Saved games are untrusted: the object may be of any registered class.
    return dynamic_cast<CGLEBehavior*>(object);
}

}  // namespace EGL
