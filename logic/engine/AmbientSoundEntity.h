#pragma once

#include "logic/engine/Entity.h"
#include "logic/interfaces/EntitySound.h"

namespace EGL {

// An invisible entity of the type "XS_Ambient" that gives its place a
// background sound: the sound walks these through the world's sound adapter.
// It always belongs to player 1, so that one player's lists hold them all.
class CAmbientSoundEntity : public CGLEEntity, public IEntitySound {
public:
    static constexpr uint32_t ClassId = 0xE12A3723;
    // The range in world units per unit of scale.
    static constexpr float RangePerScale = 100.0f;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The entity's own, then the sound type; the player becomes 1.
    void InitFromCreator(const CGLEEntityCreator& creator) override;
    // The entity's own with orientation 0, the health and the sound type.
    void FillCreator(CGLEEntityCreator& creator) const override;
    // Range = scale * 100.
    void GetSoundInfo(CEntitySoundInfo& out) const override;

    uint32_t GetAmbientSoundType() const { return m_ambientSoundType; }

    // The entity's table as the base part, then "AmbientSoundType" (by name).
    static const QN::CFieldInfo* GetFieldTable();

private:
    uint32_t m_ambientSoundType = 0;
};

}  // namespace EGL
