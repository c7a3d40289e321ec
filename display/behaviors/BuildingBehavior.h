#pragma once

#include "display/EntityBehavior.h"
#include "display/behaviors/NodeModelAttachment.h"
#include "logic/interfaces/slots/BuildingSlot.h"

#include <memory>
#include <vector>

namespace ED {
class CParticleAttachment;
}

namespace GD {

class CBuildingBehaviorProps;
class CBuildingEffectsProps;

// How a building looks as the logic's building record says:
// - it rises out of the ground with its construction progress (sinks back
//   while it collapses), moving smoothly inside a turn; a jump of more than
//   a turn puts it at the new height at once;
// - while the record's shake byte is set it shakes about its place, up to
//   15 world units each way, from display-only random numbers;
// - its banner (the banner table's model for the props' kind and workers
//   against workplaces) shows at hierarchy node 200;
// - the lower its health, the more damage effects burn at nodes 300 + k:
//   none at or above the health without damage effects, all of the props'
//   at or below the health with all of them, the count rounded up between;
// - while shaking or being destroyed, destruction effects stand on the
//   ground below nodes 400 + k.
// Effect models are picked from the building-effect properties, once per
// effect. Counts above 100 are taken as 100 (the node ranges hold 100).
// Without a slot it does nothing.
class CBuildingBehavior final : public ED::IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x076786DD;
    static constexpr int32_t BannerNode = 200;
    static constexpr int32_t FirstDamageNode = 300;
    static constexpr int32_t FirstDestroyNode = 400;
    static constexpr int32_t MaxEffects = 100;
    using Slot = GGL::IBuildingSlot;

    CBuildingBehavior();
    ~CBuildingBehavior() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Also takes the game display's building-effect properties.
    void Init(ED::CEntity& entity, const ED::CBehaviorProps& props) override;
    void UpdateFrame(int32_t turn, float time) override;
    void UpdateTurn(int32_t turn, float time) override;
    void Resync(int32_t turn, float time) override;

    // The building-effect properties to pick from and to take the health
    // limits of (the game display's are taken at Init); null: none.
    void SetBuildingEffects(CBuildingEffectsProps* effects) { m_effects = effects; }

    const ED::CNodeModelAttachment& GetBanner() const { return m_banner; }
    size_t GetDamageEffectCount() const { return m_damage.size(); }
    size_t GetDestroyEffectCount() const { return m_destroy.size(); }
    // Effect k's attachment; k must be below the count.
    const ED::CParticleAttachment& GetDamageEffect(size_t k) const;
    const ED::CParticleAttachment& GetDestroyEffect(size_t k) const;

private:
    struct SEffect;
    struct SVector {
        float x = 0.0f;
        float y = 0.0f;
    };

    void ShowDamage(float health);
    void ShowDestruction(bool shown);
    // The shake offset at `time`; drawing new targets as spans pass.
    SVector Shake(float time);
    SVector DrawShakeTarget() const;

    ED::CEntity* m_entity = nullptr;
    const CBuildingBehaviorProps* m_props = nullptr;
    Slot* m_slot = nullptr;
    CBuildingEffectsProps* m_effects = nullptr;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_modelHeight = 0.0f;
    float m_current = -1.0f;
    float m_previous = -1.0f;
    bool m_shaking = false;
    bool m_shakeStarted = false;
    SVector m_shakeFrom;
    SVector m_shakeTo;
    float m_shakeSpanStart = 0.0f;
    float m_shakeSpan = 0.0f;
    ED::CNodeModelAttachment m_banner;
    std::vector<std::unique_ptr<SEffect>> m_damage;
    std::vector<std::unique_ptr<SEffect>> m_destroy;
};

// The number of damage effects of a building at `health` (a fraction of its
// maximum) when all `count` show at `healthAll` or below and none at
// `healthNone` or above; rounded up between.
int32_t DamageEffectCount(float health, float healthNone, float healthAll, int32_t count);

}  // namespace GD
