#pragma once

#include "Main/Replay/ReplaySystem.h"
#include "Main/StartOptions.h"
#include "core/Event.h"

#include <cstdint>
#include <functional>
#include <string>

namespace GK3VTools {

// Records the raw input that reaches the application as a GUI replay
// (manager 1 of the replay system), cut into ticks of real time, and plays
// one back into the application's event handling with mouse positions scaled
// from the recorded screen size to the current one. The header holds
// "MapData", "SaveGameName", "RecordingRate" (seconds per tick), "GameResX"
// and "GameResY". Times are seconds of the clock given, which during a game
// is the game's input time (AGameModeBase::GetInputTime): input is then
// stamped with the turn and game time it reached the game at, and played
// back at them. Does nothing while there is no replay system. Stream
// failures throw QN::CFileException to the caller.
class CGUIReplaySystem : public ECore::IReplayStreamExtension, public QN::IPostEvent {
public:
    enum State { Off = 0, Recording = 1, Playing = 2 };

    // Scales mouse positions, then passes every event on.
    class CPlayingReplay : public QN::IPostEvent {
    public:
        void PostEvent(const QN::CEvent& event) override;

        QN::IPostEvent* next = nullptr;
        float xScale = 1.0f;
        float yScale = 1.0f;
    };

    // `clock` answers the time in seconds that recorded input is stamped with.
    explicit CGUIReplaySystem(std::function<double()> clock);

    void WriteHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) override;
    bool ReadHeader(QN::IStream* stream, QN::IBinarySerializer* serializer) override;

    // Live input goes here; not owned.
    void SetInputSink(QN::IPostEvent* sink);
    void SetScreenSize(int32_t width, int32_t height);
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // Records into a new GUI replay file of the replay folder.
    void StartRecording(const CMapData& map, const std::string& replayFolder, const std::string& saveGameName);
    // Loads a GUI replay; false (logged) when it cannot be read.
    bool ReadGUIReplay(const std::string& name, const std::string& replayFolder);
    void StartPlayback(double time);
    void Stop();
    // Begins a replay tick for each full recording rate of time passed.
    void Tick(double time);
    // While playing back: the time at which Tick plays the next recorded
    // input (half a tick past the tick that plays it); negative when there
    // is none left.
    double GetNextInputTime() const;
    // Live input.
    void PostEvent(const QN::CEvent& event) override;

    int32_t GetState() const { return m_state; }
    const CMapData& GetMapData() const { return m_map; }
    const std::string& GetSaveGameName() const { return m_saveGameName; }
    float GetRecordingRate() const { return m_rate; }
    const CPlayingReplay& GetPlayingReplay() const { return m_playing; }
    // The file the recording goes to; empty when none.
    const std::string& GetRecordingFile() const { return m_recordingFile; }

private:
    struct CHeader;

    CMapData m_map;
    int32_t m_width = 0;
    int32_t m_height = 0;
    double m_startTime = -1.0;
    double m_lastTick = 0.0;
    // Ticks begun since recording or playback started.
    int64_t m_ticks = 0;
    float m_rate = 0.001f;
    std::string m_saveGameName;
    QN::IPostEvent* m_inputSink = nullptr;
    QN::IPostEvent* m_recordingHandler = nullptr;
    int32_t m_state = Off;
    CPlayingReplay m_playing;
    std::function<double()> m_clock;
    std::string m_recordingFile;
};

}  // namespace GK3VTools
