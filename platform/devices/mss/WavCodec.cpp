/*
 * Converts between WAV images in memory and 16-bit samples, with libsndfile doing the format work
 * through callbacks on a byte range or a growing vector. Reading opens the image, refuses what is
 * not an accepted WAV, and then either reports its shape or decodes it, mixed to one channel on
 * request. Writing is the way back, and turning ADPCM into a PCM image is a decode followed by an
 * encode.
 */
#include "platform/devices/mss/WavCodec.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace Mss {
namespace {

constexpr uint32_t MinRate = 1000;
constexpr uint32_t MaxRate = 192000;
// Frames read per call while decoding.
constexpr sf_count_t DecodeChunk = 4096;

// A byte image read or written by libsndfile through its virtual I/O.
struct CMemoryFile {
    const uint8_t* data = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
    // Set only for writing; while it is null the callbacks work in read mode over data and size.
    std::vector<uint8_t>* written = nullptr;
};

sf_count_t FileLength(void* user) {
    auto* file = static_cast<CMemoryFile*>(user);
    return file->written != nullptr ? static_cast<sf_count_t>(file->written->size()) : file->size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<CMemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) {
        base = file->position;
    } else if (whence == SEEK_END) {
        base = FileLength(user);
    }
    const sf_count_t target = base + offset;
    // Only a writer may seek past the end; Write then fills the gap with zeros as it grows the
    // vector.
    if (target < 0 || (file->written == nullptr && target > file->size)) {
        return -1;
    }
    file->position = target;
    return target;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<CMemoryFile*>(user);
    const sf_count_t left = std::max<sf_count_t>(0, file->size - file->position);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0) {
        std::memcpy(buffer, file->data + file->position, static_cast<size_t>(n));
    }
    file->position += n;
    return n;
}

sf_count_t Write(const void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<CMemoryFile*>(user);
    if (file->written == nullptr || count < 0) {
        return 0;
    }
    // libsndfile goes back to the header once the sizes are known, so a write may land inside
    // existing bytes, and the vector grows only when the end moves. Writing 4 bytes at position 4
    // of a 100-byte image leaves it at 100.
    const auto end = static_cast<size_t>(file->position + count);
    if (file->written->size() < end) {
        file->written->resize(end);
    }
    std::memcpy(file->written->data() + file->position, buffer, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t Tell(void* user) {
    return static_cast<CMemoryFile*>(user)->position;
}

SF_VIRTUAL_IO MemoryIo() {
    return SF_VIRTUAL_IO{FileLength, Seek, Read, Write, Tell};
}

// Closes a libsndfile handle when it goes out of scope.
struct CSndFile {
    SNDFILE* file = nullptr;
    ~CSndFile() {
        if (file != nullptr) {
            sf_close(file);
        }
    }
};

// A WAV in 16-bit PCM or IMA ADPCM with a sane shape.
bool Accepted(const SF_INFO& info) {
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) {
        return false;
    }
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype != SF_FORMAT_PCM_16 && subtype != SF_FORMAT_IMA_ADPCM) {
        return false;
    }
    return info.channels >= 1 && info.channels <= 2 && info.samplerate >= static_cast<int>(MinRate) &&
           info.samplerate <= static_cast<int>(MaxRate) && info.frames > 0 && info.frames <= MaxDecodedFrames;
}

// The file object must outlive the handle, since libsndfile keeps its address. On false the handle
// may still be open, and its destructor closes it.
bool OpenImage(const void* image, uint32_t size, CMemoryFile& file, CSndFile& handle, SF_INFO& info) {
    if (image == nullptr || size == 0) {
        return false;
    }
    file.data = static_cast<const uint8_t*>(image);
    file.size = size;
    SF_VIRTUAL_IO io = MemoryIo();
    // libsndfile expects a zero format when it opens for reading.
    info = SF_INFO{};
    handle.file = sf_open_virtual(&io, SFM_READ, &info, &file);
    return handle.file != nullptr && Accepted(info);
}

// Reads every frame the data holds (never more than the header claims),
// growing with what is really read: a header's claim alone allocates nothing.
bool ReadAll(SNDFILE* file, const SF_INFO& info, std::vector<int16_t>& out) {
    const auto channels = static_cast<size_t>(info.channels);
    int16_t chunk[DecodeChunk * 2];
    sf_count_t done = 0;
    while (done < info.frames) {
        // 10000 frames come as 4096, 4096 and 1808. Data that stops short of the header's claim
        // still counts, with the frames that were there.
        const sf_count_t want = std::min(DecodeChunk, info.frames - done);
        const sf_count_t got = sf_readf_short(file, chunk, want);
        if (got <= 0) {
            break;
        }
        out.insert(out.end(), chunk, chunk + static_cast<size_t>(got) * channels);
        done += got;
    }
    return done > 0;
}

void MixToMono(std::vector<int16_t>& samples) {
    const size_t frames = samples.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        // Mixing in place works because no sample is overwritten before it is read: frame i goes
        // to index i and comes from 2 * i and the one after. The sum is an int, so two samples of
        // -32768 do not overflow; 100 and 201 give 150.
        samples[i] = static_cast<int16_t>((samples[2 * i] + samples[2 * i + 1]) / 2);
    }
    samples.resize(frames);
}

}  // namespace

bool WavInfo(const void* image, uint32_t size, CWavInfo& out) {
    out = CWavInfo{};
    CMemoryFile file;
    // Declared after the file object so that it is destroyed, and thus closed, first.
    CSndFile handle;
    SF_INFO info;
    if (!OpenImage(image, size, file, handle, info)) {
        return false;
    }
    const bool adpcm = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM;
    // The info points into the caller's image, which DecompressAdpcm reads again later, so the
    // image must still be there then.
    out.image = static_cast<const uint8_t*>(image);
    out.imageSize = size;
    out.format = adpcm ? WavImaAdpcm : WavPcm;
    out.channels = static_cast<uint32_t>(info.channels);
    out.rate = static_cast<uint32_t>(info.samplerate);
    out.bits = adpcm ? 4 : 16;
    out.frames = static_cast<uint32_t>(info.frames);
    return true;
}

bool DecodeWav(const void* image, uint32_t size, bool mono, CPcmSound& out) {
    out = CPcmSound{};
    CMemoryFile file;
    CSndFile handle;
    SF_INFO info;
    if (!OpenImage(image, size, file, handle, info) || !ReadAll(handle.file, info, out.samples)) {
        out.samples.clear();
        return false;
    }
    out.channels = static_cast<uint32_t>(info.channels);
    out.rate = static_cast<uint32_t>(info.samplerate);
    if (mono && out.channels == 2) {
        MixToMono(out.samples);
        out.channels = 1;
    }
    return true;
}

bool DecompressAdpcm(const CWavInfo& info, std::vector<uint8_t>& out) {
    // Emptied before the image is read, so out must not be the vector that holds it.
    out.clear();
    CPcmSound sound;
    return DecodeWav(info.image, info.imageSize, false, sound) && EncodeWav(sound, WavPcm, out);
}

bool EncodeWav(const CPcmSound& sound, WavFormat format, std::vector<uint8_t>& out) {
    out.clear();
    if (sound.channels < 1 || sound.channels > 2 || sound.rate < MinRate || sound.rate > MaxRate) {
        return false;
    }
    CMemoryFile file;
    file.written = &out;
    SF_VIRTUAL_IO io = MemoryIo();
    SF_INFO info{};
    info.channels = static_cast<int>(sound.channels);
    info.samplerate = static_cast<int>(sound.rate);
    info.format = SF_FORMAT_WAV | (format == WavImaAdpcm ? SF_FORMAT_IMA_ADPCM : SF_FORMAT_PCM_16);
    bool written = false;
    {
        // The inner block closes the handle before the result is used: libsndfile finishes the
        // file in sf_close, writing the last ADPCM block and the header's final sizes into out.
        CSndFile handle;
        handle.file = sf_open_virtual(&io, SFM_WRITE, &info, &file);
        if (handle.file != nullptr) {
            const auto frames = static_cast<sf_count_t>(sound.Frames());
            written = sf_writef_short(handle.file, sound.samples.data(), frames) == frames;
        }
    }
    if (!written) {
        out.clear();
    }
    return written;
}

}  // namespace Mss
