/*
 * Turns the logic's building record into a height offset, a shake, a banner and effect
 * attachments. Init must run first, as it stores the slot, the place and the model height.
 * UpdateTurn reads the record, shifts the progress pair m_previous and m_current, and refreshes
 * the banner and effects. UpdateFrame reads no record: it moves the building between the two
 * progress values and returns early when they are equal.
 */
#include "display/behaviors/BuildingBehavior.h"

#include "display/BuildingEffectsProps.h"
#include "display/Entity.h"
#include "display/GameDisplay.h"
#include "display/behaviors/LogicSlot.h"
#include "display/behaviors/ParticleAttachment.h"
#include "display/effects/DisplayRandom.h"
#include "display/props/DisplayBehaviorProps.h"
#include "logic/interfaces/EntityDisplay.h"

#include <algorithm>
#include <cmath>

namespace GD {

namespace {

// Game seconds in a logic turn; a turn's number times this is the time at which it begins.
constexpr float TurnSeconds = 0.1f;
constexpr float ShakeRange = 15.0f;
// Length in seconds of every shake span after the first.
constexpr float ShakeSpan = 0.06f;
// The first span lasts 0.06 to 0.12 seconds: 0.06 / 32767 per random step.
constexpr float FirstSpanStep = 1.8311106e-06f;

// A display-only random integer 0..32767.
int32_t ShakeRandom() {
    // The mask keeps 15 bits, to match the divisor 32767 in DrawShakeTarget.
    return static_cast<int32_t>(ED::DisplayRandom() & 0x7FFF);
}

int32_t EffectLimit(int32_t count) {
    // A negative count becomes 0, which keeps the later casts to size_t from wrapping to a huge
    // size.
    return std::clamp(count, 0, CBuildingBehavior::MaxEffects);
}

}  // namespace

// One damage or destruction effect: its picked model and where it shows.
struct CBuildingBehavior::SEffect {
    // 0 means not picked yet; once picked, the model stays for the life of the effect.
    uint32_t model = 0;
    ED::CParticleAttachment attachment;
};

int32_t DamageEffectCount(float health, float healthNone, float healthAll, int32_t count) {
    float f = 0.0f;
    // Equal limits would divide by zero, so they act as a single step between all effects and
    // none.
    if (healthNone != healthAll)
        f = (health - healthAll) / (healthNone - healthAll);
    else
        f = health >= healthNone ? 1.0f : 0.0f;
    // Not a number counts as no health left.
    if (!(f > 0.0f))
        f = 0.0f;
    f = std::min(f, 1.0f);
    // With limits 0.75 and 0.25, health 0.5 and count 5, f is 0.5 and 2.5 is rounded up to 3
    // effects.
    return static_cast<int32_t>(std::ceil(static_cast<float>(count) * (1.0f - f)));
}

// Constructor and destructor are defined in this file because the unique_ptr members need SEffect
// to be complete.
CBuildingBehavior::CBuildingBehavior() = default;

CBuildingBehavior::~CBuildingBehavior() = default;

const ED::CParticleAttachment& CBuildingBehavior::GetDamageEffect(size_t k) const {
    return m_damage[k]->attachment;
}

const ED::CParticleAttachment& CBuildingBehavior::GetDestroyEffect(size_t k) const {
    return m_destroy[k]->attachment;
}

void CBuildingBehavior::Init(ED::CEntity& entity, const ED::CBehaviorProps& props) {
    m_entity = &entity;
    // Null when the props are of another class; the banner and all effects are then left out.
    m_props = dynamic_cast<const CBuildingBehaviorProps*>(&props);
    m_slot = ED::FindLogicSlotOf<Slot>(entity, props);
    if (CDDisplay* display = GetDisplay())
        m_effects = &display->GetBuildingEffects();
    EGL::CEntityPlacement placement;
    if (EGL::IEntityDisplay* logic = entity.GetLogic())
        logic->GetPlacement(placement);
    // Shake offsets are added to this stored place, so they do not pile up from frame to frame.
    m_x = placement.x;
    m_y = placement.y;
    m_modelHeight = entity.GetModelHeight();
}

void CBuildingBehavior::UpdateTurn(int32_t turn, float time) {
    if (!m_slot)
        return;
    GGL::SSlotArgsBuilding args;
    m_slot->GetArgs(&args);
    // The record's first byte (set while the building collapses) shakes it;
    // either byte shows the destruction effects.
    m_shaking = args.destroyed != 0;
    const float progress = args.constructionProgress;
    bool moved = true;
    // Progress going from 0.2 to 0.3 gives the pair (0.2, 0.3). If the next turn still says 0.3,
    // m_previous becomes -1, so that one more UpdateFrame puts the building exactly at 0.3 and
    // makes the pair equal. After that it counts as at rest.
    if (progress != m_current) {
        m_previous = m_current;
        m_current = progress;
    } else if (progress != m_previous) {
        m_previous = -1.0f;
    } else {
        moved = false;
    }
    if (moved)
        UpdateFrame(turn, time);
    if (m_props) {
        const int32_t status = ED::BannerStatus(args.workersEmployed, args.workplaces);
        m_banner.Attach(*m_entity, ED::BannerModel(m_props->banner, status), BannerNode);
    }
    ShowDamage(args.healthFraction);
    ShowDestruction(args.destroyed != 0 || args.beingWorkedOn != 0);
}

void CBuildingBehavior::Resync(int32_t turn, float time) {
    // A negative value stands for no earlier progress: UpdateTurn shifts it into m_previous, and
    // UpdateFrame then takes the new height without interpolating.
    m_current = -1.0f;
    UpdateTurn(turn, time);
}

void CBuildingBehavior::UpdateFrame(int32_t turn, float time) {
    if (!m_slot || m_current == m_previous)
        return;
    float p = m_current;
    if (m_previous < 0.0f) {
        m_previous = m_current;
    } else {
        // A frame drawn while the logic lags stays at the turn's progress.
        const float f = std::clamp((time - static_cast<float>(turn) * TurnSeconds) / TurnSeconds, 0.0f, 1.0f);
        // Turn 50 begins at 5.0 seconds, so at 5.05 f is about 0.5, and progress from 0.2 to 0.3
        // is drawn as about 0.25.
        p = m_previous + (m_current - m_previous) * f;
    }
    const SVector shake = m_shaking ? Shake(time) : SVector{};
    // Full progress gives offset 0; at 0.25 a model 400 high is sunk by 300.
    m_entity->SetHeightOffset((p - 1.0f) * m_modelHeight);
    EGL::CEntityPlacement placement;
    if (EGL::IEntityDisplay* logic = m_entity->GetLogic())
        logic->GetPlacement(placement);
    // Only x and y are replaced; the rest of the placement stays as the logic gave it.
    placement.x = m_x + shake.x;
    placement.y = m_y + shake.y;
    m_entity->Place(placement);
}

CBuildingBehavior::SVector CBuildingBehavior::DrawShakeTarget() const {
    // Maps 0 to -15 and 32767 to +15.
    const auto offset = [] { return static_cast<float>(ShakeRandom()) * 30.0f / 32767.0f - ShakeRange; };
    SVector target;
    target.x = offset();
    target.y = offset();
    return target;
}

// Moves in a straight line from m_shakeFrom to m_shakeTo during a span. The reached target becomes
// the next start, so the offset does not jump between spans.
CBuildingBehavior::SVector CBuildingBehavior::Shake(float time) {
    if (!m_shakeStarted) {
        m_shakeStarted = true;
        m_shakeFrom = SVector{};
        m_shakeTo = DrawShakeTarget();
        m_shakeSpanStart = time;
        m_shakeSpan = ShakeSpan + static_cast<float>(ShakeRandom()) * FirstSpanStep;
    } else if (time - m_shakeSpanStart >= m_shakeSpan) {
        m_shakeFrom = m_shakeTo;
        m_shakeTo = DrawShakeTarget();
        // The span counts from this call, not from the end of the old span, so a late frame draws
        // just one new target.
        m_shakeSpanStart = time;
        m_shakeSpan = ShakeSpan;
    }
    const float f = std::clamp((time - m_shakeSpanStart) / m_shakeSpan, 0.0f, 1.0f);
    return SVector{m_shakeFrom.x + (m_shakeTo.x - m_shakeFrom.x) * f,
                   m_shakeFrom.y + (m_shakeTo.y - m_shakeFrom.y) * f};
}

void CBuildingBehavior::ShowDamage(float health) {
    int32_t count = 0;
    if (m_props && m_effects)
        count = DamageEffectCount(health, m_effects->GetHealthNoDamage(), m_effects->GetHealthAllDamage(),
                                  EffectLimit(m_props->numDamageEffects));
    // When health rises the effects with the highest k go first; the others keep their model and
    // node. A count above 0 implies that m_effects is set, which the loop relies on.
    m_damage.resize(static_cast<size_t>(count));
    for (size_t k = 0; k < m_damage.size(); ++k) {
        if (!m_damage[k])
            m_damage[k] = std::make_unique<SEffect>();
        SEffect& effect = *m_damage[k];
        if (!effect.model)
            effect.model = m_effects->PickDamageModel();
        effect.attachment.Attach(*m_entity, effect.model, FirstDamageNode + static_cast<int32_t>(k), false);
    }
}

void CBuildingBehavior::ShowDestruction(bool shown) {
    if (!shown || !m_props || !m_effects) {
        // Clearing also forgets the picked models, so a later showing picks anew.
        m_destroy.clear();
        return;
    }
    m_destroy.resize(static_cast<size_t>(EffectLimit(m_props->numDestroyEffects)));
    for (size_t k = 0; k < m_destroy.size(); ++k) {
        if (!m_destroy[k])
            m_destroy[k] = std::make_unique<SEffect>();
        SEffect& effect = *m_destroy[k];
        if (!effect.model)
            effect.model = m_effects->PickDestroyModel();
        effect.attachment.Attach(*m_entity, effect.model, FirstDestroyNode + static_cast<int32_t>(k), true);
    }
}

}  // namespace GD
