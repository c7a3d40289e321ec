#pragma once

#include "logic/engine/C2DVector.h"
#include "logic/engine/EntitySound.h"
#include "logic/engine/PlayerEntityIterator.h"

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

// What the sound reads of the logic: the ambient sound sources and whether
// a player has explored a place.
class IEntitiesSound {
public:
    virtual ~IEntitiesSound() = default;
    virtual std::unique_ptr<IEntitySoundIterator> CreateAmbientSoundIterator() = 0;
    // Null unless the id names an ambient sound entity.
    virtual IEntitySound* GetEntitySound(uint32_t id) = 0;
    // False off the map and for a player that is not present.
    virtual bool IsExplored(const C2DVector& position, int32_t player) = 0;
};

// The world's sound adapter; it keeps nothing.
class CEntitiesSound final : public IEntitiesSound {
public:
    std::unique_ptr<IEntitySoundIterator> CreateAmbientSoundIterator() override;
    IEntitySound* GetEntitySound(uint32_t id) override;
    bool IsExplored(const C2DVector& position, int32_t player) override;
};

}  // namespace EGL
