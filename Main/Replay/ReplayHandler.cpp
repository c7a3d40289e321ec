/*
 * Records a stream of events and, during playback, feeds a loaded replay back through the same
 * path, so a played game is recorded again as it runs. Each event goes to the memory writer, then
 * to the file writer if there is one, and from PostEvent on to the next sink. Turn markers pass
 * through the same writers and tell them under which turn the following events belong. A new
 * recording needs OpenReplayFile, StartRecording and SetTurn in that order.
 */
#include "Main/Replay/ReplayHandler.h"

#include "Main/Replay/ReplayEvents.h"
#include "Main/Replay/ReplaySystem.h"
#include "core/BinarySerializer.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/FileStream.h"
#include "core/MemoryStream.h"
#include "core/StreamOpenMode.h"

namespace ECore {

void CReplayHandler::CReleaseSerializer::operator()(QN::CBinarySerializer* serializer) const {
    serializer->Release();
}

CReplayHandler::CReplayHandler()
    : m_serializer(QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing,
                                                 ReferenceModeOf(EReplayForm::Inline))),
      m_recording(std::make_unique<QN::CMemoryStream>()),
      m_writer(std::make_unique<CReplayWriter>(m_recording.get(), m_serializer.get())) {}

CReplayHandler::~CReplayHandler() = default;

void CReplayHandler::PostEvent(const QN::CEvent& event) {
    Record(event);
    if (m_next && !IsStartRecord(event))
        m_next->PostEvent(event);
}

void CReplayHandler::Record(const QN::CEvent& event) {
    m_writer->Write(event);
    if (!m_fileWriter)
        return;
    try {
        m_fileWriter->Write(event);
    } catch (const QN::CException&) {
        // A full disk ends the file, not the game: the recording in memory goes on.
        QN::Log("The replay file \"%s\" could not be written; it ends here.\n", m_file->GetName());
        // The writer holds a plain pointer to the file, so it goes first. With m_fileWriter null,
        // later events return early from Record.
        m_fileWriter.reset();
        m_file.reset();
    }
}

// A null or empty path closes the current file and still counts as success.
bool CReplayHandler::OpenReplayFile(const char* path) {
    m_fileWriter.reset();
    m_file.reset();
    if (!path || !path[0])
        return true;
    auto file = std::make_unique<QN::CFileStream>();
    if (!file->Open(path, QN::OpenMode::WriteNew))
        return false;
    m_file = std::move(file);
    m_fileWriter = std::make_unique<CReplayWriter>(m_file.get(), m_serializer.get());
    return true;
}

// The new writer starts at turn -1, so SetTurn has to follow before events can be filed under a
// real turn.
void CReplayHandler::StartRecording(IReplayStreamExtension* extension) {
    m_recording = std::make_unique<QN::CMemoryStream>();
    m_writer = std::make_unique<CReplayWriter>(m_recording.get(), m_serializer.get());
    if (!extension)
        return;
    extension->WriteHeader(m_recording.get(), m_serializer.get());
    if (!m_file)
        return;
    try {
        extension->WriteHeader(m_file.get(), m_serializer.get());
    } catch (const QN::CException&) {
        QN::Log("The replay file \"%s\" could not be written; the game is recorded in memory only.\n",
                m_file->GetName());
        m_fileWriter.reset();
        m_file.reset();
    }
}

void CReplayHandler::SetTurn(int32_t turn) {
    m_turn = turn;
    if (m_playing && m_reader) {
        // With loaded markers 0, 2 and 5 and turn 5, everything under 0 and 2 is copied and marker
        // 5 stays unread. Record is used instead of PostEvent, so the next sink does not see this
        // history again.
        while (std::unique_ptr<QN::CEvent> event = m_reader->ReadUpTo(turn))
            Record(*event);
        // Playback goes on from the turn's own marker.
        m_reader->SetTurns(turn);
    }
    Record(CECoreEventInteger(CECoreEventInteger::TurnMarkerId, m_turn));
}

void CReplayHandler::BeginTurn() {
    ++m_turn;
    if (m_playing && m_reader) {
        // Going from turn 5 to 6, the reader and the writers still stand at 5 here, so the events
        // of turn 5 are posted and recorded under 5. Marker 6 must come after them.
        while (std::unique_ptr<QN::CEvent> event = m_reader->NextEventOfTurn())
            PostEvent(*event);
        if (!m_reader->Advance(m_turn))
            m_playing = false;
    }
    Record(CECoreEventInteger(CECoreEventInteger::TurnMarkerId, m_turn));
}

void CReplayHandler::SetLoadedReplay(std::unique_ptr<QN::CMemoryStream> stream, EReplayForm form) {
    // The reader points into the old stream and serializer, so it is dropped before either is
    // replaced.
    m_reader.reset();
    m_loaded = std::move(stream);
    m_loadedSerializer.reset(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, ReferenceModeOf(form)));
    m_playing = false;
    m_reader = std::make_unique<CReplayReader>(m_loaded.get(), m_loadedSerializer.get());
    m_reader->SetTurns(0);
}

}  // namespace ECore
