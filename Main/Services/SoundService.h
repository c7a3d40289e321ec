#pragma once

#include <functional>
#include <memory>

#include "Main/Services/ServiceTypes.h"

namespace Framework {

// What the ambient sounds ask of the running game.
class IAmbientSoundInfo {
public:
    virtual ~IAmbientSoundInfo() = default;
    // The weather state minus 1: 0 normal, 1 rain, 2 snow; 0 without a game.
    virtual int GetAmbientSoundCount() = 0;
};

class IGameSound;

// Volumes from 0.0 to 1.0, in the order of the sound system's volume indices,
// and the start-up flags ("Config\Sound\Hardware3dSoundEnabled",
// "Config\Sound\EAXEnabled", "Config\Sound\LowQualityEnabled").
struct CSoundOptions {
    float main = 1.0f;
    float effects = 1.0f;
    float music = 1.0f;
    float voice = 1.0f;
    float feedback = 1.0f;
    bool hardware3D = true;
    bool eax = false;
    bool lowQuality = false;
};

// The one sound system, released by destroying it.
class ISoundSystem : public IServiceObject {
public:
    // Loads a description file such as "Data\Config\Sounds.xml".
    virtual bool LoadDescription(const char* path) = 0;
    virtual void Start() = 0;
    virtual void RegisterTables(EScr::CLuaState* state) = 0;
    // Real time in seconds.
    virtual void Update(double seconds) = 0;
    // The game logic and the ambient sound info at a game's start; null and null at its end.
    virtual void SetGameLogic(void* gameLogic, IAmbientSoundInfo* info) = 0;
    // Volume 0 main, 1 sound effects, 2 music, 3 voice, 4 feedback; 0.0 to 1.0.
    virtual void SetVolume(int /*index*/, float /*volume*/) {}
    // What a game mode drives of the sound (listener, frames, the logic's
    // sound events); null when there is none.
    virtual IGameSound* GetGameSound() { return nullptr; }
};

// A video player made over the sound system's driver.
class IVideoPlayer {
public:
    virtual ~IVideoPlayer() = default;
    // Opens a video file of the data; false when it cannot be played.
    virtual bool Open(const char* path) = 0;
    // Plays it to its end or until `pump` answers false; `pump` is called
    // between frames and dispatches the window's messages.
    virtual void Play(const std::function<bool()>& pump) = 0;
};

// Sound and video as the framework uses them. Never throws.
class ISoundService {
public:
    virtual ~ISoundService() = default;
    // Null when the sound system cannot be made.
    virtual std::unique_ptr<ISoundSystem> CreateSoundManager(const CSoundOptions& options) = 0;
    // Stops the global video object, when one exists.
    virtual void StopVideo() = 0;
    // A video player on the sound system's driver; null without a driver or a display to play on.
    virtual std::unique_ptr<IVideoPlayer> CreateVideoPlayer() { return nullptr; }
};

}  // namespace Framework
