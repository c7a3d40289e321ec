#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CResourceDoodadProperties;

// Where units stand to work a resource: a spot on the resource's circle (an
// angle) or line (a fraction of the way), in the resource's own frame. A
// finder looks for a spot away from the units already at the resource
// (linked under ATTACHMENT_SERF_RESOURCE, each answering its own spot to
// query 0x14007) on ground the newcomer can reach. A negative spot means none.
class CPositionAtResourceFinder {
public:
    explicit CPositionAtResourceFinder(EGL::CGLEEntity* resource) : m_resource(resource) {}
    virtual ~CPositionAtResourceFinder() = default;
    CPositionAtResourceFinder(const CPositionAtResourceFinder&) = delete;
    CPositionAtResourceFinder& operator=(const CPositionAtResourceFinder&) = delete;

    virtual float FindFreeParameter(EGL::CGLEEntity& unit) = 0;
    // The spot in the resource's frame; (-100, -100) for a negative one.
    virtual EGL::C2DVector GetLocalPosition(float parameter) const = 0;
    // The spot turned by the resource's orientation and added to its
    // position; (-100, -100) for a negative one.
    virtual EGL::C2DVector GetPositionAt(float parameter);
    // In the world, walkable, and in the sector of the reference entity.
    bool IsPositionFree(float parameter, EGL::CGLEEntity& reference);

    // The finder of a resource entity: circular when the shape's "Radius" is
    // above 0, else linear when "LineStart" and "LineEnd" differ; null
    // without a shape. The installed factory answers instead when one is set.
    static std::unique_ptr<CPositionAtResourceFinder> Create(uint32_t resourceId);
    // The shape props of an entity: its own type's when it is a resource
    // doodad, else those of its "ResourceEntity" type; null without.
    static const CResourceDoodadProperties* GetShapeProps(EGL::CGLEEntity& entity);
    static bool HasResourceShape(uint32_t entityId);

protected:
    static constexpr float Coincidence = 1e-08f;
    EGL::CGLEEntity* GetResource() const { return m_resource; }
    struct STakenSpot {
        uint32_t unitId = 0;
        float parameter = 0.0f;
    };
    // The spots of the units already at the resource, in link order. The
    // vector is shared scratch, valid until the next call.
    const std::vector<STakenSpot>& CollectTakenSpots() const;

private:
    EGL::CGLEEntity* m_resource;
};

using ResourceFinderFactory = std::unique_ptr<CPositionAtResourceFinder> (*)(uint32_t resourceId);
// Lets tests put their own finders in; null restores the game's.
void SetResourceFinderFactory(ResourceFinderFactory factory);

}  // namespace GGL
