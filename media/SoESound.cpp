/*
 * Creates, configures, updates and destroys the one sound object. The constructor publishes it
 * through g_soundManager, starts the driver and only then allocates sample handles, because both
 * handle pools depend on what the driver opened. LoadSoundIDs fills the id table, and Initialize
 * then sizes the cache and builds the variants from it. Sample handles carry two user words, the
 * play id in 0 and the sound's own volume in 1, and a change of the main volume recomputes levels
 * from word 1. Pause flags are stored first and then applied to the handles, and Update does
 * nothing while everything is paused.
 */
#include "media/SoESound.h"

#include "core/Exception.h"
#include "core/IDListReader.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/SoundIDField.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "media/SoundScriptTables.h"
#include "script/LuaFunctionEntry.h"

namespace ESnd {
namespace {

CSoESound* g_soundManager = nullptr;

void ReleaseIds(QN::CIDManagerEx* ids) {
    if (ids != nullptr) {
        ids->Release();
    }
}

}  // namespace

ISoESoundEx* CreateSoundManager(const CSoundInitData& init) {
    if (g_soundManager != nullptr) {
        return nullptr;
    }
    // The constructor sets g_soundManager itself, so a further call answers null until Release has
    // cleared it.
    return new CSoESound(init);
}

CSoESound* GetSoundManager() {
    return g_soundManager;
}

CSoESound::CSoESound(const CSoundInitData& init) : m_soundIds(nullptr, ReleaseIds) {
    m_handles2D.reserve(HandleCount);
    m_handles3D.reserve(HandleCount);
    m_looped.reserve(MaxLoopedSounds);
    m_nextPlayId = 1;
    g_soundManager = this;
    // The driver has to be up before AllocateHandles. The volume calls in between find both handle
    // lists empty, so they only store factors and pass levels on to music and speech.
    m_driver.Start(init);
    SetVolume(0, init.mainVolume);
    SetVolume(1, init.effectVolume);
    SetVolume(2, init.musicVolume);
    SetVolume(3, init.voiceVolume);
    SetVolume(4, init.feedbackVolume);
    m_localPlayer = 0;
    m_soundIds.reset(QN::CIDManagerEx::Create());
    // Configuration files name sounds through this table from now on.
    SetSoundIDTable(m_soundIds.get());
    EGL::SetIDTable(EGL::EIDTable::Sounds, m_soundIds.get());
    AllocateHandles();
    m_pausedAll = false;
    m_paused3D = false;
    m_lowQuality = init.lowQuality != 0;
}

CSoESound::~CSoESound() = default;

void CSoESound::AllocateHandles() {
    if (m_driver.driver != nullptr) {
        for (uint32_t i = 0; i < HandleCount; ++i) {
            Mss::HSample handle = Mss::AllocateSampleHandle(m_driver.driver);
            if (handle == nullptr) {
                // A short pool is accepted: if the library grants 10 handles, the list holds 10
                // and an eleventh simultaneous 2D sound answers 0.
                break;
            }
            m_handles2D.push_back(handle);
        }
    }
    if (m_driver.provider != 0) {
        for (uint32_t i = 0; i < HandleCount; ++i) {
            Mss::HSample handle = Mss::Allocate3DSampleHandle(m_driver.provider);
            if (handle == nullptr) {
                break;
            }
            m_handles3D.push_back(handle);
        }
    }
}

// The order matters: handles, cache and music go while the library is still running, and the
// driver is shut down after them. The object deletes itself at the end, so the caller's pointer is
// dead once this returns.
void CSoESound::Release() {
    m_speech.Stop();
    if (g_soundManager == this) {
        // Only the handles that were allocated: without a driver there are none.
        for (Mss::HSample handle : m_handles2D) {
            Mss::ReleaseSampleHandle(handle);
        }
        for (Mss::HSample handle : m_handles3D) {
            Mss::ReleaseSampleHandle(handle);
        }
    }
    m_handles2D.clear();
    m_handles3D.clear();
    m_looped.clear();
    // Must come before the reset below, since it compares the published tables with m_soundIds and
    // the engine would otherwise keep a pointer to a released table.
    WithdrawTables();
    m_soundIds.reset();
    m_cache.Clear();
    m_music.CloseAll();
    m_driver.ShutDown();
    if (g_soundManager == this) {
        g_soundManager = nullptr;
    }
    delete this;
}

void CSoESound::LoadSoundIDs(const char* path) {
    try {
        QN::LoadIDsFromXmlFile(m_soundIds.get(), path, "ID");
    } catch (const QN::CException&) {
        QN::Log("The sound list \"%s\" cannot be read.\n", path != nullptr ? path : "");
    }
}

void CSoESound::Initialize() {
    // Refused checks sound ids against this size, so the sound list has to be loaded before this
    // call for its ids to be playable.
    m_cache.Resize(m_soundIds->GetCount());
    m_variants.Build(*m_soundIds);
    // The ambient types are loaded once, however often Initialize runs; the cache and the variants
    // are redone each time.
    if (!m_ambientTypesLoaded) {
        m_ambientTypesLoaded = true;
        m_ambientTypes.Load("Data\\Config\\AmbientSounds.xml");
        EGL::SetIDTable(EGL::EIDTable::AmbientSounds, &m_ambientTypes.GetIDManager());
    }
}

// The two engine slots are cleared only if they still hold this object's tables, so a table that
// someone else has put there since stays in place.
void CSoESound::WithdrawTables() {
    if (EGL::GetIDTable(EGL::EIDTable::Sounds) == m_soundIds.get()) {
        EGL::SetIDTable(EGL::EIDTable::Sounds, nullptr);
    }
    if (EGL::GetIDTable(EGL::EIDTable::AmbientSounds) == &m_ambientTypes.GetIDManager()) {
        EGL::SetIDTable(EGL::EIDTable::AmbientSounds, nullptr);
    }
    SetSoundIDTable(nullptr);
}

void CSoESound::RegisterScriptFunctions(EScr::CLuaState* state) {
    EScr::RegisterLuaFunctionList(GetMusicLuaFunctionList(), state, nullptr);
    EScr::RegisterLuaFunctionList(GetSoundLuaFunctionList(), state, nullptr);
    if (state != nullptr) {
        EScr::RegisterIDTable(state, "Sounds", m_soundIds.get());
    }
}

QN::IIDManager* CSoESound::GetSoundIDManager() {
    return m_soundIds.get();
}

void CSoESound::SetVolume(int32_t category, float value) {
    switch (category) {
    case 0:
        m_factors[FactorMain] = value;
        RefreshLevels();
        break;
    case 1:
        // The effect volume is spread over three factors with fixed weights: a value of 0.5 gives
        // 0.4 for Gui, 0.45 for World and 0.25 for Ambient. PostEvent reads the world factor when
        // it starts a sound, so a sound already playing keeps its level.
        m_factors[FactorGui] = 0.8f * value;
        m_factors[FactorWorld] = 0.9f * value;
        m_factors[FactorAmbient] = 0.5f * value;
        break;
    case 2:
        m_music.SetMusicVolume(value);
        break;
    case 3:
        m_factors[FactorSpeechStream] = value;
        m_factors[FactorSpeechSamples] = value;
        m_speech.SetVolume();
        break;
    case 4:
        m_factors[FactorFeedback] = 0.8f * value;
        break;
    default:
        break;
    }
}

// Sets one factor directly, without the weights of SetVolume: 0.5 for FactorWorld stays 0.5, where
// SetVolume(1, 0.5) stores 0.45. An index of FactorCount or above is ignored.
void CSoESound::SetVolumeFactor(uint32_t index, float value) {
    if (index >= FactorCount) {
        return;
    }
    m_factors[index] = value;
    if (index == FactorMain) {
        RefreshLevels();
    } else if (index == FactorSpeechStream) {
        m_speech.SetVolume();
    }
}

void CSoESound::RefreshLevels() {
    const float main = m_factors[FactorMain];
    m_music.Relevel();
    m_speech.SetVolume();
    for (Mss::HSample handle : m_handles2D) {
        if (Mss::SampleStatus(handle) == Mss::StatusPlaying) {
            // Word 1 holds the volume before the main factor, so repeated changes do not build up.
            // A volume of 64 with main at 0.5 gives 64 x 0.5 / 127, about 0.25.
            const float level = static_cast<float>(Mss::SampleUserData(handle, 1)) * main / 127.0f;
            Mss::SetSampleVolumeLevels(handle, level, level);
        }
    }
    for (Mss::HSample handle : m_handles3D) {
        if (Mss::SampleStatus(handle) == Mss::StatusPlaying) {
            Mss::Set3DSampleVolume(handle, static_cast<float>(Mss::SampleUserData(handle, 1)) * main / 127.0f);
        }
    }
}

void CSoESound::SetListenerPosition(float x, float y, float z) {
    m_listener[0] = x;
    m_listener[1] = y;
    m_listener[2] = z;
    if (m_driver.listener != nullptr) {
        // The second and third coordinates are swapped, because the game keeps height in z and the
        // library expects it in y. Orientation and 3D sample positions are swapped the same way
        // and have to stay in step.
        Mss::Set3DPosition(m_driver.listener, x, z, y);
    }
}

void CSoESound::GetListenerPosition(float& x, float& y, float& z) const {
    x = m_listener[0];
    y = m_listener[1];
    z = m_listener[2];
}

void CSoESound::SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) {
    if (m_driver.listener != nullptr) {
        Mss::Set3DOrientation(m_driver.listener, fx, fz, fy, ux, uz, uy);
    }
}

// The feedback queue is stopped on every change of world, so that sounds queued in the old one do
// not carry over. With null `sounds`, PostEvent drops play events.
void CSoESound::SetWorld(EGL::IEntitiesSound* sounds, IAmbientSoundInfo* ambientInfo) {
    m_worldSounds = sounds;
    m_ambientInfo = ambientInfo;
    m_queue.StopAll(*this);
}

void CSoESound::SetPauseAll(bool paused) {
    if (paused == m_pausedAll) {
        return;
    }
    // The flag is stored before the Apply calls, which read it to decide between stopping and
    // resuming.
    m_pausedAll = paused;
    m_music.SetMusicPaused(paused);
    m_speech.Pause(paused);
    ApplyPause3D();
    ApplyPause2D();
}

void CSoESound::SetPause3D(bool paused) {
    if (paused == m_paused3D) {
        return;
    }
    m_paused3D = paused;
    ApplyPause3D();
}

// Either flag holds the 3D sounds, so lifting pause-all while the 3D pause is still set leaves
// them stopped. The 2D handles follow pause-all alone.
void CSoESound::ApplyPause3D() {
    for (Mss::HSample handle : m_handles3D) {
        if (m_pausedAll || m_paused3D) {
            Mss::StopSample(handle);  // pauses only what plays
        } else {
            Mss::ResumeSample(handle);  // resumes only what is paused
        }
    }
}

void CSoESound::ApplyPause2D() {
    for (Mss::HSample handle : m_handles2D) {
        if (m_pausedAll) {
            Mss::StopSample(handle);
        } else {
            Mss::ResumeSample(handle);
        }
    }
}

void CSoESound::Update(float realTime) {
    // IsSoundPlaying does not count a paused handle as playing, so polling during pause-all could
    // take a held sound for a finished one.
    if (m_pausedAll) {
        return;
    }
    m_music.Update(realTime);
    m_speech.IsPlaying();  // keeps its buffers filled
    m_ambient.Update(*this, m_worldSounds, m_ambientInfo, m_ambientTypes, realTime);
    m_queue.Update(*this);
}

}  // namespace ESnd
