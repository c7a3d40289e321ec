// Full-screen videos played on the OpenGL device into a camera of the
// test's, with the sound on the wave output and the frames read back.
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/StringTable.h"
#include "media/SubTitles.h"
#include "media/Video.h"
#include "media/VideoPlayback.h"
#include "media/VideoRasterFactory.h"
#include "media/VideoTexture.h"
#include "platform/devices/bink/Video.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/devices/mss/SoundLibrary.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/DynamicResources.h"
#include "support/Image.h"
#include "support/TempDir.h"
#include "tests/media/FakeVideoRaster.h"
#include "tests/platform/devices/bink/VideoClips.h"
#include "tests/platform/devices/mss/WaveOutput.h"
#include "tests/render/CameraTeardown.h"
#include "tests/render/EngineShutDown.h"
#include "tools/videoclips/ClipWriter.h"
#include "tools/videoclips/Clips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The window has the size of the Loop320 clip, so for that clip screen and picture coordinates are
// the same. Clips of 160 x 120 are stretched to twice their size.
constexpr int32_t Width = 320;
constexpr int32_t Height = 240;

// The render driver calls this function to get its Direct3D object. It hands out one on the OpenGL
// back end and, as Direct3DCreate9 does, answers null for a different SDK version.
D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT sdkVersion) {
    return sdkVersion == D3D9::D3D_SDK_VERSION ? D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile())
                                               : nullptr;
}

// Takes bytes in the order red, green, blue and ignores alpha. The tolerance of 14 leaves room for
// the loss in decoding and drawing.
bool Near(const uint8_t* rgba, QnVideoClips::CColour colour) {
    return std::abs(rgba[0] - colour.r) <= 14 && std::abs(rgba[1] - colour.g) <= 14 &&
           std::abs(rgba[2] - colour.b) <= 14;
}

// Records the lines it is asked to draw.
class CRecordingSubTitles final : public EVid::ISubTitleDrawer {
public:
    void Draw(const std::string& text) override { drawn.push_back(text); }
    std::vector<std::string> drawn;
};

class VideoPlaybackOpenGl : public ::testing::Test {
protected:
    // The steps build on one another: the clips are mounted, the render driver is chosen while no
    // engine runs, the window is made, the engine starts on that window, and only then can the
    // camera, its buffers and the textures be created. A skip on the way leaves the later members
    // null.
    void SetUp() override {
        if (QNTest::VideoClipFolder().empty()) {
            GTEST_SKIP() << "the sample videos cannot be written";
        }
        std::filesystem::create_directories(m_root.Path() / "videos");
        for (const QnVideoClips::CClip& clip : QnVideoClips::Clips) {
            std::filesystem::copy_file(QNTest::VideoClipFolder() / clip.file, m_root.Path() / "videos" / clip.file);
        }
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_root.Path().string().c_str(), false, {});
        QN::InitLog((m_root.Path() / "video.log").string().c_str(), 0);

        // A window class stays registered for the whole process, so the static runs this once and
        // later tests reuse the class.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "VideoPlaybackOpenGlTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        // An engine left running by an earlier test is shut down first, because the driver and the
        // creation function below must be in place before the engine starts.
        QNTest::ShutDownEngine();
        RwD3D9SetDirect3DCreate(CreateOpenGl);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        m_window = Win32::CreateWindow("VideoPlaybackOpenGlTest", "Video", 0, 0, 0, Width, Height);
        RwEngineOpenParams params{m_window};
        // The engine has to be initialised, opened and started in this order. The chain stops at
        // the first step that fails, and the test is then skipped.
        if (!(RwEngineInit(nullptr, 0, 1 << 18) && RwEngineOpen(&params) && RwEngineStart()))
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        m_camera = RwCameraCreate();
        ASSERT_NE(m_camera, nullptr);
        // A RenderWare camera takes its position from its frame, so it needs one before it can be
        // used for drawing.
        RwCameraSetFrame(m_camera, RwFrameCreate());
        // Both buffers have the window's size, so a frame drawn into the camera fills the window
        // when it is presented.
        m_camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        m_camera->zBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPEZBUFFER);
        RwCameraSetNearClipPlane(m_camera, 0.5f);
        m_textures = QNRw::CreateDynTexMgr();
        // The factory works on the texture manager, which must therefore outlive it.
        m_rasters = std::make_unique<EVid::CEngineRasterFactory>(m_textures);
    }

    // Takes things down against the order of their making: the video before the raster factory it
    // uses, the factory before the texture manager, the camera and its buffers while the engine
    // still runs, and the window last of the drawing parts. The checks for null matter because
    // this also runs after a skipped SetUp.
    void TearDown() override {
        if (m_video != nullptr)
            m_video->Release();
        m_rasters.reset();
        if (m_textures)
            m_textures->Release();
        QNTest::DestroyCameraAndBuffers(m_camera);
        QNTest::ShutDownEngine();
        // The driver hooks are global, so they are reset to keep this file's OpenGL device out of
        // later tests.
        RwD3D9SetDirect3DCreate(nullptr);
        RwEngineSetDriver(nullptr, nullptr);
        if (m_window)
            Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
        // A test that left PlayAndListen early, for instance because no playback was made, still
        // has the sound library running.
        if (Mss::IsStarted())
            Mss::Shutdown();
        QN::CloseLogFile();
        QN::CFileSystemMgr::DestroyInstance();
    }

    // The video object is made on the first call and kept for the test, so a driver passed to a
    // later call has no effect. The caller owns the playback and has to release it before TearDown
    // releases the video.
    EVid::CVideoPlaybackRW* Playback(const char* language, const char* path, Mss::HDigitalDriver driver = nullptr) {
        if (m_video == nullptr)
            m_video = EVid::CVideo::Create(driver, m_rasters.get());
        return static_cast<EVid::CVideoPlaybackRW*>(m_video->CreatePlayback(language, path));
    }

    QNTest::Image Presented() {
        QNTest::Image frame;
        // The pixels come from the frame presented last, so this is meant to be called after Play
        // has returned. The size is filled in by the call.
        D3D9::RecordingDevice(RwD3D9GetDevice())->ReadPresentedFrame(frame.rgba, frame.width, frame.height);
        return frame;
    }

    // Plays the clip with the sound on the wave output and answers the pitch heard.
    double PlayAndListen(const char* language, const char* path) {
        // A negative answer means that no sound can be recorded here and tells the caller to skip.
        // It is kept apart from 0, which a silent recording gives.
        if (QNTest::WaveOutputFile().empty()) {
            return -1.0;
        }
        // The library must run before a driver can be opened, and the driver must exist before
        // Playback, which passes it on when it creates the video object.
        Mss::Startup();
        Mss::HDigitalDriver driver = Mss::OpenDigitalDriver(44100, 16, 2);
        if (driver == nullptr) {
            return -1.0;
        }
        EVid::CVideoPlaybackRW* playback = Playback(language, path, driver);
        // The failure is recorded here, so the 0 returned below cannot pass for a silent track.
        EXPECT_NE(playback, nullptr);
        if (playback == nullptr) {
            return 0.0;
        }
        // The pump answers true throughout, so playback runs to the end of the clip and the whole
        // sound track is recorded.
        playback->Play(m_window, m_camera, [] { return true; }, nullptr);
        // The playback uses the driver, so it is released before the library shuts down. The
        // recording is read only after the shutdown, when no more sound is being written to it.
        playback->Release();
        Mss::Shutdown();
        if (const char* dump = std::getenv("QN_DUMP_WAVE")) {
            const std::vector<int16_t> samples = QNTest::ReadWaveOutput();
            FILE* out = std::fopen(dump, "wb");
            std::fwrite(samples.data(), 2, samples.size(), out);
            std::fclose(out);
        }
        return QNTest::ToneHertz(QNTest::ReadWaveOutput());
    }

    QNTest::TempDir m_root;
    void* m_window = nullptr;
    RwCamera* m_camera = nullptr;
    QNRw::IDynTexMgr* m_textures = nullptr;
    std::unique_ptr<EVid::CEngineRasterFactory> m_rasters;
    EVid::IVideo* m_video = nullptr;
};

TEST_F(VideoPlaybackOpenGl, EveryFrameIsDrawnOverTheWholeScreenToTheLast) {
    EVid::CVideoPlaybackRW* playback = Playback("en", "videos\\Loop320.vid");
    ASSERT_NE(playback, nullptr);
    // Right and Bottom are the share of the texture that the picture covers. A value of 1 means
    // the texture was made in exactly the video's size.
    EXPECT_FLOAT_EQ(playback->Right(), 1.0f);
    EXPECT_FLOAT_EQ(playback->Bottom(), 1.0f);
    // The pump is asked only while a frame is early, which a slow drawing never is.
    playback->Play(m_window, m_camera, [] { return true; }, nullptr);
    // Play returns only at the end of the clip, so the count of its 20 frames is final here.
    EXPECT_EQ(playback->FramesDrawn(), 20u);
    const QNTest::Image frame = Presented();
    ASSERT_EQ(frame.width, uint32_t(Width));
    // Frames count from 0, so number 19 is the last of 20. One point on the left and one on the
    // right show that the picture covers the width.
    EXPECT_TRUE(Near(frame.At(40, 120), QnVideoClips::PictureColour(19, 40, 320)));
    EXPECT_TRUE(Near(frame.At(280, 120), QnVideoClips::PictureColour(19, 280, 320)));
    playback->Release();
}

class FakeTexts final : public EGUIX::IStringTableAccess {
public:
    // An unknown key gives null. The pointer leads into the map, so the entry must stay unchanged
    // while it is in use.
    const char* GetText(const char* key) override {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second.c_str() : nullptr;
    }
    std::map<std::string, std::string> texts;
};

// Frame k (from 0) of a video shows a cue exactly when start <= k / fps < end,
// however slowly the machine draws: the subtitles follow the picture.
TEST_F(VideoPlaybackOpenGl, SubtitlesShowOnExactlyTheFramesOfTheirCues) {
    // The links name a video by its file name without folder and extension: "videos\\Intro.vid" is
    // found as "Intro". The file has to be there before the playbacks below look for their
    // subtitles.
    m_root.WriteFile("Data/Config/SubTitles.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                     "  <Link><Video>Intro</Video><Key>Videos/IntroCues</Key></Link>\n"
                     "  <Link><Video>Loop320</Video><Key>Videos/LoopCues</Key></Link>\n</root>\n");
    FakeTexts texts;
    texts.texts = {{"Videos/IntroCues", "grove @cut:200,1200 well @cut:1700,700"},
                   {"Videos/LoopCues", "one @cut:200,600 two @cut:800,400"}};
    // The table is a local object, so the global access is reset at the end of the test, before
    // the table is destroyed.
    EGUIX::SetStringTableAccess(&texts);
    struct Cue {
        const char* text;
        int64_t startMs;
        int64_t endMs;
    };
    // The end of each cue is its start plus its length from the texts above: "grove" runs from 200
    // to 200 + 1200 = 1400 ms, "two" from 800 to 800 + 400 = 1200 ms. At their frame rates the
    // clips last 3 seconds and about 1.3 seconds, so each cue ends before its clip does.
    const struct {
        const char* path;
        int64_t framesPerSecond;
        uint32_t frames;
        std::vector<Cue> cues;
    } videos[] = {
        {"videos\\Intro.vid", 10, 30, {{"grove ", 200, 1400}, {"well ", 1700, 2400}}},
        {"videos\\Loop320.vid", 15, 20, {{"one ", 200, 800}, {"two ", 800, 1200}}},
    };
    for (const auto& video : videos) {
        EVid::CVideoPlaybackRW* playback = Playback("en", video.path);
        ASSERT_NE(playback, nullptr) << video.path;
        CRecordingSubTitles subtitles;
        playback->Play(m_window, m_camera, [] { return true; }, &subtitles);
        // The list holds an entry for each frame drawn, an empty one where no cue shows. It is a
        // reference into the playback, so it is used only before Release.
        const std::vector<std::string>& drawn = playback->SubTitlesDrawn();
        // This must end the test on a mismatch, because the loop below reads an entry for each
        // expected frame.
        ASSERT_EQ(drawn.size(), video.frames) << video.path;
        std::vector<std::string> lines;
        for (uint32_t frame = 0; frame < video.frames; ++frame) {
            std::string expected;
            // Both sides are multiplied by the frame rate to stay in whole numbers. In Loop320 at
            // 15 fps, "two" starts at 800 * 15 = 12000, which is frame 12, the very frame on which
            // "one" is over. It ends before 1200 * 15 = 18000, so frame 17 is its last.
            for (const Cue& cue : video.cues)
                if (cue.startMs * video.framesPerSecond <= frame * 1000 &&
                    frame * 1000 < cue.endMs * video.framesPerSecond)
                    expected = cue.text;
            EXPECT_EQ(drawn[frame], expected) << video.path << " frame " << frame;
            if (!expected.empty())
                lines.push_back(expected);
        }
        EXPECT_EQ(subtitles.drawn, lines) << "the drawer gets the frames' lines, none for a frame without";
        playback->Release();
    }
    EGUIX::SetStringTableAccess(nullptr);
}

TEST_F(VideoPlaybackOpenGl, APumpAnsweringFalseEndsPlaybackAtTheFirstWait) {
    // One frame a second: the first frame is drawn well before the second is
    // due, however slow a loaded machine draws, so playback waits. A playback
    // before it pays the drawing's first-use costs (the shaders are compiled).
    const QnVideoClips::CClip slow{"Slow.vid", 160, 120, 1, 5, 0, {}};
    ASSERT_TRUE(QnVideoClips::WriteClip(slow, (m_root.Path() / "videos" / slow.file).string()));
    // This playback only warms up the drawing, so that compiling shaders does not use up the wait
    // measured below.
    EVid::CVideoPlaybackRW* first = Playback("de", "videos\\OneFrame.vid");
    ASSERT_NE(first, nullptr);
    first->Play(m_window, m_camera, [] { return true; }, nullptr);
    first->Release();
    EVid::CVideoPlaybackRW* playback = Playback("de", "videos\\Slow.vid");
    ASSERT_NE(playback, nullptr);
    uint32_t pumped = 0;
    // The pump counts its calls and answers false at once. Playback has to stop on that first
    // answer, so a second call would show that it went on.
    playback->Play(m_window, m_camera, [&pumped] {
        ++pumped;
        return false;
    }, nullptr);
    // Frames that are due at once (the drawing may be slow) go on without a wait.
    EXPECT_EQ(pumped, 1u);
    const uint32_t drawn = playback->FramesDrawn();
    // At least the first frame is drawn before the wait. The upper bound proves that playback
    // stopped early, and the exact number depends on how fast the machine draws.
    ASSERT_GE(drawn, 1u);
    EXPECT_LT(drawn, slow.frames);
    // The whole screen shows the last picture drawn, stretched from 160 x 120.
    const QNTest::Image frame = Presented();
    // The last picture drawn has the number drawn - 1. The 160 wide picture fills 320 columns, so
    // screen column 40 shows picture column 20 and column 300 shows column 150.
    EXPECT_TRUE(Near(frame.At(40, 120), QnVideoClips::PictureColour(drawn - 1, 20, 160)));
    EXPECT_TRUE(Near(frame.At(300, 120), QnVideoClips::PictureColour(drawn - 1, 150, 160)));
    playback->Release();
}

TEST_F(VideoPlaybackOpenGl, AOneFrameVideoShowsThatFrameAndReturnsWithoutWaiting) {
    EVid::CVideoPlaybackRW* playback = Playback("de", "videos\\OneFrame.vid");
    ASSERT_NE(playback, nullptr);
    uint32_t pumped = 0;
    // The pump would let playback go on, so a count of zero means that it was not asked, and not
    // that it ended the playback.
    playback->Play(m_window, m_camera, [&pumped] {
        ++pumped;
        return true;
    }, nullptr);
    // The pump is asked while a next frame is awaited, and after the only frame there is none to
    // wait for.
    EXPECT_EQ(pumped, 0u);
    EXPECT_EQ(playback->FramesDrawn(), 1u);
    EXPECT_TRUE(Near(Presented().At(40, 120), QnVideoClips::PictureColour(0, 40, 160)));
    playback->Release();
}

TEST_F(VideoPlaybackOpenGl, NothingHappensWithoutACamera) {
    EVid::CVideoPlaybackRW* playback = Playback("de", "videos\\OneFrame.vid");
    ASSERT_NE(playback, nullptr);
    // Without a camera there is nothing to draw into, so Play returns with no frame counted
    // instead of failing.
    playback->Play(m_window, nullptr, [] { return true; }, nullptr);
    EXPECT_EQ(playback->FramesDrawn(), 0u);
    playback->Release();
}

TEST_F(VideoPlaybackOpenGl, TheLanguagesTrackPlaysItsTone) {
    // The clip is opened for "de", and the pitch heard tells which sound track was chosen: a tone
    // near 440 Hz is expected here.
    const double heard = PlayAndListen("de", "videos\\Intro.vid");
    // Only a negative answer skips the test; a silent recording goes on to the check and fails it.
    if (heard < 0.0)
        GTEST_SKIP() << "no wave output";
    EXPECT_NEAR(heard, 440.0, 30.0);
}

TEST_F(VideoPlaybackOpenGl, ASingleTrackOfAnotherLanguagePlaysThatTrack) {
    const double heard = PlayAndListen("de", "videos\\EnglishOnly.vid");
    if (heard < 0.0)
        GTEST_SKIP() << "no wave output";
    // A file with a single track plays it although the language asked for is another one. Its tone
    // near 660 Hz is well apart from the 440 Hz expected in the test before.
    EXPECT_NEAR(heard, 660.0, 45.0);
}

TEST_F(VideoPlaybackOpenGl, ASingleUntaggedTrackPlaysSilent) {
    const double heard = PlayAndListen("de", "videos\\Untagged.vid");
    if (heard < 0.0)
        GTEST_SKIP() << "no wave output";
    // The comparison is exact because silence gives 0, while a missing wave output gives a
    // negative number and was sorted out above.
    EXPECT_EQ(heard, 0.0);
}

// Without the engine: what CreatePlayback makes of the file and the rasters.
class VideoPlaybackCreate : public ::testing::Test {
protected:
    // Only the files, the log and the video object are set up. The fake factory stands in for the
    // engine's textures and records which sizes were asked for.
    void SetUp() override {
        if (QNTest::VideoClipFolder().empty()) {
            GTEST_SKIP() << "the sample videos cannot be written";
        }
        std::filesystem::create_directories(m_root.Path() / "videos");
        for (const QnVideoClips::CClip& clip : QnVideoClips::Clips) {
            std::filesystem::copy_file(QNTest::VideoClipFolder() / clip.file, m_root.Path() / "videos" / clip.file);
        }
        m_root.WriteFile("videos/Junk.vid", "no video");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_root.Path().string().c_str(), false, {});
        QN::InitLog((m_root.Path() / "video.log").string().c_str(), 0);
        m_video = EVid::CVideo::Create(nullptr, &m_rasters);
    }
    void TearDown() override {
        // The video object is null if SetUp skipped the test. It is released while the file system
        // it reads from is still there.
        if (m_video != nullptr)
            m_video->Release();
        QN::CloseLogFile();
        QN::CFileSystemMgr::DestroyInstance();
    }

    QNTest::TempDir m_root;
    MediaTest::CFakeRasterFactory m_rasters;
    EVid::IVideo* m_video = nullptr;
};

TEST_F(VideoPlaybackCreate, TheLanguageNamesTheTrackFirstLetterMostSignificant) {
    // Each letter takes one byte: "d" is 0x64 and "e" is 0x65, which gives 0x6465. With the order
    // reversed it would be 0x6564 and match no track of that language.
    EXPECT_EQ(EVid::TrackIdOfLanguage("de"), 0x6465u);
    EXPECT_EQ(EVid::TrackIdOfLanguage("en"), 0x656Eu);
    EXPECT_EQ(EVid::TrackIdOfLanguage(""), 0u);
    // Null is allowed as a language and gives 0 instead of being read.
    EXPECT_EQ(EVid::TrackIdOfLanguage(nullptr), 0u);
}

TEST_F(VideoPlaybackCreate, ARefusedSizeGetsTheNextPowersOfTwoAndTheirCoordinates) {
    m_rasters.accepts = MediaTest::PowerOfTwoOnly;
    auto* playback = static_cast<EVid::CVideoPlaybackRW*>(m_video->CreatePlayback("de", "videos\\Intro.vid"));
    ASSERT_NE(playback, nullptr);
    // The video's own size is asked for first. The powers of two follow only after the refusal,
    // each side rounded up by itself: 640 to 1024 and 480 to 512.
    ASSERT_EQ(m_rasters.asked.size(), 2u);
    EXPECT_EQ(m_rasters.asked[0], std::make_pair(640u, 480u));
    EXPECT_EQ(m_rasters.asked[1], std::make_pair(1024u, 512u));
    // The picture fills just part of the larger texture, so the drawing coordinates end at 640 /
    // 1024 = 0.625 and 480 / 512 = 0.9375.
    EXPECT_FLOAT_EQ(playback->Right(), 0.625f);
    EXPECT_FLOAT_EQ(playback->Bottom(), 0.9375f);
    playback->Release();
}

TEST_F(VideoPlaybackCreate, FailuresAnswerNull) {
    EXPECT_EQ(m_video->CreatePlayback("de", "videos\\Missing.vid"), nullptr);
    EXPECT_EQ(m_video->CreatePlayback("de", "videos\\Junk.vid"), nullptr);
    EXPECT_EQ(m_video->CreatePlayback("de", ""), nullptr);
    // This clip can be opened, but with each size refused there is no texture to show it in, so
    // the answer is null as well.
    m_rasters.accepts = [](uint32_t, uint32_t) { return false; };
    EXPECT_EQ(m_video->CreatePlayback("de", "videos\\Intro.vid"), nullptr);
}

// A power of two is answered unchanged and other numbers go up to the next one. Above 0x80000000
// the next power does not fit in 32 bits and the answer is 0, so a caller has to take 0 as no
// usable size.
TEST(VideoNextPowerOfTwo, CoversTheEdges) {
    EXPECT_EQ(EVid::NextPowerOfTwo(0), 0u);
    EXPECT_EQ(EVid::NextPowerOfTwo(1), 1u);
    EXPECT_EQ(EVid::NextPowerOfTwo(640), 1024u);
    EXPECT_EQ(EVid::NextPowerOfTwo(512), 512u);
    EXPECT_EQ(EVid::NextPowerOfTwo(0x80000000u), 0x80000000u);
    EXPECT_EQ(EVid::NextPowerOfTwo(0x80000001u), 0u);
}

}  // namespace
