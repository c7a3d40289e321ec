/*
 * Tests how the sound object plays samples: directly in two or three dimensions, as registered
 * loops, through the feedback queue, and by world events. A play answers a play id, or 0 when
 * refused, and the tests follow a sound by that id to its handle and volume. Many tests count on a
 * new object numbering its sounds from 1, so an added play shifts the ids expected after it.
 * Samples run in real time, whatever time Update is given.
 */
#include "logic/interfaces/EngineEvents.h"
#include "tests/media/SoundFixture.h"

#include <chrono>
#include <thread>

namespace MediaTest {
namespace {

class SamplePlayback : public SoundFixture {
protected:
    void SetUp() override {
        m_playback = &MakeWithOutput();
        // Skipping in SetUp keeps the test body from running, so the tests here need no check of
        // their own.
        if (m_skip) {
            GTEST_SKIP() << "no sound output";
        }
    }
    ESnd::CSoESound& Sound() { return *m_playback; }

    ESnd::CSoESound* m_playback = nullptr;
};

struct RefusedId {
    const char* name;
    int32_t soundId;
};

class SampleRefusals : public SamplePlayback, public ::testing::WithParamInterface<RefusedId> {};

TEST_P(SampleRefusals, AnswerZeroAndLeaveEveryHandleFree) {
    // Tries the id flat, placed and looped, since each way could take a handle or a registry entry
    // before the refusal.
    const int32_t id = GetParam().soundId;
    EXPECT_EQ(Sound().Play2DSample(id, 127, false, 0, 0, 0), 0u);
    EXPECT_EQ(Sound().Play3DSound(id, 1, 1, 1, 127, false), 0u);
    EXPECT_EQ(Sound().Play2DSample(id, 127, true, 1, 1, 1), 0u);
    for (const auto* handles : {&Sound().Get2DHandles(), &Sound().Get3DHandles()}) {
        // A handle left in another state would be lost to later sounds.
        for (Mss::HSample handle : *handles) {
            EXPECT_EQ(Mss::SampleStatus(handle), Mss::StatusDone);
        }
    }
    EXPECT_TRUE(Sound().GetLoopedSounds().empty());
}

INSTANTIATE_TEST_SUITE_P(Ids, SampleRefusals,
                         ::testing::Values(RefusedId{"None", 0}, RefusedId{"Negative", -3},
                                           RefusedId{"BeyondTheTable", SoundCount},
                                           RefusedId{"FileIsNoWav", Junk}, RefusedId{"FileIsMissing", Missing}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SamplePlayback, PlayIdsRunOnAndSkipZero) {
    EXPECT_EQ(Sound().Play2DSample(Long, 127, false, 0, 0, 0), 1u);
    EXPECT_EQ(Sound().Play3DSound(Long3D, 5, 5, 5, 127, false), 2u);
    // The highest id: the next would wrap to 0, which means refusal, so the count goes on with 1.
    // Both kinds of sound share this one counter.
    Sound().SetNextPlayId(0xFFFFFFFFu);
    EXPECT_EQ(Sound().Play2DSample(Long, 127, false, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Sound().Play2DSample(Long, 127, false, 0, 0, 0), 1u);
}

TEST_F(SamplePlayback, PcmFilesPlayInThreeDimensionsToo) {
    const uint32_t playId = Sound().Play3DSound(Long, 5, 5, 5, 127, false);
    EXPECT_NE(playId, 0u);
    EXPECT_TRUE(Sound().IsSoundPlaying(playId));
}

TEST_F(SamplePlayback, AFifthLoopIsRefusedWhileFourAreRegistered) {
    // The limit of four covers both kinds together, hence two of each. The positions all differ,
    // since a loop repeated at the same place would answer the old id and take no new entry.
    EXPECT_NE(Sound().Play2DSample(Long, 127, true, 1, 0, 0), 0u);
    EXPECT_NE(Sound().Play2DSample(Long, 127, true, 2, 0, 0), 0u);
    EXPECT_NE(Sound().Play3DSound(Long3D, 3, 3, 3, 127, true), 0u);
    EXPECT_NE(Sound().Play3DSound(Long3D, 4, 4, 4, 127, true), 0u);
    EXPECT_EQ(Sound().Play2DSample(Long, 127, true, 5, 0, 0), 0u);
    EXPECT_EQ(Sound().Play3DSound(Long3D, 5, 5, 5, 127, true), 0u);
    // Sounds that do not loop still play.
    EXPECT_NE(Sound().Play2DSample(Long, 127, false, 0, 0, 0), 0u);
}

TEST_F(SamplePlayback, TheSameThreeDimensionalLoopTwiceAnswersTheFirstPlayIdOnOneHandle) {
    const uint32_t first = Sound().Play3DSound(Long3D, 100, 200, 300, 127, true);
    const uint32_t again = Sound().Play3DSound(Long3D, 100, 200, 300, 127, true);
    EXPECT_EQ(again, first);
    size_t busy = 0;
    for (Mss::HSample handle : Sound().Get3DHandles()) {
        // Adds 1 for each handle that is not done.
        busy += Mss::SampleStatus(handle) != Mss::StatusDone;
    }
    EXPECT_EQ(busy, 1u);
    EXPECT_EQ(Sound().GetLoopedSounds().size(), 1u);
    // At the listener too.
    const uint32_t atListener = Sound().Play3DSound(Long3D, 0, 0, 0, 127, true);
    EXPECT_EQ(Sound().Play3DSound(Long3D, 0, 0, 0, 127, true), atListener);
}

TEST_F(SamplePlayback, ATwoDimensionalLoopAtTheOriginIsNeverADuplicate) {
    // For a flat loop (0, 0, 0) means no place at all, so two of them are separate sounds. With a
    // real position, as at (7, 8, 9), the same sound id is recognised and the first play id comes
    // back.
    const uint32_t first = Sound().Play2DSample(Long, 127, true, 0, 0, 0);
    const uint32_t second = Sound().Play2DSample(Long, 127, true, 0, 0, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(Sound().IsSoundPlaying(first));
    EXPECT_TRUE(Sound().IsSoundPlaying(second));
    const uint32_t placed = Sound().Play2DSample(Long, 127, true, 7, 8, 9);
    EXPECT_EQ(Sound().Play2DSample(Long, 127, true, 7, 8, 9), placed);
}

TEST_F(SamplePlayback, WithEveryThreeDimensionalHandleBusyOnlyTwoDimensionalSoundsPlay) {
    for (uint32_t i = 0; i < ESnd::CSoESound::HandleCount; ++i) {
        // Different positions, and no loops, so neither the duplicate check nor the limit of four
        // gets in the way before the handles run out.
        ASSERT_NE(Sound().Play3DSound(Long3D, 10.0f + i, 10, 10, 127, false), 0u);
    }
    EXPECT_EQ(Sound().Play3DSound(Long3D, 50, 50, 50, 127, false), 0u);
    // Flat sounds have handles of their own.
    EXPECT_NE(Sound().Play2DSample(Long, 127, false, 0, 0, 0), 0u);
}

TEST_F(SamplePlayback, APausedSoundIsNotPlayingAndCannotBeStoppedByPlayId) {
    const uint32_t playId = Sound().Play2DSample(Long, 127, false, 0, 0, 0);
    Sound().SetPauseAll(true);
    EXPECT_FALSE(Sound().IsSoundPlaying(playId));
    // Has no effect while paused, as the last check shows: after the pause the sound plays on.
    Sound().StopSoundByPlayId(playId);
    Sound().SetPauseAll(false);
    EXPECT_TRUE(Sound().IsSoundPlaying(playId));
}

// Steps of a fade until it answers done or `limit` steps were taken.
int FadeSteps(ESnd::CSoESound& sound, uint32_t playId, int32_t target, bool stop, int limit, uint32_t& volume) {
    for (int step = 1; step <= limit; ++step) {
        const bool done = sound.FadeLoopedSound(playId, target, stop, false);
        volume = sound.GetLoopedSounds().empty() ? 0 : Mss::SampleUserData(sound.GetLoopedSounds()[0].handle2D, 1);
        // Without the stop flag the volume itself is compared too, so reaching the target ends the
        // count whatever the call answers.
        if (done || (!stop && volume == static_cast<uint32_t>(target))) {
            return step;
        }
    }
    return limit + 1;
}

TEST_F(SamplePlayback, AFadeToSilenceEndsTheLoopAtTheTenthStepAndUpTakesEleven) {
    const uint32_t loud = Sound().Play2DSample(Long, 127, true, 1, 1, 1);
    uint32_t volume = 0;
    // The counts agree with steps of 12.7, a tenth of 127, truncated each time. Down runs 114,
    // 101, 88 and on to 10, then 0 at the tenth step; up runs 12, 24, 36 and on to 120, then 127
    // at the eleventh.
    EXPECT_EQ(FadeSteps(Sound(), loud, 0, true, 20, volume), 10);
    EXPECT_FALSE(Sound().IsSoundPlaying(loud));
    EXPECT_TRUE(Sound().GetLoopedSounds().empty());

    const uint32_t quiet = Sound().Play2DSample(Long, 0, true, 1, 1, 1);
    EXPECT_EQ(FadeSteps(Sound(), quiet, 127, false, 20, volume), 11);
    EXPECT_EQ(volume, 127u);
    // Without the stop flag the loop stays at zero.
    EXPECT_EQ(FadeSteps(Sound(), quiet, 0, false, 20, volume), 10);
    EXPECT_TRUE(Sound().IsSoundPlaying(quiet));
    // A play id no loop has answers done, so a caller that repeats until done does not wait for
    // ever.
    EXPECT_TRUE(Sound().FadeLoopedSound(12345, 0, true, false));
}

TEST_F(SamplePlayback, ALoopEndedByPlayIdLeavesTheRegistry) {
    std::vector<uint32_t> loops;
    // Four loops fill the registry, so a new one can only be accepted if the stop really freed an
    // entry.
    for (float x = 1; x <= 4; ++x) {
        loops.push_back(Sound().Play2DSample(Long, 127, true, x, 0, 0));
    }
    Sound().StopSoundByPlayId(loops[1]);
    EXPECT_EQ(Sound().GetLoopedSounds().size(), 3u);
    // The freed place takes a new loop, and the stopped one is no duplicate any more.
    const uint32_t again = Sound().Play2DSample(Long, 127, true, 2, 0, 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, loops[1]);
    EXPECT_TRUE(Sound().IsSoundPlaying(again));
}

TEST_F(SamplePlayback, ALoopFoundDoneLeavesTheRegistry) {
    const uint32_t loop = Sound().Play3DSound(Long3D, 5, 5, 5, 127, true);
    // Ends the sample behind the sound object's back, leaving a registry entry whose handle is
    // done. The next play has to drop that entry instead of answering its id as a duplicate; a
    // single loop left shows that it did.
    Mss::EndSample(HandleOf(Sound(), loop));
    EXPECT_NE(Sound().Play3DSound(Long3D, 5, 5, 5, 127, true), loop);
    EXPECT_EQ(Sound().GetLoopedSounds().size(), 1u);
}

TEST_F(SamplePlayback, StopLoopedSoundEndsOnlyTheLoopAtThatPlace) {
    const uint32_t here = Sound().Play3DSound(Long3D, 5, 5, 5, 127, true);
    const uint32_t there = Sound().Play3DSound(Long3D, 6, 6, 6, 127, true);
    // The same sound id and position as the first loop, but flat: the stop asks for a
    // three-dimensional one and must pass it by.
    const uint32_t flat = Sound().Play2DSample(Long3D, 127, true, 5, 5, 5);
    Sound().StopLoopedSound(Long3D, true, 5, 5, 5);
    EXPECT_FALSE(Sound().IsSoundPlaying(here));
    EXPECT_TRUE(Sound().IsSoundPlaying(there));
    EXPECT_TRUE(Sound().IsSoundPlaying(flat));
    EXPECT_EQ(Sound().GetLoopedSounds().size(), 2u);
}

TEST_F(SamplePlayback, VariantsOfOneNamePlayAtRandomFromTheSoundsOwnSeed) {
    QN::IIDManager& ids = *Sound().GetSoundIDManager();
    const uint32_t a1 = ids.AddID("long_rnd_1", 0);
    const uint32_t a2 = ids.AddID("long_rnd_2", 0);
    ids.AddID("other", 0);
    const uint32_t a3 = ids.AddID("long_rnd_3", 0);
    // The groups are formed from the names known at this point, so the ids have to be added first.
    Sound().Initialize();
    // "long_rnd_3" follows another name: a group of its own.
    uint32_t seed = 0;
    for (int i = 0; i < 6; ++i) {
        // Repeats the generator's arithmetic, with unsigned overflow wrapping as it should. The
        // upper half of the seed picks the variant: seed 1 gives 0 and so the first, the next seed
        // 1812433254 gives 27655, which is odd, and so the second.
        seed = seed * 1812433253u + 1u;
        EXPECT_EQ(Sound().GetVariants().Choose(static_cast<int32_t>(a2)),
                  static_cast<int32_t>(a1 + (seed >> 16) % 2));
    }
    EXPECT_EQ(Sound().GetVariants().Choose(static_cast<int32_t>(a3)), static_cast<int32_t>(a3));
    EXPECT_EQ(Sound().GetVariants().Choose(Short), Short);
    // Groups with a single member were asked in between and drew no number, so the seed is still
    // that of the sixth choice.
    EXPECT_EQ(Sound().GetVariants().GetSeed(), seed);
}

TEST_F(SamplePlayback, LowQualityReadsTheLowFolder) {
    // The object made by SetUp is given up here, so from now on only the returned reference may be
    // used, not Sound().
    m_sound->Release();
    ESnd::CSoundInitData init;
    init.lowQuality = 1;
    ESnd::CSoESound& sound = Make(init);
    EXPECT_NE(sound.Play2DSample(Long, 127, false, 0, 0, 0), 0u);
    EXPECT_EQ(sound.Play2DSample(Short, 127, false, 0, 0, 0), 0u);  // only in "sounds\"
}

// Frames of the feedback queue: checks that two queued sounds never play
// together and that the second starts in the first frame after the first ended.
TEST_F(SamplePlayback, QueuedFeedbackSoundsPlayOneAfterAnother) {
    Sound().QueueFeedbackSound(Short);
    Sound().QueueFeedbackSound(Short);
    EXPECT_TRUE(Sound().IsQueueBusy());
    Sound().Update(0.0f);
    const uint32_t first = 1;
    ASSERT_TRUE(Sound().IsSoundPlaying(first));
    // Feedback sounds play at 0.8 of full volume: 101.6, truncated to 101.
    EXPECT_EQ(Mss::SampleUserData(HandleOf(Sound(), first), 1), static_cast<uint32_t>(0.8f * 127.0f));
    bool secondStarted = false;
    // At 5 ms or more a frame this waits at least 2.5 s for the short sound to end, then gives up,
    // and the assertion below fails instead of the test hanging.
    for (int frame = 0; frame < 500 && !secondStarted; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Taken before Update, because the sound may end at any moment. If it ends between this
        // line and Update, the second may already start in this frame, which the checks allow.
        const bool firstEndedBefore = !Sound().IsSoundPlaying(first);
        Sound().Update(0.0f);
        secondStarted = Sound().IsSoundPlaying(2);
        // Reads as: if the first had ended before this frame, the second must be playing now.
        EXPECT_TRUE(!firstEndedBefore || secondStarted) << "frame " << frame;
        EXPECT_TRUE(!secondStarted || !Sound().IsSoundPlaying(first)) << "frame " << frame;
    }
    ASSERT_TRUE(secondStarted);
    EXPECT_TRUE(Sound().IsQueueBusy());
    Sound().SetWorld(nullptr, nullptr);  // a world change stops the queue
    EXPECT_FALSE(Sound().IsSoundPlaying(2));
    EXPECT_FALSE(Sound().IsQueueBusy());
}

TEST_F(SamplePlayback, AQueuedSoundThatCannotPlayLetsTheNextStartInTheFollowingFrame) {
    Sound().QueueFeedbackSound(Junk);
    Sound().QueueFeedbackSound(Long);
    // The unplayable sound uses up this frame, so the queue is still busy with the next one.
    Sound().Update(0.0f);
    EXPECT_TRUE(Sound().IsQueueBusy());
    Sound().Update(0.0f);
    // Play id 1 although it was queued second: the failed sound took no id.
    EXPECT_TRUE(Sound().IsSoundPlaying(1));
}

// A sound file that is there but cannot be played is logged once as
// damaged, however often it is asked for; a missing one is not logged.
TEST_F(SamplePlayback, ADamagedFileIsLoggedOnceAndAMissingOneNotAtAll) {
    // Asks both directly and through the queue, since the two ways must share one record of what
    // has been logged.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Sound().Play2DSample(Junk, 127, false, 0, 0, 0), 0u);
        EXPECT_EQ(Sound().Play2DSample(Missing, 127, false, 0, 0, 0), 0u);
        Sound().QueueFeedbackSound(Junk);
        Sound().Update(0.0f);
    }
    const std::string log = Log();
    EXPECT_EQ(QNTest::CountOf(log, "junk.wav"), 1u) << log;
    EXPECT_NE(log.find("\"sounds\\junk.wav\" is damaged"), std::string::npos) << log;
    EXPECT_EQ(QNTest::CountOf(log, "missing.wav"), 0u) << log;
    // The damaged file does not keep other sounds from playing.
    EXPECT_NE(Sound().Play2DSample(Long, 127, false, 0, 0, 0), 0u);
}

// Makes a sound event with height 30 and volume 100. In these tests event 0x22001 starts a sound
// and 0x22002 stops one. Without `positioned` the sound plays flat.
EGL::CEventSoundPositionAndID SoundEvent(uint32_t eventId, uint32_t soundId, float x, float y, bool looped,
                                         bool positioned = true) {
    EGL::CSoundAtPosition at;
    at.soundId = soundId;
    at.flag = positioned ? 1 : 0;
    at.position = {x, y};
    at.height = 30.0f;
    at.volume = 100.0f;
    at.looped = looped;
    return EGL::CEventSoundPositionAndID(eventId, at);
}

TEST_F(SamplePlayback, AWorldSoundPlaysWhereTheLocalPlayerHasExplored) {
    CFakeWorldSounds world;
    Sound().SetVolume(1, 1.0f);
    Sound().SetLocalPlayer(1);
    Sound().PostEvent(SoundEvent(0x22001, Long3D, 500, 500, false));
    // An ignored event uses up no play id, so the first sound really heard below gets id 1.
    EXPECT_FALSE(Sound().IsSoundPlaying(1));  // no world yet

    Sound().SetWorld(&world, nullptr);
    Sound().PostEvent(SoundEvent(0x22001, Long3D, 500, 500, false));
    Mss::HSample handle = HandleOf(Sound(), 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Mss::SampleUserData(handle, 1), 90u);  // trunc(100 x 0.9)
    float x = 0;
    float y = 0;
    float z = 0;
    Mss::Get3DPosition(handle, x, y, z);
    // The height goes to the middle coordinate: the ground position (500, 500) at height 30
    // becomes (500, 30, 500).
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({500.0f, 30.0f, 500.0f}));

    Sound().PostEvent(SoundEvent(0x22001, Long3D, 5000, 500, false));  // unexplored
    EXPECT_FALSE(Sound().IsSoundPlaying(2));
    Sound().SetLocalPlayer(2);
    Sound().PostEvent(SoundEvent(0x22001, Long3D, 500, 500, false));  // not for this player
    EXPECT_FALSE(Sound().IsSoundPlaying(2));
    Sound().SetLocalPlayer(1);
    Sound().PostEvent(SoundEvent(0x22001, Long, 500, 500, false, false));  // not positioned: 2D
    ASSERT_NE(HandleOf(Sound(), 2), nullptr);
    // Found among the 2D handles, which shows that it was played flat.
    EXPECT_EQ(Sound().Get2DHandles()[0], HandleOf(Sound(), 2));
    // The right event id alone is not enough: an event of the plain base class carries no sound
    // and is passed over.
    Sound().PostEvent(QN::CEvent(0x22001));  // another class
    EXPECT_FALSE(Sound().IsSoundPlaying(3));
}

TEST_F(SamplePlayback, AWorldSoundWithAVolumeBeyondAnyNumberPlaysSilently) {
    CFakeWorldSounds world;
    Sound().SetWorld(&world, nullptr);
    Sound().SetLocalPlayer(1);
    EGL::CEventSoundPositionAndID event = SoundEvent(0x22001, Long3D, 500, 500, false);
    EGL::CSoundAtPosition at = event.GetSound();
    // Far beyond the range of an integer, where a plain conversion from float is undefined in C++.
    // The sound is expected to start all the same, with volume 0.
    at.volume = 1e30f;
    Sound().PostEvent(EGL::CEventSoundPositionAndID(0x22001, at));
    ASSERT_NE(HandleOf(Sound(), 1), nullptr);
    EXPECT_EQ(Mss::SampleUserData(HandleOf(Sound(), 1), 1), 0u);
}

TEST_F(SamplePlayback, StopEventsEndAPlayIdOrTheLoopAtTheirPlace) {
    CFakeWorldSounds world;
    Sound().SetWorld(&world, nullptr);
    Sound().SetLocalPlayer(1);
    // Gives out the play ids 1 to 5, so the loop started further down gets 6.
    for (int i = 1; i <= 5; ++i) {
        Sound().Play2DSample(Long, 127, false, 0, 0, 0);
    }
    // Looped 0, sound id 5: the sound whose play id is 5, whatever its sound id.
    Sound().PostEvent(SoundEvent(0x22002, 5, 0, 0, false));
    EXPECT_FALSE(Sound().IsSoundPlaying(5));
    EXPECT_TRUE(Sound().IsSoundPlaying(4));

    Sound().PostEvent(SoundEvent(0x22001, Long3D, 300, 400, true));
    const uint32_t loop = 6;
    EXPECT_TRUE(Sound().IsSoundPlaying(loop));
    // One unit off in y: the position has to match exactly for the loop to stop.
    Sound().PostEvent(SoundEvent(0x22002, Long3D, 300, 401, true));
    EXPECT_TRUE(Sound().IsSoundPlaying(loop));
    Sound().PostEvent(SoundEvent(0x22002, Long3D, 300, 400, true));
    EXPECT_FALSE(Sound().IsSoundPlaying(loop));
    EXPECT_TRUE(Sound().GetLoopedSounds().empty());
}

}  // namespace
}  // namespace MediaTest
