#pragma once

#include <cstddef>
#include <cstdint>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace Bink {

// The bytes of one video: a system file handle read with pread from an
// offset, or a block of memory. Neither is owned.
struct CSource {
    const uint8_t* memory = nullptr;
    int handle = -1;
    int64_t base = 0;
    int64_t size = 0;
};

// One pass of FFmpeg's demuxer over a source, limited to the containers this
// program writes; a file cannot make it open any other file. Rewinding opens
// a new pass.
class CDemuxer {
public:
    CDemuxer() = default;
    ~CDemuxer();
    CDemuxer(const CDemuxer&) = delete;
    CDemuxer& operator=(const CDemuxer&) = delete;

    // Starts a pass at the first byte; false when the container is refused.
    bool Open(const CSource& source);
    void Close();
    // The next packet into `packet` (unreferenced first); false at the end or on an error.
    bool Read(AVPacket* packet);
    AVFormatContext* Format() const { return m_format; }

private:
    static int ReadBytes(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    CSource m_source;
    int64_t m_position = 0;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
};

}  // namespace Bink
