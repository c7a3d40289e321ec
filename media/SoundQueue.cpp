/*
 * Plays queued sounds one at a time: Update waits while the current play id still sounds, then
 * starts the front entry and keeps its new play id as the current one.
 */
#include "media/SoundQueue.h"

#include "media/SoESound.h"

namespace ESnd {

void CSoundQueue::Update(CSoESound& sound) {
    if (m_current != 0) {
        if (sound.IsSoundPlaying(m_current)) {
            return;
        }
        m_current = 0;
    }
    if (m_fifo.empty()) {
        return;
    }
    const CQueuedSound next = m_fifo.front();
    // The entry leaves the queue before it is started, so one that cannot play is never tried
    // again.
    m_fifo.pop_front();
    const auto id = static_cast<int32_t>(next.soundId);
    const auto volume = static_cast<int32_t>(next.volume);
    m_current = next.is3D ? sound.Play3DSound(id, next.x, next.y, next.z, volume, false)
                          : sound.Play2DSample(id, volume, false, 0.0f, 0.0f, 0.0f);
}

void CSoundQueue::StopAll(CSoESound& sound) {
    if (m_current != 0 && sound.IsSoundPlaying(m_current)) {
        sound.StopSoundByPlayId(m_current);
    }
    m_current = 0;
    m_fifo.clear();
}

bool CSoundQueue::IsBusy(CSoESound& sound) const {
    return !m_fifo.empty() || (m_current != 0 && sound.IsSoundPlaying(m_current));
}

}  // namespace ESnd
