#pragma once

#include <cstdint>

namespace EGL {

// What the sound reads of an ambient sound source: where it is, how far it
// is heard (world units), how loud (its health, 0..127) and which type it plays.
struct CEntitySoundInfo {
    uint32_t entityId = 0;
    float x = 0.0f;
    float y = 0.0f;
    float range = 0.0f;
    int32_t health = 0;
    uint32_t ambientSoundType = 0;
};

// The sound's read view of one ambient sound source.
class IEntitySound {
public:
    virtual ~IEntitySound() = default;
    virtual void GetSoundInfo(CEntitySoundInfo& out) const = 0;
};

// Walks the world's ambient sound sources. Current is null before the first
// Next, at the end and for an entity that is no ambient sound source.
class IEntitySoundIterator {
public:
    virtual ~IEntitySoundIterator() = default;
    virtual IEntitySound* Current() const = 0;
    virtual bool Next() = 0;
    virtual void Reset() = 0;
};

}  // namespace EGL
