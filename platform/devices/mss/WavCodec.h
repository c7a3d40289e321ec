#pragma once

#include <cstdint>
#include <vector>

// WAV files in memory: inspection, decoding to 16-bit PCM and writing, over
// libsndfile. The bytes are untrusted: every read is bounded by the image,
// and a file that claims more than MaxDecodedFrames frames, more than two
// channels or a rate outside 1,000..192,000 Hz is refused. Nothing throws.
namespace Mss {

// WAV encodings the decoder accepts.
enum WavFormat : uint32_t {
    WavPcm = 1,
    WavImaAdpcm = 0x11,
};

// Frames of one channel a decode may produce: ten minutes at 48 kHz.
constexpr uint32_t MaxDecodedFrames = 48000u * 600u;

// What WavInfo found in an image; `image` points into the caller's bytes.
struct CWavInfo {
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    uint32_t format = 0;      // a WavFormat
    uint32_t channels = 0;    // 1 or 2
    uint32_t rate = 0;        // frames per second
    uint32_t bits = 0;        // bits per stored sample (4 for IMA ADPCM)
    uint32_t frames = 0;      // as the header states them
};

// Decoded sound: interleaved 16-bit samples.
struct CPcmSound {
    std::vector<int16_t> samples;
    uint32_t channels = 0;
    uint32_t rate = 0;

    uint32_t Frames() const { return channels == 0 ? 0 : static_cast<uint32_t>(samples.size() / channels); }
};

// Fills `out` from a WAV image in 16-bit PCM or IMA ADPCM; false for anything else.
bool WavInfo(const void* image, uint32_t size, CWavInfo& out);
// Decodes an inspected image to a 16-bit PCM WAV image in `out`; false (and
// `out` empty) when the data cannot be decoded.
bool DecompressAdpcm(const CWavInfo& info, std::vector<uint8_t>& out);
// Decodes a WAV image to samples; `mono` mixes two channels into one. False
// (and `out` empty) when the image is no accepted WAV.
bool DecodeWav(const void* image, uint32_t size, bool mono, CPcmSound& out);
// Writes interleaved 16-bit samples as a WAV image, in PCM or IMA ADPCM.
bool EncodeWav(const CPcmSound& sound, WavFormat format, std::vector<uint8_t>& out);

}  // namespace Mss
