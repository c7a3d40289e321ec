/*
 * Turns the slot's count and limit into a banner model and hands it to the attachment, using the
 * pointers Init stored.
 */
#include "display/behaviors/LimitedAttachmentBannerBehavior.h"

#include "display/behaviors/LogicSlot.h"
#include "display/props/DisplayBehaviorProps.h"

namespace GD {

void CLimitedAttachmentBannerBehavior::Init(ED::CEntity& entity, const ED::CBehaviorProps& props) {
    m_entity = &entity;
    m_props = dynamic_cast<const CLimitedAttachmentBannerBehaviorProps*>(&props);
    m_slot = ED::FindLogicSlotOf<Slot>(entity, props);
}

void CLimitedAttachmentBannerBehavior::Show() {
    if (!m_slot || !m_props)
        return;
    GGL::SSlotArgsLimitedAttachment args;
    m_slot->GetArgs(&args);
    const int32_t status = ED::BannerStatus(args.count, args.limit);
    // Calling this on every turn is cheap, since Attach returns at once while model and node are
    // unchanged.
    m_banner.Attach(*m_entity, ED::BannerModel(m_props->banner, status), m_props->node);
}

}  // namespace GD
