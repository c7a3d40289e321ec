/*
 * Limits how many entities may be attached to this one under each attachment type, and lets each
 * type be switched on and off. The limits and flags sit in a list sorted by type, filled from the
 * props or from a save; the number of links is counted from the entity's attachments each time, so
 * no counter can drift. Events are the way in: some ask, some attach or detach, and some change a
 * limit or flag. Lowering a limit or deactivating a type goes on to SendSurplusAway, which
 * detaches whatever no longer fits.
 */
#include "logic/entities/LimitedAttachmentBehavior.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/AttachmentEventIds.h"

#include <algorithm>

namespace GGL {

// Works out its values from the owner at each call and stores none. It holds a reference, so it
// must not be used after the behaviour is gone.
class CLimitedAttachmentBehavior::CSlot final : public ILimitedAttachmentSlot {
public:
    explicit CSlot(const CLimitedAttachmentBehavior& owner) : m_owner(owner) {}
    void GetArgs(SSlotArgsLimitedAttachment* args) override {
        if (args)
            *args = m_owner.GetSlotArgs();
    }

private:
    const CLimitedAttachmentBehavior& m_owner;
};

const QN::CFieldInfo* CLimitedAttachmentBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using Record = SAttachment;
    // The props name the type as text; SetProps turns it into an id. The running behaviour's own
    // table stores the id as a number.
    static const CFieldInfo record[] = {
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(Record, type), sizeof(std::string), &QN::StdStringFieldHandler),
        CFieldInfo::Member("Limit", QN_FIELD_OFFSET(Record, limit), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("IsActive", QN_FIELD_OFFSET(Record, isActive), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Embedded("Attachment", QN_FIELD_OFFSET(CLimitedAttachmentBehaviorProperties, attachments),
                             sizeof(Record), record, QN::GetVectorListHandler<Record>()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CLimitedAttachmentBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo info[] = {
        CFieldInfo::Member("Limit", QN_FIELD_OFFSET(SAttachmentInfo, limit), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("IsActive", QN_FIELD_OFFSET(SAttachmentInfo, isActive), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo entry[] = {
        CFieldInfo::Member("AttachmentType", QN_FIELD_OFFSET(SEntry, type), 4, &QN::IntFieldHandler),
        CFieldInfo::Embedded("AttachmentInfo", QN_FIELD_OFFSET(SEntry, info), sizeof(SAttachmentInfo), info),
        CFieldInfo::End(),
    };
    // Saves the list itself, so limits and flags changed during play survive loading. Three tables
    // nest here: the list, its entry and the entry's info.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("AttachmentMap", QN_FIELD_OFFSET(CLimitedAttachmentBehavior, attachmentMap),
                             sizeof(SEntry), entry, QN::GetVectorListHandler<SEntry>()),
        CFieldInfo::End(),
    };
    return table;
}

CLimitedAttachmentBehavior::CLimitedAttachmentBehavior() : m_slot(std::make_unique<CSlot>(*this)) {}

CLimitedAttachmentBehavior::~CLimitedAttachmentBehavior() = default;

void CLimitedAttachmentBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CLimitedAttachmentBehavior;
    entity->AddEventHandler(AttachmentEvents::Attach,
                            new EGL::TEventHandler<AttachmentEvents::Attach, QN::CEvent, Self>(this, &Self::OnAttach));
    entity->AddEventHandler(AttachmentEvents::Detach,
                            new EGL::TEventHandler<AttachmentEvents::Detach, QN::CEvent, Self>(this, &Self::OnDetach));
    entity->AddEventHandler(
        AttachmentEvents::CanTakeOneMore,
        new EGL::TEventHandler<AttachmentEvents::CanTakeOneMore, QN::CEvent, Self>(this, &Self::OnCanTakeOneMore));
    entity->AddEventHandler(
        AttachmentEvents::IsActive,
        new EGL::TEventHandler<AttachmentEvents::IsActive, QN::CEvent, Self>(this, &Self::OnIsActive));
    entity->AddEventHandler(
        AttachmentEvents::SetLimit,
        new EGL::TEventHandler<AttachmentEvents::SetLimit, QN::CEvent, Self>(this, &Self::OnSetLimit));
    entity->AddEventHandler(
        AttachmentEvents::GetLimit,
        new EGL::TEventHandler<AttachmentEvents::GetLimit, QN::CEvent, Self>(this, &Self::OnGetLimit));
    entity->AddEventHandler(
        AttachmentEvents::GetFreePlaces,
        new EGL::TEventHandler<AttachmentEvents::GetFreePlaces, QN::CEvent, Self>(this, &Self::OnGetFreePlaces));
    entity->AddEventHandler(
        AttachmentEvents::Activate,
        new EGL::TEventHandler<AttachmentEvents::Activate, QN::CEvent, Self>(this, &Self::OnActivate));
    entity->AddEventHandler(
        AttachmentEvents::Deactivate,
        new EGL::TEventHandler<AttachmentEvents::Deactivate, QN::CEvent, Self>(this, &Self::OnDeactivate));
    // The entity gets a plain pointer; the slot still belongs to this behaviour.
    entity->SetBehaviorSlot(m_slot.get(), slotIndex);
}

// Starts afresh from the props: entries changed or added during play are dropped. Loading goes
// through SetPropsAfterLoad alone, which keeps the list that was read.
void CLimitedAttachmentBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    SetPropsAfterLoad(props);
    attachmentMap.clear();
    if (!m_props)
        return;
    QN::IIDManager* names = GetAttachmentTypeIDManager();
    for (const auto& record : m_props->attachments) {
        const uint32_t type = names ? names->GetIDByName(record.type.c_str()) : 0;
        if (type == 0)
            continue;  // an unknown name limits nothing
        // Enter hands back an existing entry, so when the props name a type twice the later record
        // wins.
        Enter(type).info = {record.limit, record.isActive};
    }
}

// Find and Enter search by halves and need the list sorted with each type once. The stable sort
// keeps equal types in their read order, so that unique retains the earliest: types 21, 5, 21
// become 5 and the first 21.
void CLimitedAttachmentBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CLimitedAttachmentBehaviorProperties*>(props);
    // A damaged save may repeat or disorder types: the first of each is kept, in order.
    std::stable_sort(attachmentMap.begin(), attachmentMap.end(),
                     [](const SEntry& a, const SEntry& b) { return a.type < b.type; });
    attachmentMap.erase(std::unique(attachmentMap.begin(), attachmentMap.end(),
                                    [](const SEntry& a, const SEntry& b) { return a.type == b.type; }),
                        attachmentMap.end());
}

// Null when the type is not listed. The pointer leads into the list, so it must not be kept across
// a call to Enter, which may move the entries.
CLimitedAttachmentBehavior::SEntry* CLimitedAttachmentBehavior::Find(uint32_t type) {
    auto it = std::lower_bound(attachmentMap.begin(), attachmentMap.end(), type,
                               [](const SEntry& e, uint32_t t) { return e.type < t; });
    return it != attachmentMap.end() && it->type == type ? &*it : nullptr;
}

const CLimitedAttachmentBehavior::SEntry* CLimitedAttachmentBehavior::Find(uint32_t type) const {
    return const_cast<CLimitedAttachmentBehavior*>(this)->Find(type);
}

CLimitedAttachmentBehavior::SEntry& CLimitedAttachmentBehavior::Enter(uint32_t type) {
    if (SEntry* entry = Find(type))
        return *entry;
    // Inserting at the lower bound keeps the order without another sort: type 9 goes between 5 and
    // 21.
    auto it = std::lower_bound(attachmentMap.begin(), attachmentMap.end(), type,
                               [](const SEntry& e, uint32_t t) { return e.type < t; });
    return *attachmentMap.insert(it, SEntry{type, {}});
}

// Counts the links other entities hold to this one, whether they were made through OnAttach or
// directly. Without an entity the count is 0.
int32_t CLimitedAttachmentBehavior::GetCount(uint32_t type) const {
    const EGL::CGLEEntity* entity = GetEntity();
    return entity ? static_cast<int32_t>(EGL::Count(
                        const_cast<EGL::CGLEEntity*>(entity)->GetAttachable().LinksFromEntities(), type))
                  : 0;
}

// An unlisted type takes nobody, and neither does an inactive one. With limit 3, a count of 2
// still leaves room and a count of 3 does not.
bool CLimitedAttachmentBehavior::CanTakeOneMore(uint32_t type) const {
    const SEntry* entry = Find(type);
    return entry && entry->info.isActive && GetCount(type) < entry->info.limit;
}

// Reports one type alone: the front of the sorted list, which is the one with the lowest id.
SSlotArgsLimitedAttachment CLimitedAttachmentBehavior::GetSlotArgs() const {
    if (attachmentMap.empty())
        return {};
    return {GetCount(attachmentMap.front().type), attachmentMap.front().info.limit};
}

// Brings the links of a type down to what its entry now allows. Callers change the entry first, as
// the new limit and flag are read here.
void CLimitedAttachmentBehavior::SendSurplusAway(uint32_t type) {
    const SEntry* entry = Find(type);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entry || !entity)
        return;
    // An inactive type allows none. The number is taken before any event goes out, so a handler
    // that adds an entry to the list cannot upset the loop.
    const int32_t allowed = entry->info.isActive ? entry->info.limit : 0;
    // Copies of the links are needed: detaching changes the container, and the event id is still
    // read after the link is gone.
    std::vector<EGL::CAttachmentLink> links;
    const auto range = entity->GetAttachable().LinksFromEntities().equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        links.push_back(it->second);
    // A negative limit counts as 0; cast to size_t unchanged it would become a huge number and
    // nobody would be sent away.
    const size_t keep = static_cast<size_t>(std::max(allowed, 0));
    // The attached entity made the link: it drops it, and learns of it by the
    // event this entity's side holds for it.
    for (size_t index = links.size(); index > keep; --index) {
        // The walk runs from the back, so the links first in the container's order stay. With 5
        // links and 3 allowed, indexes 4 and 3 go while 0 to 2 stay.
        const EGL::CAttachmentLink* it = &links[index - 1];
        EGL::CGLEEntity* attached = EGL::GetEntityByID(it->id);
        // An id whose entity no longer exists is passed over.
        if (!attached)
            continue;
        attached->GetAttachable().DetachEntity(type, GetEntityID(), false);
        // An event id of 0 means there is nothing to tell. Otherwise the entity hears of it after
        // the detachment, with this entity's id in the event.
        if (it->eventId != 0) {
            EGL::CEvent1Entity event(it->eventId, GetEntityID());
            attached->DispatchEvent(event);
        }
    }
}

// A refused request changes nothing and sends no answer; a caller that needs to know can ask
// CanTakeOneMore beforehand.
void CLimitedAttachmentBehavior::OnAttach(QN::CEvent* event) {
    auto* request = dynamic_cast<CEventEntityAttachment*>(event);
    EGL::CGLEEntity* entity = GetEntity();
    if (!request || !entity || !CanTakeOneMore(request->attachmentType))
        return;
    EGL::CGLEEntity* attached = EGL::GetEntityByID(request->entityId);
    // An entity cannot attach to itself, nor twice under the same type, so through this handler it
    // takes up one place at most.
    if (!attached || attached == entity ||
        attached->GetAttachable().HasLinkToEntity(request->attachmentType, GetEntityID()))
        return;
    // The link is made from the other entity's side, which is why GetCount finds it among the
    // links from entities. The request's value goes along as the last argument.
    EGL::AttachEntity(&attached->GetAttachable(), request->attachmentType, GetEntityID(), 0,
                      static_cast<uint32_t>(request->value));
}

// Looks at the link alone, not at the list, so detaching also works for a type that is inactive or
// unlisted.
void CLimitedAttachmentBehavior::OnDetach(QN::CEvent* event) {
    auto* request = dynamic_cast<CEventEntityDetachment*>(event);
    if (!request)
        return;
    EGL::CGLEEntity* attached = EGL::GetEntityByID(request->entityId);
    if (attached && attached->GetAttachable().HasLinkToEntity(request->attachmentType, GetEntityID()))
        attached->GetAttachable().DetachEntity(request->attachmentType, GetEntityID(), false);
}

void CLimitedAttachmentBehavior::OnCanTakeOneMore(QN::CEvent* event) {
    if (auto* query = dynamic_cast<CEventAttachmentTypeGetBool*>(event))
        query->answer = CanTakeOneMore(query->attachmentType);
}

// Uses Enter, not Find, so asking about an unlisted type adds an entry for it. CFarmBehavior asks
// this before it sends Activate, so by then Find has an entry to switch on.
void CLimitedAttachmentBehavior::OnIsActive(QN::CEvent* event) {
    if (auto* query = dynamic_cast<CEventAttachmentTypeGetBool*>(event))
        query->answer = Enter(query->attachmentType).info.isActive;
}

// An unlisted type is left alone: setting a limit does not create an entry.
void CLimitedAttachmentBehavior::OnSetLimit(QN::CEvent* event) {
    auto* change = dynamic_cast<CEventAttachmentTypeInteger*>(event);
    SEntry* entry = change ? Find(change->attachmentType) : nullptr;
    if (!entry)
        return;
    entry->info.limit = change->value;
    // Nobody is sent away from an active type whose new limit still covers its links. For an
    // inactive type the allowance stays 0, whatever the limit.
    SendSurplusAway(change->attachmentType);
}

void CLimitedAttachmentBehavior::OnGetLimit(QN::CEvent* event) {
    auto* query = dynamic_cast<CEventAttachmentTypeGetInteger*>(event);
    const SEntry* entry = query ? Find(query->attachmentType) : nullptr;
    // Without an entry the answer keeps the value the sender gave it.
    if (entry)
        query->answer = entry->info.limit;
}

void CLimitedAttachmentBehavior::OnGetFreePlaces(QN::CEvent* event) {
    auto* query = dynamic_cast<CEventAttachmentTypeGetInteger*>(event);
    const SEntry* entry = query ? Find(query->attachmentType) : nullptr;
    // Limit 5 with 3 links gives 2. The result can fall below 0: an inactive type that still has 3
    // links gives -3.
    if (entry)
        query->answer = (entry->info.isActive ? entry->info.limit : 0) - GetCount(query->attachmentType);
}

// Sets the flag and attaches nobody; places are filled by later requests.
void CLimitedAttachmentBehavior::OnActivate(QN::CEvent* event) {
    auto* change = dynamic_cast<CEventAttachmentType*>(event);
    if (SEntry* entry = change ? Find(change->attachmentType) : nullptr)
        entry->info.isActive = true;
}

void CLimitedAttachmentBehavior::OnDeactivate(QN::CEvent* event) {
    auto* change = dynamic_cast<CEventAttachmentType*>(event);
    SEntry* entry = change ? Find(change->attachmentType) : nullptr;
    if (!entry)
        return;
    // The flag must be cleared before the call below, which then allows 0 and detaches all that
    // can be found. The limit stays in the entry, so a later activation brings the same number of
    // places back.
    entry->info.isActive = false;
    SendSurplusAway(change->attachmentType);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CLimitedAttachmentBehaviorProperties);
QN_REGISTER_CLASS(GGL::CLimitedAttachmentBehavior);
