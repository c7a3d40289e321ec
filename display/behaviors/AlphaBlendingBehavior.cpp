/*
 * Reads the fade record from the logic slot on each update, works out the alpha for the given time
 * and writes it to the entity. OnCreate must run first, as it finds the entity and the slot.
 */
#include "display/behaviors/AlphaBlendingBehavior.h"

#include "display/Entity.h"
#include "display/behaviors/LogicSlot.h"

#include <algorithm>
#include <cmath>

namespace GD {

// From 255 to 0 over 2 seconds, 0.5 seconds in: -63.75 is cut to -63, which gives 192.
int32_t FadeAlpha(int32_t current, int32_t start, int32_t target, float duration, float elapsed) {
    float alpha = static_cast<float>(current);
    // Testing the end first keeps a zero duration away from the division below.
    if (elapsed >= duration)
        alpha = static_cast<float>(target);
    else if (elapsed > 0.0f)
        alpha = std::trunc(static_cast<float>(target - start) / duration * elapsed) + static_cast<float>(start);
    // The negated test also turns a NaN into 0 before the integer cast.
    if (!(alpha > 0.0f))
        return 0;
    return alpha >= 255.0f ? 255 : static_cast<int32_t>(alpha);
}

void CAlphaBlendingBehavior::OnCreate(ED::CEntity& entity, const ED::CBehaviorProps& props, ED::SEntityCreation&) {
    m_entity = &entity;
    m_slot = ED::FindLogicSlotOf<Slot>(entity, props);
}

void CAlphaBlendingBehavior::UpdateFrame(int32_t, float time) {
    if (!m_slot)
        return;
    GGL::SSlotArgsAlphaBlending args;
    m_slot->GetArgs(&args);
    const int32_t current = m_entity->GetTint()[3];
    if (current == args.targetAlpha)
        return;
    const float elapsed = time - args.startTimeStamp;
    m_entity->SetAlpha(
        uint8_t(FadeAlpha(current, args.startAlpha, args.targetAlpha, args.blendingTime, elapsed)));
}

}  // namespace GD
