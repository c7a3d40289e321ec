#pragma once

#include "media/AmbientSoundManager.h"
#include "media/AmbientSoundTypes.h"
#include "media/LoopedSound.h"
#include "media/SoEMusic.h"
#include "media/SpeechStream.h"
#include "media/SampleCache.h"
#include "media/SoundDriver.h"
#include "media/SoundInitData.h"
#include "media/SoundInterfaces.h"
#include "media/SoundQueue.h"
#include "media/SoundVariants.h"
#include "core/IDManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace EGL {
class IEntitiesSound;
}

namespace ESnd {

// Indices of the seven volume factors (0..1).
enum VolumeFactor : uint32_t {
    FactorMain = 0,
    FactorGui = 1,
    FactorFeedback = 2,
    FactorWorld = 3,
    FactorSpeechStream = 4,
    FactorAmbient = 5,
    FactorSpeechSamples = 6,
    FactorCount = 7,
};

// The one sound object: it opens the audio driver, chooses a 3D provider,
// owns 16 2D and 16 3D sample handles, the listener, the volume factors,
// the sample cache, the looped-sound registry (at most 4) and the feedback
// queue, and plays the logic's sound events. Made by CreateSoundManager,
// destroyed by Release. Without a driver it still exists and every play
// answers 0; without a 3D provider 3D plays answer 0 and the listener is
// ignored. Status is polled, never waited for. Nothing throws.
class CSoESound final : public ISoESoundEx, public ISoESoundPlayBack {
public:
    static constexpr uint32_t HandleCount = 16;
    static constexpr uint32_t MaxLoopedSounds = 4;

    // ISoESound
    void PostEvent(const QN::CEvent& event) override;
    ISoESoundPlayBack* GetPlayBack() override { return this; }
    ISoEMusic* GetMusic() override { return &m_music; }
    void Update(float realTime) override;
    void SetListenerPosition(float x, float y, float z) override;
    void SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) override;
    void SetWorld(EGL::IEntitiesSound* sounds, IAmbientSoundInfo* ambientInfo) override;
    void SetLocalPlayer(int32_t playerId) override { m_localPlayer = playerId; }
    Mss::HDigitalDriver GetDigitalDriver() override { return m_driver.driver; }
    void SetVolume(int32_t category, float value) override;

    // ISoESoundEx
    // Ends the object; the id tables it published are withdrawn.
    void Release() override;
    void LoadSoundIDs(const char* path) override;
    void Initialize() override;
    // The tables Music, Sound, Stream, SoundOptions and the sound ids as Sounds.
    void RegisterScriptFunctions(EScr::CLuaState* state) override;

    // ISoESoundPlayBack
    QN::IIDManager* GetSoundIDManager() override;
    uint32_t Play3DSound(int32_t soundId, float x, float y, float z, int32_t volume, bool looped) override;
    bool IsQueueBusy() override { return m_queue.IsBusy(*this); }
    void QueueFeedbackSound(int32_t soundId) override;

    // Appends a 2D queue entry played at that volume.
    void QueueSound(int32_t soundId, int32_t volume);
    // Plays a 2D sample now and puts it at the head of the emptied queue.
    uint32_t PlayQueueLeader(int32_t soundId, int32_t volume);
    // A 2D sample; the position only tells looped copies apart.
    uint32_t Play2DSample(int32_t soundId, int32_t volume, bool looped, float x, float y, float z);
    // True while a handle plays (not paused, not done) the sound of that play id.
    bool IsSoundPlaying(uint32_t playId);
    // Ends the first playing handle with that play id.
    void StopSoundByPlayId(uint32_t playId);
    // Ends the loop registered with that id and exactly that position.
    void StopLoopedSound(uint32_t soundId, bool is3D, float x, float y, float z);
    // One step (0.1) of a looped sound's volume fade towards target (0..127);
    // true when the loop is gone (not found, or stopped at zero).
    bool FadeLoopedSound(uint32_t playId, int32_t targetVolume, bool stopAtZero, bool is3D);
    // Stores a factor (0..6) unchanged; 0 refreshes every level, 4 the speech stream's.
    void SetVolumeFactor(uint32_t index, float value);
    float GetVolumeFactor(uint32_t index) const { return index < FactorCount ? m_factors[index] : 0.0f; }
    void SetPauseAll(bool paused);
    void SetPause3D(bool paused);
    // The ambient info of the current world; null between games.
    IAmbientSoundInfo* GetAmbientInfo() const { return m_ambientInfo; }

    const CSoundDriver& GetDriver() const { return m_driver; }
    const std::vector<Mss::HSample>& Get2DHandles() const { return m_handles2D; }
    const std::vector<Mss::HSample>& Get3DHandles() const { return m_handles3D; }
    const std::vector<CLoopedSound>& GetLoopedSounds() const { return m_looped; }
    CSoundVariants& GetVariants() { return m_variants; }
    const CAmbientSoundTypes& GetAmbientTypes() const { return m_ambientTypes; }
    CAmbientSoundManager& GetAmbient() { return m_ambient; }
    CSoEMusic& GetMusicPlayer() { return m_music; }
    CStream& GetSpeech() { return m_speech; }
    void GetListenerPosition(float& x, float& y, float& z) const;
    // The next play id to give out (tests).
    void SetNextPlayId(uint32_t playId) { m_nextPlayId = playId == 0 ? 1 : playId; }

private:
    friend ISoESoundEx* CreateSoundManager(const CSoundInitData& init);
    explicit CSoESound(const CSoundInitData& init);
    ~CSoESound() override;

    uint32_t TakePlayId();
    void WithdrawTables();
    void AllocateHandles();
    void RefreshLevels();
    void ApplyPause3D();
    void ApplyPause2D();
    // Drops looped records whose sound ended another way.
    void ForgetEndedLoops();
    bool Refused(int32_t soundId, bool looped);
    CSampleData* FetchVariant(int32_t soundId);
    enum LoopKind { AnyLoop, Loop2D, Loop3D };
    // A duplicate is looked for among loops of its own kind: a 3D loop has no
    // 2D play id to answer, and the other way round.
    CLoopedSound* FindLoop(uint32_t soundId, float x, float y, float z, LoopKind kind);
    void PlayWorldEvent(const QN::CEvent& event);

    CSoundDriver m_driver;
    float m_listener[3] = {};
    EGL::IEntitiesSound* m_worldSounds = nullptr;
    IAmbientSoundInfo* m_ambientInfo = nullptr;
    int32_t m_localPlayer = 0;
    std::array<float, FactorCount> m_factors{};
    bool m_pausedAll = false;
    bool m_paused3D = false;
    bool m_lowQuality = false;
    uint32_t m_nextPlayId = 1;
    std::vector<Mss::HSample> m_handles2D;
    std::vector<Mss::HSample> m_handles3D;
    std::unique_ptr<QN::CIDManagerEx, void (*)(QN::CIDManagerEx*)> m_soundIds;
    CSampleCache m_cache;
    CSoundVariants m_variants;
    CAmbientSoundTypes m_ambientTypes;
    bool m_ambientTypesLoaded = false;
    CAmbientSoundManager m_ambient;
    CSoEMusic m_music{*this};
    CStream m_speech{*this};
    std::vector<CLoopedSound> m_looped;
    CSoundQueue m_queue;
};

// Makes the sound object; null when it exists already.
ISoESoundEx* CreateSoundManager(const CSoundInitData& init);
// The sound object; null when there is none.
CSoESound* GetSoundManager();

}  // namespace ESnd
