#pragma once

#include "display/EntityBehavior.h"
#include "display/behaviors/NodeModelAttachment.h"
#include "logic/interfaces/slots/LimitedAttachmentSlot.h"

namespace GD {

class CLimitedAttachmentBannerBehaviorProps;

// The banner of a building that takes a limited number of attached entities
// (a residence's dwellers): each turn the banner table's model for the
// props' kind and the state of count against limit (empty, occupied, full)
// is shown at the props' node. Without a slot it does nothing.
class CLimitedAttachmentBannerBehavior final : public ED::IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x1DE7EFFD;
    using Slot = GGL::ILimitedAttachmentSlot;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Init(ED::CEntity& entity, const ED::CBehaviorProps& props) override;
    void UpdateTurn(int32_t, float) override { Show(); }
    void Resync(int32_t, float) override { Show(); }

    const ED::CNodeModelAttachment& GetBanner() const { return m_banner; }

private:
    void Show();

    ED::CEntity* m_entity = nullptr;
    const CLimitedAttachmentBannerBehaviorProps* m_props = nullptr;
    Slot* m_slot = nullptr;
    ED::CNodeModelAttachment m_banner;
};

}  // namespace GD
