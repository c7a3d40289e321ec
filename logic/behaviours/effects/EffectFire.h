#pragma once

#include "logic/engine/Effect.h"
#include "logic/engine/EffectProps.h"

#include <cstdint>

namespace GGL {

// A fire type: how it would spread (read and kept as data) and its burning
// sound. The fire's "SoundID" row stands before the effect type's own, so
// that the one "SoundID" element of a fire type names the looped burning
// sound; the one-shot creation sound of other effect types stays 0 for fires
// and the burning sound starts and stops once.
class CGLEffectFireProps : public EGL::CGLEEffectProps {
public:
    static constexpr uint32_t ClassId = 0x08BA99D0;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "SoundID", the effect props' fields, then "SpreadTime", "SpreadDelay", "SpreadRadius".
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t burningSoundId = 0;
    int32_t spreadTime = 300;
    int32_t spreadDelay = 300;
    float spreadRadius = 12.5f;
};

// A fire burning on an entity (type "FXFire"). The spawn on entities starts
// its burning sound (0x22001, looped) for the entity it burns on; its
// destruction stops it (0x22002). Both only when the game has a sound
// system; a fire for a vanished entity starts nothing. Its ticks do nothing:
// it ends with its type's "Duration" or when other code deletes it.
class CEffectFire : public EGL::CEffect {
public:
    static constexpr uint32_t ClassId = 0x03448BED;

    // Of the type named "FXFire" (0 when there is none).
    CEffectFire();
    // Stops the burning sound.
    ~CEffectFire() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The effect's creation, then the fire props.
    void OnCreated() override;
    void OnLoaded() override;
    // The spawn's entity: starts the burning sound.
    void SetTarget(uint32_t entityId) override;
    virtual void StartSound(uint32_t entityId);

    // The effect's fields, then "LastSpreadTime", "HasSpread".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t lastSpreadTime = 0;
    bool hasSpread = false;

private:
    void PostSound(uint32_t eventId, bool looped) const;

    const CGLEffectFireProps* m_fireProps = nullptr;
};

}  // namespace GGL
