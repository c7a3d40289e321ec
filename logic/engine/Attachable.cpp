/*
 * Keeps typed links between entities and effects, with one record at each end, and takes them
 * apart when an owner goes or is replaced. AttachEntity writes both records; the Detach methods
 * remove the far record first, then their own, and may send the event stored in it. DetachAll
 * dissolves incoming links before outgoing ones, while HandOverTo moves them all to a successor
 * without events. Because event handlers can change the lists or remove far ends, the loops start
 * again from the front and look far ends up by id each time.
 */
#include "logic/engine/Attachable.h"

#include "logic/engine/Effect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventPosting.h"
#include "logic/interfaces/EngineEvents.h"

#include <algorithm>
#include <vector>

namespace EGL {

namespace {

CGLEAttachableBase* EntityEnd(uint32_t entityId) {
    return AttachmentProxyOf(GetEntityByID(entityId));
}

}  // namespace

void GetAll(const CAttachmentMap& links, uint32_t type, std::vector<uint32_t>& ids) {
    const auto [first, last] = links.equal_range(type);
    for (auto it = first; it != last; ++it)
        ids.push_back(it->second.id);
}

void CGLEAttachableBase::AddLinkFromEntity(uint32_t type, uint32_t entityId, uint32_t eventId) {
    // The caches are also checked by list size, but removing one link and adding another leaves
    // the size as it was. The explicit reset covers that case.
    FromEntitiesChanged();
    m_fromEntities.insert({type, {entityId, eventId}});
}

void CGLEAttachableBase::AddLinkFromEffect(uint32_t type, uint32_t effectId, uint32_t eventId) {
    m_fromEffects.insert({type, {effectId, eventId}});
}

void CGLEAttachableBase::RemoveLinkFromEntity(uint32_t type, uint32_t entityId) {
    FromEntitiesChanged();
    RemoveFirst(m_fromEntities, type, entityId, nullptr);
}

void CGLEAttachableBase::RemoveLinkFromEffect(uint32_t type, uint32_t effectId) {
    RemoveFirst(m_fromEffects, type, effectId, nullptr);
}

// The far end drops its record of this owner first, without an event, and only then does the own
// record go. By the time the target handles the event, that pair of records is gone from both
// ends.
void CGLEAttachableBase::DetachEntity(uint32_t type, uint32_t entityId) {
    if (CGLEAttachableBase* far = EntityEnd(entityId)) {
        if (m_ownerIsEffect)
            far->RemoveLinkFromEffect(type, GetOwnerID());
        else
            far->RemoveLinkFromEntity(type, GetOwnerID());
    }
    // A copy is needed because the record is erased before its id and event are used.
    CAttachmentLink removed;
    if (RemoveFirst(m_toEntities, type, entityId, &removed) && m_notify)
        Notify(removed.id, removed.eventId);
    // The flag serves a single removal. It is cleared even if no link was found, so that it does
    // not carry over to a later call.
    m_notify = false;
}

// Works like DetachEntity, but the far end is looked up among the effects and told through
// NotifyEffect.
void CGLEAttachableBase::DetachEffect(uint32_t type, uint32_t effectId) {
    if (CGLEAttachableBase* far = EffectAttachmentProxyOf(effectId)) {
        if (m_ownerIsEffect)
            far->RemoveLinkFromEffect(type, GetOwnerID());
        else
            far->RemoveLinkFromEntity(type, GetOwnerID());
    }
    CAttachmentLink removed;
    if (RemoveFirst(m_toEffects, type, effectId, &removed) && m_notify)
        NotifyEffect(removed.id, removed.eventId);
    m_notify = false;
}

void CGLEAttachableBase::DetachEntity(uint32_t type, uint32_t entityId, bool sendEvent) {
    // The choice travels in the member, so the virtual overload without the parameter does the
    // work in both cases.
    m_notify = sendEvent;
    DetachEntity(type, entityId);
}

void CGLEAttachableBase::DetachEffect(uint32_t type, uint32_t effectId, bool sendEvent) {
    m_notify = sendEvent;
    DetachEffect(type, effectId);
}

namespace {

void ReplaceID(CAttachmentMap& links, uint32_t oldId, uint32_t newId) {
    for (auto& [type, link] : links) {
        // Only the id in the record changes. The type is the map's key, so the order of the links
        // stays the same.
        if (link.id == oldId)
            link.id = newId;
    }
}

// The distinct far ends of the lists, in list order.
std::vector<uint32_t> FarEnds(const CAttachmentMap& a, const CAttachmentMap& b) {
    // Collects into a list of its own, so the caller can change the links while it walks the ids.
    // Ids 7, 3, 7 in the first map and 3, 9 in the second give 7, 3, 9.
    std::vector<uint32_t> ids;
    for (const CAttachmentMap* links : {&a, &b}) {
        for (const auto& [type, link] : *links) {
            if (std::find(ids.begin(), ids.end(), link.id) == ids.end())
                ids.push_back(link.id);
        }
    }
    return ids;
}

}  // namespace

void CGLEAttachableBase::ReplaceEntityID(uint32_t oldId, uint32_t newId) {
    // The successor may be of another type: a count kept of the far ends goes.
    FromEntitiesChanged();
    ReplaceID(m_fromEntities, oldId, newId);
    ReplaceID(m_toEntities, oldId, newId);
}

void CGLEAttachableBase::HandOverTo(CGLEAttachableBase& successor) {
    const uint32_t oldId = GetOwnerID();
    const uint32_t newId = successor.GetOwnerID();
    if (&successor == this)
        return;
    if (!m_ownerIsEffect) {
        // One call per far end is enough, since ReplaceEntityID renames every matching link there.
        // When owner 12 hands over to 40, a far record {12, event} becomes {40, event}.
        for (uint32_t id : FarEnds(m_fromEntities, m_toEntities)) {
            if (CGLEAttachableBase* far = EntityEnd(id))
                far->ReplaceEntityID(oldId, newId);
        }
        for (uint32_t id : FarEnds(m_fromEffects, m_toEffects)) {
            if (CGLEAttachableBase* far = EffectAttachmentProxyOf(id))
                far->ReplaceEntityID(oldId, newId);
        }
    }
    FromEntitiesChanged();
    successor.FromEntitiesChanged();
    // The assignments replace whatever the successor listed before; they do not merge.
    successor.m_fromEntities = m_fromEntities;
    successor.m_fromEffects = m_fromEffects;
    successor.m_toEntities = m_toEntities;
    successor.m_toEffects = m_toEffects;
    // With its lists empty, a later DetachAll on this owner has no link to dissolve and no one to
    // tell.
    m_fromEntities.clear();
    m_fromEffects.clear();
    m_toEntities.clear();
    m_toEffects.clear();
}

bool CGLEAttachableBase::MayHaveLinkFromEntity(uint32_t type) const {
    if (m_fromEntities.empty())
        return false;
    // The summary is gathered again only when its size mark differs from the list, either after a
    // reset or because the list was filled directly.
    if (m_fromTypesSize != m_fromEntities.size()) {
        m_fromTypes = 0;
        for (const auto& [linkType, link] : m_fromEntities)
            m_fromTypes |= uint64_t{1} << (linkType % 64);
        m_fromTypesSize = m_fromEntities.size();
    }
    return (m_fromTypes >> (type % 64)) & 1;
}

namespace {

// Asked very often (path searches ask it of every unit they pass): one
// descent to the type, not the two of an equal range.
bool HasLink(const CAttachmentMap& links, uint32_t type, uint32_t id) {
    for (auto it = links.lower_bound(type); it != links.end() && it->first == type; ++it) {
        if (it->second.id == id)
            return true;
    }
    return false;
}

}  // namespace

bool CGLEAttachableBase::HasLinkToEntity(uint32_t type, uint32_t entityId) const {
    return HasLink(m_toEntities, type, entityId);
}

bool CGLEAttachableBase::HasLinkToEffect(uint32_t type, uint32_t effectId) const {
    return HasLink(m_toEffects, type, effectId);
}

void CGLEAttachableBase::AddLinkToEntity(uint32_t type, uint32_t entityId, uint32_t eventId) {
    m_toEntities.insert({type, {entityId, eventId}});
}

void CGLEAttachableBase::AddLinkToEffect(uint32_t type, uint32_t effectId, uint32_t eventId) {
    m_toEffects.insert({type, {effectId, eventId}});
}

// Removes a single record: of two links with the same type and id, the second stays. The record is
// copied out before the erase, which makes the iterator invalid.
bool CGLEAttachableBase::RemoveFirst(CAttachmentMap& links, uint32_t type, uint32_t id, CAttachmentLink* removed) {
    const auto [first, last] = links.equal_range(type);
    for (auto it = first; it != last; ++it) {
        if (it->second.id == id) {
            if (removed)
                *removed = it->second;
            links.erase(it);
            return true;
        }
    }
    return false;
}

void CGLEAttachableBase::NotifyEffect(uint32_t effectId, uint32_t eventId) {
    // Event id 0 marks a link whose far end wants no message.
    if (eventId == 0)
        return;
    // The owner's kind picks the event class, so an effect's id is not delivered as an entity's.
    if (m_ownerIsEffect) {
        CEvent1Effect event(eventId, GetOwnerID());
        PostEventToEffect(event, effectId);
    } else {
        CEvent1Entity event(eventId, GetOwnerID());
        PostEventToEffect(event, effectId);
    }
}

void CGLEAttachableBase::Notify(uint32_t entityId, uint32_t eventId) {
    if (eventId == 0)
        return;
    // The event goes straight to the entity object, so the entity has to be found first.
    CGLEEntity* entity = GetEntityByID(entityId);
    if (!entity)
        return;
    if (m_ownerIsEffect) {
        CEvent1Effect event(eventId, GetOwnerID());
        entity->DispatchEvent(event);
    } else {
        CEvent1Entity event(eventId, GetOwnerID());
        entity->DispatchEvent(event);
    }
}

void CGLEAttachableBase::DetachAll() {
    DetachFromEntities();
    DetachFromEffects();
    // Takes the front link afresh each round instead of keeping an iterator, because the detaching
    // and the event handlers can change the map.
    while (!m_toEntities.empty()) {
        const auto first = m_toEntities.begin();
        // Type and target are copied, since the record they come from is erased during the detach.
        const uint32_t type = first->first;
        const uint32_t target = first->second.id;
        // No far end is left to clean up or tell, so the record is simply dropped.
        if (!EntityEnd(target)) {
            m_toEntities.erase(first);
            continue;
        }
        // Has to be set in each round, because DetachEntity clears it at its end.
        m_notify = true;
        DetachEntity(type, target);
    }
    while (!m_toEffects.empty()) {
        const auto first = m_toEffects.begin();
        const uint32_t type = first->first;
        const uint32_t target = first->second.id;
        if (!EffectAttachmentProxyOf(target)) {
            m_toEffects.erase(first);
            continue;
        }
        m_notify = true;
        DetachEffect(type, target);
    }
}

void CGLEAttachableBase::DetachFromEntities() {
    FromEntitiesChanged();
    DetachFromAll(m_fromEntities, &EntityEnd, &CGLEAttachableBase::Notify);
}

void CGLEAttachableBase::DetachFromEffects() {
    DetachFromAll(m_fromEffects, &EffectAttachmentProxyOf, &CGLEAttachableBase::NotifyEffect);
}

// Empties one "from" list front first: tells each far end it still finds, then
// drops the far end's link back to this owner.
void CGLEAttachableBase::DetachFromAll(CAttachmentMap& links, CGLEAttachableBase* (*farEnd)(uint32_t),
                                       void (CGLEAttachableBase::*notify)(uint32_t, uint32_t)) {
    const uint32_t me = GetOwnerID();
    while (!links.empty()) {
        const auto first = links.begin();
        const uint32_t type = first->first;
        const CAttachmentLink link = first->second;
        // Erased before the event goes out, so a handler that changes this list finds the link
        // gone and leaves no iterator here dangling. The copy above keeps the id and event usable.
        links.erase(first);
        if (!farEnd(link.id))
            continue;
        (this->*notify)(link.id, link.eventId);
        // The far end may have vanished while it handled the event.
        CGLEAttachableBase* far = farEnd(link.id);
        if (!far)
            continue;
        // The handler may already have removed the far end's link to this owner, so it is detached
        // only if it still stands. The owner's kind decides which of the far end's outgoing lists
        // is asked.
        if (m_ownerIsEffect ? far->HasLinkToEffect(type, me) : far->HasLinkToEntity(type, me)) {
            if (m_ownerIsEffect)
                far->DetachEffect(type, me);
            else
                far->DetachEntity(type, me);
        }
    }
}

uint32_t CEntityAttachable::GetOwnerID() const {
    return m_owner.GetID();
}

void AttachEntity(CGLEAttachableBase* owner, uint32_t type, uint32_t targetId, uint32_t eventForTarget,
                  uint32_t eventForOwner) {
    CGLEAttachableBase* target = EntityEnd(targetId);
    // Both ends are checked before either is written, so a missing target does not leave a link
    // with one side.
    if (!owner || !target)
        return;
    // If entity 5 links to entity 9 with events 100 and 200, then 5 stores {9, 100} and 9 stores
    // {5, 200}.
    owner->AddLinkToEntity(type, targetId, eventForTarget);
    if (owner->IsOwnerEffect())
        target->AddLinkFromEffect(type, owner->GetOwnerID(), eventForOwner);
    else
        target->AddLinkFromEntity(type, owner->GetOwnerID(), eventForOwner);
}

CGLEAttachableBase* AttachmentProxyOf(CGLEEntity* entity) {
    return entity ? &entity->GetAttachable() : nullptr;
}

CGLEAttachableBase* EffectAttachmentProxyOf(uint32_t effectId) {
    CEffect* effect = GetEffectByIDChecked(effectId);
    return effect ? &effect->GetAttachable() : nullptr;
}

void AddLinkFromEntity(CGLEAttachableBase* part, uint32_t type, uint32_t entityId, uint32_t eventId) {
    if (part)
        part->AddLinkFromEntity(type, entityId, eventId);
}

void RemoveLinkFromEntity(CGLEAttachableBase* part, uint32_t type, uint32_t entityId) {
    if (part)
        part->RemoveLinkFromEntity(type, entityId);
}

void RemoveLinkFromEffect(CGLEAttachableBase* part, uint32_t type, uint32_t effectId) {
    if (part)
        part->RemoveLinkFromEffect(type, effectId);
}

void DetachEntity(CGLEAttachableBase* part, uint32_t type, uint32_t entityId) {
    // Uses the overload without sendEvent, so the part's own flag, as it stands, decides whether
    // the far end is told.
    if (part)
        part->DetachEntity(type, entityId);
}

void DetachEffect(CGLEAttachableBase* part, uint32_t type, uint32_t effectId) {
    if (part)
        part->DetachEffect(type, effectId);
}

bool HasLinkToEntity(const CGLEAttachableBase* part, uint32_t type, uint32_t entityId) {
    return part && part->HasLinkToEntity(type, entityId);
}

bool HasLinkToEffect(const CGLEAttachableBase* part, uint32_t type, uint32_t effectId) {
    return part && part->HasLinkToEffect(type, effectId);
}

// For an entity owner with id 12 this gives 12 and GetAttachedEffectID gives 0. A null part gives
// 0 from both.
uint32_t GetAttachedEntityID(const CGLEAttachableBase* part) {
    return part && !part->IsOwnerEffect() ? part->GetOwnerID() : 0;
}

uint32_t GetAttachedEffectID(const CGLEAttachableBase* part) {
    return part && part->IsOwnerEffect() ? part->GetOwnerID() : 0;
}

}  // namespace EGL
