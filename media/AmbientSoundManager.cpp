/*
 * Turns the world's sound sources into one channel per ambient type, once a frame. Update reduces
 * the sources to the loudest volume per type, then walks the union of those types and the existing
 * channels: heard types go to the looped or the one-shot update, the rest fade out. Channels are
 * keyed by type id and erased only while there is no world. Looped fades need a call every frame,
 * since each call moves them one step.
 */
#include "media/AmbientSoundManager.h"

#include "logic/interfaces/EntitiesSound.h"
#include "media/SoESound.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace ESnd {
namespace {

constexpr float OneShotInterval = 0.5f;

// The loudest source of every type that is heard now.
std::map<uint32_t, int32_t> HeardTypes(EGL::IEntitiesSound& world, const CAmbientSoundTypes& types, float x,
                                       float y) {
    std::map<uint32_t, int32_t> heard;
    std::unique_ptr<EGL::IEntitySoundIterator> sources = world.CreateAmbientSoundIterator();
    if (sources == nullptr) {
        return heard;
    }
    while (sources->Next()) {
        const EGL::IEntitySound* source = sources->Current();
        if (source == nullptr) {
            continue;
        }
        EGL::CEntitySoundInfo info;
        source->GetSoundInfo(info);
        const CAmbientSoundTypeProps* props = types.Find(info.ambientSoundType);
        if (props == nullptr) {
            continue;
        }
        // Distance counts from the edge of the source's radius: a source 12 away with range 15
        // gives -3 and is heard at full level.
        const float distance = std::hypot(info.x - x, info.y - y) - info.range;
        const int32_t volume = HeardAmbientVolume(*props, distance, info.health);
        if (volume >= 0) {
            // An existing entry is left alone here, so the max below decides: volumes 40 and then
            // 90 give 90.
            auto [entry, added] = heard.try_emplace(info.ambientSoundType, volume);
            entry->second = std::max(entry->second, volume);
        }
    }
    return heard;
}

}  // namespace

int32_t HeardAmbientVolume(const CAmbientSoundTypeProps& props, float distance, int32_t volume) {
    if (distance <= 0.0f) {
        // Multiplying before dividing keeps the integer precision: maxVolume 100 and volume 64
        // give 6400 / 127 = 50.
        return props.maxVolume * volume / 127;
    }
    if (distance < props.fallOffDistance) {
        // Linear fall-off: with both volumes 127, distance 2.5 of 10 gives 0.75 * 127 = 95.25, cut
        // to 95. A fall-off distance of 0 never gets here, so nothing divides by it.
        const float level = (1.0f - distance / props.fallOffDistance) * (static_cast<float>(props.maxVolume) / 127.0f) *
                            (static_cast<float>(volume) / 127.0f) * 127.0f;
        return static_cast<int32_t>(level);
    }
    // Not the same as 0: a volume of 0 still counts as heard and keeps the type in the normal
    // update.
    return -1;
}

const CAmbientSoundChannel* CAmbientSoundManager::FindChannel(uint32_t typeId) const {
    const auto channel = m_channels.find(typeId);
    return channel != m_channels.end() ? &channel->second : nullptr;
}

void CAmbientSoundManager::Update(CSoESound& sound, EGL::IEntitiesSound* world, IAmbientSoundInfo* info,
                                  const CAmbientSoundTypes& types, float realTime) {
    if (world == nullptr) {
        for (auto channel = m_channels.begin(); channel != m_channels.end();) {
            channel = FadeOutStep(sound, channel->second) ? m_channels.erase(channel) : std::next(channel);
        }
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    sound.GetListenerPosition(x, y, z);
    const std::map<uint32_t, int32_t> heard = HeardTypes(*world, types, x, y);
    std::set<uint32_t> typeIds;
    for (const auto& [typeId, channel] : m_channels) {
        typeIds.insert(typeId);
    }
    for (const auto& [typeId, volume] : heard) {
        typeIds.insert(typeId);
    }
    // The set visits a type once even when it is both heard and already has a channel.
    for (const uint32_t typeId : typeIds) {
        const auto volume = heard.find(typeId);
        if (volume == heard.end()) {
            // An unheard id can only come from m_channels, so at() finds it. The silent channel
            // stays in the map and keeps its lastTry for when the type is heard again.
            FadeOutStep(sound, m_channels.at(typeId));
        } else if (info != nullptr) {
            const int32_t weather = info->GetWeatherState();
            CAmbientSoundChannel& channel = m_channels[typeId];
            // Not null here, because HeardTypes keeps only types that Find knows; UpdateChannel
            // relies on that.
            channel.props = types.Find(typeId);
            UpdateChannel(sound, channel, volume->second, weather, realTime);
        }
    }
}

void CAmbientSoundManager::UpdateChannel(CSoESound& sound, CAmbientSoundChannel& channel, int32_t heard,
                                         int32_t weather, float realTime) {
    const uint32_t soundId = channel.props->SoundFor(weather);
    const float level = static_cast<float>(heard) * sound.GetVolumeFactor(FactorAmbient);
    // Converting a float of 2^31 or more to int32 is undefined, so such a level, or a NaN, becomes
    // 0.
    const int32_t target = level < 2147483648.0f ? static_cast<int32_t>(level) : 0;
    if (channel.props->looped) {
        UpdateLooped(sound, channel, soundId, target);
    } else {
        UpdateOneShot(sound, channel, soundId, target, realTime);
    }
}

void CAmbientSoundManager::UpdateLooped(CSoESound& sound, CAmbientSoundChannel& channel, uint32_t soundId,
                                        int32_t target) {
    // A loop starts at volume 0 and is faded up to the target. If no sound could be started,
    // playId stays 0 and the next frame tries again.
    if (channel.playId == 0) {
        if (soundId != 0) {
            channel.playId = sound.Play2DSample(static_cast<int32_t>(soundId), 0, true, 0.0f, 0.0f, 0.0f);
            if (channel.playId != 0) {
                sound.FadeLoopedSound(channel.playId, target, false, false);
            }
        }
        channel.soundId = soundId;
    } else if (soundId != channel.soundId) {
        // The weather changed: the old loop fades out, the next frame starts the new sound.
        FadeOutStep(sound, channel);
    } else if (sound.FadeLoopedSound(channel.playId, target, false, false)) {
        // The loop ended some other way: start it again next frame.
        channel.playId = 0;
    }
}

void CAmbientSoundManager::UpdateOneShot(CSoESound& sound, CAmbientSoundChannel& channel, uint32_t soundId,
                                         int32_t target, float realTime) {
    if (soundId == 0 || realTime - channel.lastTry <= OneShotInterval ||
        (channel.playId != 0 && sound.IsSoundPlaying(channel.playId))) {
        return;
    }
    // The remainder is 0..999, so probability 250 passes for 0..249, about a quarter of the tries;
    // 0 never plays and 1000 always does.
    if (Draw() % 1000 < channel.props->probability) {
        channel.playId = sound.Play2DSample(static_cast<int32_t>(soundId), target, false, 0.0f, 0.0f, 0.0f);
        channel.soundId = soundId;
    }
    // A losing draw counts as a try too; without this the draw would be repeated every frame.
    channel.lastTry = realTime;
}

bool CAmbientSoundManager::FadeOutStep(CSoESound& sound, CAmbientSoundChannel& channel) {
    if (channel.props == nullptr || !channel.props->looped || channel.playId == 0) {
        return true;
    }
    if (sound.FadeLoopedSound(channel.playId, 0, true, false)) {
        channel.playId = 0;
        return true;
    }
    return false;
}

int32_t CAmbientSoundManager::Draw() {
    // A linear congruential step that relies on unsigned wrap-around. The higher bits are used
    // because the low ones repeat quickly; seed 1 yields 41 first.
    m_seed = m_seed * 214013u + 2531011u;
    return static_cast<int32_t>((m_seed >> 16) & 0x7FFF);
}

}  // namespace ESnd
