/*
 * Decodes a video's sound packets and plays them through one OpenAL source. Feed sends a packet to
 * the decoder and passes each frame to Queue, which resamples it to 16-bit stereo at OutputRate,
 * puts it in a new buffer and calls Play. Recycle takes finished buffers back off the source, and
 * m_queued tracks how many remain. An OpenAL context must be current when Open is called.
 */
#include "platform/devices/bink/SoundTrack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

namespace Bink {

namespace {

constexpr int OutputRate = 44100;
// Queued buffers at most; a video's sound runs a second or so ahead.
constexpr uint32_t MaxQueued = 256;
// Output frames one decoded frame may give.
constexpr int MaxOutputFrames = 1 << 16;

}  // namespace

CSoundTrack::~CSoundTrack() {
    Close();
}

bool CSoundTrack::Open(const AVCodecParameters* parameters) {
    Close();
    if (alcGetCurrentContext() == nullptr || parameters->sample_rate < 1000 || parameters->sample_rate > 192000 ||
        parameters->ch_layout.nb_channels < 1 || parameters->ch_layout.nb_channels > 8) {
        return false;
    }
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    // The order matters: m_codec is assigned in the second test and used in the third. A failure
    // at any point leaves Close to release what was made.
    if (decoder == nullptr || (m_codec = avcodec_alloc_context3(decoder)) == nullptr ||
        avcodec_parameters_to_context(m_codec, parameters) < 0) {
        Close();
        return false;
    }
    m_codec->thread_count = 1;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (avcodec_open2(m_codec, decoder, nullptr) < 0 || (m_frame = av_frame_alloc()) == nullptr ||
        swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, OutputRate, &m_codec->ch_layout,
                            m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(m_resampler) < 0) {
        Close();
        return false;
    }
    ALuint source = 0;
    // Clears any earlier error so that the check below sees only the result of alGenSources.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        Close();
        return false;
    }
    // The position is taken relative to the listener, so the sound does not shift when the
    // listener moves.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    m_source = source;
    return true;
}

void CSoundTrack::Close() {
    // Zero means Open never got as far as a source, so only the FFmpeg objects are released; their
    // free functions accept null and reset the pointers.
    if (m_source != 0) {
        ALuint source = m_source;
        // A stopped source has processed every buffer.
        alSourceStop(source);
        Recycle();
        alDeleteSources(1, &source);
        m_source = 0;
    }
    swr_free(&m_resampler);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    m_queued = 0;
    m_decodedFrames = 0;
}

void CSoundTrack::Feed(const AVPacket* packet) {
    if (!IsOpen() || avcodec_send_packet(m_codec, packet) < 0) {
        return;
    }
    // A packet may give no frame or several. Taking them until the decoder has no more leaves it
    // ready to accept the next packet.
    while (avcodec_receive_frame(m_codec, m_frame) >= 0) {
        Queue(m_frame);
        av_frame_unref(m_frame);
    }
}

void CSoundTrack::Queue(const AVFrame* frame) {
    Recycle();
    // With the queue full the frame is dropped, and m_decodedFrames does not count it.
    if (m_queued >= MaxQueued || frame->nb_samples <= 0) {
        return;
    }
    // This is an upper bound that includes samples the resampler still holds; swr_convert may make
    // fewer, and only those are uploaded. For example, 1024 samples at 48000 Hz become about 941.
    const int wanted = swr_get_out_samples(m_resampler, frame->nb_samples);
    if (wanted <= 0 || wanted > MaxOutputFrames) {
        return;
    }
    std::vector<int16_t> samples(static_cast<size_t>(wanted) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
    const int made = swr_convert(m_resampler, &out, wanted, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    if (made <= 0) {
        return;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // One output frame is two channels of two bytes, hence made * 4. OpenAL copies the data, so
    // the vector can go at the end of the call.
    alBufferData(buffer, AL_FORMAT_STEREO16, samples.data(), made * 4, OutputRate);
    alSourceQueueBuffers(m_source, 1, &buffer);
    ++m_queued;
    m_decodedFrames += static_cast<uint64_t>(made);
    Play();
}

void CSoundTrack::Recycle() {
    ALint done = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &done);
    // OpenAL lets go only of buffers it has finished with, and a buffer must be unqueued before it
    // can be deleted.
    while (done-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        alDeleteBuffers(1, &buffer);
        if (m_queued > 0) {
            --m_queued;
        }
    }
}

double CSoundTrack::DecodedSeconds() const {
    // Counts sound handed to OpenAL since Open or Reset, not sound heard: 88200 frames give 2.0
    // seconds.
    return static_cast<double>(m_decodedFrames) / OutputRate;
}

void CSoundTrack::Play() {
    if (!IsOpen()) {
        return;
    }
    // Played buffers go first: a stopped source would start them over.
    Recycle();
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    // A source stops by itself when its queue runs dry, so it needs starting again once new
    // buffers arrive.
    if (state != AL_PLAYING && queued > 0) {
        alSourcePlay(m_source);
    }
}

void CSoundTrack::Reset() {
    if (!IsOpen()) {
        return;
    }
    // Stopping marks the queued buffers as processed, which lets Recycle remove them.
    alSourceStop(m_source);
    Recycle();
    m_queued = 0;
    m_decodedFrames = 0;
    avcodec_flush_buffers(m_codec);
    // Closing and initialising again discards samples held from before the reset but keeps the
    // configured formats and rates.
    swr_close(m_resampler);
    swr_init(m_resampler);
}

}  // namespace Bink
