#pragma once

#include "Main/Replay/ReplayForm.h"
#include "Main/Replay/ReplayStream.h"
#include "core/Event.h"

#include <cstdint>
#include <memory>

namespace QN {
class CFileStream;
class CMemoryStream;
class CBinarySerializer;
}

namespace ECore {

class IReplayStreamExtension;

// A replay manager's link in a chain of sinks: every event that passes is
// recorded (into memory, and into the replay file when one is open) and then
// handed to the next sink. While playing back it posts, at each BeginTurn, the
// events the loaded replay holds for that turn. Main thread only. Stream
// failures throw QN::CFileException.
class CReplayHandler : public QN::IPostEvent {
public:
    CReplayHandler();
    ~CReplayHandler() override;
    CReplayHandler(const CReplayHandler&) = delete;
    CReplayHandler& operator=(const CReplayHandler&) = delete;

    // Records the event and hands it on; a start record is only recorded.
    void PostEvent(const QN::CEvent& event) override;

    void SetNextSink(QN::IPostEvent* next) { m_next = next; }
    // Creates (or truncates) the replay file the recording goes to as well; false when it cannot be made.
    bool OpenReplayFile(const char* path);
    // A fresh recording, with the extension's header first (also into the file).
    void StartRecording(IReplayStreamExtension* extension);
    // Sets the turn; while playing back, the loaded replay's history up to it is copied into the recording.
    void SetTurn(int32_t turn);
    // Plays back the turn that begins and records its marker.
    void BeginTurn();

    // Takes the loaded replay (its header read) and reads it from turn 0 in the form given.
    void SetLoadedReplay(std::unique_ptr<QN::CMemoryStream> stream, EReplayForm form = EReplayForm::Inline);
    bool HasReader() const { return m_reader != nullptr; }
    // The loaded replay's start record, or null; where playback stands is kept.
    std::unique_ptr<QN::CEvent> FindStartRecord() { return m_reader ? m_reader->FindStartRecord() : nullptr; }
    void SetPlayingBack(bool playing) { m_playing = playing; }
    bool IsPlayingBack() const { return m_playing && m_reader && !m_reader->AtEnd(); }
    int32_t GetTurn() const { return m_turn; }
    // The turn whose recorded events play next (no later than it); -1 when none are left.
    int32_t GetNextPlaybackTurn() const { return IsPlayingBack() ? m_reader->GetPendingTurn() : -1; }
    // The recording so far, header included.
    const QN::CMemoryStream& GetRecording() const { return *m_recording; }
    // The serializer the recording and the replay file are written with (the inline form).
    QN::CBinarySerializer& GetSerializer() { return *m_serializer; }

private:
    void Record(const QN::CEvent& event);

    struct CReleaseSerializer {
        void operator()(QN::CBinarySerializer* serializer) const;
    };

    QN::IPostEvent* m_next = nullptr;
    std::unique_ptr<QN::CBinarySerializer, CReleaseSerializer> m_serializer;
    std::unique_ptr<QN::CMemoryStream> m_recording;
    std::unique_ptr<CReplayWriter> m_writer;
    std::unique_ptr<QN::CFileStream> m_file;
    std::unique_ptr<CReplayWriter> m_fileWriter;
    std::unique_ptr<QN::CMemoryStream> m_loaded;
    std::unique_ptr<QN::CBinarySerializer, CReleaseSerializer> m_loadedSerializer;
    std::unique_ptr<CReplayReader> m_reader;
    bool m_playing = false;
    int32_t m_turn = 0;
};

}  // namespace ECore
