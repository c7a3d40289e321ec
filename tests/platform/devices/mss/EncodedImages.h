#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Sound files in the encoded formats streams take (FLAC, Ogg Vorbis), written
// in memory by the decoding library, and the damaged forms of them that
// streams have to cope with.
namespace QNTest {

namespace EncodedDetail {

struct CMemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

inline sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<CMemoryFile*>(user)->bytes.size());
}
inline sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<CMemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? Length(user) : 0;
    file->position = base + offset;
    return file->position;
}
inline sf_count_t Read(void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<CMemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, Length(user) - file->position));
    std::memcpy(buffer, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}
inline sf_count_t Write(const void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<CMemoryFile*>(user);
    const auto end = static_cast<size_t>(file->position + count);
    if (end > file->bytes.size()) {
        file->bytes.resize(end);
    }
    std::memcpy(file->bytes.data() + file->position, buffer, static_cast<size_t>(count));
    file->position += count;
    return count;
}
inline sf_count_t Tell(void* user) {
    return static_cast<CMemoryFile*>(user)->position;
}

}  // namespace EncodedDetail

// A mono 440 Hz tone of `seconds` at 44,100 Hz in the libsndfile format
// (SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS).
inline std::vector<uint8_t> MakeEncodedTone(int format, double seconds) {
    using namespace EncodedDetail;
    CMemoryFile file;
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = format;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (out == nullptr) {
        return {};
    }
    const auto frames = static_cast<size_t>(seconds * info.samplerate);
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / info.samplerate));
    }
    sf_writef_short(out, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(out);
    return file.bytes;
}

// A FLAC file whose stream information gives no sample count (as a FLAC
// stream written on the fly does): the stream's length is unknown.
inline std::vector<uint8_t> MakeFlacOfUnknownLength(double seconds) {
    std::vector<uint8_t> image = MakeEncodedTone(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, seconds);
    // "fLaC", the block header, then the stream information, whose bytes 13
    // (low 4 bits) to 17 hold the 36-bit sample count.
    if (image.size() >= 26) {
        image[21] &= 0xF0;
        std::memset(image.data() + 22, 0, 4);
    }
    return image;
}

// The Ogg Vorbis tone's first `size` bytes.
inline std::vector<uint8_t> MakeCutOggVorbis(double seconds, size_t size) {
    std::vector<uint8_t> image = MakeEncodedTone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, seconds);
    image.resize(std::min(size, image.size()));
    return image;
}

// The Ogg Vorbis tone with one byte of its comment header changed: the page
// fails its checksum and is lost, so the headers are never complete.
inline std::vector<uint8_t> MakeOggVorbisWithDamagedComment(double seconds) {
    std::vector<uint8_t> image = MakeEncodedTone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, seconds);
    const uint8_t signature[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto at = std::search(image.begin(), image.end(), std::begin(signature), std::end(signature));
    if (at == image.end()) {
        return {};
    }
    at[1] = 'x';
    return image;
}

}  // namespace QNTest
