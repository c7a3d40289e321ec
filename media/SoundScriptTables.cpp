/*
 * Binds the script tables for sounds, speech stream, sound options and music to the sound object.
 * A bound function reads its arguments from the Lua state by index, counted from 1, gets the sound
 * object through Sound(), directly or by way of a shared helper, and forwards the request. Its
 * return value is the number of results it pushed for the script. The two arrays at the end tie
 * the functions to their script names and to one of two list heads, one for sound and one for
 * music.
 */
#include "media/SoundScriptTables.h"

#include "core/PlatformUtils.h"
#include "logic/interfaces/EngineEvents.h"
#include "media/SoESound.h"
#include "script/LuaValues.h"

#include <algorithm>

// Every function sets the floating-point mode first, raises no script error
// and does nothing (answers 0 where it answers a play id) without a sound object.
namespace ESnd {

// The head is a local static handed out by reference, so a caller can change the head itself. It
// is also usable while globals such as the entry arrays below are being built.
EScr::CLuaFunctionEntry*& GetSoundLuaFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

EScr::CLuaFunctionEntry*& GetMusicLuaFunctionList() {
    static EScr::CLuaFunctionEntry* head = nullptr;
    return head;
}

namespace {

// The mode is set even when the manager is null; the null test is left to the caller.
CSoESound* Sound() {
    QN::SetFloatingPointMode();
    return GetSoundManager();
}

// A volume argument where 0 (or none) means full volume.
int32_t VolumeArg(EScr::CLuaState* L, int index) {
    // Just the exact value 0 becomes 127. Negative values and values above 127 pass through, and a
    // script cannot ask for silence with 0.
    const int32_t volume = EScr::LuaGetInt(L, index);
    return volume == 0 ? 127 : volume;
}

int32_t Scaled(int32_t volume, float factor) {
    const float value = static_cast<float>(volume) * factor;
    // The cast is defined only for values that fit an int32_t, so the range is tested first; a NaN
    // fails the comparison and gives 0 too. The fraction is cut off: 127 at factor 0.5 is 63.5 and
    // becomes 63.
    return value > -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
}

int PushPlayId(EScr::CLuaState* L, uint32_t playId) {
    // A double holds every 32-bit id exactly, so no id is rounded on its way to the script.
    EScr::LuaPushDouble(L, static_cast<double>(playId));
    return 1;
}

// Both position functions send the same structure and differ in the event id: 0x22001 from
// PlaySoundPos, 0x22002 from StopSound.
void PostSoundEvent(CSoESound& sound, uint32_t eventId, const EGL::CSoundAtPosition& at) {
    sound.PostEvent(EGL::CEventSoundPositionAndID(eventId, at));
}

int PlaySound(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        // The sound is placed at the world origin with full volume. Its play id is dropped, so the
        // script cannot ask about this sound later.
        sound->Play3DSound(EScr::LuaGetInt(L, 1), 0.0f, 0.0f, 0.0f, 127, EScr::LuaGetBool(L, 2));
    }
    return 0;
}

int Play2DSound(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        // The volume is argument 3, behind the loop flag, while the queue functions take it as
        // argument 2.
        sound->Play2DSample(EScr::LuaGetInt(L, 1), VolumeArg(L, 3), EScr::LuaGetBool(L, 2), 0.0f, 0.0f, 0.0f);
    }
    return 0;
}

int PlaySoundPos(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        EGL::CSoundAtPosition at;
        at.soundId = static_cast<uint32_t>(EScr::LuaGetInt(L, 1));
        // The flag is fixed at 1 here. StopSound takes it from the script as argument 2, which
        // moves its position, volume and loop arguments one place back.
        at.flag = 1;
        at.position.x = EScr::LuaGetFloat(L, 2);
        at.position.y = EScr::LuaGetFloat(L, 3);
        at.height = EScr::LuaGetFloat(L, 4);
        at.volume = static_cast<float>(VolumeArg(L, 5));
        at.looped = EScr::LuaGetBool(L, 6);
        PostSoundEvent(*sound, 0x22001, at);
    }
    return 0;
}

int StopSound(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        EGL::CSoundAtPosition at;
        at.soundId = static_cast<uint32_t>(EScr::LuaGetInt(L, 1));
        at.flag = EScr::LuaGetBool(L, 2) ? 1 : 0;
        at.position.x = EScr::LuaGetFloat(L, 3);
        at.position.y = EScr::LuaGetFloat(L, 4);
        at.height = EScr::LuaGetFloat(L, 5);
        // The volume is read raw: 0 stays 0 here, where PlaySoundPos would turn it into 127.
        at.volume = static_cast<float>(EScr::LuaGetInt(L, 6));
        at.looped = EScr::LuaGetBool(L, 7);
        PostSoundEvent(*sound, 0x22002, at);
    }
    return 0;
}

int PauseAll(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        sound->SetPauseAll(EScr::LuaGetBool(L, 1));
    }
    return 0;
}

int Pause3D(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        sound->SetPause3D(EScr::LuaGetBool(L, 1));
    }
    return 0;
}

int Play2DQueuedSound(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        // The volume goes to the queue without any category factor, unlike in
        // PlayQueuedFeedbackSound.
        sound->QueueSound(EScr::LuaGetInt(L, 1), VolumeArg(L, 2));
    }
    return 0;
}

int PlayQueuedFeedbackSound(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        // The factor is read at the time of the call, so a later change does not alter the volume
        // handed over here. With no volume argument and a factor of 0.5 the value passed is 63.
        sound->QueueSound(EScr::LuaGetInt(L, 1), Scaled(VolumeArg(L, 2), sound->GetVolumeFactor(FactorFeedback)));
    }
    return 0;
}

// Common body of StartOnlineHelpSound and PlayFeedbackSound, which differ only in the factor that
// scales the volume. A number is pushed on both paths, so the script gets a play id or 0, never an
// empty result.
int PlayQueueLeader(EScr::CLuaState* L, VolumeFactor factor) {
    CSoESound* sound = Sound();
    if (sound == nullptr) {
        return PushPlayId(L, 0);
    }
    const int32_t volume = Scaled(VolumeArg(L, 2), sound->GetVolumeFactor(factor));
    return PushPlayId(L, sound->PlayQueueLeader(EScr::LuaGetInt(L, 1), volume));
}

int StartOnlineHelpSound(EScr::CLuaState* L) {
    return PlayQueueLeader(L, FactorSpeechSamples);
}

int PlayFeedbackSound(EScr::CLuaState* L) {
    return PlayQueueLeader(L, FactorFeedback);
}

int IsSoundPlaying(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    const auto playId = static_cast<uint32_t>(EScr::LuaGetInt(L, 1));
    // Without a sound object the answer is false, so a script that waits for a sound to end does
    // not wait forever.
    EScr::LuaPushBool(L, sound != nullptr && sound->IsSoundPlaying(playId) ? 1 : 0);
    return 1;
}

int PlayGUISound(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    if (sound == nullptr) {
        return PushPlayId(L, 0);
    }
    const int32_t volume = Scaled(VolumeArg(L, 2), sound->GetVolumeFactor(FactorGui));
    // A GUI sound is started directly and does not wait behind queued sounds.
    return PushPlayId(L, sound->Play2DSample(EScr::LuaGetInt(L, 1), volume, false, 0.0f, 0.0f, 0.0f));
}

int GetVolumeAdjustment(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    const int32_t index = EScr::LuaGetInt(L, 1);
    // A bad index returns no value at all, which a script sees as nil and not as 0. The test runs
    // on the signed number, before the cast that would turn -1 into 4294967295.
    if (sound == nullptr || index < 0 || index >= static_cast<int32_t>(FactorCount)) {
        return 0;
    }
    EScr::LuaPushDouble(L, sound->GetVolumeFactor(static_cast<uint32_t>(index)));
    return 1;
}

int SetVolumeAdjustment(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    const int32_t index = EScr::LuaGetInt(L, 1);
    if (sound != nullptr && index >= 0 && index < static_cast<int32_t>(FactorCount)) {
        // The factor is held to 0..1, so 1.7 is stored as 1. An index out of range changes
        // nothing.
        sound->SetVolumeFactor(static_cast<uint32_t>(index), std::clamp(EScr::LuaGetFloat(L, 2), 0.0f, 1.0f));
    }
    return 0;
}

int StreamStart(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    const char* path = EScr::LuaGetString(L, 1);
    // With a null path Start is not reached and the current speech goes on. The volume is passed
    // as given, so 0 does not mean full volume here.
    if (sound != nullptr && path != nullptr) {
        sound->GetSpeech().Start(path, EScr::LuaGetInt(L, 2));
    }
    return 0;
}

int StreamStop(EScr::CLuaState*) {
    if (CSoESound* sound = Sound()) {
        sound->GetSpeech().Stop();
    }
    return 0;
}

int StreamPause(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        sound->GetSpeech().Pause(EScr::LuaGetBool(L, 1));
    }
    return 0;
}

int StreamGetDuration(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    const int32_t ms = sound != nullptr ? sound->GetSpeech().GetDuration() : 0;
    // The stream counts in milliseconds and the script gets seconds: 2500 becomes 2.5.
    EScr::LuaPushDouble(L, static_cast<double>(ms) * 0.001);
    return 1;
}

int HasHardware3dSound(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    EScr::LuaPushBool(L, sound != nullptr && sound->GetDriver().hardware3DAvailable ? 1 : 0);
    return 1;
}

int HasEAX(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    EScr::LuaPushBool(L, sound != nullptr && sound->GetDriver().eaxAvailable ? 1 : 0);
    return 1;
}

// Music.Start(path, volume, looped) and Sound.StartMusic(path, volume).
void StartMusicFrom(EScr::CLuaState* L, bool looped) {
    CSoESound* sound = Sound();
    const char* path = EScr::LuaGetString(L, 1);
    if (sound != nullptr && path != nullptr) {
        // Music volume is clamped to 0..127 and does not go through VolumeArg, so 0 stays 0 and
        // 200 becomes 127.
        sound->GetMusicPlayer().Start(path, std::clamp(EScr::LuaGetInt(L, 2), 0, 127), looped);
    }
}

int StartMusic(EScr::CLuaState* L) {
    StartMusicFrom(L, false);
    return 0;
}

int MusicStart(EScr::CLuaState* L) {
    // The loop argument may be a number or a boolean. A number loops only when it is 1, so 0 and 2
    // both mean a single play; Lua's own truth test would count 0 as true.
    const bool looped = EScr::LuaIsNumber(L, 3) ? EScr::LuaGetInt(L, 3) == 1 : EScr::LuaGetBool(L, 3);
    StartMusicFrom(L, looped);
    return 0;
}

int MusicStop(EScr::CLuaState*) {
    if (CSoESound* sound = Sound()) {
        sound->GetMusicPlayer().Stop();
    }
    return 0;
}

int MusicPause(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        sound->GetMusicPlayer().SetMusicPaused(EScr::LuaGetBool(L, 1));
    }
    return 0;
}

int MusicGetVolumeAdjustment(EScr::CLuaState* L) {
    CSoESound* sound = Sound();
    // Without a sound object this pushes 0, while Sound.GetVolumeAdjustment returns no value in
    // that case.
    EScr::LuaPushDouble(L, sound != nullptr ? sound->GetMusicPlayer().GetMusicVolume() : 0.0);
    return 1;
}

int MusicSetVolumeAdjustment(EScr::CLuaState* L) {
    if (CSoESound* sound = Sound()) {
        sound->GetMusicPlayer().SetMusicVolume(std::clamp(EScr::LuaGetFloat(L, 1), 0.0f, 1.0f));
    }
    return 0;
}

using EScr::CLuaFunctionEntry;
// The entries are globals, built during static initialisation with their list head, table name,
// function name and C++ function. A new function needs an entry here to belong to the list.
CLuaFunctionEntry g_soundEntries[] = {
    {GetSoundLuaFunctionList(), "Sound", "PlaySound", &PlaySound},
    {GetSoundLuaFunctionList(), "Sound", "Play2DSound", &Play2DSound},
    {GetSoundLuaFunctionList(), "Sound", "PlaySoundPos", &PlaySoundPos},
    {GetSoundLuaFunctionList(), "Sound", "StopSound", &StopSound},
    {GetSoundLuaFunctionList(), "Sound", "PauseAll", &PauseAll},
    {GetSoundLuaFunctionList(), "Sound", "Pause3D", &Pause3D},
    {GetSoundLuaFunctionList(), "Sound", "Play2DQueuedSound", &Play2DQueuedSound},
    {GetSoundLuaFunctionList(), "Sound", "PlayQueuedFeedbackSound", &PlayQueuedFeedbackSound},
    {GetSoundLuaFunctionList(), "Sound", "StartOnlineHelpSound", &StartOnlineHelpSound},
    {GetSoundLuaFunctionList(), "Sound", "PlayFeedbackSound", &PlayFeedbackSound},
    {GetSoundLuaFunctionList(), "Sound", "IsSoundPlaying", &IsSoundPlaying},
    {GetSoundLuaFunctionList(), "Sound", "PlayGUISound", &PlayGUISound},
    {GetSoundLuaFunctionList(), "Sound", "GetVolumeAdjustment", &GetVolumeAdjustment},
    {GetSoundLuaFunctionList(), "Sound", "SetVolumeAdjustment", &SetVolumeAdjustment},
    {GetSoundLuaFunctionList(), "Stream", "Start", &StreamStart},
    {GetSoundLuaFunctionList(), "Stream", "Stop", &StreamStop},
    {GetSoundLuaFunctionList(), "Stream", "Pause", &StreamPause},
    {GetSoundLuaFunctionList(), "Stream", "GetDuration", &StreamGetDuration},
    {GetSoundLuaFunctionList(), "SoundOptions", "HasHardware3dSound", &HasHardware3dSound},
    {GetSoundLuaFunctionList(), "SoundOptions", "HasEAX", &HasEAX},
};

// StartMusic carries the table name Sound but stands in the music list, so it comes with the music
// functions.
CLuaFunctionEntry g_musicEntries[] = {
    {GetMusicLuaFunctionList(), "Music", "Start", &MusicStart},
    {GetMusicLuaFunctionList(), "Music", "Stop", &MusicStop},
    {GetMusicLuaFunctionList(), "Music", "Pause", &MusicPause},
    {GetMusicLuaFunctionList(), "Music", "GetVolumeAdjustment", &MusicGetVolumeAdjustment},
    {GetMusicLuaFunctionList(), "Music", "SetVolumeAdjustment", &MusicSetVolumeAdjustment},
    {GetMusicLuaFunctionList(), "Sound", "StartMusic", &StartMusic},
};

}  // namespace

}  // namespace ESnd
