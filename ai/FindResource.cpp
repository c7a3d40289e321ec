/*
 * Finds the nearest resource of a kind for serfs to work, passing over those that already have
 * enough of them. Wood goes to a provider search of its own; other kinds are found by walking the
 * entities of the matching type and comparing squared distances.
 */
#include "ai/FindResource.h"

#include "ai/EntityKinds.h"
#include "ai/LogicQueries.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/entities/AttachmentTypes.h"

#include <cmath>

namespace GAI {

int32_t CountExtractingSerfs(uint32_t entityId) {
    EGL::CGLEEntity* entity = entityId ? EGL::GetEntityByID(entityId) : nullptr;
    if (!entity)
        return 0;
    int32_t serfs = 0;
    for (const auto& link : entity->GetAttachable().LinksFromEntities()) {
        if (link.first == GGL::ATTACHMENT_SERF_RESOURCE)
            ++serfs;
    }
    return serfs;
}

uint32_t FindResource(float x, float y, int32_t kind, float radius) {
    const int32_t type = GetTypeOfKind(kind);
    // Must come before the type check and the loop, as wood ignores the radius and the serf limit
    // used there.
    if (kind == KindWood)
        return FindResourceProvider(x, y, type, 0);
    if (type <= 0 || !EGL::GetEntityManager())
        return 0;
    // Cells become world units, 100 to a cell, after the fraction is cut: x 12.7 gives 1200.
    const float cellX = std::trunc(x) * 100.0f;
    const float cellY = std::trunc(y) * 100.0f;
    const float r = std::trunc(radius);
    // Squared world units, so no root is needed: radius 5 gives 250000, which is 500 squared. A
    // radius below 1 is cut to 0 and so means no limit.
    float limit = r * r * 10000.0f;
    uint32_t nearest = 0;
    EGL::CEntityTypesPredicate ofType({static_cast<uint32_t>(type)});
    EGL::CGLEEntityIterator entities(&ofType);
    while (entities.Next()) {
        const uint32_t id = entities.Current();
        if (CountExtractingSerfs(id) >= MaxSerfsPerResource)
            continue;
        const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        const float dx = entity->GetPosition().x - cellX;
        const float dy = entity->GetPosition().y - cellY;
        const float d = dx * dx + dy * dy;
        // Without a radius the first one found sets the limit.
        if (d < limit || (limit == 0.0f && nearest == 0)) {
            nearest = id;
            // Shrinks with each hit, so later ones must be strictly nearer and a tie keeps the
            // earlier one.
            limit = d;
        }
    }
    return nearest;
}

}  // namespace GAI
