/*
 * Streams one speech file at a time. Start opens the file, replaces the previous speech and gives
 * the sound library a name built from the file's handle and size. Stream and handle are then held
 * together until Stop closes both.
 */
#include "media/SpeechStream.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "media/SoEMusic.h"
#include "media/SoESound.h"

#include <cstring>
#include <string>

namespace ESnd {
namespace {

// From the last "." of the file-name part on; empty when there is none.
std::string Extension(const char* path) {
    // Dots in folder names must not count, so the search starts after the last slash of either
    // kind: "a.b/voice" gives an empty string.
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/') {
            name = at + 1;
        }
    }
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr ? dot : "";
}

}  // namespace

void CStream::Start(const char* path, int32_t volume) {
    const Mss::HDigitalDriver driver = m_sound.GetDigitalDriver();
    if (driver == nullptr) {
        return;
    }
    if (!IsDataPath(path)) {
        QN::Log("The speech \"%s\" lies outside the data and is not played.\n", path != nullptr ? path : "");
        return;
    }
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    Files::Handle handle = Files::InvalidHandle;
    uint32_t size = 0;
    if (files == nullptr || !files->GetFileHandle(path, handle, size)) {
        return;
    }
    // The old speech ends only once the new file is open. If the stream then fails to open, no
    // speech is left.
    Stop();
    m_file = handle;
    // For handle 1234, size 5000 and "a.mp3" the name is four backslashes followed by
    // 1234,5000.mp3.
    const std::string name =
        "\\\\\\\\" + std::to_string(static_cast<uint32_t>(handle)) + "," + std::to_string(size) + Extension(path);
    const Mss::HStream stream = Mss::OpenStream(driver, name.c_str());
    if (stream == nullptr) {
        Files::Close(m_file);
        m_file = Files::InvalidHandle;
        return;
    }
    Mss::SetStreamLoopCount(stream, 1);
    Mss::StartStream(stream);
    // The volume must be stored before SetVolume, which reads it back.
    Mss::SetStreamUserData(stream, 1, static_cast<uint32_t>(volume));
    m_stream = stream;
    SetVolume();
}

void CStream::Stop() {
    if (m_stream != nullptr) {
        // The stream reads from the handle, so it is closed first. Resetting both members makes a
        // repeated Stop harmless.
        Mss::CloseStream(m_stream);
        m_stream = nullptr;
    }
    if (m_file != Files::InvalidHandle) {
        Files::Close(m_file);
        m_file = Files::InvalidHandle;
    }
}

void CStream::Pause(bool paused) {
    if (m_stream == nullptr) {
        return;
    }
    const Mss::Status status = Mss::StreamStatus(m_stream);
    if (paused && status == Mss::StatusPlaying) {
        Mss::PauseStream(m_stream, 1);
    } else if (!paused && status == Mss::StatusStopped) {
        Mss::PauseStream(m_stream, 0);
    }
}

bool CStream::IsPlaying() const {
    return m_stream != nullptr && Mss::StreamStatus(m_stream) == Mss::StatusPlaying;
}

int32_t CStream::GetDuration() const {
    // A paused speech does not count as playing, so it answers 0 as well.
    if (!IsPlaying()) {
        return 0;
    }
    int32_t total = 0;
    int32_t current = 0;
    Mss::StreamMsPosition(m_stream, total, current);
    return total;
}

void CStream::SetVolume() {
    if (m_stream == nullptr) {
        return;
    }
    // A stored volume of 127 with factors 0.5 and 1 gives level 0.5 on both channels.
    const float level = m_sound.GetVolumeFactor(FactorSpeechStream) * m_sound.GetVolumeFactor(FactorMain) *
                        static_cast<float>(Mss::StreamUserData(m_stream, 1)) / 127.0f;
    Mss::SetStreamVolumeLevels(m_stream, level, level);
}

}  // namespace ESnd
