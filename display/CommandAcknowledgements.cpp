/*
 * Keeps a queue of model copies in the order of their adding. Add stamps each one with the time of
 * the last Update, and Update frees from the front those whose time has run out.
 */
#include "display/CommandAcknowledgements.h"

#include "display/DisplayProps.h"
#include "display/effects/EffectClump.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpClump.h"

namespace ED {

CCommandAcknowledgements::CCommandAcknowledgements(const CDisplayProps& props, FContext context)
    : m_props(props), m_context(std::move(context)) {}

CCommandAcknowledgements::~CCommandAcknowledgements() {
    for (const SEntry& entry : m_entries)
        DestroyEffectClump(entry.clump);
}

void CCommandAcknowledgements::Add(float x, float y) {
    const uint32_t model = m_props.commandAcknowledgementModel;
    if (model == 0)
        return;
    const SEffectContext context = m_context();
    RpClump* clump = CloneEffectModel(context, model);
    if (clump) {
        MoveFrameTo(RpClumpGetFrame(clump), RwV3d{x, y, GroundHeight(context, x, y)});
        AddEffectClump(context, clump);
    }
    // With a duration of 2, an add after Update(10) is freed by the first Update at 12 or later.
    m_entries.push_back({clump, m_time});
}

void CCommandAcknowledgements::Update(float time) {
    m_time = time;
    const float expired = time - m_props.commandAcknowledgementDuration;
    // Stopping at the first young entry is enough while time does not go back.
    while (!m_entries.empty() && m_entries.front().time <= expired) {
        DestroyEffectClump(m_entries.front().clump);
        m_entries.pop_front();
    }
}

}  // namespace ED
