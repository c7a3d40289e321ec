#pragma once

#include "media/SoundInterfaces.h"
#include "platform/devices/mss/SoundStream.h"

#include <array>
#include <cstdint>
#include <string>

namespace ESnd {

class CSoESound;

// A volume fade of one stream; `stream` null marks a free record. The
// duration turns into an end time on the first update.
struct CStreamFade {
    Mss::HStream stream = nullptr;
    bool started = false;
    uint32_t start = 0;  // ms
    uint32_t end = 0;    // ms; the duration until started
    int32_t from = 0;    // 0..127
    int32_t to = 0;
};

// The music: two stream slots, so that a new piece fades in over 4 s while
// the old one fades out. A third start during a cross-fade is ignored.
// Each stream's user word 1 holds its own volume (0..127). The looped
// music's path and volume are what a saved game keeps.
class CSoEMusic final : public ISoEMusic {
public:
    static constexpr uint32_t StartFadeMs = 4000;
    static constexpr uint32_t StopFadeMs = 1000;

    explicit CSoEMusic(CSoESound& sound) : m_sound(sound) {}
    ~CSoEMusic() override;
    CSoEMusic(const CSoEMusic&) = delete;
    CSoEMusic& operator=(const CSoEMusic&) = delete;

    // The path must lie within the mounted data and have a file on disk.
    void Start(const char* path, int32_t volume, bool looped) override;
    void Stop() override;
    const char* GetLoopedMusic() override { return m_loopedPath.c_str(); }
    int32_t GetLoopedVolume() override { return static_cast<int32_t>(m_loopedVolume); }

    // Stores the music factor and re-levels the streams that are not fading.
    void SetMusicVolume(float value);
    void Relevel() { SetMusicVolume(m_factor); }
    float GetMusicVolume() const { return m_factor; }
    // Pauses a playing stream, resumes a paused one, when the flag changes;
    // the fades wait while it is set (table Music's Pause and the sound's pause-all).
    void SetMusicPaused(bool paused);
    // Once a frame (real time, seconds): keeps the streams fed and runs the fades.
    void Update(float realTime);
    // Closes both streams at once (the sound object's end).
    void CloseAll();

    Mss::HStream GetSlot(uint32_t index) const { return index < 2 ? m_slots[index] : nullptr; }
    bool IsPaused() const { return m_paused; }

private:
    void FadeOut(Mss::HStream stream, uint32_t durationMs);
    CStreamFade* FadeOf(Mss::HStream stream);
    CStreamFade* FreeFade();
    void Close(Mss::HStream stream);
    void RunFade(CStreamFade& fade, float now);

    CSoESound& m_sound;
    std::array<Mss::HStream, 2> m_slots{};
    std::array<CStreamFade, 2> m_fades{};
    std::string m_loopedPath;
    uint32_t m_loopedVolume = 0;
    float m_factor = 1.0f;
    bool m_paused = false;
};

// A path that names something inside the mounted data: not empty, relative
// (no leading "\" or "/", no ":") and without a ".." component.
bool IsDataPath(const char* path);

}  // namespace ESnd
