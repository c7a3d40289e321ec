/*
 * Plays speech through the sound object's speech stream and checks it by its stream and file
 * handles, duration, playing state and left and right levels. Each test makes the sound object
 * with an output first, since the stream is taken from it, and sets volumes or mounts an archive
 * before or during play as the case needs. The first test builds and mounts its own archive; the
 * others start files from the "sounds" folder.
 */
#include "tests/media/SoundFixture.h"

#include "tools/qna/QnaWriter.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace MediaTest {
namespace {

class SpeechStream : public SoundFixture {
protected:
    // A half-second speech file stored in "speech.qna", mounted in front.
    void MountArchive() {
        std::vector<uint8_t> image;
        // The half second of tone is what the archive test later reads back as a duration near
        // 500.
        Mss::EncodeWav(QNTest::MakeTone(330.0, 0.5, 1, 8000), Mss::WavPcm, image);
        QnaTool::SPackOptions options;
        options.packing = QnaTool::Packing::StoreAll;
        const std::vector<uint8_t> archive = QnaTool::BuildArchive(
            {QnaTool::SInputEntry{"voice\\hello.wav", false, std::string(image.begin(), image.end()), 0}}, options);
        const std::filesystem::path path = m_root.Path() / "speech.qna";
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // archive is therefore complete on disk before AddArchive opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                    static_cast<std::streamsize>(archive.size()));
        QN::CFileSystemMgr::Instance()->AddArchive(path.string().c_str(), true);
    }
    // Polls until the stream is no longer playing, at most `seconds`.
    static bool Ends(ESnd::CStream& speech, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // The time limit is tested before the state, so a limit of zero answers false without
            // asking the stream.
            if (!speech.IsPlaying()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(SpeechStream, SpeechInAnArchivePlaysThroughItsHandleAndSize) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    MountArchive();
    ESnd::CStream& speech = sound.GetSpeech();
    EXPECT_EQ(speech.GetDuration(), 0);
    speech.Start("voice\\hello.wav", 127);
    ASSERT_NE(speech.GetStream(), nullptr) << Mss::LastError();
    EXPECT_NE(speech.GetFile(), Files::InvalidHandle);
    EXPECT_TRUE(speech.IsPlaying());
    EXPECT_NEAR(speech.GetDuration(), 500, 2);
    // The limit is ten times the clip's length, which leaves a loaded machine room to finish.
    EXPECT_TRUE(Ends(speech, 5.0));
    EXPECT_EQ(speech.GetDuration(), 0);
    // It stays until the next start or stop.
    EXPECT_NE(speech.GetStream(), nullptr);
    speech.Stop();
    EXPECT_EQ(speech.GetStream(), nullptr);
    EXPECT_EQ(speech.GetFile(), Files::InvalidHandle);
}

TEST_F(SpeechStream, LevelFollowsVoiceAndMainVolumeAndPauseKeepsItsPlace) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    ESnd::CStream& speech = sound.GetSpeech();
    // This volume is set before Start and the main volume after it, so the test covers both a
    // level taken over at the start and one changed during play.
    sound.SetVolume(3, 0.5f);
    speech.Start("sounds\\long.wav", 100);
    ASSERT_NE(speech.GetStream(), nullptr);
    float left = 0.0f;
    float right = 0.0f;
    Mss::StreamVolumeLevels(speech.GetStream(), left, right);
    // The start level counts out of 127, so the result is 0.5 * 100 / 127, about 0.394.
    EXPECT_NEAR(left, 0.5f * 100.0f / 127.0f, 1e-5);
    sound.SetVolume(0, 0.5f);
    Mss::StreamVolumeLevels(speech.GetStream(), left, right);
    // Both volumes multiply: 0.5 * 0.5 * 100 / 127, about 0.197.
    EXPECT_NEAR(right, 0.25f * 100.0f / 127.0f, 1e-5);
    sound.SetPauseAll(true);
    EXPECT_FALSE(speech.IsPlaying());
    // A paused stream answers like one that is not playing, with a duration of 0, although it is
    // still held and goes on after the pause.
    EXPECT_EQ(speech.GetDuration(), 0);
    sound.SetPauseAll(false);
    EXPECT_TRUE(speech.IsPlaying());
}

TEST_F(SpeechStream, LevelFollowsTheScriptsSpeechFactor) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    ESnd::CStream& speech = sound.GetSpeech();
    speech.Start("sounds\\long.wav", 100);
    ASSERT_NE(speech.GetStream(), nullptr);
    sound.SetVolumeFactor(4, 0.25f);
    float left = 0.0f;
    float right = 0.0f;
    Mss::StreamVolumeLevels(speech.GetStream(), left, right);
    EXPECT_NEAR(left, 0.25f * 100.0f / 127.0f, 1e-5);
    EXPECT_NEAR(right, 0.25f * 100.0f / 127.0f, 1e-5);
    // The speech samples' factor leaves the stream as it is.
    sound.SetVolumeFactor(6, 1.0f);
    Mss::StreamVolumeLevels(speech.GetStream(), left, right);
    EXPECT_NEAR(left, 0.25f * 100.0f / 127.0f, 1e-5);
}

TEST_F(SpeechStream, AMissingOrOutsideFileKeepsTheCurrentSpeech) {
    ESnd::CSoESound& sound = MakeWithOutput();
    SKIP_WITHOUT_OUTPUT();
    ESnd::CStream& speech = sound.GetSpeech();
    speech.Start("sounds\\long.wav", 100);
    // The handle is kept to show that the very same stream goes on, not a new one started in its
    // place.
    const Mss::HStream playing = speech.GetStream();
    ASSERT_NE(playing, nullptr);
    // An absolute path is refused even though it points below the test's own root folder.
    const std::string outside = (m_root.Path() / "sounds" / "short.wav").string();
    for (const char* path : {"sounds\\none.wav", outside.c_str(), "..\\sounds\\short.wav"}) {
        speech.Start(path, 100);
        EXPECT_EQ(speech.GetStream(), playing) << path;
        EXPECT_TRUE(speech.IsPlaying()) << path;
    }
    // Only the absolute path and the one climbing with ".." count as outside; the missing file is
    // not reported with this line.
    EXPECT_EQ(QNTest::CountOf(Log(), "lies outside the data and is not played"), 2u);
    // Bytes that are no sound: the handle is closed and nothing plays.
    speech.Start("sounds\\junk.wav", 100);
    EXPECT_EQ(speech.GetStream(), nullptr);
    EXPECT_EQ(speech.GetFile(), Files::InvalidHandle);
}

}  // namespace
}  // namespace MediaTest
