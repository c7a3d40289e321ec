#pragma once

#include "gui/game/FeedbackEvents.h"
#include "gui/game/SoundFeedback.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class CEvent;
class IStream;
}

namespace GGUI {

class CFeedbackState;

// What the feedback manager remembers, saved as "SpeechSystem.bin" by this
// field table: "Memory" {"ToBePlayedData", "PlayedData",
// "MaximumLifeTimeOfPlayedSounds"}, "CurrentTime", "State", "IgnoreMemory"
// {"IgnoreData"}. Times are seconds of the feedback clock.
struct SFeedbackMemory {
    struct SQueues {
        // Sorted by Priority, then AppearanceTime; equal keys keep their arrival order.
        std::vector<SFeedbackQueueEntry> ToBePlayedData;
        // Played or given up; kept for counting recent events.
        std::vector<SFeedbackQueueEntry> PlayedData;
        float MaximumLifeTimeOfPlayedSounds = 0.0f;
    } Memory;
    float CurrentTime = 0.0f;
    // The front is the current state.
    std::vector<SFeedbackStateEntry> State;
    struct SIgnore {
        std::vector<SFeedbackIgnoreEntry> IgnoreData;
    } IgnoreMemory;

    static const QN::CFieldInfo* GetFieldTable();
};

// The file's name in a save folder.
inline constexpr const char* SpeechSystemFileName = "SpeechSystem.bin";
// A longer file is refused before it is read.
inline constexpr uint32_t MaxSpeechSystemFileSize = 1u << 20;

// Tells the player what happens to his settlement: the game GUI's events
// become feedback events, the state on top of the state stack decides which
// are queued and how urgent each is, and at most one queued feedback starts
// per frame, only while the sound system's feedback channel is free, through
// the sound rules of its event. The feedback clock runs on real time from 0.
// Made by the GUI manager's construction, which fails when a state file, the
// state list or a sound-data file is missing or damaged (QN::CFileException).
// The bottom entry of the state stack is never popped; a chain of
// transitions within one event stops after as many pushes as there are states.
class CFeedbackManager {
public:
    // Makes the one instance when there is none; raises what the loading raises.
    static void Create();
    // Null while there is none.
    static CFeedbackManager* GetInstance();
    // Destroys the instance and unloads the state and event names.
    static void Destroy();

    CFeedbackManager();
    ~CFeedbackManager();
    CFeedbackManager(const CFeedbackManager&) = delete;
    CFeedbackManager& operator=(const CFeedbackManager&) = delete;

    // A game event that reached the GUI manager.
    void OnEvent(const QN::CEvent& event);
    // The state machine's event step, then the queueing of the event when the
    // current state's filter lets it through.
    void QueueFeedback(const SFeedbackEvent& event);
    // Once per drawn frame with the real time in seconds.
    void Update(float realTime);

    // While off nothing plays and the queue is neither played nor pruned.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // The sound system's feedback channel; not owned. Null: nothing plays and
    // the channel counts as free.
    void SetFeedbackSound(IFeedbackSound* sound) { m_sound = sound; }

    // Queued and played entries of the type whose AppearanceTime + duration is at or after `time`.
    uint32_t CountRecentEvents(uint32_t eventType, float duration, float time) const;

    // "SpeechSystem.bin" in the folder; false when it cannot be written or read.
    bool Save(const char* folder);
    bool Load(const char* folder);
    void SaveTo(QN::IStream& stream) const;
    // Reads the memory from a stream (`name` for the log); false, and nothing
    // changed, when it is damaged or names a state or event that is not loaded.
    bool LoadFrom(QN::IStream& stream, const char* name);

    const SFeedbackMemory& GetMemory() const { return m_memory; }
    // The state of an id; null outside the loaded ones.
    const CFeedbackState* GetState(uint32_t stateId) const;
    uint32_t GetStateCount() const { return static_cast<uint32_t>(m_states.size()); }
    uint32_t GetCurrentStateId() const { return m_memory.State.front().StateType; }
    const SoundFeedback::CSoundData& GetSoundData() const { return m_soundData; }

private:
    void LoadStates();
    void LoadSoundData();
    const CFeedbackState& CurrentState() const;
    // Empties both lists and takes the new current state's longest transition.
    void OnStateChanged();
    void EventStep(const SFeedbackEvent& event);
    void ExpiryStep();
    void PlayNext();
    // Moves the entry to the end of PlayedData, its LifeTime lengthened.
    void MoveToPlayed(const SFeedbackQueueEntry& entry);
    bool IsIgnored(const SFeedbackEvent& event) const;
    void AddIgnorePatterns(const SFeedbackQueueEntry& played);
    bool IsValid(const SFeedbackMemory& memory) const;

    SFeedbackMemory m_memory;
    float m_lastRealTime = 0.0f;
    std::vector<std::unique_ptr<CFeedbackState>> m_states;
    SoundFeedback::CSoundData m_soundData;
    bool m_enabled = false;
    bool m_circleLogged = false;
    IFeedbackSound* m_sound = nullptr;
};

}  // namespace GGUI
