/*
 * Drives the sound, music and stream functions from Lua and checks their effect on the sound
 * object and on the library's handles. Enter() makes the object, adds a sixth sound name, creates
 * the Lua state and registers the functions; Run() then executes script text in that state. Lua
 * globals persist between Run() calls, so an id stored by one call can be checked by the next.
 */
#include "tests/media/SoundFixture.h"

#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "tests/platform/devices/mss/EncodedImages.h"

#include <string>

namespace MediaTest {
namespace {

class SoundScript : public SoundFixture {
protected:
    // Runs before the fixture's destructor, so the Lua state is closed before a sound object still
    // held is released.
    ~SoundScript() override { EScr::CloseLuaState(m_state); }
    ESnd::CSoESound& Enter() {
        // A missing output only sets a flag here. GTEST_SKIP returns from the function it stands
        // in, so each test has to do the skipping in its own body.
        ESnd::CSoESound& sound = MakeWithOutput();
        sound.GetSoundIDManager()->AddID("World/Bell_rnd_1", 0);
        sound.Initialize();
        m_state = EScr::CreateLuaState(nullptr, false);
        sound.RegisterScriptFunctions(m_state);
        return sound;
    }
    bool Run(const std::string& text) { return EScr::DoString(m_state, text.c_str()); }
    // The volume stored with the last 2D sound started.
    uint32_t VolumeOf(ESnd::CSoESound& sound, uint32_t playId) {
        const Mss::HSample handle = HandleOf(sound, playId);
        // Slot 0 of the user data holds the play id and slot 1 the volume. The fallback lies far
        // outside the volumes expected here.
        return handle != nullptr ? Mss::SampleUserData(handle, 1) : 0xFFFFFFFFu;
    }

    EScr::CLuaState* m_state = nullptr;
};

TEST_F(SoundScript, TwoDSoundsWithoutAVolumePlayAtFull) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    const struct {
        const char* call;
        uint32_t volume;
    } cases[] = {{"Sound.Play2DSound(1, false)", 127},
                 {"Sound.Play2DSound(1, false, 0)", 127},
                 {"Sound.Play2DSound(1, false, 64)", 64}};
    uint32_t playId = 500;
    for (const auto& test : cases) {
        // Fixing the play id beforehand lets the test find the handle without a result from the
        // script: the three calls get 501, 502 and 503.
        sound.SetNextPlayId(++playId);
        ASSERT_TRUE(Run(test.call)) << test.call;
        EXPECT_EQ(VolumeOf(sound, playId), test.volume) << test.call;
    }
    sound.SetVolumeFactor(ESnd::FactorGui, 0.5f);
    ASSERT_TRUE(Run("guiId = Sound.PlayGUISound(1)"));
    ASSERT_TRUE(Run("assert(Sound.IsSoundPlaying(guiId) == true)"));
    ASSERT_TRUE(Run("assert(Sound.IsSoundPlaying(77777) == false)"));
}

TEST_F(SoundScript, VolumeAdjustmentsAreClampedAndIndexed) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    sound.SetVolume(1, 0.8f);
    // Index 5 is the ambient factor, half of the effect volume: 0.8 x 0.5 = 0.4. The tolerance
    // covers float rounding.
    ASSERT_TRUE(Run("ambient = Sound.GetVolumeAdjustment(5)"));
    ASSERT_TRUE(Run("assert(math.abs(ambient - 0.4) < 1e-6)"));
    ASSERT_TRUE(Run("Sound.SetVolumeAdjustment(3, 1.5)"));
    EXPECT_EQ(sound.GetVolumeFactor(ESnd::FactorWorld), 1.0f);
    ASSERT_TRUE(Run("Sound.SetVolumeAdjustment(9, 0.5) assert(Sound.GetVolumeAdjustment(9) == nil)"));
    const uint32_t playing = sound.Play2DSample(Long, 100, false, 0, 0, 0);
    ASSERT_TRUE(Run("Sound.SetVolumeAdjustment(0, -1)"));
    EXPECT_EQ(sound.GetVolumeFactor(ESnd::FactorMain), 0.0f);
    // Starting at 1 shows that the level was really written. Index 0 is the main factor; -1 is
    // clamped to 0 and silences the sound already playing.
    float left = 1.0f;
    float right = 1.0f;
    Mss::SampleVolumeLevels(HandleOf(sound, playing), left, right);
    EXPECT_EQ(left, 0.0f);
    ASSERT_TRUE(Run("Music.SetVolumeAdjustment(2) assert(Music.GetVolumeAdjustment() == 1)"));
}

TEST_F(SoundScript, AHelpSoundEmptiesTheQueueAndLeadsIt) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    ASSERT_TRUE(Run("Sound.Play2DQueuedSound(1) Sound.Play2DQueuedSound(3)"));
    sound.Update(1.0f);
    const uint32_t queued = sound.GetPlayBack()->IsQueueBusy() ? 1u : 0u;
    EXPECT_EQ(queued, 1u);
    // The help sound starts at once, without waiting for an Update(). Sound 3, queued after it,
    // must wait: if it or an earlier entry were also playing, the count below would be 2.
    ASSERT_TRUE(Run("help = Sound.StartOnlineHelpSound(1)"));
    ASSERT_TRUE(Run("assert(help > 0 and Sound.IsSoundPlaying(help))"));
    ASSERT_TRUE(Run("Sound.PlayQueuedFeedbackSound(3)"));
    for (int i = 0; i < 5; ++i) {
        sound.Update(2.0f + static_cast<float>(i));
    }
    // Only the help sound plays: the earlier entries are gone, the later one waits.
    int playing = 0;
    for (Mss::HSample handle : sound.Get2DHandles()) {
        playing += Mss::SampleStatus(handle) == Mss::StatusPlaying ? 1 : 0;
    }
    EXPECT_EQ(playing, 1);
    EXPECT_TRUE(sound.GetPlayBack()->IsQueueBusy());
}

TEST_F(SoundScript, MusicStartClampsAndReadsLoopedAsOneOrTrue) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    // Backslashes are escaped twice, once for C++ and once for Lua, so the function receives
    // sounds\long.wav.
    ASSERT_TRUE(Run("Music.Start('sounds\\\\long.wav', 200, true)"));
    EXPECT_EQ(sound.GetMusicPlayer().GetLoopedVolume(), 127);
    ASSERT_TRUE(Run("Music.Stop()"));
    for (int i = 0; i < 3; ++i) {
        sound.Update(static_cast<float>(10 + i));
    }
    // Only 1 or true asks for looping. With 2 the music plays once at volume 64 and no looped name
    // is stored.
    ASSERT_TRUE(Run("Music.Start('sounds\\\\long.wav', 64, 2)"));
    EXPECT_STREQ(sound.GetMusicPlayer().GetLoopedMusic(), "");
    ASSERT_NE(sound.GetMusicPlayer().GetSlot(0), nullptr);
    EXPECT_EQ(Mss::StreamUserData(sound.GetMusicPlayer().GetSlot(0), 1), 64u);
    ASSERT_TRUE(Run("Music.Stop() Music.Start({}, 64, 1) Sound.StartMusic(nil, 64)"));
    EXPECT_STREQ(sound.GetMusicPlayer().GetLoopedMusic(), "");
}

TEST_F(SoundScript, StreamDurationIsZeroBeforeTheStart) {
    Enter();
    SKIP_WITHOUT_OUTPUT();
    ASSERT_TRUE(Run("assert(Stream.GetDuration() == 0)"));
    ASSERT_TRUE(Run("Stream.Start('sounds\\\\long.wav', 100)"));
    ASSERT_TRUE(Run("assert(math.abs(Stream.GetDuration() - 30) < 0.01)"));
    ASSERT_TRUE(Run("Stream.Stop() assert(Stream.GetDuration() == 0)"));
}

TEST_F(SoundScript, StreamDurationOfAFileThatDoesNotStateItsLengthIsZero) {
    Enter();
    SKIP_WITHOUT_OUTPUT();
    const std::vector<uint8_t> flac = QNTest::MakeFlacOfUnknownLength(2.0);
    m_root.WriteFile("sounds/open.flac", std::string(flac.begin(), flac.end()));
    ASSERT_TRUE(Run("Stream.Start('sounds\\\\open.flac', 100)"));
    // Scripts get 0 both for an unknown length and for no running stream, so they cannot tell the
    // two apart.
    ASSERT_TRUE(Run("assert(Stream.GetDuration() == 0)"));
    ASSERT_TRUE(Run("Stream.Stop()"));
}

TEST_F(SoundScript, SoundsHoldsEveryIdUnderItsScriptName) {
    Enter();
    SKIP_WITHOUT_OUTPUT();
    ASSERT_TRUE(Run("assert(Sounds.long == 1 and Sounds.missing == 5)"));
    // The slash becomes an underscore, which makes the name usable as a Lua field. Id 6 follows
    // the fixture's five.
    ASSERT_TRUE(Run("assert(Sounds.World_Bell_rnd_1 == 6)"));
    ASSERT_TRUE(Run("assert(type(SoundOptions.HasEAX()) == 'boolean')"));
}

TEST_F(SoundScript, WithoutASoundObjectFunctionsAnswerNeutrally) {
    // Make() is enough here, as no output is needed. The Lua state outlives the sound object, so
    // the registered functions stay callable and must answer without raising an error.
    m_state = EScr::CreateLuaState(nullptr, false);
    {
        ESnd::CSoESound& sound = Make();
        sound.RegisterScriptFunctions(m_state);
        m_sound->Release();
        m_sound = nullptr;
    }
    ASSERT_TRUE(Run("assert(Sound.PlayGUISound(1) == 0 and Sound.IsSoundPlaying(1) == false)"));
    ASSERT_TRUE(Run("assert(Stream.GetDuration() == 0 and Sound.GetVolumeAdjustment(0) == nil)"));
    ASSERT_TRUE(Run("Sound.Play2DSound(1, false) Music.Start('sounds\\\\long.wav', 1, 1) Stream.Start('x', 1)"));
}

}  // namespace
}  // namespace MediaTest
