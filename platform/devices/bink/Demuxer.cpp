/*
 * Lets FFmpeg read packets out of a memory block or a byte range of a file handle through two
 * callbacks. Open builds an I/O context around ReadBytes and Seek, hangs a format context on it
 * and reads the container header; Read then pulls packets until it fails. Both callbacks work on
 * m_position, which counts from the start of the source. The I/O context holds this object's
 * address, so the object must stay in place while a pass is open.
 */
#include "platform/devices/bink/Demuxer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Bink {

namespace {

// The containers the video tool writes; FFmpeg's other readers stay out of
// reach of untrusted files.
constexpr const char* Containers = "nut,matroska,webm";
constexpr int IoBufferSize = 32 * 1024;
// Bytes and time the probe may look at before it gives up.
constexpr int64_t ProbeBytes = 1 << 20;

// Nested opens (playlists, references to other files) are refused.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

CDemuxer::~CDemuxer() {
    Close();
}

int CDemuxer::ReadBytes(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<CDemuxer*>(opaque);
    const int64_t left = self->m_source.size - self->m_position;
    // Clips the request to the source's end: with 10 bytes left, a request for 32768 reads 10.
    // Nothing left is answered with AVERROR_EOF, since FFmpeg does not take 0 as the end.
    const int64_t count = std::min<int64_t>(size, left);
    if (count <= 0) {
        return AVERROR_EOF;
    }
    if (self->m_source.memory != nullptr) {
        std::memcpy(buffer, self->m_source.memory + self->m_position, static_cast<size_t>(count));
    } else {
        // pread takes an explicit offset and leaves the handle's own file position alone. It may
        // return less than asked, so the position moves by what arrived.
        const ssize_t got =
            pread(self->m_source.handle, buffer, static_cast<size_t>(count), self->m_source.base + self->m_position);
        if (got <= 0) {
            return AVERROR_EOF;
        }
        self->m_position += got;
        return static_cast<int>(got);
    }
    self->m_position += count;
    return static_cast<int>(count);
}

int64_t CDemuxer::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<CDemuxer*>(opaque);
    // FFmpeg may add this flag to whence; it has to go before the comparisons below.
    whence &= ~AVSEEK_FORCE;
    // A question about the length, not a move, so the position stays.
    if (whence == AVSEEK_SIZE) {
        return self->m_source.size;
    }
    const int64_t base = whence == SEEK_CUR ? self->m_position : whence == SEEK_END ? self->m_source.size : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
        return AVERROR(EINVAL);
    }
    const int64_t target = base + offset;
    // A target equal to the size is allowed; the next read there reports the end.
    if (target < 0 || target > self->m_source.size) {
        return AVERROR(EINVAL);
    }
    self->m_position = target;
    return target;
}

bool CDemuxer::Open(const CSource& source) {
    Close();
    m_source = source;
    m_position = 0;
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
    if (buffer == nullptr) {
        return false;
    }
    m_io = avio_alloc_context(buffer, IoBufferSize, 0, this, &CDemuxer::ReadBytes, nullptr, &CDemuxer::Seek);
    if (m_io == nullptr) {
        // No context has taken the buffer yet, so Close could not find it to free it.
        av_free(buffer);
        return false;
    }
    m_format = avformat_alloc_context();
    if (m_format == nullptr) {
        Close();
        return false;
    }
    m_format->pb = m_io;
    // Marks pb as the caller's, so closing the format context leaves it for Close to free.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->io_open = &RefuseOpen;
    m_format->probesize = ProbeBytes;
    // The format context frees its option strings, so it needs a heap copy and not the constant
    // itself.
    m_format->format_whitelist = av_strdup(Containers);
    m_format->protocol_whitelist = av_strdup("");
    if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        m_format = nullptr;
        Close();
        return false;
    }
    return true;
}

void CDemuxer::Close() {
    // The format context goes first because it still points at m_io.
    if (m_format != nullptr) {
        avformat_close_input(&m_format);
    }
    if (m_io != nullptr) {
        // FFmpeg may have replaced the buffer Open allocated, so the one freed is whichever the
        // context holds now; avio_context_free does not free it.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

bool CDemuxer::Read(AVPacket* packet) {
    av_packet_unref(packet);
    return m_format != nullptr && av_read_frame(m_format, packet) >= 0;
}

}  // namespace Bink
