/*
 * Joins the framework's sound interfaces to one ESnd sound object and plays videos over that
 * object's driver. CSoundService turns the options into a start-up record, makes the object and
 * hands it to a CSoundSystem, which forwards calls to it and releases it at the end. A video
 * player is made separately: it looks up the current sound system through CMain when it opens a
 * file, and the display's camera when it plays. Open therefore has to succeed before Play does
 * anything.
 */
#include "Main/Services/SoundSystemService.h"

#include "Main/Framework/Main.h"
#include "Main/Framework/NameChecks.h"
#include "Main/Services/DisplayService.h"
#include "core/Log.h"
#include "gui/engine/SubTitleDrawer.h"
#include "logic/engine/GameLogic.h"
#include "media/SoESound.h"
#include "media/Video.h"

#include <algorithm>

namespace Framework {

// The switches become 1 or 0, while the volumes are copied without a range check, so the caller
// keeps them within 0.0 to 1.0.
ESnd::CSoundInitData MakeSoundInitData(const CSoundOptions& options) {
    ESnd::CSoundInitData init;
    init.hardware3DWanted = options.hardware3D ? 1 : 0;
    init.eaxWanted = options.eax ? 1 : 0;
    init.lowQuality = options.lowQuality ? 1 : 0;
    init.mainVolume = options.main;
    init.effectVolume = options.effects;
    init.musicVolume = options.music;
    init.voiceVolume = options.voice;
    init.feedbackVolume = options.feedback;
    return init;
}

// m_sound is used without a null check throughout the class; CreateSoundManager keeps this valid
// by wrapping only an object that was really made.
CSoundSystem::~CSoundSystem() {
    m_sound->Release();
}

bool CSoundSystem::LoadDescription(const char* path) {
    m_sound->LoadSoundIDs(path);
    return true;
}

void CSoundSystem::Start() {
    m_sound->Initialize();
}

void CSoundSystem::RegisterTables(EScr::CLuaState* state) {
    m_sound->RegisterScriptFunctions(state);
}

void CSoundSystem::Update(double seconds) {
    m_sound->Update(static_cast<float>(seconds));
}

// Both Update overloads end in the same call on the sound object, so each one called in a frame
// advances it.
void CSoundSystem::Update(float realTime) {
    m_sound->Update(realTime);
}

void CSoundSystem::SetGameLogic(void* gameLogic, IAmbientSoundInfo* info) {
    // Without a game logic the info is dropped even if one was passed. The pointer is kept, not
    // owned, so the info must live until a later call replaces it.
    m_weather.info = gameLogic != nullptr ? info : nullptr;
    // The gameLogic pointer only tells whether a game runs; the world itself comes from the
    // engine's current logic, which must already be set when a game starts.
    EGL::CGLEGameLogic* world = gameLogic != nullptr ? EGL::CGLEGameLogic::GetCurrent() : nullptr;
    // The sound object gets the address of the member m_weather, which forwards its questions to
    // the info. With no info it gets null instead.
    m_sound->SetWorld(world != nullptr ? world->GetEntitiesSound() : nullptr,
                      m_weather.info != nullptr ? &m_weather : nullptr);
}

void CSoundSystem::SetVolume(int index, float volume) {
    m_sound->SetVolume(index, volume);
}

Mss::HDigitalDriver CSoundSystem::GetDigitalDriver() const {
    return m_sound->GetDigitalDriver();
}

namespace {

// One full-screen video of a script's PlayVideo: the video object over the
// sound driver and its playback, both released with the player.
class CVideoPlayer final : public IVideoPlayer {
public:
    explicit CVideoPlayer(CMain& main) : m_main(main) {}
    // The playback was created by the video object, so it is released first. Either pointer is
    // still null if Open was not called or did not get that far.
    ~CVideoPlayer() override {
        if (m_playback != nullptr) {
            m_playback->Release();
        }
        if (m_video != nullptr) {
            m_video->Release();
        }
    }
    CVideoPlayer(const CVideoPlayer&) = delete;
    CVideoPlayer& operator=(const CVideoPlayer&) = delete;

    // Meant to be called once per player, since both pointers are simply overwritten. With no
    // sound system, or one of another type, the cast gives null and the video is created with a
    // null driver.
    bool Open(const char* path) override {
        auto* sound = dynamic_cast<CSoundSystem*>(m_main.GetSoundSystem());
        m_video = EVid::CVideo::Create(sound != nullptr ? sound->GetDigitalDriver() : nullptr);
        m_playback = m_video->CreatePlayback(m_main.GetStartOptions().soundtrackLanguage.c_str(), path);
        return m_playback != nullptr;
    }

    void Play(const std::function<bool()>& pump) override {
        IDisplayService* display = m_main.GetServices().display;
        auto* camera = static_cast<RwCamera*>(display != nullptr ? display->GetMainRwCamera() : nullptr);
        // Playing after a failed Open returns silently, whereas a missing camera is logged.
        if (m_playback == nullptr) {
            return;
        }
        if (camera == nullptr) {
            QN::Log("PlayVideo: there is no camera to play the video on.\n");
            return;
        }
        // The subtitle drawer is a local object, so it exists only for the duration of this Play
        // call.
        EGUIX::CSubTitleDrawer subtitles;
        m_playback->Play(m_main.GetEngineStartRecord().window, camera, pump, &subtitles);
    }

private:
    CMain& m_main;
    EVid::IVideo* m_video = nullptr;
    EVid::IVideoPlaybackRW* m_playback = nullptr;
};

}  // namespace

// Null here means only that there is no framework; a missing sound system or camera shows up
// later, in Open or Play.
std::unique_ptr<IVideoPlayer> CSoundService::CreateVideoPlayer() {
    CMain* main = CMain::GetInstance();
    if (main == nullptr) {
        return nullptr;
    }
    return std::make_unique<CVideoPlayer>(*main);
}

void CSoundSystem::SetListener(const float position[3], const float front[3], const float up[3]) {
    m_sound->SetListenerPosition(position[0], position[1], position[2]);
    m_sound->SetListenerOrientation(front[0], front[1], front[2], up[0], up[1], up[2]);
}

// The sink is the sound object itself and stays owned by this class, so the pointer must not be
// used after the CSoundSystem is destroyed.
QN::IPostEvent* CSoundSystem::GetEventSink() {
    return m_sound;
}

// Without a playback object the queue counts as free, and QueueFeedbackSound then drops the sound.
bool CSoundSystem::IsQueueBusy() {
    ESnd::ISoESoundPlayBack* playBack = m_sound->GetPlayBack();
    return playBack && playBack->IsQueueBusy();
}

void CSoundSystem::QueueFeedbackSound(int32_t soundId) {
    if (ESnd::ISoESoundPlayBack* playBack = m_sound->GetPlayBack())
        playBack->QueueFeedbackSound(soundId);
}

void CSoundSystem::SetLocalPlayer(int32_t player) {
    m_sound->SetLocalPlayer(player);
}

void CSoundSystem::RestoreMusic(const std::string& music, int32_t volume) {
    ESnd::ISoEMusic* player = m_sound->GetMusic();
    if (player == nullptr) {
        return;
    }
    // An empty name is a valid saved state meaning that no music played, so the current music
    // stops.
    if (music.empty()) {
        player->Stop();
        return;
    }
    if (!IsRelativeDataPath(music)) {
        QN::Log("The saved music \"%.200s\" lies outside the data and is not played.\n", music.c_str());
        player->Stop();
        return;
    }
    // The saved volume is forced into 0 to 127: 200 becomes 127 and -5 becomes 0.
    player->Start(music.c_str(), std::clamp(volume, 0, 127), true);
    // Success is judged by whether the player now reports this very name as its looped music; the
    // result only chooses the log line.
    if (music == player->GetLoopedMusic())
        QN::Log("The saved music \"%s\" plays again.\n", music.c_str());
    else
        QN::Log("The saved music \"%s\" cannot be played.\n", music.c_str());
}

// Ownership of the new object passes to the returned CSoundSystem; a failed creation is passed on
// as null.
std::unique_ptr<ISoundSystem> CSoundService::CreateSoundManager(const CSoundOptions& options) {
    ESnd::ISoESoundEx* sound = ESnd::CreateSoundManager(MakeSoundInitData(options));
    if (sound == nullptr) {
        return nullptr;
    }
    return std::make_unique<CSoundSystem>(sound);
}

}  // namespace Framework
