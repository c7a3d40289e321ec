/*
 * Tests the music player, which has two stream slots so that one piece can fade out while the next
 * fades in. Fades run on the times passed to Update: the first Update after a Start or Stop marks
 * the beginning, and later ones set the level. A fade-in lasts four seconds and a fade-out after
 * Stop one. The player also remembers the looped piece and its volume. The path tests check which
 * names may be played at all.
 */
#include "tests/media/SoundFixture.h"

#include "media/SoEMusic.h"

#include <string>

namespace MediaTest {
namespace {

constexpr const char* First = "sounds\\long.wav";
constexpr const char* Second = "sounds\\long3d.wav";

class Music : public SoundFixture {
protected:
    // The sound object with the music at full volume.
    ESnd::CSoEMusic& Enter() {
        ESnd::CSoESound& sound = MakeWithOutput();
        // Index 2 is the music volume; at 1 a stream's level is simply the piece's volume over
        // 127.
        sound.SetVolume(2, 1.0f);
        return sound.GetMusicPlayer();
    }
    static float Level(Mss::HStream stream) {
        float left = -1.0f;
        // Both begin at -1, which no test expects as a level, so values left unwritten would show.
        float right = -1.0f;
        Mss::StreamVolumeLevels(stream, left, right);
        EXPECT_EQ(left, right);
        return left;
    }
};

TEST_F(Music, TwoStartsCrossFadeAndAThirdDuringTheFadeIsIgnored) {
    ESnd::CSoEMusic& music = Enter();
    SKIP_WITHOUT_OUTPUT();
    music.Start(First, 100, true);
    const Mss::HStream first = music.GetSlot(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Level(first), 0.0f);
    // Begins the fade without raising the level. Two of the four seconds later it stands at 50 of
    // 100, and at 14.5 it is complete.
    music.Update(10.0f);
    music.Update(12.0f);
    EXPECT_NEAR(Level(first), 50.0f / 127.0f, 1e-4);
    music.Update(14.5f);
    EXPECT_NEAR(Level(first), 100.0f / 127.0f, 1e-4);
    EXPECT_STREQ(music.GetLoopedMusic(), First);
    EXPECT_EQ(music.GetLoopedVolume(), 100);

    // A piece that does not loop clears the remembered loop, though the old stream is still there
    // to fade out.
    music.Start(Second, 127, false);
    const Mss::HStream second = music.GetSlot(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(music.GetSlot(0), first);
    EXPECT_STREQ(music.GetLoopedMusic(), "");
    EXPECT_EQ(music.GetLoopedVolume(), 0);
    music.Update(20.0f);
    music.Update(22.0f);
    // Halfway through the cross-fade the old piece is down from 100 to about 50, and the new one
    // up to 127 / 2, truncated to 63.
    EXPECT_NEAR(Level(first), 50.0f / 127.0f, 2.0f / 127.0f);
    EXPECT_NEAR(Level(second), 63.0f / 127.0f, 1e-4);

    // Both slots are taken, so this start changes neither the streams nor the remembered loop.
    music.Start(First, 100, true);
    EXPECT_EQ(music.GetSlot(0), first);
    EXPECT_EQ(music.GetSlot(1), second);
    EXPECT_STREQ(music.GetLoopedMusic(), "");

    music.Update(24.0f);
    EXPECT_EQ(music.GetSlot(0), nullptr);  // faded out and closed
    EXPECT_NEAR(Level(second), 1.0f, 1e-4);
}

TEST_F(Music, StopForgetsTheLoopAndFadesOutInASecond) {
    ESnd::CSoEMusic& music = Enter();
    SKIP_WITHOUT_OUTPUT();
    music.Start(First, 64, true);
    music.Update(1.0f);
    music.Update(6.0f);
    EXPECT_STREQ(music.GetLoopedMusic(), First);
    EXPECT_EQ(music.GetLoopedVolume(), 64);
    music.Stop();
    EXPECT_STREQ(music.GetLoopedMusic(), "");
    EXPECT_EQ(music.GetLoopedVolume(), 0);
    // Begins the one-second fade-out: at 7.5 half of 64 is left, and at 8.0 the stream is closed.
    music.Update(7.0f);
    EXPECT_NE(music.GetSlot(0), nullptr);
    music.Update(7.5f);
    EXPECT_NEAR(Level(music.GetSlot(0)), 32.0f / 127.0f, 1e-4);
    music.Update(8.0f);
    EXPECT_EQ(music.GetSlot(0), nullptr);
}

TEST_F(Music, PausedMusicMakesRoomAndNewMusicStaysSilentUntilResumed) {
    ESnd::CSoEMusic& music = Enter();
    SKIP_WITHOUT_OUTPUT();
    music.Start(First, 100, true);
    music.Update(1.0f);
    music.Update(6.0f);
    music.SetMusicPaused(true);
    EXPECT_EQ(Mss::StreamStatus(music.GetSlot(0)), Mss::StatusStopped);
    // The paused stream does not count as playing: it is closed, the new piece takes slot A.
    music.Start(Second, 100, true);
    ASSERT_NE(music.GetSlot(0), nullptr);
    EXPECT_EQ(music.GetSlot(1), nullptr);
    EXPECT_STREQ(music.GetLoopedMusic(), Second);
    music.Update(7.0f);
    // Thirteen seconds pass under the pause, far more than a fade takes, and the level stays at 0.
    music.Update(20.0f);
    EXPECT_EQ(Level(music.GetSlot(0)), 0.0f);
    music.SetMusicPaused(false);
    EXPECT_EQ(Mss::StreamStatus(music.GetSlot(0)), Mss::StatusPlaying);
    // The fade begins only here, after the pause, so two seconds later it has reached half of 100.
    music.Update(21.0f);
    music.Update(23.0f);
    EXPECT_NEAR(Level(music.GetSlot(0)), 50.0f / 127.0f, 1e-4);
}

TEST_F(Music, PauseAllHoldsTheMusicAndItsFadeUntilLifted) {
    ESnd::CSoEMusic& music = Enter();
    SKIP_WITHOUT_OUTPUT();
    ESnd::CSoESound& sound = *ESnd::GetSoundManager();
    music.Start(First, 100, true);
    // Goes through the sound object, as pause-all belongs to it and its Update drives the music
    // too.
    sound.Update(1.0f);
    sound.Update(3.0f);
    const Mss::HStream stream = music.GetSlot(0);
    ASSERT_NE(stream, nullptr);
    const float halfway = Level(stream);
    EXPECT_NEAR(halfway, 50.0f / 127.0f, 1e-4);

    sound.SetPauseAll(true);
    EXPECT_TRUE(music.IsPaused());
    EXPECT_EQ(Mss::StreamStatus(stream), Mss::StatusStopped);
    sound.Update(10.0f);
    EXPECT_EQ(Level(stream), halfway);
    sound.SetPauseAll(false);
    EXPECT_FALSE(music.IsPaused());
    EXPECT_EQ(Mss::StreamStatus(stream), Mss::StatusPlaying);
    // The seven seconds from 3 to 10 were paused and do not count: two seconds of fading before
    // them and the two since 10 make the full four.
    sound.Update(12.0f);
    EXPECT_NEAR(Level(stream), 100.0f / 127.0f, 1e-4);

    // A piece started under pause-all waits silent with the rest.
    sound.SetPauseAll(true);
    // The paused stream gives up its slot, so the new piece is found in slot 0.
    music.Start(Second, 100, false);
    sound.Update(20.0f);
    sound.Update(30.0f);
    const Mss::HStream second = music.GetSlot(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Level(second), 0.0f);
    sound.SetPauseAll(false);
    sound.Update(31.0f);
    sound.Update(33.0f);
    EXPECT_NEAR(Level(second), 50.0f / 127.0f, 1e-4);
}

TEST_F(Music, AtMainVolumeZeroAFinishedFadeInClosesTheStream) {
    ESnd::CSoEMusic& music = Enter();
    SKIP_WITHOUT_OUTPUT();
    ESnd::GetSoundManager()->SetVolume(0, 0.0f);
    music.Start(First, 100, true);
    music.Update(1.0f);
    EXPECT_NE(music.GetSlot(0), nullptr);
    // Four seconds complete the fade-in, but with a main volume of 0 it ends at level 0, and the
    // stream is closed as after a fade-out.
    music.Update(5.0f);
    EXPECT_EQ(music.GetSlot(0), nullptr);
}

TEST_F(Music, PathsOutsideTheDataPlayNothingAndAreLogged) {
    ESnd::CSoEMusic& music = Enter();
    SKIP_WITHOUT_OUTPUT();
    // Names the very file that plays as "sounds\long.wav" in the other tests, so it is the form of
    // the path that is refused and not a missing file.
    const std::string outside = (m_root.Path() / "sounds" / "long.wav").string();
    for (const char* path : {outside.c_str(), "..\\sounds\\long.wav", "sounds\\..\\..\\long.wav", "C:\\long.wav"}) {
        music.Start(path, 100, true);
        EXPECT_EQ(music.GetSlot(0), nullptr) << path;
        EXPECT_STREQ(music.GetLoopedMusic(), "") << path;
    }
    EXPECT_EQ(QNTest::CountOf(Log(), "lies outside the data and is not played"), 4u);
    // A path inside the data whose file does not exist leaves the slot empty as well.
    music.Start("sounds\\no_such_piece.wav", 100, true);
    EXPECT_EQ(music.GetSlot(0), nullptr);
}

struct DataPathCase {
    const char* path;
    bool inside;
};

class DataPath : public ::testing::TestWithParam<DataPathCase> {};

// Parents are judged by whole components: "a..b.ogg" is an ordinary name, while "music/../x.ogg"
// is refused although it would end up inside the data. Leading separators of either kind, drive
// letters, the empty path and null are refused too.
TEST_P(DataPath, OnlyRelativePathsWithoutParentsLieInTheData) {
    EXPECT_EQ(ESnd::IsDataPath(GetParam().path), GetParam().inside) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, DataPath,
                         ::testing::Values(DataPathCase{"music\\theme.ogg", true},
                                           DataPathCase{"music/a..b.ogg", true},
                                           DataPathCase{"..", false},
                                           DataPathCase{"music\\..\\..\\x.ogg", false},
                                           DataPathCase{"music/../x.ogg", false},
                                           DataPathCase{"\\music\\x.ogg", false},
                                           DataPathCase{"/etc/x.ogg", false},
                                           DataPathCase{"C:music.ogg", false},
                                           DataPathCase{"", false},
                                           DataPathCase{nullptr, false}));

}  // namespace
}  // namespace MediaTest
