/*
 * Plays sound files through an OpenAL source fed by a short queue of decoded 16-bit buffers.
 * Opening checks the file's Ogg headers, hands the file to libsndfile and reserves the source and
 * its buffers; starting rewinds, fills the queue and sets the source playing. After that nothing
 * here runs by itself: a status query takes back the buffers the mixer has finished, decodes more
 * into them and restarts a starved source. A list in this file owns the stream objects until they
 * are closed.
 */
#include "platform/devices/mss/SoundStream.h"

#include "platform/devices/mss/LibraryState.h"
#include "platform/devices/mss/VorbisHeaderCheck.h"

#include <AL/al.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Mss {

namespace {

constexpr uint32_t BufferCount = 4;
// A quarter second at 44,100 Hz.
constexpr sf_count_t ChunkFrames = 11025;
// The frame count the decoder gives a file that does not state its length
// (a FLAC stream without its sample count, an Ogg file cut short).
constexpr sf_count_t UnknownLength = SF_COUNT_MAX;
constexpr sf_count_t MaxMilliseconds = 0x7FFFFFFF;

// Frames at the rate in milliseconds, held at the largest int32.
int32_t Milliseconds(sf_count_t frames, sf_count_t rate) {
    // Whole seconds and the remainder are converted apart, because frames * 1000 would overflow
    // for a huge count such as UnknownLength. 55125 frames at 44100 give 1 second and 11025 left
    // over: 1000 + 250 = 1250 ms.
    const sf_count_t seconds = frames / rate;
    if (seconds > MaxMilliseconds / 1000) {
        return static_cast<int32_t>(MaxMilliseconds);
    }
    return static_cast<int32_t>(std::min(seconds * 1000 + frames % rate * 1000 / rate, MaxMilliseconds));
}

}  // namespace

// Its address must not change while the file is open, since libsndfile passes it to the callbacks
// below as their user pointer; the list therefore holds pointers to heap objects.
struct CStream {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    // The system file handle of a "\\<handle>,<size>" name; -1 for a path.
    int fd = -1;
    off_t base = 0;
    sf_count_t size = 0;
    sf_count_t position = 0;

    ALuint source = 0;
    std::array<ALuint, BufferCount> buffers{};
    // Frames of the queued buffers, oldest first.
    std::array<sf_count_t, BufferCount> queued{};
    uint32_t queuedCount = 0;
    sf_count_t playedFrames = 0;
    bool looping = false;
    // Set when the decoder gives nothing more; what is queued still plays out, and only
    // StartStream clears it.
    bool ended = false;
    bool started = false;
    bool paused = false;
    float left = 1.0f;
    float right = 1.0f;
    uint32_t user[2] = {};
    std::array<int16_t, ChunkFrames * 2> chunk{};
};

namespace {

std::vector<std::unique_ptr<CStream>>& Streams() {
    static auto* streams = new std::vector<std::unique_ptr<CStream>>;
    return *streams;
}

sf_count_t HandleLength(void* user) {
    return static_cast<CStream*>(user)->size;
}

sf_count_t HandleSeek(sf_count_t offset, int whence, void* user) {
    auto* stream = static_cast<CStream*>(user);
    // Positions count from the start of the data, not of the file. With size 1000, SEEK_END and
    // -200 give 800. A target outside 0..size fails and leaves the position as it was.
    const sf_count_t base = whence == SEEK_CUR ? stream->position : whence == SEEK_END ? stream->size : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > stream->size) {
        return -1;
    }
    stream->position = target;
    return target;
}

sf_count_t HandleRead(void* buffer, sf_count_t count, void* user) {
    auto* stream = static_cast<CStream*>(user);
    // Cut to what is left of the data, so that bytes following it in a larger file are not read:
    // at position 900 of 1000 a request for 4096 becomes 100.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, stream->size - stream->position);
    if (n <= 0) {
        return 0;
    }
    const ssize_t got = pread(stream->fd, buffer, static_cast<size_t>(n), stream->base + stream->position);
    if (got <= 0) {
        return 0;
    }
    stream->position += got;
    return got;
}

sf_count_t HandleWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t HandleTell(void* user) {
    return static_cast<CStream*>(user)->position;
}

// "\\<handle>,<size>.<extension>" (two or more backslashes): the handle and size.
bool ParseHandleName(const char* name, int& fd, sf_count_t& size) {
    // The outputs are written only once the whole name has parsed, so a refused name leaves fd at
    // -1 and is then opened as a path. Two backslashes and 12,5000.wav give handle 12 and size
    // 5000.
    const char* at = name;
    while (*at == '\\') {
        ++at;
    }
    if (at - name < 2) {
        return false;
    }
    char* end = nullptr;
    // strtol and strtoll report overflow through errno but never reset it, so it is cleared first;
    // one zeroing serves both conversions.
    errno = 0;
    const long handle = std::strtol(at, &end, 10);
    if (end == at || *end != ',' || handle < 0 || handle > 0x7FFFFFFF || errno != 0) {
        return false;
    }
    const char* sizeText = end + 1;
    const long long length = std::strtoll(sizeText, &end, 10);
    if (end == sizeText || *end != '.' || length <= 0 || errno != 0) {
        return false;
    }
    fd = static_cast<int>(handle);
    size = length;
    return true;
}

// The Vorbis header check over the handle's data; the read position goes back to the start.
bool HandleHeadersIntact(CStream& stream) {
    const bool intact = VorbisHeadersIntact(
        [&stream](char* buffer, long size) { return static_cast<long>(HandleRead(buffer, size, &stream)); });
    stream.position = 0;
    return intact;
}

// The same over a file by path; one that cannot be opened is left to libsndfile to refuse.
bool PathHeadersIntact(const char* name) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(name, "rb"), &std::fclose);
    return file == nullptr || VorbisHeadersIntact([&file](char* buffer, long size) {
               return static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(size), file.get()));
           });
}

bool OpenFile(CStream& stream, const char* name) {
    if (ParseHandleName(name, stream.fd, stream.size)) {
        // The handle's current offset marks the start of the data; one that cannot seek, such as a
        // pipe, gives -1 and is refused.
        stream.base = lseek(stream.fd, 0, SEEK_CUR);
        if (stream.base < 0 || !HandleHeadersIntact(stream)) {
            return false;
        }
        SF_VIRTUAL_IO io{HandleLength, HandleSeek, HandleRead, HandleWrite, HandleTell};
        stream.file = sf_open_virtual(&io, SFM_READ, &stream.info, &stream);
    } else {
        if (!PathHeadersIntact(name)) {
            return false;
        }
        stream.file = sf_open(name, SFM_READ, &stream.info);
    }
    // The chunk has room for two channels at most, and StreamMsPosition divides by the rate and
    // the frame count, so neither may be zero. On false the file may still be open; OpenStream
    // closes it.
    return stream.file != nullptr && stream.info.channels >= 1 && stream.info.channels <= 2 &&
           stream.info.samplerate >= 1000 && stream.info.samplerate <= 192000 && stream.info.frames > 0;
}

// Decodes the next piece into the buffer and queues it; false at the end.
bool Fill(CStream& stream, ALuint buffer) {
    const auto channels = static_cast<sf_count_t>(stream.info.channels);
    sf_count_t frames = 0;
    bool rewound = false;
    // Keeps reading until the chunk is full, so a loop joins without a gap. A looping file of 5000
    // frames fills 11025 as 5000 + 5000 + 1025, with two rewinds inside one call.
    while (frames < ChunkFrames) {
        const sf_count_t got = sf_readf_short(stream.file, stream.chunk.data() + frames * channels, ChunkFrames - frames);
        if (got > 0) {
            frames += got;
            rewound = false;
            continue;
        }
        // A loop starts again once; a file that then gives nothing ends.
        if (!stream.looping || rewound || sf_seek(stream.file, 0, SEEK_SET) < 0) {
            break;
        }
        rewound = true;
    }
    // A last, partial chunk is queued like a full one; the end shows on the next call, which
    // decodes nothing.
    if (frames == 0) {
        stream.ended = true;
        return false;
    }
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, stream.chunk.data(),
                 static_cast<ALsizei>(frames * channels * 2), stream.info.samplerate);
    alSourceQueueBuffers(stream.source, 1, &buffer);
    stream.queued[(stream.queuedCount) % BufferCount] = frames;
    ++stream.queuedCount;
    return true;
}

// Needs a processed buffer in the queue. OpenAL gives back the oldest, whose frames stand in
// queued[0]: 11025, 11025, 11025, 4000 become 11025, 11025, 4000, 11025, and with the count down
// to 3 the next Fill overwrites the last.
void Unqueue(CStream& stream, ALuint& buffer) {
    alSourceUnqueueBuffers(stream.source, 1, &buffer);
    stream.playedFrames += stream.queued[0];
    std::rotate(stream.queued.begin(), stream.queued.begin() + 1, stream.queued.end());
    --stream.queuedCount;
}

// Refills what the mixer has played and restarts after an underrun.
void Service(CStream& stream) {
    if (!stream.started) {
        return;
    }
    ALint processed = 0;
    alGetSourcei(stream.source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed && stream.queuedCount > 0; ++i) {
        ALuint buffer = 0;
        Unqueue(stream, buffer);
        if (!stream.ended) {
            Fill(stream, buffer);
        }
    }
    ALint state = AL_STOPPED;
    alGetSourcei(stream.source, AL_SOURCE_STATE, &state);
    // A source that ran out of buffers stops by itself and does not start again when new ones are
    // queued.
    if (state == AL_STOPPED && stream.queuedCount > 0 && !stream.paused) {
        alSourcePlay(stream.source);
    }
}

void ApplyGain(CStream& stream) {
    // One source gain stands for both levels, their mean: 1.0 and 0.5 give 0.75. OpenAL refuses a
    // negative gain, hence the floor.
    alSourcef(stream.source, AL_GAIN, std::max(0.0f, (stream.left + stream.right) * 0.5f));
}

// The order matters: OpenAL does not delete a buffer still attached to a source, and the queue can
// be detached only once the source has stopped. The list entry is left to the caller.
void Destroy(CStream& stream) {
    alSourceStop(stream.source);
    alSourcei(stream.source, AL_BUFFER, 0);
    alDeleteSources(1, &stream.source);
    alDeleteBuffers(BufferCount, stream.buffers.data());
    if (stream.file != nullptr) {
        sf_close(stream.file);
    }
}

}  // namespace

void CloseAllStreams() {
    for (const auto& stream : Streams()) {
        Destroy(*stream);
    }
    Streams().clear();
}

HStream OpenStream(HDigitalDriver driver, const char* name) {
    if (!IsOpenDriver(driver) || name == nullptr) {
        SetLastError("No driver to play the stream on.");
        return nullptr;
    }
    auto stream = std::make_unique<CStream>();
    if (!OpenFile(*stream, name)) {
        if (stream->file != nullptr) {
            sf_close(stream->file);
        }
        SetLastError("The stream's file cannot be read.");
        return nullptr;
    }
    // Clears an error left by earlier calls, which would otherwise be taken for a failure of the
    // two below.
    alGetError();
    alGenSources(1, &stream->source);
    alGenBuffers(BufferCount, stream->buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        Destroy(*stream);
        SetLastError("No voice is left for the stream.");
        return nullptr;
    }
    // Fixed at the listener and without distance fall-off, so moving the 3D listener changes
    // nothing in a stream.
    alSourcei(stream->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(stream->source, AL_ROLLOFF_FACTOR, 0.0f);
    Streams().push_back(std::move(stream));
    return Streams().back().get();
}

void CloseStream(HStream stream) {
    auto& streams = Streams();
    auto it = std::find_if(streams.begin(), streams.end(), [stream](const auto& s) { return s.get() == stream; });
    if (it != streams.end()) {
        Destroy(**it);
        streams.erase(it);
    }
}

void StartStream(HStream stream) {
    if (stream == nullptr) {
        return;
    }
    // The buffers must be off the queue before Fill writes them again, and a source lets its queue
    // go only when it is not playing.
    alSourceStop(stream->source);
    alSourcei(stream->source, AL_BUFFER, 0);
    stream->queuedCount = 0;
    stream->playedFrames = 0;
    stream->ended = false;
    stream->paused = false;
    sf_seek(stream->file, 0, SEEK_SET);
    for (ALuint buffer : stream->buffers) {
        if (!Fill(*stream, buffer)) {
            break;
        }
    }
    stream->started = true;
    ApplyGain(*stream);
    alSourcePlay(stream->source);
}

void PauseStream(HStream stream, int32_t pause) {
    if (stream == nullptr || !stream->started) {
        return;
    }
    stream->paused = pause != 0;
    if (stream->paused) {
        alSourcePause(stream->source);
    } else {
        alSourcePlay(stream->source);
    }
}

Status StreamStatus(HStream stream) {
    if (stream == nullptr || !stream->started) {
        return StatusDone;
    }
    // A paused stream is answered before Service runs, so its queue rests untouched until it
    // resumes.
    if (stream->paused) {
        return StatusStopped;
    }
    Service(*stream);
    return stream->queuedCount > 0 ? StatusPlaying : StatusDone;
}

void SetStreamLoopCount(HStream stream, uint32_t count) {
    if (stream != nullptr) {
        // Read when the decoder reaches the end of the file, so a change works on a playing
        // stream, but not once its end has been decoded; that needs a new start.
        stream->looping = count == 0;
    }
}

void SetStreamVolumeLevels(HStream stream, float left, float right) {
    if (stream != nullptr) {
        stream->left = left;
        stream->right = right;
        ApplyGain(*stream);
    }
}

void StreamVolumeLevels(HStream stream, float& left, float& right) {
    left = stream != nullptr ? stream->left : 0.0f;
    right = stream != nullptr ? stream->right : 0.0f;
}

void SetStreamUserData(HStream stream, uint32_t index, uint32_t value) {
    if (stream != nullptr && index < 2) {
        stream->user[index] = value;
    }
}

uint32_t StreamUserData(HStream stream, uint32_t index) {
    return stream != nullptr && index < 2 ? stream->user[index] : 0;
}

void StreamMsPosition(HStream stream, int32_t& total, int32_t& current) {
    total = 0;
    current = 0;
    if (stream == nullptr) {
        return;
    }
    const sf_count_t frames = stream->info.frames;
    const sf_count_t rate = stream->info.samplerate;
    ALint offset = 0;
    alGetSourcei(stream->source, AL_SAMPLE_OFFSET, &offset);
    // The source's offset counts from its oldest queued buffer, so the sum is everything heard
    // since the start and the remainder is the place in the current pass. 110250 frames of a
    // looping file of 100000 give 10250, or 232 ms at 44100 Hz.
    const sf_count_t heard = (stream->playedFrames + std::max<ALint>(offset, 0)) % frames;
    total = frames == UnknownLength ? 0 : Milliseconds(frames, rate);
    current = Milliseconds(heard, rate);
}

}  // namespace Mss
