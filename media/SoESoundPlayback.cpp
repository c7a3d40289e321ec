/*
 * Starts, tracks, fades and stops individual samples and turns the logic's sound events into those
 * calls. A play checks the id, takes the first free handle, loads a variant's data, stores volume
 * and play id in the handle's user words and starts it; 0 means that nothing was played. Looped
 * sounds also get a record in m_looped, which is pruned with ForgetEndedLoops before its size is
 * judged or a loop is stopped or faded. Later calls find a sound by comparing user word 0 with the
 * play id, so no separate table of playing sounds is kept.
 */
#include "logic/interfaces/events/SoundEventIds.h"
#include "media/SoESound.h"

#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EntitiesSound.h"

#include <algorithm>

namespace ESnd {
namespace {

// The largest finite float, which puts the far limit out of reach of any real position.
constexpr float MaxDistance = 3.4028235e38f;
constexpr float MinDistance = 500.0f;

// The first handle that is free (done); null when all are busy.
Mss::HSample FreeHandle(const std::vector<Mss::HSample>& handles) {
    // A paused handle is not done, so a sound held by a pause keeps its handle and cannot be
    // overwritten.
    for (Mss::HSample handle : handles) {
        if (Mss::SampleStatus(handle) == Mss::StatusDone) {
            return handle;
        }
    }
    return nullptr;
}

// Truncated toward zero; a product out of the int range (a factor set by a
// script, a damaged event) counts as 0 instead of overflowing.
int32_t Truncate(float value) {
    // Both bounds are exclusive, and NaN fails the comparisons too, so it also gives 0.
    return value > -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
}

// trunc(volume x main) / 127.
float Level(int32_t volume, float main) {
    // Truncation happens before the division: volume 100 with main 0.5 gives 50 / 127, about 0.39,
    // while volume 1 with main 0.5 becomes 0 and is silent.
    return static_cast<float>(Truncate(static_cast<float>(volume) * main)) / 127.0f;
}

}  // namespace

uint32_t CSoESound::TakePlayId() {
    const uint32_t playId = m_nextPlayId;
    // Ids wrap from 0xFFFFFFFF to 1, skipping 0, which the play methods use to report failure.
    m_nextPlayId = playId == 0xFFFFFFFFu ? 1 : playId + 1;
    return playId;
}

void CSoESound::ForgetEndedLoops() {
    // A loop ended by play id or found done leaves the registry at once, so
    // the limit of 4 never fills with sounds that no longer play.
    std::erase_if(m_looped, [](const CLoopedSound& loop) {
        // The status alone is not enough, because a finished handle may already play something
        // else. If a loop had id 7 and its handle now carries id 12, the record is stale and goes.
        const Mss::HSample handle = loop.Handle();
        return Mss::SampleStatus(handle) == Mss::StatusDone || Mss::SampleUserData(handle, 0) != loop.playId;
    });
}

bool CSoESound::Refused(int32_t soundId, bool looped) {
    // Valid ids run from 1 to the cache size minus 1, which also keeps later lookups by id in
    // range.
    if (soundId < 1 || static_cast<uint32_t>(soundId) >= m_cache.Size()) {
        return true;
    }
    if (looped) {
        ForgetEndedLoops();
        return m_looped.size() >= MaxLoopedSounds;
    }
    return false;
}

// Picks one variant of the sound and gets its data, or null on failure. Loop records keep the id
// that was asked for and not the variant's, so a stop with the same id still matches.
CSampleData* CSoESound::FetchVariant(int32_t soundId) {
    return m_cache.Get(m_variants.Choose(soundId), *m_soundIds, m_lowQuality);
}

CLoopedSound* CSoESound::FindLoop(uint32_t soundId, float x, float y, float z, LoopKind kind) {
    for (CLoopedSound& loop : m_looped) {
        const bool kindMatches = kind == AnyLoop || loop.is3D == (kind == Loop3D);
        if (loop.soundId == soundId && loop.At(x, y, z) && kindMatches) {
            return &loop;
        }
    }
    return nullptr;
}

uint32_t CSoESound::Play2DSample(int32_t soundId, int32_t volume, bool looped, float x, float y, float z) {
    if (Refused(soundId, looped)) {
        return 0;
    }
    Mss::HSample handle = FreeHandle(m_handles2D);
    if (handle == nullptr) {
        return 0;
    }
    // Resets the handle to the library's defaults, so a loop count left by the previous sound does
    // not carry over.
    Mss::InitSample(handle);
    CSampleData* data = FetchVariant(soundId);
    if (data == nullptr) {
        return 0;
    }
    // The 2D path hands over the whole file image, and the suffix tells the library its format.
    // The 3D path needs decoded PCM instead.
    if (!Mss::SetNamedSampleFile(handle, ".wav", data->file.data(), static_cast<uint32_t>(data->file.size()))) {
        CSampleCache::Refuse(*data);
        return 0;
    }
    // The volume is stored without the main factor, because RefreshLevels and FadeLoopedSound
    // apply that factor to it again.
    Mss::SetSampleUserData(handle, 1, static_cast<uint32_t>(volume));
    const float level = Level(volume, m_factors[FactorMain]);
    Mss::SetSampleVolumeLevels(handle, level, level);
    const uint32_t playId = TakePlayId();
    Mss::SetSampleUserData(handle, 0, playId);
    if (looped) {
        const bool atOrigin = x == 0.0f && y == 0.0f && z == 0.0f;
        // A loop of the same sound at the same place is not doubled: the caller gets the id of the
        // running one and this handle is not started. Position 0,0,0 means no position, so loops
        // there are never merged.
        if (const CLoopedSound* loop = atOrigin ? nullptr : FindLoop(static_cast<uint32_t>(soundId), x, y, z, Loop2D)) {
            return Mss::SampleUserData(loop->handle2D, 0);
        }
        m_looped.push_back(CLoopedSound{static_cast<uint32_t>(soundId), false, x, y, z, nullptr, handle, playId});
        // A loop count of 0 means repeat without end.
        Mss::SetSampleLoopCount(handle, 0);
    }
    Mss::StartSample(handle);
    if (m_pausedAll) {
        // Starting and then stopping leaves the sample paused rather than done, so the resume that
        // ends the pause will pick it up.
        Mss::StopSample(handle);
    }
    return playId;
}

uint32_t CSoESound::Play3DSound(int32_t soundId, float x, float y, float z, int32_t volume, bool looped) {
    if (Refused(soundId, looped)) {
        return 0;
    }
    // The loop registry keeps the asked position, so a stop with the same fields finds it.
    const float asked[3] = {x, y, z};
    // A coordinate of exactly 0 is taken from the listener, axis by axis. With the listener at
    // (10, 20, 5), a request for (0, 30, 0) plays at (10, 30, 5), while the registry keeps (0, 30,
    // 0).
    x = x == 0.0f ? m_listener[0] : x;
    y = y == 0.0f ? m_listener[1] : y;
    z = z == 0.0f ? m_listener[2] : z;
    Mss::HSample handle = FreeHandle(m_handles3D);
    if (handle == nullptr) {
        return 0;
    }
    CSampleData* data = FetchVariant(soundId);
    const std::vector<uint8_t>* pcm = data != nullptr ? CSampleCache::GetPcm(*data) : nullptr;
    if (pcm == nullptr) {
        return 0;
    }
    Mss::InitSample(handle);
    if (!Mss::Set3DSampleFile(handle, pcm->data(), static_cast<uint32_t>(pcm->size()))) {
        return 0;
    }
    Mss::SetSampleUserData(handle, 1, static_cast<uint32_t>(volume));
    Mss::Set3DSampleVolume(handle, Level(volume, m_factors[FactorMain]));
    Mss::Set3DSampleDistances(handle, MaxDistance, MinDistance);
    Mss::Set3DPosition(handle, x, z, y);
    const uint32_t playId = TakePlayId();
    Mss::SetSampleUserData(handle, 0, playId);
    if (looped) {
        // The search uses the asked position, not the filled-in one, so a repeated request matches
        // even after the listener has moved. Unlike in Play2DSample, 0,0,0 is compared like any
        // other position.
        if (const CLoopedSound* loop = FindLoop(static_cast<uint32_t>(soundId), asked[0], asked[1], asked[2], Loop3D)) {
            return Mss::SampleUserData(loop->handle3D, 0);
        }
        m_looped.push_back(
            CLoopedSound{static_cast<uint32_t>(soundId), true, asked[0], asked[1], asked[2], handle, nullptr, playId});
        Mss::SetSampleLoopCount(handle, 0);
    }
    Mss::StartSample(handle);
    if (m_pausedAll || m_paused3D) {
        Mss::StopSample(handle);
    }
    return playId;
}

bool CSoESound::IsSoundPlaying(uint32_t playId) {
    for (const auto* handles : {&m_handles2D, &m_handles3D}) {
        for (Mss::HSample handle : *handles) {
            // A finished handle still carries its last play id, so the status has to be checked as
            // well.
            if (Mss::SampleUserData(handle, 0) == playId && Mss::SampleStatus(handle) == Mss::StatusPlaying) {
                return true;
            }
        }
    }
    return false;
}

void CSoESound::StopSoundByPlayId(uint32_t playId) {
    for (const auto* handles : {&m_handles2D, &m_handles3D}) {
        for (Mss::HSample handle : *handles) {
            if (Mss::SampleUserData(handle, 0) == playId && Mss::SampleStatus(handle) == Mss::StatusPlaying) {
                Mss::EndSample(handle);
                ForgetEndedLoops();
                return;
            }
        }
    }
}

void CSoESound::StopLoopedSound(uint32_t soundId, bool is3D, float x, float y, float z) {
    ForgetEndedLoops();
    // For a 2D stop the kind is not compared, so the match may be of either kind; Handle() below
    // then supplies the one that belongs to it.
    CLoopedSound* loop = FindLoop(soundId, x, y, z, is3D ? Loop3D : AnyLoop);
    if (loop == nullptr) {
        return;
    }
    Mss::EndSample(loop->Handle());
    // The pointer is turned back into an index, since erase needs an iterator.
    m_looped.erase(m_looped.begin() + (loop - m_looped.data()));
}

// Meant to be called repeatedly until it answers true. From volume 127 towards 0 the first step
// gives 0.9 and stores 114, the next starts at 114 / 127 and stores 101. The clamp to the goal
// prevents overshooting in both directions, and without stopAtZero the loop runs on silently at 0.
bool CSoESound::FadeLoopedSound(uint32_t playId, int32_t targetVolume, bool stopAtZero, bool is3D) {
    ForgetEndedLoops();
    auto loop = std::find_if(m_looped.begin(), m_looped.end(), [&](const CLoopedSound& l) {
        const Mss::HSample handle = is3D ? l.handle3D : l.handle2D;
        return handle != nullptr && Mss::SampleUserData(handle, 0) == playId;
    });
    if (loop == m_looped.end()) {
        // An unknown or ended loop counts as gone, so a caller that repeats the fade does not wait
        // for it forever.
        return true;
    }
    const Mss::HSample handle = is3D ? loop->handle3D : loop->handle2D;
    const float current = static_cast<float>(Mss::SampleUserData(handle, 1)) / 127.0f;
    const float goal = static_cast<float>(targetVolume) / 127.0f;
    float next = current;
    if (goal < current) {
        next = std::max(current - 0.1f, goal);
    } else if (goal > current) {
        next = std::min(current + 0.1f, goal);
    }
    if (next <= 0.0f && stopAtZero) {
        Mss::EndSample(handle);
        m_looped.erase(loop);
        return true;
    }
    Mss::SetSampleUserData(handle, 1, static_cast<uint32_t>(Truncate(next * 127.0f)));
    const float level = next * m_factors[FactorMain];
    if (is3D) {
        Mss::Set3DSampleVolume(handle, level);
    } else {
        Mss::SetSampleVolumeLevels(handle, level, level);
    }
    return false;
}

void CSoESound::QueueFeedbackSound(int32_t soundId) {
    CQueuedSound sound;
    sound.soundId = static_cast<uint32_t>(soundId);
    // Converts the factor to the 0..127 scale: 0.8 gives 101.6, stored as 101. The main volume is
    // not part of it.
    sound.volume = static_cast<uint32_t>(Truncate(m_factors[FactorFeedback] * 127.0f));
    m_queue.Push(sound);
}

void CSoESound::QueueSound(int32_t soundId, int32_t volume) {
    CQueuedSound sound;
    sound.soundId = static_cast<uint32_t>(soundId);
    sound.volume = static_cast<uint32_t>(volume);
    m_queue.Push(sound);
}

uint32_t CSoESound::PlayQueueLeader(int32_t soundId, int32_t volume) {
    const uint32_t playId = Play2DSample(soundId, volume, false, 0.0f, 0.0f, 0.0f);
    m_queue.Lead(*this, playId);
    return playId;
}

// Handles only events that carry a sound and a position; others are ignored. A play needs a world
// and an explored position for the local player, while a stop is not tied to either, so a sound
// can be ended whatever the state of the map.
void CSoESound::PostEvent(const QN::CEvent& event) {
    const auto* sound = dynamic_cast<const EGL::CEventSoundPositionAndID*>(&event);
    if (sound == nullptr) {
        return;
    }
    const EGL::CSoundAtPosition& at = sound->GetSound();
    const bool positioned = at.flag != 0;
    if (event.GetEventType() == EGL::SoundEvents::PlaySound) {
        const int32_t volume = Truncate(at.volume * m_factors[FactorWorld]);
        if (m_worldSounds == nullptr || !m_worldSounds->IsExplored(at.position, m_localPlayer)) {
            return;
        }
        const auto id = static_cast<int32_t>(at.soundId);
        if (positioned) {
            Play3DSound(id, at.position.x, at.position.y, at.height, volume, at.looped);
        } else {
            Play2DSample(id, volume, at.looped, 0.0f, 0.0f, 0.0f);
        }
    } else if (event.GetEventType() == EGL::SoundEvents::StopSound) {
        // The id field has two meanings here: for a loop it is the sound id, matched together with
        // the position, and otherwise it is the play id of one sound.
        if (at.looped) {
            StopLoopedSound(at.soundId, positioned, at.position.x, at.position.y, at.height);
        } else {
            StopSoundByPlayId(at.soundId);
        }
    }
}

}  // namespace ESnd
