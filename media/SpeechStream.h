#pragma once

#include "platform/os/files/File.h"
#include "platform/devices/mss/SoundStream.h"

#include <cstdint>

namespace ESnd {

class CSoESound;

// The one speech stream: a spoken text streamed once from its file, loose
// or stored in a packed archive, through a system handle and the file's size.
// The stream's user word 1 holds its volume (0..127). It stays open after
// it ends until the next start or stop.
class CStream {
public:
    explicit CStream(CSoESound& sound) : m_sound(sound) {}
    ~CStream() { Stop(); }
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // The path must lie within the mounted data; a file that cannot be
    // opened leaves the current speech as it is.
    void Start(const char* path, int32_t volume);
    // Closes the stream and its file.
    void Stop();
    // Pausing acts on a playing stream only, resuming on a paused one.
    void Pause(bool paused);
    bool IsPlaying() const;
    // The whole length in ms while it plays; 0 otherwise, and for a file
    // that does not state its length.
    int32_t GetDuration() const;
    // Re-levels the stream: speech factor x main x volume / 127.
    void SetVolume();

    Mss::HStream GetStream() const { return m_stream; }
    Files::Handle GetFile() const { return m_file; }

private:
    CSoESound& m_sound;
    Mss::HStream m_stream = nullptr;
    Files::Handle m_file = Files::InvalidHandle;
};

}  // namespace ESnd
