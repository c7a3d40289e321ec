/*
 * Finds out where a unit can stand to work a resource. Create reads the shape from the resource's
 * type and picks a circular or a linear finder, whose search for a free spot can rely on two
 * helpers here: CollectTakenSpots, which asks the units already linked to the resource for their
 * spots, and IsPositionFree, which tests the ground. The chosen spot is a single number that
 * GetPositionAt turns into a world position.
 */
#include "logic/entities/ResourcePositionFinder.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/PositionAtCircularResourceFinder.h"
#include "logic/entities/PositionAtLinearResourceFinder.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/SerfEventIds.h"

#include <cmath>

namespace GGL {

namespace {

constexpr uint8_t WalkMask = 1;
// Line ends closer than this on both axes count as one point, which gives no line to stand along.
constexpr float SameLineEnds = 1e-10f;

ResourceFinderFactory s_factory = nullptr;

const EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

}  // namespace

const CResourceDoodadProperties* CPositionAtResourceFinder::GetShapeProps(EGL::CGLEEntity& entity) {
    if (const CResourceDoodad* doodad = CResourceDoodad::FromEntity(&entity))
        return doodad->GetProps();
    const CEntityProperties* nature = GetEntityPropertiesOfType(entity.GetType());
    // Something like a tree has no shape of its own; it borrows that of the pile type it turns
    // into, so a spot can be looked for before the pile exists.
    if (!nature || nature->resourceEntity == 0)
        return nullptr;
    return dynamic_cast<const CResourceDoodadProperties*>(EGL::GetEntityTypeProps(nature->resourceEntity));
}

bool CPositionAtResourceFinder::HasResourceShape(uint32_t entityId) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(entityId);
    if (!entity)
        return false;
    if (CResourceDoodad::FromEntity(entity))
        return true;
    const CEntityProperties* nature = GetEntityPropertiesOfType(entity->GetType());
    return nature && nature->resourceEntity != 0;
}

std::unique_ptr<CPositionAtResourceFinder> CPositionAtResourceFinder::Create(uint32_t resourceId) {
    if (s_factory)
        return s_factory(resourceId);
    EGL::CGLEEntity* resource = EGL::GetEntityByID(resourceId);
    const CResourceDoodadProperties* shape = resource ? GetShapeProps(*resource) : nullptr;
    if (!shape)
        return nullptr;
    // The circle wins when a type has both a radius and a line.
    if (shape->radius > 0.0f)
        return std::make_unique<CPositionAtCircularResourceFinder>(resource, shape->radius, shape->center);
    // A difference on one axis is enough: ends (0, 0) and (0, 300) make a line.
    if (std::fabs(shape->lineStart.x - shape->lineEnd.x) >= SameLineEnds ||
        std::fabs(shape->lineStart.y - shape->lineEnd.y) >= SameLineEnds)
        return std::make_unique<CPositionAtLinearResourceFinder>(resource, shape->lineStart, shape->lineEnd);
    return nullptr;
}

EGL::C2DVector CPositionAtResourceFinder::GetPositionAt(float parameter) {
    if (parameter < 0.0f || !m_resource)
        return {-100.0f, -100.0f};
    EGL::C2DVector local = GetLocalPosition(parameter);
    // The turn has to come before the shift, because the spot is given relative to the resource's
    // own origin.
    local.Rotate(m_resource->GetOrientation());
    const EGL::C2DVector& at = m_resource->GetPosition();
    return {at.x + local.x, at.y + local.y};
}

bool CPositionAtResourceFinder::IsPositionFree(float parameter, EGL::CGLEEntity& reference) {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return false;
    const EGL::C2DVector at = GetPositionAt(parameter);
    // The world test comes first so that blocking and sector are asked only for positions inside
    // the world.
    return landscape->IsInWorld(at) && !landscape->IsPositionBlocked(at, WalkMask) &&
           static_cast<int32_t>(landscape->GetSectorAt(at)) == reference.GetSector();
}

const std::vector<CPositionAtResourceFinder::STakenSpot>& CPositionAtResourceFinder::CollectTakenSpots() const {
    // Shared by every search of the logic thread: no allocation once grown.
    static std::vector<STakenSpot> spots;
    spots.clear();
    if (!m_resource)
        return spots;
    const EGL::CAttachmentMap& links = m_resource->GetAttachable().LinksFromEntities();
    const auto range = links.equal_range(ATTACHMENT_SERF_RESOURCE.GetFixedID());
    for (auto it = range.first; it != range.second; ++it) {
        EGL::CGLEEntity* unit = EGL::GetEntityByID(it->second.id);
        if (!unit)
            continue;
        // Each unit reports its own spot. A serf answers -1 until it has picked one, so the list
        // can hold negative entries.
        EGL::CEventGetValueFloat query(SerfEvents::QueryResourceSlot);
        unit->DispatchEvent(query);
        spots.push_back({unit->GetID(), query.GetValue()});
    }
    return spots;
}

void SetResourceFinderFactory(ResourceFinderFactory factory) {
    s_factory = factory;
}

}  // namespace GGL
