/*
 * Tests the tool code that turns a text description into sounds: ReadDescription parses a line
 * into a sample (path, kind, frequency, seconds, level, coding), and Synthesize makes its PCM data
 * at a given rate. The parser tests take one line each; the synthesis tests pass parsed lines on
 * and measure the samples.
 */
#include "tools/qnsound/SampleSynth.h"
#include "tools/qnsound/SoundDescription.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DescriptionCase {
    const char* name;
    const char* line;
    bool accepted;
};

class SampleDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(SampleDescription, AcceptsOnlyLinesThatStayInsideTheOutputFolder) {
    std::vector<QnSound::CSampleLine> samples;
    std::string error;
    EXPECT_EQ(QnSound::ReadDescription(GetParam().line, samples, error), GetParam().accepted) << error;
    // A refused line must leave no half-read sample behind.
    EXPECT_EQ(samples.size(), GetParam().accepted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SampleDescription,
    ::testing::Values(DescriptionCase{"Tone", "Interface\\Click tone 1000 0.05 0.5 pcm", true},
                      DescriptionCase{"Noise", "World\\Fire_Burning noise 0 2 0.25 adpcm", true},
                      DescriptionCase{"Melody", "music\\Theme melody 262 12 0.4 adpcm", true},
                      DescriptionCase{"ParentFolder", "..\\Click tone 1000 0.05 0.5 pcm", false},
                      DescriptionCase{"Absolute", "\\tmp\\Click tone 1000 0.05 0.5 pcm", false},
                      DescriptionCase{"Slash", "a/b tone 1000 0.05 0.5 pcm", false},
                      DescriptionCase{"EmptyComponent", "a\\\\b tone 1000 0.05 0.5 pcm", false},
                      DescriptionCase{"UnknownKind", "a saw 1000 0.05 0.5 pcm", false},
                      DescriptionCase{"TooLong", "a tone 1000 600 0.5 pcm", false},
                      DescriptionCase{"TooLoud", "a tone 1000 1 1.5 pcm", false},
                      DescriptionCase{"ExtraWord", "a tone 1000 1 0.5 pcm more", false},
                      DescriptionCase{"Missing", "a tone 1000", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleSynth, MakesTheSameBytesEveryTimeAtTheLevelAsked) {
    std::vector<QnSound::CSampleLine> samples;
    std::string error;
    // Four lines but two samples: the comment and the empty line are skipped.
    ASSERT_TRUE(QnSound::ReadDescription("# comment\n\nn noise 0 0.5 0.5 adpcm\nt tone 440 0.5 0.25 pcm\n",
                                         samples, error));
    ASSERT_EQ(samples.size(), 2u);
    const Mss::CPcmSound first = QnSound::Synthesize(samples[0], 22050);
    // Noise is the kind that could differ from run to run, so it is the one made twice.
    EXPECT_EQ(first.samples, QnSound::Synthesize(samples[0], 22050).samples);
    EXPECT_EQ(first.Frames(), 11025u);
    const Mss::CPcmSound tone = QnSound::Synthesize(samples[1], 22050);
    int peak = 0;
    for (int16_t s : tone.samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // A level of 0.25 gives a peak near 8192; the margin of 50 allows for no sample falling
    // exactly on the crest.
    EXPECT_NEAR(peak, 0.25 * 32767, 50);
    EXPECT_EQ(tone.samples.front(), 0);  // faded in
}

// A melody's notes start at the quarter seconds: each note begins quiet and
// swells, so the tune is heard as notes and not as one drone.
TEST(SampleSynth, AMelodyIsHeardAsQuarterSecondNotes) {
    std::vector<QnSound::CSampleLine> samples;
    std::string error;
    ASSERT_TRUE(QnSound::ReadDescription("m melody 262 2 0.5 pcm\n", samples, error)) << error;
    const Mss::CPcmSound melody = QnSound::Synthesize(samples[0], 22050);
    ASSERT_EQ(melody.Frames(), 44100u);
    // The largest absolute sample within `count` frames from `from`; the range must lie inside the
    // melody.
    const auto peakOf = [&melody](uint32_t from, uint32_t count) {
        int peak = 0;
        for (uint32_t i = from; i < from + count; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(melody.samples[i])));
        }
        return peak;
    };
    // Note 0 is left out, as its quiet start could come from the fade-in of the whole sample.
    for (uint32_t note = 1; note < 8; ++note) {
        // Multiplied before dividing, so the rounding never adds up over the notes: note 1 starts
        // at 5512, note 2 at 11025.
        const uint32_t start = note * 22050 / 4;
        // Twenty frames are under a millisecond, still in the swell. The later window of 600
        // frames holds about seven periods at 262 Hz (84 frames each), so it is sure to contain a
        // crest.
        EXPECT_LT(peakOf(start, 20), peakOf(start + 300, 600) / 2) << "note " << note;
        EXPECT_GT(peakOf(start + 300, 600), 0.3 * 32767) << "note " << note;
    }
}

}  // namespace
