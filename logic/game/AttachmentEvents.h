#pragma once

#include "core/Event.h"

#include <cstdint>

// Events about the attachments of one type that an entity's limited
// attachments take (0x1A002-0x1A00A). Queries carry their answer, which
// stays at its start value when no behaviour handles the id.
namespace GGL {

class CEventAttachmentType : public QN::CEvent {
public:
    CEventAttachmentType(uint32_t eventId, uint32_t type) : QN::CEvent(eventId), attachmentType(type) {}
    uint32_t attachmentType;
};

// An entity to detach under a type.
class CEventEntityDetachment : public CEventAttachmentType {
public:
    CEventEntityDetachment(uint32_t eventId, uint32_t type, uint32_t entity)
        : CEventAttachmentType(eventId, type), entityId(entity) {}
    uint32_t entityId;
};

// An entity to attach under a type, with the event its partner gets when it breaks the link.
class CEventEntityAttachment : public CEventEntityDetachment {
public:
    static constexpr uint32_t ClassId = 0xB17BC067;
    CEventEntityAttachment(uint32_t eventId, uint32_t type, uint32_t entity, int32_t eventValue)
        : CEventEntityDetachment(eventId, type, entity), value(eventValue) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t value;
};

class CEventAttachmentTypeInteger : public CEventAttachmentType {
public:
    CEventAttachmentTypeInteger(uint32_t eventId, uint32_t type, int32_t number)
        : CEventAttachmentType(eventId, type), value(number) {}
    int32_t value;
};

class CEventAttachmentTypeGetInteger : public CEventAttachmentType {
public:
    static constexpr uint32_t ClassId = 0x8745CA77;
    CEventAttachmentTypeGetInteger(uint32_t eventId, uint32_t type) : CEventAttachmentType(eventId, type) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    int32_t answer = 0;
};

class CEventAttachmentTypeGetBool : public CEventAttachmentType {
public:
    CEventAttachmentTypeGetBool(uint32_t eventId, uint32_t type) : CEventAttachmentType(eventId, type) {}
    bool answer = false;
};

}  // namespace GGL
