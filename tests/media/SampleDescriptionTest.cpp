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
    EXPECT_EQ(samples.size(), GetParam().accepted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SampleDescription,
    ::testing::Values(DescriptionCase{"Tone", "Interface\\Click tone 1000 0.05 0.5 pcm", true},
                      DescriptionCase{"Noise", "World\\Fire_Burning noise 0 2 0.25 adpcm", true},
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
    ASSERT_TRUE(QnSound::ReadDescription("# comment\n\nn noise 0 0.5 0.5 adpcm\nt tone 440 0.5 0.25 pcm\n",
                                         samples, error));
    ASSERT_EQ(samples.size(), 2u);
    const Mss::CPcmSound first = QnSound::Synthesize(samples[0], 22050);
    EXPECT_EQ(first.samples, QnSound::Synthesize(samples[0], 22050).samples);
    EXPECT_EQ(first.Frames(), 11025u);
    const Mss::CPcmSound tone = QnSound::Synthesize(samples[1], 22050);
    int peak = 0;
    for (int16_t s : tone.samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_NEAR(peak, 0.25 * 32767, 50);
    EXPECT_EQ(tone.samples.front(), 0);  // faded in
}

}  // namespace
