#pragma once

#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/interfaces/slots/LimitedAttachmentSlot.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QN {
class CEvent;
}

namespace GGL {

// "Attachment" records: an attachment type by name, its limit and whether it starts active.
class CLimitedAttachmentBehaviorProperties : public EGL::CGLEBehaviorProps {
public:
    static constexpr uint32_t ClassId = 0xE4461E77;
    struct SAttachment {
        std::string type;
        int32_t limit = 0;
        bool isActive = true;
    };
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();
    std::vector<SAttachment> attachments;
};

// Limits, per attachment type, how many entities may be attached to its
// entity; the limit can be changed and switched on and off, and the
// entities beyond a lowered limit are detached, the last attached first.
// Attach and detach requests, queries and changes come as the events
// 0x1A002-0x1A00A (see AttachmentEvents.h).
class CLimitedAttachmentBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x02776847;
    struct SAttachmentInfo {
        int32_t limit = 0;
        bool isActive = false;
    };
    // The saved map's entries, ascending by type.
    struct SEntry {
        uint32_t type = 0;
        SAttachmentInfo info;
    };

    CLimitedAttachmentBehavior();
    ~CLimitedAttachmentBehavior() override;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // A new entity takes the records' limits (a later record of a type wins).
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // A loaded entity keeps its saved map.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // The base's fields, then "AttachmentMap".
    static const QN::CFieldInfo* GetFieldTable();

    // The number attached under the type.
    int32_t GetCount(uint32_t type) const;
    bool CanTakeOneMore(uint32_t type) const;
    SSlotArgsLimitedAttachment GetSlotArgs() const;

    std::vector<SEntry> attachmentMap;

private:
    class CSlot;

    SEntry* Find(uint32_t type);
    const SEntry* Find(uint32_t type) const;
    SEntry& Enter(uint32_t type);
    void SendSurplusAway(uint32_t type);

    void OnAttach(QN::CEvent* event);
    void OnDetach(QN::CEvent* event);
    void OnCanTakeOneMore(QN::CEvent* event);
    void OnIsActive(QN::CEvent* event);
    void OnSetLimit(QN::CEvent* event);
    void OnGetLimit(QN::CEvent* event);
    void OnGetFreePlaces(QN::CEvent* event);
    void OnActivate(QN::CEvent* event);
    void OnDeactivate(QN::CEvent* event);

    const CLimitedAttachmentBehaviorProperties* m_props = nullptr;
    std::unique_ptr<CSlot> m_slot;
};

}  // namespace GGL
