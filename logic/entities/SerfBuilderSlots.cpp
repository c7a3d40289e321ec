/*
 * Moves a serf through a building's builder slots and picks the building where it can be
 * converted. A slot is first reserved with an approach link; on arrival the slot's record is
 * checked and that link is swapped for a working one, so assignment has to come first. The
 * building search is independent of the slots and changes nothing.
 */
#include "logic/entities/SerfBuilderSlots.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <limits>
#include <vector>

namespace GGL {

void AssignSerfToSlot(CBuilding& building, uint32_t serfId, int32_t index) {
    EGL::CGLEEntity* serf = EGL::GetEntityByID(serfId);
    // An index already present in the slot map counts as taken, so a second serf can't displace
    // the first.
    if (serfId == 0 || !serf || building.slots.slots.count(index) != 0)
        return;
    building.slots.slots[index] = static_cast<int32_t>(serfId);
    EGL::AttachEntity(&serf->GetAttachable(), ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE, building.GetID(),
                      SerfEvents::SerfLeftBuilding, WorkerEvents::WorkplaceLost);
}

void SerfArrivedAtSlot(CBuilding& building, uint32_t serfId, int32_t index) {
    EGL::CGLEEntity* serf = EGL::GetEntityByID(serfId);
    if (serfId == 0 || building.slots.slots[index] != static_cast<int32_t>(serfId) || !serf)
        return;
    // The approach link goes before the working link is made, so the serf doesn't hold both to
    // this building.
    serf->GetAttachable().DetachEntity(ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE, building.GetID(), false);
    EGL::AttachEntity(&serf->GetAttachable(), ATTACHMENT_SERF_CONSTRUCTION_SITE, building.GetID(),
                      SerfEvents::SerfLeftBuilding, WorkerEvents::WorkplaceLost);
}

CBuilding* FindSerfConversionBuilding(EGL::CGLEEntity& serf) {
    std::vector<uint32_t> types;
    EGL::GetEntityTypesOfCategory(CategorySerfConversionBuilding, types);
    if (types.empty())
        return nullptr;
    const int32_t sector = serf.GetSector();
    EGL::CPlayerEntityIterator buildings(serf.GetPlayer(), types);
    EGL::CGLEEntity* first = nullptr;
    EGL::CGLEEntity* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    while (buildings.Next()) {
        EGL::CGLEEntity* entity = buildings.Current();
        if (!first)
            first = entity;
        auto* building = dynamic_cast<CBuilding*>(entity);
        // A serf in sector 0 matches no building and so ends with the fallback.
        if (sector == 0 || !building || building->GetSector() != sector)
            continue;
        const EGL::C2DVector d = building->GetPosition() - serf.GetPosition();
        // Squared distance is enough for comparing: an offset of (3, 4) gives 25, with no root
        // taken. On a tie the earlier building stays.
        const float distance = d.x * d.x + d.y * d.y;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = building;
        }
    }
    return dynamic_cast<CBuilding*>(best ? best : first);
}

}  // namespace GGL
