/*
 * Checks the sound object against the state of the sound library beneath it: start and release,
 * the choice of a 3D provider, volume factors, positions and pauses. Settings that matter at
 * creation, such as the provider list and the init data, are put in place before Make() or
 * MakeWithOutput(). Sounds are then started, and their play ids lead through HandleOf() to the
 * handles whose levels and positions are compared. Tests that need real handles skip themselves
 * when no output opens.
 */
#include "tests/media/SoundFixture.h"

#include <cstdlib>
#include <string>

namespace MediaTest {
namespace {

class SoundSystem : public SoundFixture {};

TEST_F(SoundSystem, DisabledSoundMakesTheObjectWithoutTouchingTheLibrary) {
    // Shutting down first gives a known state: if the library is running afterwards, making the
    // object has started it. The play calls must answer 0, and queueing and updating must do no
    // harm without handles.
    Mss::Shutdown();
    ESnd::CSoundInitData init;
    init.enabled = 0;
    ESnd::CSoESound& sound = Make(init);
    EXPECT_FALSE(Mss::IsStarted());
    EXPECT_EQ(sound.GetDigitalDriver(), nullptr);
    EXPECT_TRUE(sound.Get2DHandles().empty());
    EXPECT_TRUE(sound.Get3DHandles().empty());
    EXPECT_EQ(sound.Play2DSample(Long, 127, false, 0, 0, 0), 0u);
    EXPECT_EQ(sound.Play3DSound(Long3D, 10, 10, 10, 127, false), 0u);
    sound.QueueFeedbackSound(Long);
    sound.Update(0.0f);
    EXPECT_EQ(QNTest::CountOf(Log(), "sound provider"), 0u);
    m_sound->Release();
    m_sound = nullptr;
    EXPECT_FALSE(Mss::IsStarted());
}

TEST_F(SoundSystem, ASecondSoundManagerIsRefusedAndTheFirstStays) {
    ESnd::CSoESound& sound = Make();
    // A refusal gives null and leaves the existing object registered, so the fixture still has
    // exactly one object to release.
    EXPECT_EQ(ESnd::CreateSoundManager({}), nullptr);
    EXPECT_EQ(ESnd::GetSoundManager(), &sound);
}

TEST_F(SoundSystem, TheDriverOpensWithSixteenHandlesOfEachKind) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    EXPECT_EQ(sound.Get2DHandles().size(), 16u);
    EXPECT_EQ(sound.Get3DHandles().size(), 16u);
    EXPECT_EQ(QNTest::CountOf(Log(), "Using 3D sound provider: \"Miles Fast 2D Positional Audio\"."), 1u);
}

TEST_F(SoundSystem, WithoutADeviceTheObjectStaysAndPlaysNothing) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // OpenAL Soft reads its list of backends from this variable, and a name that matches none
    // leaves no device to open. The null check comes first because a std::string must not be built
    // from a null pointer.
    if (drivers == nullptr || std::string(drivers) != "no-such-output") {
        GTEST_SKIP() << "runs with ALSOFT_DRIVERS=no-such-output";
    }
    ESnd::CSoESound& sound = Make();
    EXPECT_EQ(sound.GetDigitalDriver(), nullptr);
    EXPECT_EQ(QNTest::CountOf(Log(), "Failed to open sound driver: "), 1u);
    EXPECT_EQ(sound.Play2DSample(Long, 127, false, 0, 0, 0), 0u);
    EXPECT_EQ(sound.Play3DSound(Long3D, 1, 1, 1, 127, false), 0u);
}

struct ProviderCase {
    const char* name;
    std::vector<Mss::CProviderEntry> providers;
    uint8_t hardware;
    uint8_t eax;
    // Position in the provider list counted from 1; 0 means that none was opened.
    Mss::HProvider chosen;
    std::vector<uint32_t> attempts;  // opens asked of each entry
    const char* logged;
};

class ProviderChoice : public SoundFixture, public ::testing::WithParamInterface<ProviderCase> {};

TEST_P(ProviderChoice, TakesTheFirstWantedNameThatOpens) {
    const ProviderCase& c = GetParam();
    // Must precede the creation of the object, which picks its provider then. The fixture's
    // destructor puts the default list back for later tests.
    Mss::SetProviderList(c.providers);
    ESnd::CSoundInitData init;
    init.hardware3DWanted = c.hardware;
    init.eaxWanted = c.eax;
    ESnd::CSoESound& sound = MakeWithOutput(init);
    SKIP_WITHOUT_OUTPUT();
    EXPECT_EQ(sound.GetDriver().provider, c.chosen);
    for (size_t i = 0; i < c.attempts.size(); ++i) {
        EXPECT_EQ(Mss::ProviderOpenAttempts(static_cast<Mss::HProvider>(i + 1)), c.attempts[i]) << "entry " << i;
    }
    EXPECT_EQ(QNTest::CountOf(Log(), c.logged), 1u);
    EXPECT_EQ(sound.Get3DHandles().empty(), c.chosen == 0);
    // 2D plays with or without a provider.
    EXPECT_NE(sound.Play2DSample(Long, 100, false, 0, 0, 0), 0u);
}

const char* const Eax4 = "Creative Labs EAX 4 (TM)";
const char* const Eax3 = "Creative Labs EAX 3 (TM)";
const char* const Eax1 = "Creative Labs EAX (TM)";
const char* const Hardware = "DirectSound3D Hardware Support";
const char* const Fast2D = "Miles Fast 2D Positional Audio";

// The attempt counts show the order of the search. Hardware is opened once even when it is not
// wanted, so being chosen brings it to 2. When EAX is wanted, the failing EAX 4 costs one attempt,
// EAX 3 opens, and the plain provider behind it stays at 0. For a name listed twice only the last
// entry is tried, giving {0, 1} and handle 2.
INSTANTIATE_TEST_SUITE_P(
    Providers, ProviderChoice,
    ::testing::Values(
        // Hardware wanted, EAX not, no hardware provider: no EAX name is tried beyond the probe.
        ProviderCase{"HardwareWantedButMissing", {{Eax4, true}, {Eax1, true}, {Fast2D, true}}, 1, 0, 3,
                     {0, 1, 1}, "Using 3D sound provider: \"Miles Fast 2D Positional Audio\"."},
        ProviderCase{"NameListedTwiceOpensTheLast", {{Fast2D, false}, {Fast2D, true}}, 1, 0, 2, {0, 1},
                     "Using 3D sound provider: \"Miles Fast 2D Positional Audio\"."},
        ProviderCase{"NoneOpens", {{Fast2D, false}}, 1, 1, 0, {1}, "No supported 3D sound provider found!"},
        ProviderCase{"NoProviderListed", {}, 1, 1, 0, {}, "No supported 3D sound provider found!"},
        ProviderCase{"EaxWantedTakesTheNewestThatOpens", {{Eax4, false}, {Eax3, true}, {Fast2D, true}}, 1, 1, 2,
                     {1, 1, 0}, "Using 3D sound provider: \"Creative Labs EAX 3 (TM)\"."},
        ProviderCase{"HardwareWantedAndListed", {{Hardware, true}, {Fast2D, true}}, 1, 0, 1, {2, 0},
                     "Using 3D sound provider: \"DirectSound3D Hardware Support\"."},
        ProviderCase{"HardwareNotWanted", {{Hardware, true}, {Fast2D, true}}, 0, 1, 2, {1, 1},
                     "Using 3D sound provider: \"Miles Fast 2D Positional Audio\".",}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundSystem, SoundEffectVolumeSetsThreeFactorsAndChangesNothingPlaying) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    const uint32_t playing = sound.Play2DSample(Long, 127, false, 0, 0, 0);
    // One setting feeds three factors with their own scales, 0.8, 0.9 and 0.5. The 2D sound
    // already playing keeps its level of 127 / 127 = 1.
    sound.SetVolume(1, 1.0f);
    EXPECT_FLOAT_EQ(sound.GetVolumeFactor(ESnd::FactorGui), 0.8f);
    EXPECT_FLOAT_EQ(sound.GetVolumeFactor(ESnd::FactorWorld), 0.9f);
    EXPECT_FLOAT_EQ(sound.GetVolumeFactor(ESnd::FactorAmbient), 0.5f);
    float left = 0;
    float right = 0;
    Mss::SampleVolumeLevels(HandleOf(sound, playing), left, right);
    EXPECT_FLOAT_EQ(left, 1.0f);
    // Feedback is scaled by 0.8 as well: 0.5 x 0.8 = 0.4. The speech setting below reaches both of
    // its factors unscaled.
    sound.SetVolume(4, 0.5f);
    EXPECT_FLOAT_EQ(sound.GetVolumeFactor(ESnd::FactorFeedback), 0.4f);
    sound.SetVolume(3, 0.25f);
    EXPECT_FLOAT_EQ(sound.GetVolumeFactor(ESnd::FactorSpeechStream), 0.25f);
    EXPECT_FLOAT_EQ(sound.GetVolumeFactor(ESnd::FactorSpeechSamples), 0.25f);
}

TEST_F(SoundSystem, MainVolumeHalvesPlayingLevelsAtOnceButNotPausedOnes) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    const uint32_t flat = sound.Play2DSample(Long, 100, false, 0, 0, 0);
    const uint32_t placed = sound.Play3DSound(Long3D, 100, 100, 100, 100, false);
    const uint32_t paused = sound.Play2DSample(Long, 127, false, 0, 0, 0);
    // Stopped directly in the library, so the handle is paused but not done. HandleOf() therefore
    // still finds it, and its level stays at 1 when the main volume changes.
    Mss::StopSample(HandleOf(sound, paused));
    sound.SetVolume(0, 0.5f);
    float left = 0;
    float right = 0;
    Mss::SampleVolumeLevels(HandleOf(sound, flat), left, right);
    // The stored volume is scaled, then divided by the full 127: 100 x 0.5 = 50. The 3D sound
    // follows the same rule.
    EXPECT_FLOAT_EQ(left, 50.0f / 127.0f);
    EXPECT_FLOAT_EQ(right, 50.0f / 127.0f);
    EXPECT_FLOAT_EQ(Mss::Sample3DVolume(HandleOf(sound, placed)), 50.0f / 127.0f);
    Mss::SampleVolumeLevels(HandleOf(sound, paused), left, right);
    EXPECT_FLOAT_EQ(left, 1.0f);
    // The next sound starts at the new level: trunc(127 x 0.5) / 127.
    const uint32_t next = sound.Play2DSample(Long, 127, false, 0, 0, 0);
    Mss::SampleVolumeLevels(HandleOf(sound, next), left, right);
    EXPECT_FLOAT_EQ(left, 63.0f / 127.0f);
}

TEST_F(SoundSystem, TheListenerReachesTheLibraryWithItsAxesExchanged) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    sound.SetListenerPosition(1.0f, 2.0f, 3.0f);
    float x = 0;
    float y = 0;
    float z = 0;
    Mss::Get3DPosition(sound.GetDriver().listener, x, y, z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1.0f, 3.0f, 2.0f}));
    // A coordinate of exactly 0 is the listener's.
    const uint32_t playId = sound.Play3DSound(Long3D, 10.0f, 0.0f, 0.0f, 127, false);
    // The zeros for y and z are replaced by the listener's 2 and 3, giving (10, 2, 3), and the
    // exchange of the last two makes it (10, 3, 2). A sound meant for coordinate 0 therefore lands
    // beside the listener on that axis.
    Mss::Get3DPosition(HandleOf(sound, playId), x, y, z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({10.0f, 3.0f, 2.0f}));
}

TEST_F(SoundSystem, PauseAllHoldsEverySoundAndTheFrameUntilLifted) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    const uint32_t flat = sound.Play2DSample(Long, 127, false, 0, 0, 0);
    const uint32_t placed = sound.Play3DSound(Long3D, 10, 10, 10, 127, false);
    sound.SetPauseAll(true);
    // A paused sound reports as not playing, yet its play id stays valid: the same ids report
    // playing again once the pause is lifted.
    EXPECT_FALSE(sound.IsSoundPlaying(flat));
    EXPECT_FALSE(sound.IsSoundPlaying(placed));
    // Started under the pause: paused at once, so it resumes with the others.
    const uint32_t late = sound.Play2DSample(Long, 127, false, 0, 0, 0);
    EXPECT_NE(late, 0u);
    EXPECT_FALSE(sound.IsSoundPlaying(late));
    // The queue stays frozen.
    sound.QueueFeedbackSound(Long);
    sound.Update(1.0f);
    EXPECT_TRUE(sound.IsQueueBusy());
    sound.SetPauseAll(false);
    EXPECT_TRUE(sound.IsSoundPlaying(flat));
    EXPECT_TRUE(sound.IsSoundPlaying(placed));
    EXPECT_TRUE(sound.IsSoundPlaying(late));
}

TEST_F(SoundSystem, Pause3DHoldsOnlyTheWorldSounds) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    const uint32_t flat = sound.Play2DSample(Long, 127, false, 0, 0, 0);
    const uint32_t placed = sound.Play3DSound(Long3D, 10, 10, 10, 127, false);
    sound.SetPause3D(true);
    EXPECT_TRUE(sound.IsSoundPlaying(flat));
    EXPECT_FALSE(sound.IsSoundPlaying(placed));
    // The pause also catches 3D sounds started while it lasts. They resume together with the
    // earlier ones, while the 2D sound plays on throughout.
    const uint32_t late = sound.Play3DSound(Long3D, 20, 20, 20, 127, false);
    EXPECT_FALSE(sound.IsSoundPlaying(late));
    sound.SetPause3D(false);
    EXPECT_TRUE(sound.IsSoundPlaying(placed));
    EXPECT_TRUE(sound.IsSoundPlaying(late));
}

TEST_F(SoundSystem, ReleaseWithoutThreeDimensionalHandlesFreesOnlyWhatWasAllocated) {
    // An empty list leaves no provider to open, so the object has 2D handles only and release must
    // cope with an empty 3D set.
    Mss::SetProviderList({});
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    EXPECT_TRUE(sound.Get3DHandles().empty());
    EXPECT_EQ(sound.Play3DSound(Long3D, 1, 1, 1, 127, false), 0u);
    // Released by hand so that the state afterwards can be checked: the global pointer is cleared
    // and the library is shut down. The member is then set to null, or the fixture's destructor
    // would release the object twice.
    m_sound->Release();
    m_sound = nullptr;
    EXPECT_EQ(ESnd::GetSoundManager(), nullptr);
    EXPECT_FALSE(Mss::IsStarted());
}

}  // namespace
}  // namespace MediaTest
