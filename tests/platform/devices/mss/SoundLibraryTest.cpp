/*
 * Tests sample playback, per-handle settings, image handling and the 3D provider list of the Mss
 * functions. The fixture starts the library and opens a 44,100 Hz, 16-bit, two-channel driver, and
 * skips the test body when none opens. A playback test then takes a sample handle, gives it a WAV
 * image held in memory, starts it and reads its status. TearDown runs after a skip too, shutting
 * the library down and restoring the provider list.
 */
#include "platform/devices/mss/SoundLibrary.h"
#include "tests/platform/devices/mss/ToneImages.h"
#include "tests/platform/devices/mss/WaveOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

class SoundLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mss::Startup();
        m_driver = Mss::OpenDigitalDriver(44100, 16, 2);
        if (m_driver == nullptr) {
            GTEST_SKIP() << "no sound output: " << Mss::LastError();
        }
    }
    void TearDown() override {
        Mss::Shutdown();
        // One test installs its own providers; without this line later tests would open provider 1
        // from that list.
        Mss::SetProviderList({{Mss::DefaultProviderName, true}});
    }

    // Polls until the sample is done, at most `seconds`.
    static bool WaitUntilDone(Mss::HSample sample, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Mss::SampleStatus(sample) == Mss::StatusDone) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Mss::HDigitalDriver m_driver = nullptr;
    const std::vector<uint8_t> m_tone = QNTest::MakeToneImage(1000.0, 0.5);
};

TEST_F(SoundLibraryTest, AOneKilohertzToneReachesTheWaveFile) {
    if (QNTest::WaveOutputFile().empty()) {
        GTEST_SKIP() << "the output was chosen from outside";
    }
    const std::vector<uint8_t> second = QNTest::MakeToneImage(1000.0, 1.0, 2, Mss::WavImaAdpcm);
    Mss::HSample sample = Mss::AllocateSampleHandle(m_driver);
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(Mss::SetNamedSampleFile(sample, ".wav", second.data(), static_cast<uint32_t>(second.size())));
    Mss::StartSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusPlaying);
    ASSERT_TRUE(WaitUntilDone(sample, 10.0));
    // The file is read back after the shutdown. TearDown calls Shutdown again, so a repeated call
    // has to be harmless.
    Mss::Shutdown();

    const std::vector<int16_t> written = QNTest::ReadWaveOutput();
    // The last check compares root mean squares, but the file length cancels out: it asks for an
    // energy above 1000 squared times the 88,200 values of one second in two channels. A file of
    // 88,200 values must reach 1000, one of 176,400 only about 707, so surrounding silence does
    // not fail the test.
    double energy = 0.0;
    int16_t peak = 0;
    for (int16_t s : written) {
        energy += static_cast<double>(s) * s;
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    }
    ASSERT_FALSE(written.empty());
    EXPECT_GT(peak, 4000);
    // About a second of the tone is in the file; the rest is the silence around it.
    EXPECT_GT(std::sqrt(energy / written.size()), 1000.0 * std::sqrt(44100.0 * 2 / written.size()));
}

TEST_F(SoundLibraryTest, SampleStatusFollowsStartPauseResumeAndEnd) {
    Mss::HSample sample = Mss::AllocateSampleHandle(m_driver);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusDone);
    ASSERT_TRUE(Mss::SetNamedSampleFile(sample, ".wav", m_tone.data(), static_cast<uint32_t>(m_tone.size())));
    // Count 0 repeats the half-second tone without end, so it cannot finish by itself between the
    // status checks.
    Mss::SetSampleLoopCount(sample, 0);
    Mss::StartSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusPlaying);
    Mss::StopSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusStopped);
    Mss::ResumeSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusPlaying);
    Mss::EndSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusDone);
    Mss::ResumeSample(sample);  // an ended sample stays done
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusDone);
}

TEST_F(SoundLibraryTest, UserWordsAndLevelsAreKeptPerHandle) {
    Mss::HSample a = Mss::AllocateSampleHandle(m_driver);
    Mss::HSample b = Mss::AllocateSampleHandle(m_driver);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Mss::SetSampleUserData(a, 0, 17);
    Mss::SetSampleUserData(a, 1, 127);
    Mss::SetSampleUserData(b, 0, 18);
    Mss::SetSampleUserData(a, 2, 99);  // only words 0 and 1 exist
    EXPECT_EQ(Mss::SampleUserData(a, 0), 17u);
    EXPECT_EQ(Mss::SampleUserData(a, 1), 127u);
    EXPECT_EQ(Mss::SampleUserData(b, 0), 18u);
    EXPECT_EQ(Mss::SampleUserData(a, 2), 0u);
    // 0.25 is exact in binary, so the levels can be compared without a tolerance.
    Mss::SetSampleVolumeLevels(a, 0.25f, 0.25f);
    float left = 0;
    float right = 0;
    Mss::SampleVolumeLevels(a, left, right);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, 0.25f);
}

TEST_F(SoundLibraryTest, ASampleRefusesBytesThatAreNoWav) {
    Mss::HSample sample = Mss::AllocateSampleHandle(m_driver);
    // Starts like a WAV file but has no readable chunks; sizeof also counts the closing zero, 25
    // bytes in all.
    const char junk[] = "RIFF....WAVEjunkjunkjunk";
    EXPECT_FALSE(Mss::SetNamedSampleFile(sample, ".wav", junk, sizeof(junk)));
    // Good WAV bytes under another extension are refused too, which shows that the extension
    // matters.
    EXPECT_FALSE(Mss::SetNamedSampleFile(sample, ".mp3", m_tone.data(), static_cast<uint32_t>(m_tone.size())));
    Mss::StartSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusDone);
}

TEST_F(SoundLibraryTest, ForgettingAnImageEndsTheSamplesPlayingIt) {
    Mss::HSample sample = Mss::AllocateSampleHandle(m_driver);
    ASSERT_TRUE(Mss::SetNamedSampleFile(sample, ".wav", m_tone.data(), static_cast<uint32_t>(m_tone.size())));
    Mss::SetSampleLoopCount(sample, 0);
    Mss::StartSample(sample);
    // The image is known by its address, the same pointer that SetNamedSampleFile got. The sample
    // loops, so the done status below has to come from this call.
    Mss::ForgetFileImage(m_tone.data());
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusDone);
    // The image decodes again on its next use.
    ASSERT_TRUE(Mss::SetNamedSampleFile(sample, ".wav", m_tone.data(), static_cast<uint32_t>(m_tone.size())));
    Mss::StartSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusPlaying);
}

TEST_F(SoundLibraryTest, ProvidersAreListedInOrderAndOpenOnlyWhenTheyCan) {
    Mss::SetProviderList({{"First", true}, {"Refusing", false}});
    uint32_t cursor = 0;
    Mss::HProvider provider = 0;
    const char* name = nullptr;
    std::vector<std::string> names;
    while (Mss::Enumerate3DProviders(cursor, provider, name)) {
        names.emplace_back(name);
        // A provider's handle is its place in the list counted from 1: names already holds this
        // entry, so First is 1 and Refusing is 2.
        EXPECT_EQ(provider, names.size());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Refusing"}));
    // Open returns 0 for success. Provider 2 is listed but set to refuse, while 0 and 3 lie
    // outside the list; the refused attempt is still counted.
    EXPECT_EQ(Mss::Open3DProvider(1), 0);
    EXPECT_NE(Mss::Open3DProvider(2), 0);
    EXPECT_NE(Mss::Open3DProvider(0), 0);
    EXPECT_NE(Mss::Open3DProvider(3), 0);
    EXPECT_EQ(Mss::ProviderOpenAttempts(2), 1u);
    // A listener or a 3D sample needs its provider open, so provider 2 gives null, and so does
    // provider 1 once closed.
    EXPECT_NE(Mss::Open3DListener(1), nullptr);
    EXPECT_EQ(Mss::Open3DListener(2), nullptr);
    EXPECT_EQ(Mss::Allocate3DSampleHandle(2), nullptr);
    Mss::Close3DProvider(1);
    EXPECT_EQ(Mss::Open3DListener(1), nullptr);
}

TEST_F(SoundLibraryTest, ThreeDimensionalSamplesKeepTheirPlaceAndVolume) {
    ASSERT_EQ(Mss::Open3DProvider(1), 0);
    Mss::HListener listener = Mss::Open3DListener(1);
    Mss::Set3DPosition(listener, 1.0f, 2.0f, 3.0f);
    float x = 0;
    float y = 0;
    float z = 0;
    Mss::Get3DPosition(listener, x, y, z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1.0f, 2.0f, 3.0f}));

    Mss::HSample sample = Mss::Allocate3DSampleHandle(1);
    ASSERT_NE(sample, nullptr);
    const std::vector<uint8_t> stereo = QNTest::MakeToneImage(500.0, 0.5, 2, Mss::WavImaAdpcm);
    ASSERT_TRUE(Mss::Set3DSampleFile(sample, stereo.data(), static_cast<uint32_t>(stereo.size())));
    Mss::Set3DSampleVolume(sample, 0.5f);
    Mss::Set3DSampleDistances(sample, 3.4028235e38f, 500.0f);
    Mss::Set3DPosition(sample, 10.0f, 20.0f, 30.0f);
    // The variables still hold the listener's 1, 2, 3, so the check below fails unless this call
    // writes the sample's own place.
    Mss::Get3DPosition(sample, x, y, z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(Mss::Sample3DVolume(sample), 0.5f);
    Mss::StartSample(sample);
    EXPECT_EQ(Mss::SampleStatus(sample), Mss::StatusPlaying);
}

// Uses no fixture, since it needs the library down at the start. Null handles have to be
// tolerated: a null sample counts as done, and starting it must not crash.
TEST(SoundLibrary, NothingOpensBeforeStartupOrWithoutADriver) {
    Mss::Shutdown();
    EXPECT_EQ(Mss::OpenDigitalDriver(44100, 16, 2), nullptr);
    EXPECT_NE(Mss::LastError(), nullptr);
    EXPECT_EQ(Mss::AllocateSampleHandle(nullptr), nullptr);
    EXPECT_NE(Mss::Open3DProvider(1), 0);
    EXPECT_EQ(Mss::SampleStatus(nullptr), Mss::StatusDone);
    Mss::StartSample(nullptr);
    Mss::Startup();
    EXPECT_EQ(Mss::OpenDigitalDriver(44100, 8, 2), nullptr);
    Mss::Shutdown();
}

}  // namespace
