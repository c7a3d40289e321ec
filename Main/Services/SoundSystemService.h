#pragma once

#include "Main/Services/GameModeServices.h"
#include "Main/Services/SoundService.h"
#include "gui/game/FeedbackSound.h"
#include "media/SoundInitData.h"
#include "media/SoundInterfaces.h"

#include <memory>

namespace ESnd {
class ISoESoundEx;
}

namespace Framework {

// The start-up record of the sound object from the sound options.
ESnd::CSoundInitData MakeSoundInitData(const CSoundOptions& options);

// The sound object as the framework, the game modes and the game GUI's
// feedback drive it. Owns the object and releases it when destroyed.
class CSoundSystem final : public ISoundSystem, public IGameSound, public GGUI::IFeedbackSound {
public:
    explicit CSoundSystem(ESnd::ISoESoundEx* sound) : m_sound(sound) {}
    ~CSoundSystem() override;
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    // ISoundSystem
    bool LoadDescription(const char* path) override;
    void Start() override;
    void RegisterTables(EScr::CLuaState* state) override;
    void Update(double seconds) override;
    // Takes the running engine logic's world; the ambient sounds ask `info` for the weather.
    void SetGameLogic(void* gameLogic, IAmbientSoundInfo* info) override;
    void SetVolume(int index, float volume) override;
    IGameSound* GetGameSound() override { return this; }
    // The audio library's driver, for the videos; null without one.
    Mss::HDigitalDriver GetDigitalDriver() const;

    // IGameSound
    void SetListener(const float position[3], const float front[3], const float up[3]) override;
    void Update(float realTime) override;
    QN::IPostEvent* GetEventSink() override;
    void SetLocalPlayer(int32_t player) override;
    // Only a data path inside the mounts plays; another is logged and the music stops.
    void RestoreMusic(const std::string& music, int32_t volume) override;
    GGUI::IFeedbackSound* GetFeedbackSound() override { return this; }

    // GGUI::IFeedbackSound: the sound object's feedback queue.
    bool IsQueueBusy() override;
    void QueueFeedbackSound(int32_t soundId) override;

private:
    // The framework's ambient info as the sound object asks it.
    class CWeather final : public ESnd::IAmbientSoundInfo {
    public:
        int32_t GetWeatherState() override { return info != nullptr ? info->GetAmbientSoundCount() : 0; }
        Framework::IAmbientSoundInfo* info = nullptr;
    };

    ESnd::ISoESoundEx* m_sound;
    CWeather m_weather;
};

// Makes the one sound object from the options, and the full-screen video
// players over its driver. Never throws.
class CSoundService final : public ISoundService {
public:
    std::unique_ptr<ISoundSystem> CreateSoundManager(const CSoundOptions& options) override;
    // The full-screen player holds no global video object: nothing to stop.
    void StopVideo() override {}
    // Plays in the main window over the display's main camera with the
    // soundtrack language of the start options; null without a framework.
    std::unique_ptr<IVideoPlayer> CreateVideoPlayer() override;
};

}  // namespace Framework
