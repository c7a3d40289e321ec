#pragma once

#include "media/AmbientSoundTypes.h"

#include <cstdint>
#include <map>

namespace EGL {
class IEntitiesSound;
}

namespace ESnd {

class CSoESound;
class IAmbientSoundInfo;

// How loud (0..127) a source of the type is heard at distance d beyond its
// radius (world units) with its own volume 0..127; -1 when not heard.
int32_t HeardAmbientVolume(const CAmbientSoundTypeProps& props, float distance, int32_t volume);

// The one channel of an ambient sound type: the sound it plays now and when
// it last tried a one-shot (real time, seconds).
struct CAmbientSoundChannel {
    const CAmbientSoundTypeProps* props = nullptr;
    uint32_t playId = 0;
    float lastTry = 0.0f;
    uint32_t soundId = 0;
};

// Plays the world's ambient sound sources: one channel per type, as loud as
// its loudest source near the listener, with the sound of the current
// weather. Looped types fade (at most 0.1 per frame); one-shot types try a
// random play every half second. Between games the loops fade out and the
// channels go.
class CAmbientSoundManager {
public:
    // Once a frame. `world` and `info` are null between games.
    void Update(CSoESound& sound, EGL::IEntitiesSound* world, IAmbientSoundInfo* info,
                const CAmbientSoundTypes& types, float realTime);

    const CAmbientSoundChannel* FindChannel(uint32_t typeId) const;
    size_t GetChannelCount() const { return m_channels.size(); }
    void SetSeed(uint32_t seed) { m_seed = seed; }

private:
    void UpdateChannel(CSoESound& sound, CAmbientSoundChannel& channel, int32_t heard, int32_t weather,
                       float realTime);
    void UpdateLooped(CSoESound& sound, CAmbientSoundChannel& channel, uint32_t soundId, int32_t target);
    void UpdateOneShot(CSoESound& sound, CAmbientSoundChannel& channel, uint32_t soundId, int32_t target,
                       float realTime);
    // True when the channel is silent: at once for one-shots and channels
    // without a sound, else when its loop has faded to zero and stopped.
    static bool FadeOutStep(CSoESound& sound, CAmbientSoundChannel& channel);
    // 0..32767; the ambient sounds' own generator, apart from the logic's.
    int32_t Draw();

    std::map<uint32_t, CAmbientSoundChannel> m_channels;
    uint32_t m_seed = 1;
};

}  // namespace ESnd
