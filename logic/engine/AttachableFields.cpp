#include "logic/engine/Attachable.h"

#include "core/TypeHandler.h"

namespace EGL {

namespace {

// One link as it is written and read: the attachment type beside the link.
struct CStoredLink {
    uint32_t type = 0;
    CAttachmentLink link;
};

struct LinkIterator {
    CAttachmentMap* links;
    CAttachmentMap::const_iterator position;
    bool started;
    CStoredLink current;
};

// The record being read. Reading runs on one thread and a link holds no
// nested containers, so one record serves every list.
CStoredLink& PendingLink() {
    static CStoredLink pending;
    return pending;
}

void* LinkAddElement(void*) {
    PendingLink() = CStoredLink{};
    return &PendingLink();
}

void* LinkCreateIterator(void* container) {
    auto* links = static_cast<CAttachmentMap*>(container);
    return new LinkIterator{links, links->begin(), false, {}};
}

bool LinkNext(void* iterator) {
    auto& it = *static_cast<LinkIterator*>(iterator);
    if (!it.started)
        it.started = true;
    else if (it.position != it.links->end())
        ++it.position;
    if (it.position == it.links->end())
        return false;
    it.current = {it.position->first, it.position->second};
    return true;
}

void* LinkCurrent(void* iterator) {
    auto& it = *static_cast<LinkIterator*>(iterator);
    return it.started && it.position != it.links->end() ? &it.current : nullptr;
}

void LinkDestroyIterator(void* iterator) {
    delete static_cast<LinkIterator*>(iterator);
}

void LinkAfterAdd(void* container) {
    CStoredLink& pending = PendingLink();
    // Equal types keep the order they are read in, which is the order they were made in.
    static_cast<CAttachmentMap*>(container)->emplace(pending.type, pending.link);
    pending = CStoredLink{};
}

uint32_t LinkSize(const void* container) {
    return static_cast<uint32_t>(static_cast<const CAttachmentMap*>(container)->size());
}

constexpr QN::CFieldListHandler LinkListHandler = {
    &LinkAddElement,      nullptr,       &LinkCreateIterator, &LinkNext, &LinkCurrent,
    &LinkDestroyIterator, &LinkAfterAdd, &LinkSize,
};

const QN::CFieldInfo* LinkInfoFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("ID", QN_FIELD_OFFSET(CAttachmentLink, id), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("EventID", QN_FIELD_OFFSET(CAttachmentLink, eventId), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* LinkFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("AttachmentType", QN_FIELD_OFFSET(CStoredLink, type), 4, &QN::UIntFieldHandler),
        CFieldInfo::Embedded("AttachmentInfo", QN_FIELD_OFFSET(CStoredLink, link), sizeof(CAttachmentLink),
                             LinkInfoFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// A link list is saved as a record of its own whose one field "Items" holds the links.
const QN::CFieldInfo* LinkListFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Items", 0, sizeof(CStoredLink), LinkFieldTable(), &LinkListHandler),
        CFieldInfo::End(),
    };
    return table;
}

QN::CFieldInfo Links(const char* name, uint32_t offset) {
    return QN::CFieldInfo::Embedded(name, offset, sizeof(CAttachmentMap), LinkListFieldTable());
}

}  // namespace

const QN::CFieldInfo* CGLEAttachableBase::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("SendEvent", QN_FIELD_OFFSET(CGLEAttachableBase, m_notify), 1, &QN::BoolFieldHandler),
        Links("ObserverEntities", QN_FIELD_OFFSET(CGLEAttachableBase, m_fromEntities)),
        Links("ObserverEffects", QN_FIELD_OFFSET(CGLEAttachableBase, m_fromEffects)),
        Links("ObservedEntities", QN_FIELD_OFFSET(CGLEAttachableBase, m_toEntities)),
        Links("ObservedEffects", QN_FIELD_OFFSET(CGLEAttachableBase, m_toEffects)),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL
