/*
 * Plays the sample clips through the Bink layer and compares size, timing, pictures and sound with
 * what the clip table promises. A frame goes through DoFrame to decode, CopyToBuffer to fetch the
 * pixels and NextFrame to advance, with Wait telling when the next one is due. The sound tests add
 * a digital driver, which must be set before a clip is opened, and then measure the pitch of the
 * recorded output. Tests are skipped where clips or sound output are unavailable.
 */
#include "platform/devices/bink/Video.h"
#include "tests/platform/devices/bink/VideoClips.h"
#include "tests/platform/devices/mss/WaveOutput.h"
#include "tools/videoclips/Clips.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using QnVideoClips::CClip;

// Packs the characters into a number, the first one highest: "de" becomes 0x64 << 8 | 0x65 =
// 0x6465. With more than four characters the earliest are shifted out.
uint32_t LanguageId(const char* language) {
    uint32_t id = 0;
    for (const char* at = language; *at != '\0'; ++at) {
        id = (id << 8) | static_cast<uint8_t>(*at);
    }
    return id;
}

// Whether an A8R8G8B8 pixel is within a few steps of the colour.
::testing::AssertionResult Near(uint32_t pixel, QnVideoClips::CColour colour) {
    const int r = (pixel >> 16) & 0xFF;
    const int g = (pixel >> 8) & 0xFF;
    const int b = pixel & 0xFF;
    // Alpha must match exactly, while each colour channel may be off by 12 either way: a red of
    // 200 accepts 188 to 212.
    if ((pixel >> 24) == 0xFF && std::abs(r - colour.r) <= 12 && std::abs(g - colour.g) <= 12 &&
        std::abs(b - colour.b) <= 12) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << std::dec << " is not near (" << int(colour.r)
                                         << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

// Base for all video tests; it skips them when the clip folder is empty, so a read-only machine
// does not report failures.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QNTest::VideoClipFolder().empty()) {
            GTEST_SKIP() << "the sample videos cannot be written";
        }
    }
    Bink::HVideo OpenClip(const std::string& file, const Bink::CSoundChoice& sound = {}) {
        m_bytes = QNTest::ReadVideoClip(file);
        return Bink::OpenMemory(m_bytes.data(), m_bytes.size(), sound);
    }
    // Held by the fixture so the bytes outlive the video opened on them. A second OpenClip
    // replaces them, so close the first video before.
    std::vector<uint8_t> m_bytes;
};

class VideoClipTest : public VideoTest, public ::testing::WithParamInterface<CClip> {};

TEST_P(VideoClipTest, OpensFromMemoryAndFromAHandleWithItsSizeFramesAndTracks) {
    const CClip& clip = GetParam();
    const std::vector<uint8_t> bytes = QNTest::ReadVideoClip(clip.file);
    // The handle's data starts at an offset, as inside an archive.
    const std::string path = (QNTest::VideoClipFolder() / "packed.bin").string();
    {
        // Foreign bytes on both sides show that opening by handle honours the current file
        // position and the given length: reading from the file's start or up to its end would meet
        // x or y bytes.
        std::string packed(100, 'x');
        packed.append(bytes.begin(), bytes.end());
        packed.append(50, 'y');
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(packed.data(), 1, packed.size(), file);
        std::fclose(file);
    }
    const int handle = open(path.c_str(), O_RDONLY);
    ASSERT_GE(handle, 0);
    // OpenHandle gets no offset argument; the position set here is what marks the clip's start.
    lseek(handle, 100, SEEK_SET);
    // Both ways of opening must give the same answers, so one set of checks serves both.
    for (Bink::HVideo video : {Bink::OpenMemory(bytes.data(), bytes.size(), {}),
                               Bink::OpenHandle(handle, bytes.size(), {})}) {
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(Bink::Width(video), clip.width);
        EXPECT_EQ(Bink::Height(video), clip.height);
        EXPECT_EQ(Bink::Frames(video), clip.frames);
        EXPECT_EQ(Bink::FrameNum(video), 1u);
        EXPECT_DOUBLE_EQ(Bink::FrameRate(video), clip.framesPerSecond);
        ASSERT_EQ(Bink::NumTracks(video), clip.trackCount);
        for (uint32_t i = 0; i < clip.trackCount; ++i) {
            EXPECT_EQ(Bink::TrackID(video, i), LanguageId(clip.tracks[i].language)) << i;
        }
        // The track count is one past the last valid index and must answer 0 instead of reading
        // beyond the tracks.
        EXPECT_EQ(Bink::TrackID(video, clip.trackCount), 0u);
        Bink::Close(video);
    }
    close(handle);
}

TEST_P(VideoClipTest, EveryFrameDecodesToItsPictureAndTheLastGoesBackToTheFirst) {
    const CClip& clip = GetParam();
    Bink::HVideo video = OpenClip(clip.file);
    ASSERT_NE(video, nullptr);
    std::vector<uint32_t> pixels(clip.width * clip.height);
    // Frame numbers start at 1 but PictureColour counts from 0, hence the frame - 1 below.
    for (uint32_t frame = 1; frame <= clip.frames; ++frame) {
        ASSERT_EQ(Bink::FrameNum(video), frame);
        ASSERT_EQ(Bink::DoFrame(video), 0) << frame;
        // The pitch is in bytes, four for each pixel, while the height is in rows.
        ASSERT_EQ(Bink::CopyToBuffer(video, pixels.data(), clip.width * 4, clip.height, 0, 0, 0x80000005), 0);
        const uint32_t y = clip.height / 2;
        // One sample in each half of the middle row: for a 320 x 240 picture these are columns 80
        // and 240 of row 120.
        EXPECT_TRUE(Near(pixels[y * clip.width + clip.width / 4],
                         QnVideoClips::PictureColour(frame - 1, clip.width / 4, clip.width)))
            << "frame " << frame;
        EXPECT_TRUE(Near(pixels[y * clip.width + clip.width * 3 / 4],
                         QnVideoClips::PictureColour(frame - 1, clip.width * 3 / 4, clip.width)))
            << "frame " << frame;
        Bink::NextFrame(video);
    }
    // NextFrame on the last frame wraps round, and the first frame must decode again after later
    // ones.
    EXPECT_EQ(Bink::FrameNum(video), 1u);
    ASSERT_EQ(Bink::DoFrame(video), 0);
    ASSERT_EQ(Bink::CopyToBuffer(video, pixels.data(), clip.width * 4, clip.height, 0, 0, 0), 0);
    EXPECT_TRUE(Near(pixels[clip.width / 4], QnVideoClips::PictureColour(0, 0, clip.width)));
    Bink::Close(video);
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoClipTest, ::testing::ValuesIn(QnVideoClips::Clips),
                         [](const ::testing::TestParamInfo<CClip>& info) {
                             std::string name = info.param.file;
                             // Test names may hold only letters, digits and underscores, so
                             // "Intro.vid" is cut to "Intro".
                             return name.substr(0, name.find('.'));
                         });

TEST_F(VideoTest, ARectangleIsCutToTheBufferAndLeavesTheRestAlone) {
    Bink::HVideo video = OpenClip("Loop320.vid");
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(Bink::DoFrame(video), 0);
    // 256 x 256 buffer, pitch of 256 pixels: the picture's top-left 256 x 240.
    std::vector<uint32_t> buffer(256 * 256, 0xFF000000u);
    ASSERT_EQ(Bink::CopyToBufferRect(video, buffer.data(), 256 * 4, 256, 0, 0, 0, 0, 320, 240, 0x80000005), 0);
    EXPECT_TRUE(Near(buffer[100 * 256 + 10], QnVideoClips::PictureColour(0, 10, 320)));
    // Column 250 must still show the colour of column 250 in the 320 wide picture, so the copy is
    // cut and not shrunk.
    EXPECT_TRUE(Near(buffer[100 * 256 + 250], QnVideoClips::PictureColour(0, 250, 320)));
    // Row 245 lies below the 240 picture rows and keeps the fill colour.
    EXPECT_EQ(buffer[245 * 256 + 10], 0xFF000000u);
    // Placed at (200, 200) the same picture shows its first 56 x 56.
    std::vector<uint32_t> small(256 * 256, 0);
    ASSERT_EQ(Bink::CopyToBuffer(video, small.data(), 256 * 4, 256, 200, 200, 0), 0);
    EXPECT_EQ(small[199 * 256 + 199], 0u);
    // Buffer pixel 255 minus the offset of 200 is picture column 55, the last one that fits.
    EXPECT_TRUE(Near(small[255 * 256 + 255], QnVideoClips::PictureColour(0, 55, 320)));
    // Nothing at all fits.
    EXPECT_NE(Bink::CopyToBuffer(video, small.data(), 256 * 4, 256, 256, 0, 0), 0);
    Bink::Close(video);
}

TEST_F(VideoTest, WaitAnswersOneUntilTheNextFrameIsDueAndGotoStartsOver) {
    Bink::HVideo video = OpenClip("Loop320.vid");
    ASSERT_NE(video, nullptr);
    // Nothing has been shown yet, so the first frame is due at once.
    EXPECT_EQ(Bink::Wait(video), 0);
    ASSERT_EQ(Bink::DoFrame(video), 0);
    Bink::NextFrame(video);
    EXPECT_EQ(Bink::FrameNum(video), 2u);
    EXPECT_EQ(Bink::Wait(video), 1);
    // One frame at 15 per second lasts 66 ms in whole milliseconds; 20 more absorb rounding and
    // timer jitter.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 15 + 20));
    EXPECT_EQ(Bink::Wait(video), 0);
    ASSERT_EQ(Bink::DoFrame(video), 0);
    // Going back only selects the frame; DoFrame has to decode it before its pixels can be copied.
    Bink::Goto(video, 1);
    EXPECT_EQ(Bink::FrameNum(video), 1u);
    ASSERT_EQ(Bink::DoFrame(video), 0);
    std::vector<uint32_t> pixels(320 * 240);
    ASSERT_EQ(Bink::CopyToBuffer(video, pixels.data(), 320 * 4, 240, 0, 0, 0), 0);
    EXPECT_TRUE(Near(pixels[10], QnVideoClips::PictureColour(0, 10, 320)));
    Bink::Close(video);
}

TEST_F(VideoTest, BytesThatAreNoVideoOpenNothing) {
    const std::vector<uint8_t> intro = QNTest::ReadVideoClip("Intro.vid");
    // A sound file, two playlists that name a real clip, zeros and a clip cut after 64 bytes. The
    // playlists matter because a general media opener could follow them to another file. The first
    // and fourth give their length, since they hold zero bytes that would end a plain literal.
    const std::vector<std::string> cases = {
        std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
        "ffconcat version 1.0\nfile Intro.vid\n",
        "#EXTM3U\n#EXTINF:1,\nIntro.vid\n",
        std::string(4096, '\0'),
        std::string(intro.begin(), intro.begin() + 64),
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(Bink::OpenMemory(bytes.data(), bytes.size(), {}), nullptr) << bytes.substr(0, 20);
    }
    // A failed open yields null, so the queries must take a null video and answer 0 or an error.
    EXPECT_EQ(Bink::OpenMemory(nullptr, 10, {}), nullptr);
    EXPECT_EQ(Bink::OpenHandle(-1, 10, {}), nullptr);
    EXPECT_EQ(Bink::Width(nullptr), 0u);
    EXPECT_NE(Bink::DoFrame(nullptr), 0);
}

class VideoSoundTest : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // before sound is started.
        if (IsSkipped()) {
            return;
        }
        if (QNTest::WaveOutputFile().empty()) {
            GTEST_SKIP() << "the output was chosen from outside";
        }
        Mss::Startup();
        // The format has to agree with ToneHertz, which expects 16-bit stereo and assumes 44100 Hz
        // by default.
        m_driver = Mss::OpenDigitalDriver(44100, 16, 2);
        if (m_driver == nullptr) {
            GTEST_SKIP() << "no sound output: " << Mss::LastError();
        }
        Bink::SetSoundSystem(m_driver);
    }
    // Runs after a skipped SetUp too, and after PlayAndListen has already shut the sound down, so
    // Shutdown is called here without a matching Startup in those cases.
    void TearDown() override {
        Bink::SetSoundSystem(nullptr);
        Mss::Shutdown();
    }

    // Plays the clip in real time and answers the pitch the output heard.
    double PlayAndListen(const std::string& file, const Bink::CSoundChoice& sound) {
        Bink::HVideo video = OpenClip(file, sound);
        // A function that returns a value cannot use ASSERT, so the loop condition guards against
        // a null video.
        EXPECT_NE(video, nullptr);
        for (uint32_t frame = 1; video != nullptr && frame <= Bink::Frames(video); ++frame) {
            Bink::DoFrame(video);
            // Advancing past the last frame would wrap to the first and start the clip again.
            if (frame == Bink::Frames(video)) {
                break;
            }
            Bink::NextFrame(video);
            while (Bink::Wait(video) == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // Gives sound that is still queued time to reach the output before the video is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Bink::Close(video);
        Mss::Shutdown();
        return QNTest::ToneHertz(QNTest::ReadWaveOutput());
    }

    Mss::HDigitalDriver m_driver = nullptr;
};

TEST_F(VideoSoundTest, TheChosenTrackPlaysThroughTheDriver) {
    // The id is what LanguageId makes of "de". A range of 410 to 470 Hz cannot be mistaken for the
    // other track's 880.
    EXPECT_NEAR(PlayAndListen("Intro.vid", {Bink::CSoundChoice::Track, 0x6465}), 440.0, 30.0);
}

TEST_F(VideoSoundTest, TheOtherLanguagePlaysItsOwnTone) {
    EXPECT_NEAR(PlayAndListen("Intro.vid", {Bink::CSoundChoice::Track, 0x656E}), 880.0, 60.0);
}

TEST_F(VideoSoundTest, ASingleTrackPlaysByItsId) {
    EXPECT_NEAR(PlayAndListen("EnglishOnly.vid", {Bink::CSoundChoice::Track, 0x656E}), 660.0, 45.0);
}

TEST_F(VideoSoundTest, NoSoundAndAnUnknownTrackStaySilent) {
    // Intro.vid is expected to have no track with this id. Exact comparison works because
    // ToneHertz returns a literal 0.0 when it finds too few loud rises.
    EXPECT_EQ(PlayAndListen("Intro.vid", {Bink::CSoundChoice::Track, 0x6672}), 0.0);
}

}  // namespace
