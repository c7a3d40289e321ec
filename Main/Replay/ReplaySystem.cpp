/*
 * Connects replay files and the game to a handler, and keeps the managers by index in a system
 * reachable through one global pointer. Loading reads the file into memory, finds its form and
 * passes the stream to the handler, which then owns it. To continue a loaded replay, call
 * LoadReplay, StartPlayback and then CreateHandler, because the handler copies the earlier turns
 * into the new recording only while it is playing back.
 */
#include "Main/Replay/ReplaySystem.h"

#include "Main/Replay/ReplayForm.h"
#include "Main/Replay/ReplayHandler.h"
#include "core/BinarySerializer.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/StreamOpenMode.h"

#include <optional>
#include <string>
#include <utility>

namespace ECore {

namespace {

CReplaySystem* s_system = nullptr;

// A replay file held whole in memory; its name is the file's path, so that
// what cannot be read of it is logged with the file.
class CLoadedReplay final : public QN::CMemoryStream {
public:
    explicit CLoadedReplay(std::string path) : m_path(std::move(path)) {}
    const char* GetName() const override { return m_path.c_str(); }

private:
    std::string m_path;
};

void CopyStream(const QN::CMemoryStream& from, QN::IStream& to) {
    if (from.GetSize() > 0)
        to.Write(from.GetBuffer(), from.GetSize());
}

}  // namespace

CReplayMgr::CReplayMgr() : m_handler(std::make_unique<CReplayHandler>()) {}

CReplayMgr::~CReplayMgr() = default;

// The handler is changed only at the very end, so a refused file leaves a previously loaded replay
// in place.
bool CReplayMgr::LoadReplay(const char* path, IReplayStreamExtension* extension) {
    QN::CFileStream file;
    file.Open(path, QN::OpenMode::ReadExisting);
    const uint32_t size = file.GetSize();
    // Checked before any memory is filled; the limit is 268,435,456 bytes, and a file of exactly
    // that size is still read.
    if (size > MaxReplaySize) {
        QN::Log("Replay \"%s\" is larger than %u bytes; it is not read.\n", path, MaxReplaySize);
        return false;
    }
    std::unique_ptr<QN::CMemoryStream> stream = std::make_unique<CLoadedReplay>(path);
    stream->AppendFromStream(file, size);
    if (stream->GetSize() != size) {
        QN::Log("Replay \"%s\" could not be read whole.\n", path);
        return false;
    }
    stream->SetPosition(0);
    // With an extension the stream is left after the header. Without one no header is expected,
    // and the peek leaves the position at 0, at the first segment.
    std::optional<EReplayForm> form = extension ? ReadHeaderInEitherForm(*stream, *extension) : PeekSegmentForm(*stream);
    if (extension && !form) {
        QN::Log("Replay \"%s\" has a damaged header.\n", path);
        return false;
    }
    if (form == EReplayForm::Keyed)
        QN::Log("Replay \"%s\" is in the keyed form of earlier builds.\n", path);
    // Without an extension an undetermined form is no error: an empty file, for instance, is taken
    // as inline and has nothing to play.
    m_handler->SetLoadedReplay(std::move(stream), form.value_or(EReplayForm::Inline));
    return true;
}

void CReplayMgr::StartPlayback() {
    if (m_handler->HasReader())
        m_handler->SetPlayingBack(true);
}

void CReplayMgr::SaveReplay(const char* path) {
    QN::CFileStream file;
    file.Open(path, QN::OpenMode::WriteNew);
    CopyStream(m_handler->GetRecording(), file);
}

// The file is opened before StartRecording so that it gets the header too, and SetTurn comes last
// because it writes through the new writers. The returned handler belongs to this manager and is
// the same object on each call.
QN::IPostEvent* CReplayMgr::CreateHandler(QN::IPostEvent* next, IReplayStreamExtension* extension,
                                          const char* fileName, int32_t turn) {
    m_handler->SetNextSink(next);
    if (!m_handler->OpenReplayFile(fileName))
        QN::Log("The replay file \"%s\" could not be created; the game is recorded in memory only.\n", fileName);
    m_handler->StartRecording(extension);
    m_handler->SetTurn(turn);
    return m_handler.get();
}

void CReplayMgr::BeginTurn() {
    m_handler->BeginTurn();
}

QN::IPostEvent* CReplayMgr::GetHandler() {
    return m_handler.get();
}

bool CReplayMgr::IsPlayingBack() {
    return m_handler->IsPlayingBack();
}

int32_t CReplayMgr::GetNextPlaybackTurn() {
    return m_handler->GetNextPlaybackTurn();
}

CReplaySystem::CReplaySystem() {
    s_system = this;
}

// If a second system was created meanwhile, the pointer already names that one and must stay.
CReplaySystem::~CReplaySystem() {
    if (s_system == this)
        s_system = nullptr;
}

IReplayMgr* CReplaySystem::CreateReplayManager(int32_t index, int32_t) {
    // An existing record is reused. Its old manager is destroyed together with its handler, so
    // pointers to either must no longer be used.
    CRecord& record = m_managers[index];
    record.manager = std::make_unique<CReplayMgr>();
    record.flag = true;
    return record.manager.get();
}

void CReplaySystem::SetManagerFlag(int32_t index, bool flag) {
    // An index without a record gets one with no manager, for which GetReplayManager still answers
    // null.
    m_managers[index].flag = flag;
}

bool CReplaySystem::GetManagerFlag(int32_t index) {
    // Looked up with find, so that asking does not add a record.
    const auto found = m_managers.find(index);
    return found != m_managers.end() && found->second.flag;
}

IReplayMgr* CReplaySystem::GetReplayManager(int32_t index) {
    const auto found = m_managers.find(index);
    return found == m_managers.end() ? nullptr : found->second.manager.get();
}

IReplaySystem* GetReplaySystem() {
    return s_system;
}

}  // namespace ECore
