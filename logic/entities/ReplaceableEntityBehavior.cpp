/*
 * Puts an entity of another type in the place of one that is destroyed. The props supply the type,
 * OnEntityDestroyed makes the new entity from the dying one's position, orientation and player,
 * and an event handler can switch this off beforehand through isReplacementActive. That flag is in
 * the behaviour's field table, while the props pointer is not and has to be set through SetProps
 * before the destruction.
 */
#include "logic/entities/ReplaceableEntityBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <cmath>

namespace GGL {

namespace {

constexpr int32_t OrnamentCategory = 5;
// Neighbouring floats near 1.0 already differ by about 1e-7, so at coordinates of 1 and above this
// tolerance amounts to equality.
constexpr double SameSpot = 1e-10;

const QN::CPropsRegistration s_replaceableEntityBehaviorProps(CReplaceableEntityBehavior::ClassId,
                                                              CReplaceableEntityBehaviorProperties::ClassId);

}  // namespace

const QN::CFieldInfo* CReplaceableEntityBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(CReplaceableEntityBehaviorProperties, entityType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CReplaceableEntityBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("IsReplacementActive", QN_FIELD_OFFSET(CReplaceableEntityBehavior, isReplacementActive), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CReplaceableEntityBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    using Self = CReplaceableEntityBehavior;
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddEventHandler(EGL::EventId::BeforeReplace,
                                new EGL::TEventHandler<EGL::EventId::BeforeReplace, QN::CEvent, Self>(
                                    this, &Self::OnBeforePlayerChange));
}

// Props of another class leave m_props null, and OnEntityDestroyed then makes nothing.
void CReplaceableEntityBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CReplaceableEntityBehaviorProperties*>(props);
}

// Nothing in this class sets the flag back to true once the event has cleared it.
void CReplaceableEntityBehavior::OnBeforePlayerChange(QN::CEvent* /*event*/) {
    isReplacementActive = false;
}

bool CReplaceableEntityBehavior::StandsThere(uint32_t type, const EGL::C2DVector& position) {
    // Only the region holding the position is searched, which suffices because a match has to lie
    // on the same spot. Without a region array or a region the answer is false, so the caller goes
    // on to create the entity.
    const EGL::CRegionArray* regions = EGL::GetRegionArray();
    const EGL::CRegion* region = regions ? regions->GetRegion(regions->GetRegionIndexAt(position)) : nullptr;
    if (!region)
        return false;
    for (const EGL::CGLEEntity* other : region->GetList(OrnamentCategory)) {
        if (other && other->GetType() == type &&
            std::fabs(static_cast<double>(other->GetPosition().x) - position.x) <= SameSpot &&
            std::fabs(static_cast<double>(other->GetPosition().y) - position.y) <= SameSpot)
            return true;
    }
    return false;
}

void CReplaceableEntityBehavior::OnEntityDestroyed(bool quiet) {
    EGL::CGLEEntity* entity = GetEntity();
    EGL::CGLEGameLogic* world = entity ? entity->GetWorld() : nullptr;
    if (quiet || !isReplacementActive || !entity || !world || !m_props || m_props->entityType == 0)
        return;
    const uint32_t type = m_props->entityType;
    // The category looked up is that of the type to be made, not of the entity being destroyed.
    // For other categories, or a type without props, the duplicate test is skipped.
    const EGL::CGLEEntityProps* typeProps = EGL::GetEntityTypeProps(type);
    if (typeProps && typeProps->accessCategory == OrnamentCategory && StandsThere(type, entity->GetPosition()))
        return;
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = entity->GetPosition();
    creator.orientation = entity->GetOrientation();
    creator.playerId = entity->GetPlayer();
    world->CreateEntity(creator, true);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CReplaceableEntityBehaviorProperties);
QN_REGISTER_CLASS(GGL::CReplaceableEntityBehavior);
