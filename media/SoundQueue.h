#pragma once

#include <cstdint>
#include <deque>

namespace ESnd {

class CSoESound;

// One queued sound; the volume (0..127) is used as stored.
struct CQueuedSound {
    uint32_t soundId = 0;
    bool is3D = false;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t volume = 0;
};

// Feedback sounds played one after another: at most one starts per frame,
// and never while the previous one plays. An entry that cannot play lets
// the next start in the following frame.
class CSoundQueue {
public:
    void Push(const CQueuedSound& sound) { m_fifo.push_back(sound); }
    // Once a frame.
    void Update(CSoESound& sound);
    // Ends the current sound and empties the queue.
    void StopAll(CSoESound& sound);
    bool IsBusy(CSoESound& sound) const;
    uint32_t GetCurrentPlayId() const { return m_current; }
    // Ends the current sound, empties the queue and makes a sound that
    // plays already the current one: queued sounds wait for it.
    void Lead(CSoESound& sound, uint32_t playId) {
        StopAll(sound);
        m_current = playId;
    }

private:
    std::deque<CQueuedSound> m_fifo;
    uint32_t m_current = 0;
};

}  // namespace ESnd
