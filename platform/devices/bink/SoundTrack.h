#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace Bink {

// One sound track of a video: its packets decoded, resampled to 16-bit
// stereo at 44,100 Hz and queued on an OpenAL source of the audio library's
// current context. Silent (every call does nothing) when it cannot open.
class CSoundTrack {
public:
    CSoundTrack() = default;
    ~CSoundTrack();
    CSoundTrack(const CSoundTrack&) = delete;
    CSoundTrack& operator=(const CSoundTrack&) = delete;

    // False for a track that cannot be decoded or without an output.
    bool Open(const AVCodecParameters* parameters);
    bool IsOpen() const { return m_source != 0; }
    // Decodes a packet of the track and queues its sound.
    void Feed(const AVPacket* packet);
    // Seconds decoded since the last Reset.
    double DecodedSeconds() const;
    // Keeps the source playing while sound is queued.
    void Play();
    // Drops what is queued and starts the track over.
    void Reset();

private:
    void Queue(const AVFrame* frame);
    void Recycle();
    void Close();

    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVFrame* m_frame = nullptr;
    uint32_t m_source = 0;
    uint32_t m_queued = 0;
    uint64_t m_decodedFrames = 0;
};

}  // namespace Bink
