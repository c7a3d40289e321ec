/*
 * Checks the WAV codec by feeding its functions into one another and by handing them images they
 * must refuse. In the round trip a generated tone goes through EncodeWav, WavInfo,
 * DecompressAdpcm, WavInfo again and DecodeWav before its samples are compared. The refusals use
 * images that are empty, cut short or built with unplayable header values, and both WavInfo and
 * DecodeWav must turn them down. All images are made in memory, so the tests need no sound files.
 */
#include "platform/devices/mss/WavCodec.h"
#include "tests/platform/devices/mss/ToneImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

struct CodecCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    uint32_t channels;
    Mss::WavFormat format;
};

class WavCodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

// Root mean square of the difference of two sample runs of the same length.
double RmsDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The samples widen to int, so a difference reaches at most 65,535; its square would
        // overflow int, hence the cast before the multiplication.
        sum += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
    }
    return a.empty() ? 0.0 : std::sqrt(sum / a.size());
}

TEST_P(WavCodecRoundTrip, InspectsAndDecodesWhatItWrote) {
    const CodecCase& c = GetParam();
    const Mss::CPcmSound tone = QNTest::MakeTone(440.0, 0.25, c.channels);
    std::vector<uint8_t> image;
    ASSERT_TRUE(Mss::EncodeWav(tone, c.format, image));

    Mss::CWavInfo info;
    ASSERT_TRUE(Mss::WavInfo(image.data(), static_cast<uint32_t>(image.size()), info));
    EXPECT_EQ(info.format, static_cast<uint32_t>(c.format));
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.rate, 22050u);
    // 0.25 s at 22,050 Hz gives 5,512 frames. ADPCM is stored in blocks, so the image may hold a
    // few more.
    EXPECT_GE(info.frames, tone.Frames());

    std::vector<uint8_t> pcmImage;
    // The PCM cases take this step too: an image that is already PCM must also come out as a PCM
    // image.
    ASSERT_TRUE(Mss::DecompressAdpcm(info, pcmImage));
    Mss::CWavInfo pcmInfo;
    ASSERT_TRUE(Mss::WavInfo(pcmImage.data(), static_cast<uint32_t>(pcmImage.size()), pcmInfo));
    EXPECT_EQ(pcmInfo.format, static_cast<uint32_t>(Mss::WavPcm));
    EXPECT_EQ(pcmInfo.channels, c.channels);

    Mss::CPcmSound decoded;
    ASSERT_TRUE(Mss::DecodeWav(pcmImage.data(), static_cast<uint32_t>(pcmImage.size()), false, decoded));
    ASSERT_GE(decoded.Frames(), tone.Frames());
    // Drops frames beyond the tone's end, which would spoil the comparison. The check above
    // ensures that this only shortens; the size counts samples, so stereo keeps 11,024.
    decoded.samples.resize(tone.samples.size());
    // IMA ADPCM is lossy (the tone's level is about 8,500 RMS); PCM comes back exactly.
    EXPECT_LE(RmsDifference(decoded.samples, tone.samples), c.format == Mss::WavPcm ? 0.0 : 850.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavCodecRoundTrip,
                         ::testing::Values(CodecCase{"PcmMono", 1, Mss::WavPcm},
                                           CodecCase{"PcmStereo", 2, Mss::WavPcm},
                                           CodecCase{"AdpcmMono", 1, Mss::WavImaAdpcm},
                                           CodecCase{"AdpcmStereo", 2, Mss::WavImaAdpcm}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavCodec, MixesStereoToMonoForThreeDimensionalVoices) {
    Mss::CPcmSound stereo;
    stereo.channels = 2;
    stereo.rate = 22050;
    // Two interleaved frames: (1000 + 3000) / 2 = 2000 and (-2000 - 4000) / 2 = -3000.
    stereo.samples = {1000, 3000, -2000, -4000};
    std::vector<uint8_t> image;
    ASSERT_TRUE(Mss::EncodeWav(stereo, Mss::WavPcm, image));
    Mss::CPcmSound mono;
    ASSERT_TRUE(Mss::DecodeWav(image.data(), static_cast<uint32_t>(image.size()), true, mono));
    EXPECT_EQ(mono.channels, 1u);
    EXPECT_EQ(mono.samples, (std::vector<int16_t>{2000, -3000}));
}

// A canonical 44-byte WAV header before `dataBytes` bytes of data.
std::vector<uint8_t> WavHeader(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes) {
    std::vector<uint8_t> out;
    // Writes the low byte first, as RIFF requires: 22050 (0x5622) in four bytes becomes 22 56 00
    // 00.
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    auto tag = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own eight-byte tag and size: 44 - 8 = 36.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    tag("data");
    put(dataBytes, 4);
    out.resize(out.size() + dataBytes, 0x10);
    return out;
}

struct RefusedCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

class WavCodecRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WavCodecRefuses, AnImageItCannotPlay) {
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    Mss::CWavInfo info;
    EXPECT_FALSE(Mss::WavInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), info));
    Mss::CPcmSound sound;
    EXPECT_FALSE(Mss::DecodeWav(bytes.data(), static_cast<uint32_t>(bytes.size()), false, sound));
    EXPECT_TRUE(sound.samples.empty());
}

// Thirty bytes cannot hold the RIFF header (12) and a complete format chunk (at least 24).
std::vector<uint8_t> Truncated() {
    std::vector<uint8_t> image = QNTest::MakeToneImage(440.0, 0.1);
    image.resize(30);
    return image;
}

std::vector<uint8_t> Text(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// The WavHeader cases each have one unplayable value, and their data is a whole number of frames
// (120 bytes are 20 frames of three channels), so the refusal is due to that value.
INSTANTIATE_TEST_SUITE_P(
    Images, WavCodecRefuses,
    ::testing::Values(RefusedCase{"Empty", {}}, RefusedCase{"NotRiff", Text("this is no sound file at all")},
                      RefusedCase{"HeaderCutShort", Truncated()},
                      RefusedCase{"EightBitPcm", WavHeader(1, 1, 22050, 8, 100)},
                      RefusedCase{"ThreeChannels", WavHeader(1, 3, 22050, 16, 120)},
                      RefusedCase{"RateTooLow", WavHeader(1, 1, 10, 16, 100)},
                      RefusedCase{"NoFrames", WavHeader(1, 1, 22050, 16, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavCodec, ADataSizeBeyondTheFileDecodesOnlyWhatIsThere) {
    std::vector<uint8_t> image = WavHeader(1, 1, 22050, 16, 200);
    image[40] = 0xFF;  // data size claims about 4 GB
    image[41] = 0xFF;
    image[42] = 0xFF;
    image[43] = 0x7F;
    Mss::CPcmSound sound;
    // Refusing the image is accepted as well; if it decodes, the 200 bytes present give 100
    // samples.
    if (Mss::DecodeWav(image.data(), static_cast<uint32_t>(image.size()), false, sound)) {
        EXPECT_EQ(sound.samples.size(), 100u);
    }
}

}  // namespace
