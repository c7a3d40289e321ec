/*
 * Gives outside callers access to an entity through its id instead of a pointer. Each method looks
 * the entity up afresh, so a proxy can outlive its entity: getters then answer with 0, null or
 * false, and setters do nothing. Some interfaces are served by the proxy itself, others by the
 * entity.
 */
#include "logic/engine/GLEEEEntityProxy.h"

#include "logic/engine/AmbientSoundEntity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/LogicFPMode.h"

#include <cmath>

namespace EGL {

CGLEEntity* CGLEEEEntityProxy::Entity() const {
    return GetEntityByIDChecked(m_entityId);
}

void* CGLEEEEntityProxy::CastToIdentifier(uint32_t interfaceId) {
    // The result is an untyped pointer, so each case first casts to the exact interface; the
    // caller must cast back to that same type, since base class addresses within one object can
    // differ.
    switch (interfaceId) {
    case EntityInfoInterfaceId:
        return static_cast<IGLEEEEntityInfo*>(this);
    case PosAndOrientationInterfaceId:
        return static_cast<IGLEEEPosAndOrientation*>(this);
    case EntityDisplayInterfaceId: {
        CGLEEntity* entity = Entity();
        // This hands out the entity itself, so unlike the proxy's own interfaces the pointer is no
        // longer checked by id on later use.
        return entity ? static_cast<IEntityDisplay*>(entity) : nullptr;
    }
    case AmbientSoundEntityInterfaceId:
        return QN::CastByClassId<CAmbientSoundEntity>(Entity());
    default:
        return nullptr;
    }
}

uint32_t CGLEEEEntityProxy::GetEntityId() {
    const CGLEEntity* entity = Entity();
    return entity ? entity->GetID() : 0;
}

uint32_t CGLEEEEntityProxy::GetEntityType() {
    const CGLEEntity* entity = Entity();
    return entity ? entity->GetType() : 0;
}

const char* CGLEEEEntityProxy::GetName() {
    const CGLEEntity* entity = Entity();
    // A missing entity gives null rather than an empty string, so callers must check before
    // reading.
    return entity ? entity->GetName().c_str() : nullptr;
}

void CGLEEEEntityProxy::GetSector(int32_t& sector) {
    // Lives until the method returns and so covers the GetSector call.
    CLogicFPMode fpMode;
    CGLEEntity* entity = Entity();
    sector = entity ? entity->GetSector() : 0;
}

int32_t CGLEEEEntityProxy::GetPlayer() {
    const CGLEEntity* entity = Entity();
    return entity ? entity->GetPlayer() : 0;
}

bool CGLEEEEntityProxy::GetNeedsPlayer() {
    const CGLEEntity* entity = Entity();
    const CGLEEntityProps* props = entity ? entity->GetTypeProps() : nullptr;
    return props && props->needsPlayer;
}

bool CGLEEEEntityProxy::FillCreator(CGLEEntityCreator& creator) {
    const CGLEEntity* entity = Entity();
    // On false the creator has not been touched.
    if (!entity)
        return false;
    entity->FillCreator(creator);
    return true;
}

void CGLEEEEntityProxy::GetPosAndOrientation(float& x, float& y, float& angle) {
    const CGLEEntity* entity = Entity();
    x = entity ? entity->GetPosition().x : 0.0f;
    y = entity ? entity->GetPosition().y : 0.0f;
    angle = entity ? entity->GetOrientation() : 0.0f;
}

bool CGLEEEEntityProxy::SetPosition(float x, float y) {
    CLogicFPMode fpMode;
    CGLEEntity* entity = Entity();
    // A missing entity still counts as success; false is kept for refused coordinates.
    if (!entity)
        return true;
    // Written so that NaN is refused too.
    if (!(std::fabs(x) < PositionBound) || !(std::fabs(y) < PositionBound))
        return false;
    entity->SetPosition({x, y});
    return true;
}

bool CGLEEEEntityProxy::SetOrientation(float angle) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = Entity())
        entity->SetOrientation(angle);
    // True even when no entity was found, as in SetPosition.
    return true;
}

bool CGLEEEEntityProxy::SetScale(float scale) {
    if (CGLEEntity* entity = Entity())
        entity->SetScale(scale);
    return true;
}

}  // namespace EGL
