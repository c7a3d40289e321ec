#pragma once

#include "logic/engine/PlayerEntityIterator.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EntitiesSound.h"

#include <cstdint>
#include <memory>

namespace EGL {

// Walks player 1's entities of the type "XS_Ambient" in the order of the
// player's lists; Current answers the sound view of an ambient sound entity
// and null for any other class.
class CEntitySoundIterator final : public IEntitySoundIterator {
public:
    CEntitySoundIterator();
    IEntitySound* Current() const override;
    bool Next() override { return m_entities.Next(); }
    void Reset() override;

private:
    CPlayerEntityIterator m_entities;
};

// The world's sound adapter; it keeps nothing.
class CEntitiesSound final : public IEntitiesSound {
public:
    std::unique_ptr<IEntitySoundIterator> CreateAmbientSoundIterator() override;
    IEntitySound* GetEntitySound(uint32_t id) override;
    bool IsExplored(const C2DVector& position, int32_t player) override;
};

}  // namespace EGL
