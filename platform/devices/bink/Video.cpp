/*
 * Plays a video by decoding it one picture at a time, converting pictures to 32-bit pixels and
 * feeding one sound track alongside. Both ways of opening fill in a source and share one path,
 * which reads the file through once to count frames and then starts a fresh pass. Within a pass,
 * ReadPacket splits the stream: video packets wait in a queue, packets of the chosen track go
 * straight to the sound. A caller repeats DoFrame, a copy, NextFrame and Wait; a copy is refused
 * until DoFrame has decoded the current frame.
 */
#include "platform/devices/bink/Video.h"

#include "platform/devices/bink/Demuxer.h"
#include "platform/devices/bink/SoundTrack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace Bink {

namespace {

// Video packets read ahead of the picture while the sound is filled up.
constexpr size_t MaxPendingPackets = 512;
// How far the sound is decoded ahead of the picture, in seconds.
constexpr double SoundLead = 1.0;

// Shared by all videos, and read only while one is being opened: a null driver makes that open
// silent, and changing it later does not affect videos already open.
Mss::HDigitalDriver g_driver = nullptr;

// The steady clock never jumps when the system time is changed, so only differences between two
// readings mean anything.
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Frees the packet together with its reference to the payload. FFmpeg takes the address of the
// pointer to null it, which here only touches the by-value parameter.
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// A language tag as a number, first letter most significant; at most four letters.
uint32_t TagId(const AVStream* stream) {
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "language", nullptr, 0);
    if (entry == nullptr) {
        return 0;
    }
    uint32_t id = 0;
    for (size_t i = 0; i < 4 && entry->value[i] != '\0'; ++i) {
        // The cast keeps a byte above 0x7F from being sign-extended over the letters already
        // shifted in. "eng" grows as 0x65, 0x656E, 0x656E67.
        id = (id << 8) | static_cast<uint8_t>(entry->value[i]);
    }
    return id;
}

}  // namespace

// Everything one open video owns. The stream indices are found once at opening and used again
// after each reopening of the demuxer, while the queue, the flags and the decoded count belong to
// the current pass and are cleared by StartPass.
struct CVideo {
    CSource source;
    CDemuxer demuxer;
    int videoStream = -1;
    // Runs parallel to trackIds: the same index gives a track's stream number here and its
    // language id there.
    std::vector<int> trackStreams;
    std::vector<uint32_t> trackIds;
    // Stays -1 when no track plays; ReadPacket then drops every audio packet.
    int soundStream = -1;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    double rate = 25.0;

    AVCodecContext* codec = nullptr;
    AVFrame* picture = nullptr;
    SwsContext* scaler = nullptr;
    std::deque<PacketPtr> pending;
    bool endOfFile = false;
    // Set once the decoder has been told that no more packets come, so that DecodeNext sends this
    // end signal once per pass.
    bool flushed = false;
    CSoundTrack sound;

    // The frame the caller is on, from 1. It runs ahead of `decoded` after NextFrame, and DoFrame
    // closes the gap.
    uint32_t frameNum = 1;
    // Pictures decoded in this pass; the current frame's is decoded when it equals frameNum.
    uint32_t decoded = 0;
    // A converted copy of the picture for rectangle copies, and the picture it holds.
    std::vector<uint8_t> converted;
    uint32_t convertedFrame = 0;
    double clockStart = 0.0;
    bool clockRunning = false;
    // Frames stepped since the clock started. Unlike frameNum it does not return to 1 when the
    // video loops.
    uint64_t ticks = 0;

    // These FFmpeg calls accept null pointers, so a video abandoned halfway through opening is
    // released the same way.
    ~CVideo() {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        avcodec_free_context(&codec);
    }
};

namespace {

// Takes the first video stream and up to MaxTracks audio streams. Fails without a video stream or
// when a side lies outside 1 to MaxSide, which also bounds the later size calculations: a row is
// at most 4096 * 4 = 16384 bytes.
bool FindStreams(CVideo& video) {
    AVFormatContext* format = video.demuxer.Format();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && video.videoStream < 0) {
            video.videoStream = static_cast<int>(i);
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && video.trackStreams.size() < MaxTracks) {
            video.trackStreams.push_back(static_cast<int>(i));
            video.trackIds.push_back(TagId(stream));
        }
    }
    if (video.videoStream < 0) {
        return false;
    }
    const AVStream* stream = format->streams[video.videoStream];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width < 1 || parameters->height < 1 || parameters->width > MaxSide ||
        parameters->height > MaxSide) {
        return false;
    }
    video.width = static_cast<uint32_t>(parameters->width);
    video.height = static_cast<uint32_t>(parameters->height);
    // The average rate is preferred and the stream's base rate is the fallback; if neither is
    // positive, the default of 25 stays. The clamp keeps later divisions by the rate away from
    // zero.
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        video.rate = std::clamp(av_q2d(rate), 1.0, 240.0);
    }
    return true;
}

// The frame count: the video packets of one whole pass.
bool CountFrames(CVideo& video) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return false;
    }
    uint32_t count = 0;
    while (video.demuxer.Read(packet.get())) {
        // The count rises only for video packets, because the stream test comes first. Reading
        // stops as soon as the limit is passed, so an overlong file is not read to its end.
        if (packet->stream_index == video.videoStream && ++count > MaxFrames) {
            return false;
        }
    }
    video.frames = count;
    return count > 0;
}

// Whatever was allocated before a failure stays in the video and is released by its destructor.
bool OpenDecoder(CVideo& video) {
    const AVCodecParameters* parameters = video.demuxer.Format()->streams[video.videoStream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr || (video.codec = avcodec_alloc_context3(decoder)) == nullptr ||
        avcodec_parameters_to_context(video.codec, parameters) < 0) {
        return false;
    }
    video.codec->thread_count = 1;
    return avcodec_open2(video.codec, decoder, nullptr) >= 0 && (video.picture = av_frame_alloc()) != nullptr;
}

// Starts a new pass at the first byte with empty decoders.
bool StartPass(CVideo& video) {
    video.pending.clear();
    video.endOfFile = false;
    video.flushed = false;
    video.decoded = 0;
    // Picture numbers start again at 1, so an old copy could pass for the same-numbered picture of
    // the new pass. Zero matches none, since copying needs a decoded count of at least 1.
    video.convertedFrame = 0;
    if (video.codec != nullptr) {
        // Also takes the decoder out of the draining state that the end signal of the previous
        // pass put it in; without this it would accept no more packets.
        avcodec_flush_buffers(video.codec);
    }
    video.sound.Reset();
    return video.demuxer.Open(video.source);
}

// Reads one packet: video packets wait in the queue, the sound track's are played.
bool ReadPacket(CVideo& video) {
    if (video.endOfFile) {
        return false;
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet || !video.demuxer.Read(packet.get())) {
        // A failed allocation ends the pass just as the end of the file does; later calls then
        // return at once.
        video.endOfFile = true;
        return false;
    }
    if (packet->stream_index == video.videoStream) {
        video.pending.push_back(std::move(packet));
    } else if (packet->stream_index == video.soundStream) {
        video.sound.Feed(packet.get());
    }
    return true;
}

// Decodes the sound ahead of the picture of the current frame.
void FillSound(CVideo& video) {
    if (!video.sound.IsOpen()) {
        return;
    }
    // At 25 frames per second with 50 pictures decoded, the target is 50 / 25 + 1 = 3 seconds of
    // sound. The loop ends earlier at the end of the file or when too many video packets are
    // waiting.
    const double until = static_cast<double>(video.decoded) / video.rate + SoundLead;
    while (video.sound.DecodedSeconds() < until && video.pending.size() < MaxPendingPackets && ReadPacket(video)) {
    }
    video.sound.Play();
}

// The next picture of the pass into video.picture.
bool DecodeNext(CVideo& video) {
    // The decoder is asked for a picture before it is given a packet, since one packet may yield
    // none or several. Only EAGAIN means that it wants more input; any other error, the end of the
    // stream included, ends the search.
    for (;;) {
        const int got = avcodec_receive_frame(video.codec, video.picture);
        if (got >= 0) {
            ++video.decoded;
            return true;
        }
        if (got != AVERROR(EAGAIN)) {
            return false;
        }
        // Reads on until a video packet turns up; sound packets met on the way are fed to the
        // track as a side effect.
        while (video.pending.empty() && ReadPacket(video)) {
        }
        if (!video.pending.empty()) {
            PacketPtr packet = std::move(video.pending.front());
            video.pending.pop_front();
            // A damaged packet is skipped; the decoder goes on with the next.
            avcodec_send_packet(video.codec, packet.get());
        } else if (!video.flushed) {
            // A null packet starts draining: the decoder hands out the pictures it held back for
            // reordering, then reports the end.
            video.flushed = true;
            avcodec_send_packet(video.codec, nullptr);
        } else {
            return false;
        }
    }
}

// A stream can change its picture size midway, while callers size their buffers by the width and
// height found at opening; such pictures are refused. After a failed receive the frame is blank
// and fails here too.
bool PictureUsable(const CVideo& video) {
    const AVFrame* picture = video.picture;
    return picture->width == static_cast<int>(video.width) && picture->height == static_cast<int>(video.height) &&
           picture->format >= 0;
}

// Converts the picture into rows of `pitch` bytes at `out`.
bool Convert(CVideo& video, uint8_t* out, uint32_t pitch) {
    const AVFrame* picture = video.picture;
    // The cached context is reused while size and format stay the same and replaced when they
    // change. BGRA in byte order is A8R8G8B8 read as a little-endian 32-bit value.
    video.scaler = sws_getCachedContext(video.scaler, picture->width, picture->height,
                                        static_cast<AVPixelFormat>(picture->format), picture->width, picture->height,
                                        AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (video.scaler == nullptr) {
        return false;
    }
    uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(pitch), 0, 0, 0};
    return sws_scale(video.scaler, picture->data, picture->linesize, 0, picture->height, planes, strides) ==
           picture->height;
}

HVideo Open(const CSource& source, const CSoundChoice& choice) {
    // Damaged files are answered by a refused open, not by FFmpeg's lines on the error output.
    static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
    (void)quiet;
    auto video = std::make_unique<CVideo>();
    video->source = source;
    // The order matters: the streams must be known before packets can be counted, and counting
    // uses up the file, which is why StartPass reopens it below.
    if (!video->demuxer.Open(source) || !FindStreams(*video) || !CountFrames(*video) || !OpenDecoder(*video)) {
        return nullptr;
    }
    if (choice.mode == CSoundChoice::Track && g_driver != nullptr) {
        // With duplicate ids the first track in file order wins. An id of 0 selects the first
        // untagged track.
        for (size_t i = 0; i < video->trackIds.size(); ++i) {
            if (video->trackIds[i] == choice.trackId) {
                video->soundStream = video->trackStreams[i];
                break;
            }
        }
        if (video->soundStream >= 0 &&
            !video->sound.Open(video->demuxer.Format()->streams[video->soundStream]->codecpar)) {
            video->soundStream = -1;
        }
    }
    if (!StartPass(*video)) {
        return nullptr;
    }
    return video.release();
}

}  // namespace

void SetSoundSystem(Mss::HDigitalDriver driver) {
    g_driver = driver;
}

HVideo OpenHandle(int handle, uint64_t size, const CSoundChoice& sound) {
    // Moving by 0 only asks for the position. A handle that cannot seek, such as a pipe, gives -1
    // and is refused.
    const off_t base = handle >= 0 ? lseek(handle, 0, SEEK_CUR) : -1;
    if (base < 0 || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) {
        return nullptr;
    }
    CSource source;
    source.handle = handle;
    source.base = base;
    source.size = static_cast<int64_t>(size);
    return Open(source, sound);
}

HVideo OpenMemory(const void* bytes, size_t size, const CSoundChoice& sound) {
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    CSource source;
    source.memory = static_cast<const uint8_t*>(bytes);
    source.size = static_cast<int64_t>(size);
    return Open(source, sound);
}

void Close(HVideo video) {
    delete video;
}

uint32_t Width(HVideo video) {
    return video != nullptr ? video->width : 0;
}

uint32_t Height(HVideo video) {
    return video != nullptr ? video->height : 0;
}

uint32_t Frames(HVideo video) {
    return video != nullptr ? video->frames : 0;
}

uint32_t FrameNum(HVideo video) {
    return video != nullptr ? video->frameNum : 0;
}

uint32_t NumTracks(HVideo video) {
    return video != nullptr ? static_cast<uint32_t>(video->trackIds.size()) : 0;
}

uint32_t TrackID(HVideo video, uint32_t index) {
    return video != nullptr && index < video->trackIds.size() ? video->trackIds[index] : 0;
}

double FrameRate(HVideo video) {
    return video != nullptr ? video->rate : 0.0;
}

int32_t DoFrame(HVideo video) {
    if (video == nullptr) {
        return -1;
    }
    // Pictures depend on earlier ones, so frames skipped with NextFrame are still decoded here,
    // one after another. A repeated call for the same frame decodes nothing and only tops up the
    // sound.
    while (video->decoded < video->frameNum) {
        if (!DecodeNext(*video)) {
            return -1;
        }
    }
    // Started after the decode, so the time spent on the first picture does not make the following
    // frames late.
    if (!video->clockRunning) {
        video->clockRunning = true;
        video->clockStart = WallSeconds();
        video->ticks = 0;
    }
    FillSound(*video);
    return PictureUsable(*video) ? 0 : -1;
}

int32_t CopyToBuffer(HVideo video, void* dest, uint32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                     uint32_t flags) {
    if (video == nullptr) {
        return -1;
    }
    return CopyToBufferRect(video, dest, pitch, destHeight, x, y, 0, 0, video->width, video->height, flags);
}

int32_t CopyToBufferRect(HVideo video, void* dest, uint32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                         uint32_t sx, uint32_t sy, uint32_t w, uint32_t h, uint32_t /*flags*/) {
    if (video == nullptr || dest == nullptr || video->decoded != video->frameNum || !PictureUsable(*video) ||
        sx >= video->width || sy >= video->height) {
        return -1;
    }
    const uint64_t destWidth = pitch / 4;
    // The buffer's width follows from its pitch at 4 bytes a pixel. With a pitch of 2560 it is 640
    // pixels, so at x = 600 at most 40 columns are copied. The comparisons keep the unsigned
    // subtractions from wrapping when x or y lies outside.
    w = static_cast<uint32_t>(std::min<uint64_t>({w, video->width - sx, destWidth > x ? destWidth - x : 0}));
    h = static_cast<uint32_t>(std::min<uint64_t>({h, video->height - sy, destHeight > y ? destHeight - y : 0}));
    if (w == 0 || h == 0) {
        return -1;
    }
    auto* out = static_cast<uint8_t*>(dest) + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4;
    // An uncut whole picture is converted straight into the caller's buffer, without the
    // intermediate copy.
    if (sx == 0 && sy == 0 && w == video->width && h == video->height) {
        return Convert(*video, out, pitch) ? 0 : -1;
    }
    // A part of the picture: convert it whole once, then copy the rows.
    const uint32_t rowBytes = video->width * 4;
    // Several rectangles of one frame share a single conversion. After a failed one the number
    // stays old, so the next call tries again.
    if (video->convertedFrame != video->decoded) {
        video->converted.resize(static_cast<size_t>(rowBytes) * video->height);
        if (!Convert(*video, video->converted.data(), rowBytes)) {
            return -1;
        }
        video->convertedFrame = video->decoded;
    }
    for (uint32_t row = 0; row < h; ++row) {
        std::memcpy(out + static_cast<size_t>(row) * pitch,
                    video->converted.data() + static_cast<size_t>(sy + row) * rowBytes + static_cast<size_t>(sx) * 4,
                    static_cast<size_t>(w) * 4);
    }
    return 0;
}

void NextFrame(HVideo video) {
    if (video == nullptr) {
        return;
    }
    ++video->ticks;
    if (video->frameNum < video->frames) {
        ++video->frameNum;
        return;
    }
    // Back to the start; the clock goes on.
    video->frameNum = 1;
    if (!StartPass(*video)) {
        // With the end marked, nothing more is read from a demuxer that failed to open, and the
        // next DoFrame answers -1.
        video->endOfFile = true;
    }
}

void Goto(HVideo video, uint32_t frame) {
    if (video == nullptr || frame != 1) {
        return;
    }
    video->frameNum = 1;
    // Until DoFrame starts the clock again, Wait answers 0, so frame 1 is due at once.
    video->clockRunning = false;
    video->ticks = 0;
    if (!StartPass(*video)) {
        video->endOfFile = true;
    }
}

int32_t Wait(HVideo video) {
    if (video == nullptr || !video->clockRunning) {
        return 0;
    }
    // After 50 steps at 25 frames per second the frame is due 2 seconds after the start. Computing
    // from the start rather than from the previous frame keeps delays from adding up.
    const double due = video->clockStart + static_cast<double>(video->ticks) / video->rate;
    return WallSeconds() < due ? 1 : 0;
}

}  // namespace Bink
