// A full-screen video through the program: the main menu's user script plays
// the 640 x 480 sample video with Framework.PlayVideo on the OpenGL device,
// headless, the sound on OpenAL Soft's wave output. Every video frame is
// dumped showing the clip's picture over the main-menu camera's whole
// raster, the English subtitles appear in white at their cue times, the wave
// file carries the English track's tone, and the menu goes on afterwards.
#include "Main/FrameDumps.h"
#include "Main/GameProcess.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tests/platform/devices/bink/VideoClips.h"
#include "tools/videoclips/Clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample video and its English subtitles (data/text/en/InGame/Videos.xml):
// "The ash grove wakes." from 0.2 s to 1.4 s, "Build well, lord." from 1.7 s
// to 2.4 s of the video's time.
constexpr uint32_t VideoFrames = 30;
constexpr uint32_t VideoFramesPerSecond = 10;
constexpr double EnglishHertz = 880.0;
struct CCueWindow {
    uint32_t startMs;
    uint32_t endMs;
};
constexpr CCueWindow Cues[] = {{200, 1400}, {1700, 2400}};
enum class Shown { None, FirstCue, SecondCue };

struct CDumpedFrame {
    QNTest::Image image;
};

bool NearColour(const uint8_t* rgba, QnVideoClips::CColour colour) {
    return std::abs(rgba[0] - colour.r) <= 14 && std::abs(rgba[1] - colour.g) <= 14 &&
           std::abs(rgba[2] - colour.b) <= 14;
}

// The video frame a dumped picture shows, judged from the left half's
// green (its red channel grows by 4 a frame); -1 when it shows no video.
int VideoFrameOf(const QNTest::Image& image) {
    const uint8_t* left = image.At(image.width / 10, image.height / 3);
    const uint8_t* right = image.At(image.width - image.width / 10, image.height / 3);
    const int frame = (left[0] - 20 + 2) / 4;
    if (frame < 0 || frame >= int(VideoFrames) || !NearColour(left, QnVideoClips::PictureColour(frame, 0, 640)) ||
        !NearColour(right, QnVideoClips::PictureColour(frame, 639, 640)))
        return -1;
    return frame;
}

// Which subtitle a frame shows: white pixels below the subtitle line's top
// (y 690 of 768) in the left half; the first cue's line is the longer.
Shown SubTitleOf(const QNTest::Image& image) {
    int white = 0;
    uint32_t right = 0;
    for (uint32_t y = image.height * 690 / 768; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width / 2; ++x) {
            const uint8_t* p = image.At(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                ++white;
                right = std::max(right, x);
            }
        }
    if (white < 100)
        return Shown::None;
    return right > image.width * 350 / 1024 ? Shown::FirstCue : Shown::SecondCue;
}

// 16-bit stereo samples of a wave file's data.
std::vector<int16_t> WaveSamples(const fs::path& file) {
    const std::string bytes = QNTest::ReadFile(file);
    const size_t tag = bytes.find("data");
    std::vector<int16_t> samples;
    for (size_t at = tag == std::string::npos ? bytes.size() : tag + 8; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                               static_cast<uint8_t>(bytes[at + 1]) << 8));
    return samples;
}

class VideoRunOpenGl : public testing::Test {
protected:
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    fs::path WaveFile() const { return m_home.Path() / "output.wav"; }

    std::string Log() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }

    // Runs the main menu for a few frames with the user script.
    void RunMainMenu(const std::string& script) {
        fs::create_directories(UserFolder() / "Script");
        std::ofstream(UserFolder() / "Script" / "MainMenuUserScript.lua") << script;
        const fs::path config = m_home.Path() / "alsoft.conf";
        std::ofstream(config) << "[general]\nchannels = stereo\nsample-type = int16\n[wave]\nfile = "
                              << WaveFile().string() << "\n";
        QNTest::CGameProcess game(m_home.Path());
        game.SetEnv("ALSOFT_DRIVERS", "wave");
        game.SetEnv("ALSOFT_CONF", config.string());
        QNTest::DrawOnOpenGl(game, m_frames.Path());
        game.SetEnv("QN_QUIT_AFTER_FRAMES", "4");
        ASSERT_TRUE(game.Start(QNTest::CGameProcess::Executable(),
                               QNTest::CGameProcess::Executable().parent_path().parent_path()));
        ASSERT_EQ(game.Wait(180.0), 0) << game.Stderr();
    }

    // The dumped frames in their order.
    std::vector<CDumpedFrame> Frames() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_frames.Path()))
            if (entry.path().extension() == ".png")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::vector<CDumpedFrame> frames;
        for (const fs::path& file : files) {
            CDumpedFrame frame;
            EXPECT_TRUE(QNTest::ReadPng(file, frame.image)) << file;
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    QNTest::TempDir m_home;
    QNTest::TempDir m_frames;
};

TEST_F(VideoRunOpenGl, PlayVideoFromTheMainMenuShowsEveryFrameWithSubtitlesAndTheLanguagesTone) {
    RunMainMenu(R"(
        Framework.PlayVideo('Videos\\Intro.vid', true)
        Framework.PlayVideo('Videos\\AfterIntro.vid')
    )");
    const std::string log = Log();
    const std::vector<CDumpedFrame> frames = Frames();

    // One dump per video frame, in order, each over the whole raster of the
    // main menu's camera; then the menu's own frames.
    std::vector<size_t> video;
    for (size_t i = 0; i < frames.size(); ++i)
        if (VideoFrameOf(frames[i].image) >= 0)
            video.push_back(i);
    ASSERT_EQ(video.size(), VideoFrames) << log;
    EXPECT_EQ(video.back() - video.front() + 1, VideoFrames) << "the video's frames follow each other";
    for (size_t n = 1; n < video.size(); ++n)
        EXPECT_GE(VideoFrameOf(frames[video[n]].image), VideoFrameOf(frames[video[n - 1]].image));
    EXPECT_LE(VideoFrameOf(frames[video.front()].image), 2);
    EXPECT_GE(VideoFrameOf(frames[video.back()].image), int(VideoFrames) - 3);
    const QNTest::Image& picture = frames[video.front()].image;
    const int pictureFrame = VideoFrameOf(picture);
    EXPECT_TRUE(NearColour(picture.At(1, 1), QnVideoClips::PictureColour(pictureFrame, 0, 640)));
    EXPECT_TRUE(NearColour(picture.At(picture.width - 2, picture.height - 2),
                           QnVideoClips::PictureColour(pictureFrame, 639, 640)));
    ASSERT_GT(frames.size(), video.back() + 1) << "the menu draws after the video";
    const QNTest::Image& menu = frames.back().image;
    EXPECT_EQ(frames[video.front()].image.width, menu.width);
    EXPECT_EQ(frames[video.front()].image.height, menu.height);

    // The subtitles follow the picture, however slowly the frames were
    // drawn: video frame n (at n x 100 ms) shows a cue from the first frame
    // at or after its start to the last one before its end.
    for (size_t n = 0; n < video.size(); ++n) {
        const uint32_t ms = uint32_t(n) * 1000 / VideoFramesPerSecond;
        Shown expected = Shown::None;
        for (size_t cue = 0; cue < std::size(Cues); ++cue)
            if (Cues[cue].startMs <= ms && ms < Cues[cue].endMs)
                expected = cue == 0 ? Shown::FirstCue : Shown::SecondCue;
        EXPECT_EQ(SubTitleOf(frames[video[n]].image), expected) << "video frame " << n;
    }

    // The soundtrack language is English: its track's tone.
    EXPECT_NEAR(QNTest::ToneHertz(WaveSamples(WaveFile())), EnglishHertz, 60.0) << log;

    // The script goes on after the video: its next video is looked for.
    EXPECT_NE(log.find("The video \"Videos\\AfterIntro.vid\" is not found."), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
