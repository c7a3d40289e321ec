/*
 * Assigns serfs to the builder slots of a building and tracks them from approach to work. The slot
 * map holds slot index and serf id, while an attachment on the serf tells whether it is
 * approaching or working. A serf is first assigned, then reported as arrived, which exchanges one
 * attachment for the other. Removing a serf frees its slot only; releasing the builders ends the
 * attachments as well.
 */
#include "logic/entities/Building.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/PathFinder.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/SerfEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <vector>

// The builder slots: the places at which serfs stand while they build or
// repair, and which serf holds which.
namespace GGL {

bool CBuilding::IsSerfApproaching(uint32_t serfId) const {
    EGL::CGLEEntity* serf = EGL::GetEntityByID(serfId);
    return serf && EGL::HasLinkToEntity(&serf->GetAttachable(), ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE, m_id);
}

bool CBuilding::IsSerfAtConstructionSite(uint32_t serfId) const {
    EGL::CGLEEntity* serf = EGL::GetEntityByID(serfId);
    if (!serf)
        return false;
    // While a construction site exists the working serf is linked to the site, otherwise, as in a
    // repair, to the building itself.
    const CBuilding* site = GetConstructionSite();
    const uint32_t target = site ? site->GetID() : m_id;
    return EGL::HasLinkToEntity(&serf->GetAttachable(), ATTACHMENT_SERF_CONSTRUCTION_SITE, target);
}

bool CBuilding::HasSerfsWorkingAtSite() const {
    const CBuilding* site = GetConstructionSite();
    return site && !site->GetAttachedEntities(ATTACHMENT_SERF_CONSTRUCTION_SITE).empty();
}

bool CBuilding::IsSlotFree(int32_t index) const {
    return slots.slots.find(index) == slots.slots.end();
}

// Answers -1 when no slot is both free and reachable. With equal distances the lower index wins.
int32_t CBuilding::FindNearestFreeSlot(const EGL::C2DVector& position) {
    int32_t best = -1;
    float bestDistance = 3.4028235e38f;
    const int32_t count = GetNumberOfBuilderSlots();
    for (int32_t index = 0; index < count; ++index) {
        if (!IsSlotFree(index))
            continue;
        const EGL::C2DVector slot = GetBuilderSlotPosition(index);
        const float distance = slot.DistanceSquared(position);
        // The path search runs only for a slot nearer than the best so far: with squared distances
        // 900, 400 and 1600 and paths to the first two, the third is never searched.
        if (distance < bestDistance && EGL::GetPathLength(position, slot).found) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

void CBuilding::AssignSerfToSlot(uint32_t serfId, int32_t index) {
    if (serfId == 0 || !IsSlotFree(index))
        return;
    EGL::CGLEEntity* serf = EGL::GetEntityByID(serfId);
    if (!serf)
        return;
    // Reserved already on assignment, so no second serf is sent to the slot while the first is
    // walking.
    slots.slots[index] = static_cast<int32_t>(serfId);
    EGL::AttachEntity(&serf->GetAttachable(), ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE, m_id,
                      SerfEvents::SerfLeftBuilding, WorkerEvents::WorkplaceLost);
}

void CBuilding::SerfArrivedAtSlot(uint32_t serfId, int32_t index) {
    if (serfId == 0 || slots.slots[index] != static_cast<int32_t>(serfId))
        return;
    EGL::CGLEEntity* serf = EGL::GetEntityByID(serfId);
    if (!serf)
        return;
    // The approach link is dropped before the work link is made, so the serf does not count as
    // both.
    serf->GetAttachable().DetachEntity(ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE, m_id, false);
    EGL::AttachEntity(&serf->GetAttachable(), ATTACHMENT_SERF_CONSTRUCTION_SITE, m_id, SerfEvents::SerfLeftBuilding,
                      WorkerEvents::WorkplaceLost);
}

void CBuilding::RemoveSerfFromSlot(uint32_t serfId) {
    for (auto it = slots.slots.begin(); it != slots.slots.end(); ++it) {
        if (it->second == static_cast<int32_t>(serfId)) {
            // Erasing invalidates the iterator, so the loop must end here.
            slots.slots.erase(it);
            return;
        }
    }
}

void CBuilding::ReleaseBuilders() {
    for (uint32_t type : {static_cast<uint32_t>(ATTACHMENT_SERF_CONSTRUCTION_SITE),
                          static_cast<uint32_t>(ATTACHMENT_APPROACHING_SERF_CONSTRUCTION_SITE)}) {
        for (uint32_t id : GetAttachedEntities(type)) {
            if (EGL::CGLEEntity* serf = EGL::GetEntityByID(id)) {
                // The event goes out before the link is cut, so the serf can still find the
                // building while handling it.
                EGL::CEvent1Entity released(WorkerEvents::WorkplaceLost, m_id);
                serf->DispatchEvent(released);
                serf->GetAttachable().DetachEntity(type, m_id, false);
            } else {
                // No serf is left to detach from its side, so the link is removed from the
                // building's side.
                GetAttachable().RemoveLinkFromEntity(type, id);
            }
        }
    }
    slots.slots.clear();
}

}  // namespace GGL
