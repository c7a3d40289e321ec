#pragma once

#include "core/Event.h"
#include "platform/devices/mss/SoundLibrary.h"
#include "script/ScriptTypes.h"

#include <cstdint>

namespace EGL {
class IEntitiesSound;
}
namespace QN {
class IIDManager;
}

namespace ESnd {

// The music player as scripts and saved games use it. Volumes are 0..127.
class ISoEMusic {
public:
    virtual ~ISoEMusic() = default;
    // Fades the new piece in over 4 s and the playing one out.
    virtual void Start(const char* path, int32_t volume, bool looped) = 0;
    // Fades every piece out over 1 s and forgets the looped music.
    virtual void Stop() = 0;
    // The looped music's path; empty when the current music is not looped.
    virtual const char* GetLoopedMusic() = 0;
    virtual int32_t GetLoopedVolume() = 0;
};

// What the sound asks of the framework about the world: the weather state
// minus 1 (0 normal, 1 rain, 2 snow).
class IAmbientSoundInfo {
public:
    virtual ~IAmbientSoundInfo() = default;
    virtual int32_t GetWeatherState() = 0;
};

// The playing side of the sound object. Play ids name started sounds and
// are never 0; 0 answers "nothing was played". Volumes are 0..127.
class ISoESoundPlayBack {
public:
    // The table of sound ids; the sound object owns it.
    virtual QN::IIDManager* GetSoundIDManager() = 0;
    // A sample placed in the world (world units); 0 when nothing plays.
    virtual uint32_t Play3DSound(int32_t soundId, float x, float y, float z, int32_t volume, bool looped) = 0;
    // True while the feedback queue holds sounds or its current one plays.
    virtual bool IsQueueBusy() = 0;
    // Queues a 2D sound at the feedback volume; queued sounds play one after another.
    virtual void QueueFeedbackSound(int32_t soundId) = 0;
    virtual ~ISoESoundPlayBack() = default;
};

// The sound object as the framework and the logic's event sink see it.
// Nothing throws; without a driver every operation does nothing.
class ISoESound : public QN::IPostEvent {
public:
    virtual ISoESoundPlayBack* GetPlayBack() = 0;
    // The music player; null while there is none.
    virtual ISoEMusic* GetMusic() = 0;
    // Once per drawn frame; real time in seconds.
    virtual void Update(float realTime) = 0;
    // World units; the library gets (x, z, y), its second axis being vertical.
    virtual void SetListenerPosition(float x, float y, float z) = 0;
    virtual void SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) = 0;
    // The current world's sound view and ambient info; both null between
    // games. A world change stops every queued sound.
    virtual void SetWorld(EGL::IEntitiesSound* sounds, IAmbientSoundInfo* ambientInfo) = 0;
    // The player whose exploration decides which world sounds are heard.
    virtual void SetLocalPlayer(int32_t playerId) = 0;
    // The library's driver; null without one.
    virtual Mss::HDigitalDriver GetDigitalDriver() = 0;
    // Category 0 main, 1 sound effects, 2 music, 3 voice, 4 feedback; value 0..1.
    virtual void SetVolume(int32_t category, float value) = 0;
    ~ISoESound() override = default;
};

// The sound object as its owner sees it.
class ISoESoundEx : public ISoESound {
public:
    // Destroys the object.
    virtual void Release() = 0;
    // Fills the sound id table from an XML id list ("ID" elements).
    virtual void LoadSoundIDs(const char* path) = 0;
    // Sizes the sample cache to the ids, builds the variant groups and loads
    // the ambient sound types ("Data\Config\AmbientSounds.xml").
    virtual void Initialize() = 0;
    virtual void RegisterScriptFunctions(EScr::CLuaState* state) = 0;
};

}  // namespace ESnd
