/*
 * Encodes a generated clip through FFmpeg into one NUT file. WriteClip opens the picture encoder
 * and one sound encoder per track, writes the header, then generates and encodes the tones and the
 * pictures, and ends with the trailer. Both kinds of frame go through Encode, which drains the
 * encoder and passes its packets to the shared format context. Streams must all exist before the
 * header, and each encoder is flushed with a null frame before the trailer.
 */
#include "tools/videoclips/ClipWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace QnVideoClips {

namespace {

constexpr int SampleRate = 44100;
constexpr double Pi = 3.14159265358979323846;

// Owns the codec context only; the stream belongs to the format context and goes away with it.
struct CEncoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~CEncoder() { avcodec_free_context(&codec); }
};

// Closes the output before freeing the context, since avformat_free_context does not close pb
// itself.
struct CFile {
    AVFormatContext* format = nullptr;
    ~CFile() {
        if (format != nullptr) {
            if (format->pb != nullptr) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }
};

// Returns false so that callers can report and leave in one statement.
bool Fail(const char* step) {
    std::fprintf(stderr, "qnvideoclips: %s failed\n", step);
    return false;
}

bool OpenPictures(CFile& file, CEncoder& encoder, const CClip& clip) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (codec == nullptr || (encoder.codec = avcodec_alloc_context3(codec)) == nullptr) {
        return Fail("the picture encoder");
    }
    AVCodecContext* c = encoder.codec;
    c->width = static_cast<int>(clip.width);
    c->height = static_cast<int>(clip.height);
    // One tick per frame, which lets WritePictures use the plain frame index as the timestamp.
    c->time_base = AVRational{1, static_cast<int>(clip.framesPerSecond)};
    c->framerate = AVRational{static_cast<int>(clip.framesPerSecond), 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 15;
    c->max_b_frames = 0;
    c->thread_count = 1;
    // Selects a fixed quantiser instead of a target bit rate. global_quality is in lambda units,
    // hence the factor on the quantiser 6.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 6;
    // Containers with this flag want the codec headers in the stream parameters instead of in the
    // packets. It has to be set before the codec is opened.
    if (file.format->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(c, codec, nullptr) < 0 || (encoder.stream = avformat_new_stream(file.format, nullptr)) == nullptr ||
        avcodec_parameters_from_context(encoder.stream->codecpar, c) < 0) {
        return Fail("opening the picture encoder");
    }
    // Only a request: writing the header may choose another time base, which is why Encode
    // rescales every packet.
    encoder.stream->time_base = c->time_base;
    encoder.stream->avg_frame_rate = c->framerate;
    return true;
}

bool OpenTrack(CFile& file, CEncoder& encoder, const CTrack& track) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (codec == nullptr || (encoder.codec = avcodec_alloc_context3(codec)) == nullptr) {
        return Fail("the sound encoder");
    }
    AVCodecContext* c = encoder.codec;
    c->sample_rate = SampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    c->bit_rate = 64000;
    c->time_base = AVRational{1, SampleRate};
    if (avcodec_open2(c, codec, nullptr) < 0 || (encoder.stream = avformat_new_stream(file.format, nullptr)) == nullptr ||
        avcodec_parameters_from_context(encoder.stream->codecpar, c) < 0) {
        return Fail("opening the sound encoder");
    }
    encoder.stream->time_base = c->time_base;
    // An empty language leaves the stream without a tag.
    if (track.language[0] != '\0') {
        av_dict_set(&encoder.stream->metadata, "language", track.language, 0);
    }
    return true;
}

// Sends a frame (null flushes) and writes every packet the encoder gives.
bool Encode(CFile& file, CEncoder& encoder, AVFrame* frame) {
    if (avcodec_send_frame(encoder.codec, frame) < 0) {
        return Fail("encoding");
    }
    AVPacket* packet = av_packet_alloc();
    int got = 0;
    // One frame may yield no packet or several, so this reads until the encoder wants more input
    // (EAGAIN) or is fully drained (EOF). Any other code makes the function return false.
    while ((got = avcodec_receive_packet(encoder.codec, packet)) >= 0) {
        // Timestamps arrive in encoder ticks and must be in the stream's ticks before the write.
        // The write takes over the packet's data and leaves it blank for the next round.
        av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        if (av_interleaved_write_frame(file.format, packet) < 0) {
            av_packet_free(&packet);
            return Fail("writing a packet");
        }
    }
    av_packet_free(&packet);
    return got == AVERROR(EAGAIN) || got == AVERROR_EOF;
}

// Converts the clip's RGB picture to limited-range YUV. The left half of frame 0 is (20, 200, 60),
// which gives luma 127.82, stored as 128, with u 93 and v 59. Rows are addressed by linesize
// because FFmpeg may pad them beyond the width.
void Fill(AVFrame* frame, const CClip& clip, uint32_t index) {
    for (uint32_t y = 0; y < clip.height; ++y) {
        for (uint32_t x = 0; x < clip.width; ++x) {
            const CColour c = PictureColour(index, x, clip.width);
            const double luma = 0.257 * c.r + 0.504 * c.g + 0.098 * c.b + 16;
            frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(std::lround(luma));
            // The format keeps one chroma sample per 2 x 2 block, taken here from the block's
            // top-left pixel.
            if (x % 2 == 0 && y % 2 == 0) {
                const double u = -0.148 * c.r - 0.291 * c.g + 0.439 * c.b + 128;
                const double v = 0.439 * c.r - 0.368 * c.g - 0.071 * c.b + 128;
                frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = static_cast<uint8_t>(std::lround(u));
                frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = static_cast<uint8_t>(std::lround(v));
            }
        }
    }
}

bool WritePictures(CFile& file, CEncoder& encoder, const CClip& clip) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = static_cast<int>(clip.width);
    frame->height = static_cast<int>(clip.height);
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    for (uint32_t i = 0; ok && i < clip.frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        Fill(frame, clip, i);
        frame->pts = i;
        ok = ok && Encode(file, encoder, frame);
    }
    av_frame_free(&frame);
    return ok && Encode(file, encoder, nullptr);
}

bool WriteTone(CFile& file, CEncoder& encoder, const CTrack& track, double seconds) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_S16;
    // Known only once the encoder is open, and the encoder expects this many samples in each
    // frame.
    frame->nb_samples = encoder.codec->frame_size;
    frame->sample_rate = SampleRate;
    av_channel_layout_copy(&frame->ch_layout, &encoder.codec->ch_layout);
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    // The tone is sent in whole frames, so the last one may run past the total: 3 seconds is
    // 132,300 samples, and frames of 1,152 samples make that 115 frames or 132,480 samples.
    const auto total = static_cast<int64_t>(seconds * SampleRate);
    for (int64_t at = 0; ok && at < total; at += frame->nb_samples) {
        ok = av_frame_make_writable(frame) >= 0;
        auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int i = 0; i < frame->nb_samples; ++i) {
            // Time counts from the start of the track, not of the frame, so the sine continues
            // smoothly across frame borders. The peak of 12,000 fits well within 16 bits.
            const double t = static_cast<double>(at + i) / SampleRate;
            samples[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * Pi * track.hertz * t)));
        }
        frame->pts = at;
        ok = ok && Encode(file, encoder, frame);
    }
    av_frame_free(&frame);
    return ok && Encode(file, encoder, nullptr);
}

}  // namespace

bool WriteClip(const CClip& clip, const std::string& path) {
    CFile file;
    if (avformat_alloc_output_context2(&file.format, nullptr, "nut", path.c_str()) < 0) {
        return Fail("the NUT writer");
    }
    // Same bytes on every run.
    file.format->flags |= AVFMT_FLAG_BITEXACT;
    // Declared after the file so that the encoders are destroyed first, while the format context
    // that owns their streams still exists.
    CEncoder pictures;
    std::vector<std::unique_ptr<CEncoder>> tracks;
    if (!OpenPictures(file, pictures, clip)) {
        return false;
    }
    pictures.codec->flags |= AV_CODEC_FLAG_BITEXACT;
    for (uint32_t i = 0; i < clip.trackCount; ++i) {
        tracks.push_back(std::make_unique<CEncoder>());
        if (!OpenTrack(file, *tracks.back(), clip.tracks[i])) {
            return false;
        }
    }
    // The header describes the streams, so it comes after every encoder has added its own.
    if (avio_open(&file.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(file.format, nullptr) < 0) {
        return Fail("writing the header");
    }
    // The cast keeps the fraction: 10 frames at 15 per second last about 0.67 seconds, where
    // integer division would give 0.
    const double seconds = static_cast<double>(clip.frames) / clip.framesPerSecond;
    // Sound first, then the pictures: the writer interleaves them by time.
    for (uint32_t i = 0; i < clip.trackCount; ++i) {
        if (!WriteTone(file, *tracks[i], clip.tracks[i], seconds)) {
            return false;
        }
    }
    // The trailer also writes out packets still queued for interleaving, so it must follow the
    // last flush.
    if (!WritePictures(file, pictures, clip) || av_write_trailer(file.format) < 0) {
        return Fail("writing the pictures");
    }
    return true;
}

}  // namespace QnVideoClips
