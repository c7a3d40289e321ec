#pragma once

#include "core/FieldTable.h"
#include "logic/engine/AttachmentMap.h"

#include <cstdint>
#include <vector>

namespace EGL {

class CGLEEntity;

// The id of the first link of the type (the first made); 0 when there is none.
// Inline: asked tens of thousands of times a turn, mostly of short lists.
inline uint32_t GetFirst(const CAttachmentMap& links, uint32_t type) {
    const auto found = links.find(type);
    return found != links.end() ? found->second.id : 0;
}
// The number of links of the type.
inline uint32_t Count(const CAttachmentMap& links, uint32_t type) {
    return static_cast<uint32_t>(links.count(type));
}
// Appends the ids of every link of the type to `ids`, in the order they were made.
void GetAll(const CAttachmentMap& links, uint32_t type, std::vector<uint32_t>& ids);

// The attachments of one entity or effect: typed links stored on both ends.
// A link made by A to B with the events (eA, eB) is {B, eA} in A's links to
// entities and {A, eB} in B's links from entities: B gets eA with A's id when
// A goes, A gets eB with B's id when B goes. Far ends are looked up by id on
// every use, so a vanished end is skipped and never told. Removing a link that
// is not there does nothing.
class CGLEAttachableBase {
public:
    explicit CGLEAttachableBase(bool ownerIsEffect) : m_ownerIsEffect(ownerIsEffect) {}
    virtual ~CGLEAttachableBase() = default;
    CGLEAttachableBase(const CGLEAttachableBase&) = delete;
    CGLEAttachableBase& operator=(const CGLEAttachableBase&) = delete;

    virtual void AddLinkFromEntity(uint32_t type, uint32_t entityId, uint32_t eventId);
    virtual void AddLinkFromEffect(uint32_t type, uint32_t effectId, uint32_t eventId);
    // Removes the first matching link from that end; no event.
    virtual void RemoveLinkFromEntity(uint32_t type, uint32_t entityId);
    virtual void RemoveLinkFromEffect(uint32_t type, uint32_t effectId);
    // Removes my link to the entity at both ends; while the owner is being
    // destroyed the entity gets the link's event.
    virtual void DetachEntity(uint32_t type, uint32_t entityId);
    virtual void DetachEffect(uint32_t type, uint32_t effectId);
    // Removes my link to the entity at both ends; with sendEvent the entity
    // gets the link's event (when it still exists and the link has one).
    void DetachEntity(uint32_t type, uint32_t entityId, bool sendEvent);
    void DetachEffect(uint32_t type, uint32_t effectId, bool sendEvent);
    virtual bool HasLinkToEntity(uint32_t type, uint32_t entityId) const;
    virtual bool HasLinkToEffect(uint32_t type, uint32_t effectId) const;

    // The owner's id (entity or effect).
    virtual uint32_t GetOwnerID() const = 0;
    bool IsOwnerEffect() const { return m_ownerIsEffect; }

    // My side of a new link to an entity or an effect (AttachEntity makes both sides).
    void AddLinkToEntity(uint32_t type, uint32_t entityId, uint32_t eventId);
    void AddLinkToEffect(uint32_t type, uint32_t effectId, uint32_t eventId);
    // Dissolves every link when the owner is destroyed; each surviving far end
    // is told once per link, by the event stored for it.
    void DetachAll();
    // Gives every link to the owner that replaces this one (the entity
    // `successorId` with the links `successor`): the far ends name the
    // successor instead of this owner, the successor's lists become copies of
    // these, and these are emptied without events.
    void HandOverTo(CGLEAttachableBase& successor);
    // Every link to or from the entity `oldId`, of every type, names `newId` instead.
    void ReplaceEntityID(uint32_t oldId, uint32_t newId);

    const CAttachmentMap& LinksFromEntities() const { return m_fromEntities; }
    // False when no entity links to the owner under the type; true when one
    // may (types that share a bit of the summary answer alike). Asked every
    // turn by every unit, it reads no link once the summary is gathered.
    bool MayHaveLinkFromEntity(uint32_t type) const;
    // A count the caller works out from the links from entities, kept until
    // they change or another key is asked: `count(links)` may read only the
    // links and what stays as it is while they stand (a far end drops its
    // link when it goes, and an entity keeps its type). One count is kept.
    template <class Count>
    uint32_t CountFromEntities(uint32_t key, Count count) const {
        if (m_countSize != m_fromEntities.size() || m_countKey != key) {
            m_count = count(m_fromEntities);
            m_countKey = key;
            m_countSize = m_fromEntities.size();
        }
        return m_count;
    }
    const CAttachmentMap& LinksFromEffects() const { return m_fromEffects; }
    const CAttachmentMap& LinksToEntities() const { return m_toEntities; }
    const CAttachmentMap& LinksToEffects() const { return m_toEffects; }

    // "SendEvent", then the four link lists "ObserverEntities", "ObserverEffects",
    // "ObservedEntities", "ObservedEffects", each a record whose "Items" are
    // {"AttachmentType", "AttachmentInfo": {"ID", "EventID"}}; saved with the owner.
    static const QN::CFieldInfo* GetFieldTable();

private:
    // Removes the first link of the type to the id; false when there is none.
    static bool RemoveFirst(CAttachmentMap& links, uint32_t type, uint32_t id, CAttachmentLink* removed);
    // Tells the entity far end of a removed link, when it still exists.
    void Notify(uint32_t entityId, uint32_t eventId);
    // The same for an effect far end.
    void NotifyEffect(uint32_t effectId, uint32_t eventId);
    void DetachFromEntities();
    void DetachFromEffects();
    void DetachFromAll(CAttachmentMap& links, CGLEAttachableBase* (*farEnd)(uint32_t),
                       void (CGLEAttachableBase::*notify)(uint32_t, uint32_t));

    // Declared first: the binary stream writes members in the order of their places.
    bool m_notify = false;  // "SendEvent": the next removal of a link of mine tells its far end
    CAttachmentMap m_fromEntities;
    // The types among m_fromEntities, bit type % 64, gathered while that
    // list had m_fromTypesSize links. Changes here reset the size; the loader
    // fills the list directly, which changes its size. Kept right after the
    // list's own size, which is read with them every turn (unsaved, so their
    // place changes no stream).
    static constexpr size_t TypesNotGathered = ~size_t{0};
    void FromEntitiesChanged() {
        m_fromTypesSize = TypesNotGathered;
        m_countSize = TypesNotGathered;
    }
    mutable uint64_t m_fromTypes = 0;
    mutable size_t m_fromTypesSize = 0;
    // CountFromEntities' count, gathered while m_fromEntities had m_countSize
    // links; reset like the types.
    mutable size_t m_countSize = TypesNotGathered;
    mutable uint32_t m_countKey = 0;
    mutable uint32_t m_count = 0;
    CAttachmentMap m_fromEffects;
    CAttachmentMap m_toEntities;
    CAttachmentMap m_toEffects;
    bool m_ownerIsEffect;
};

// The attachable part of an entity.
class CEntityAttachable final : public CGLEAttachableBase {
public:
    explicit CEntityAttachable(const CGLEEntity& owner) : CGLEAttachableBase(false), m_owner(owner) {}
    uint32_t GetOwnerID() const override;

private:
    const CGLEEntity& m_owner;
};

// Links the owner to an existing target entity: {target, eventForTarget} on
// the owner's side, {owner, eventForOwner} on the target's. Nothing when the
// target does not exist.
void AttachEntity(CGLEAttachableBase* owner, uint32_t type, uint32_t targetId, uint32_t eventForTarget,
                  uint32_t eventForOwner);
// The attachable part of an entity; null for null.
CGLEAttachableBase* AttachmentProxyOf(CGLEEntity* entity);
// The attachable part of a live effect; null until the effect store exists.
CGLEAttachableBase* EffectAttachmentProxyOf(uint32_t effectId);
// The part's operations for callers holding a part that may be null (nothing, or false, then).
void AddLinkFromEntity(CGLEAttachableBase* part, uint32_t type, uint32_t entityId, uint32_t eventId);
void RemoveLinkFromEntity(CGLEAttachableBase* part, uint32_t type, uint32_t entityId);
void RemoveLinkFromEffect(CGLEAttachableBase* part, uint32_t type, uint32_t effectId);
void DetachEntity(CGLEAttachableBase* part, uint32_t type, uint32_t entityId);
void DetachEffect(CGLEAttachableBase* part, uint32_t type, uint32_t effectId);
bool HasLinkToEntity(const CGLEAttachableBase* part, uint32_t type, uint32_t entityId);
bool HasLinkToEffect(const CGLEAttachableBase* part, uint32_t type, uint32_t effectId);
// The owner's id when it is an entity (or an effect), else 0.
uint32_t GetAttachedEntityID(const CGLEAttachableBase* part);
uint32_t GetAttachedEffectID(const CGLEAttachableBase* part);

}  // namespace EGL
