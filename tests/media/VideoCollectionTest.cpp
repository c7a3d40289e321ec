/*
 * Plays named videos through a collection into its texture and checks the texture's size, its
 * pixels and which video is current; the last test drives the same collection through the GUI's
 * video widget. The fixture copies the sample clips into a temporary folder, mounts it and creates
 * the collection over a fake raster factory, whose latest raster is the one the tests look at. A
 * test loads a clip with AddVideo, makes a texture and calls Play, which shows the first picture
 * at once; later pictures need repeated calls of Update.
 */
#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "gui/engine/CustomWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/StaticWidget.h"
#include "gui/engine/VideoPlaybackCustomWidget.h"
#include "gui/engine/WidgetManager.h"
#include "media/Video.h"
#include "media/VideoCollection.h"
#include "platform/devices/bink/Video.h"
#include "support/TempDir.h"
#include "tests/media/FakeVideoRaster.h"
#include "tests/platform/devices/bink/VideoClips.h"
#include "tools/videoclips/Clips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using MediaTest::CFakeRasterFactory;

// The pixel is laid out as alpha, red, green, blue from the top byte down. Alpha must be full,
// while each colour may be off by 12, since video coding does not keep colours exactly.
bool Near(uint32_t pixel, QnVideoClips::CColour colour) {
    const int r = (pixel >> 16) & 0xFF;
    const int g = (pixel >> 8) & 0xFF;
    const int b = pixel & 0xFF;
    return (pixel >> 24) == 0xFF && std::abs(r - colour.r) <= 12 && std::abs(g - colour.g) <= 12 &&
           std::abs(b - colour.b) <= 12;
}

// The sample videos mounted as "videos\", a collection over fake rasters.
class VideoCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QNTest::VideoClipFolder().empty()) {
            GTEST_SKIP() << "the sample videos cannot be written";
        }
        for (const QnVideoClips::CClip& clip : QnVideoClips::Clips) {
            std::filesystem::create_directories(m_root.Path() / "videos");
            std::filesystem::copy_file(QNTest::VideoClipFolder() / clip.file, m_root.Path() / "videos" / clip.file);
        }
        // This file exists but holds no video, which sets a failed opening apart from a missing
        // file.
        m_root.WriteFile("videos/Junk.vid", "no video at all");
        // The file system is a single shared instance, so one left by an earlier test is removed
        // before the folder is mounted in a fresh one.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_root.Path().string().c_str(), false, {});
        QN::InitLog((m_root.Path() / "video.log").string().c_str(), 0);
        m_video = EVid::CVideo::Create(nullptr, &m_rasters);
        // The cast is unchecked and holds only as long as CreateCollection makes this class.
        m_collection = static_cast<EVid::CVideoCollectionRW*>(m_video->CreateCollection());
    }
    void TearDown() override {
        // TearDown also runs when SetUp skips the test, and then neither object was created.
        // Otherwise the collection goes before the video object that made it.
        if (m_collection != nullptr) {
            m_collection->Release();
            m_video->Release();
        }
        QN::CloseLogFile();
        QN::CFileSystemMgr::DestroyInstance();
    }

    // This reads the raster made last, so after CreateTexture the same coordinates look at the new
    // texture.
    uint32_t Pixel(uint32_t x, uint32_t y) const { return m_rasters.last->At(x, y); }

    QNTest::TempDir m_root;
    CFakeRasterFactory m_rasters;
    EVid::IVideo* m_video = nullptr;
    EVid::CVideoCollectionRW* m_collection = nullptr;
};

TEST_F(VideoCollectionTest, TexturesAreAtLeastSixteenExactBelow257ElsePowersOfTwo) {
    // One side above 256 sends both sides to powers of two: 300 x 200 becomes 512 x 256. With both
    // sides at 256 or less the size is kept, apart from the minimum of 16, so 10 x 10 becomes 16 x
    // 16. The last number is how often the factory may be asked; the size is settled before the
    // first request.
    const struct {
        uint32_t width, height, madeWidth, madeHeight;
        size_t asks;
    } cases[] = {{10, 10, 16, 16, 1}, {300, 200, 512, 256, 1}, {256, 100, 256, 100, 1}, {257, 16, 512, 16, 1}};
    for (const auto& c : cases) {
        // The list is emptied so that the count covers this texture alone.
        m_rasters.asked.clear();
        m_collection->CreateTexture(c.width, c.height);
        uint32_t width = 0;
        uint32_t height = 0;
        m_collection->GetTextureSize(width, height);
        EXPECT_EQ(width, c.madeWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.madeHeight) << c.width << " x " << c.height;
        EXPECT_EQ(m_rasters.asked.size(), c.asks) << c.width << " x " << c.height;
        EXPECT_EQ(Pixel(3, 3), 0xFF000000u) << "a new texture is cleared";
    }
    // A refused exact size goes on to the powers of two.
    m_rasters.accepts = MediaTest::PowerOfTwoOnly;
    // 100 x 60 is below the limit and asked for as it is; after the refusal the sides go up to 128
    // and 64.
    m_collection->CreateTexture(100, 60);
    uint32_t width = 0;
    uint32_t height = 0;
    m_collection->GetTextureSize(width, height);
    EXPECT_EQ(width, 128u);
    EXPECT_EQ(height, 64u);
    // A side of zero leaves no texture, and the size reads 0 x 0 instead of that of the texture
    // before.
    m_collection->CreateTexture(0, 10);
    m_collection->GetTextureSize(width, height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

TEST_F(VideoCollectionTest, AddVideoLoadsOnceAndRefusesWhatItCannotOpen) {
    const uint32_t id = m_collection->AddVideo("videos\\Loop320.vid");
    // Zero is the answer for a video that was not loaded, so a valid id differs from it.
    EXPECT_NE(id, 0u);
    // Gone from the disk, the video is still known by its name in any case.
    std::filesystem::remove(m_root.Path() / "videos" / "Loop320.vid");
    EXPECT_EQ(m_collection->AddVideo("VIDEOS\\loop320.vid"), id);
    EXPECT_EQ(m_collection->AddVideo(""), 0u);
    EXPECT_EQ(m_collection->AddVideo(nullptr), 0u);
    EXPECT_EQ(m_collection->AddVideo("videos\\Junk.vid"), 0u);
    EXPECT_EQ(m_collection->AddVideo("videos\\Missing.vid"), 0u);
    EXPECT_NE(m_collection->AddVideo("videos\\OneFrame.vid"), id);
}

TEST_F(VideoCollectionTest, AWideVideoShowsItsTopLeftInASmallerTexture) {
    ASSERT_NE(m_collection->AddVideo("videos\\Loop320.vid"), 0u);
    // The texture is narrower than the 320 x 240 video but higher. The picture is cut, not scaled:
    // texture column 255 must have the colour of picture column 255, and row 240 is the first one
    // below the picture.
    m_collection->CreateTexture(256, 256);
    m_collection->Play("videos\\Loop320.vid", true);
    uint32_t width = 0;
    uint32_t height = 0;
    m_collection->GetVideoSize(width, height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    EXPECT_TRUE(Near(Pixel(10, 100), QnVideoClips::PictureColour(0, 10, 320)));
    EXPECT_TRUE(Near(Pixel(255, 239), QnVideoClips::PictureColour(0, 255, 320)));
    EXPECT_EQ(Pixel(10, 240), 0xFF000000u) << "rows below the picture stay black";
}

TEST_F(VideoCollectionTest, AVideoNotLoopedKeepsItsLastPictureThenNoneIsCurrent) {
    ASSERT_NE(m_collection->AddVideo("videos\\EnglishOnly.vid"), 0u);
    m_collection->CreateTexture(160, 120);
    m_collection->Play("videos\\EnglishOnly.vid", false);
    const uint32_t frames = 10;
    // The limit only keeps a failing test from running forever; the loop normally ends when no
    // video is current.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_collection->Current() != 0 && std::chrono::steady_clock::now() < until) {
        m_collection->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(m_collection->Current(), 0u);
    // Pictures count from 0, so the last of the ten is number 9.
    EXPECT_TRUE(Near(Pixel(10, 60), QnVideoClips::PictureColour(frames - 1, 10, 160)));
    // Stop blackens the texture only while a video is current. Here the video ended by itself, so
    // its last picture has to stay.
    m_collection->Stop();
    EXPECT_TRUE(Near(Pixel(10, 60), QnVideoClips::PictureColour(frames - 1, 10, 160)))
        << "Stop with no current video leaves the texture";
}

TEST_F(VideoCollectionTest, ALoopedVideoGoesOnFromItsStart) {
    ASSERT_NE(m_collection->AddVideo("videos\\EnglishOnly.vid"), 0u);
    m_collection->CreateTexture(160, 120);
    m_collection->Play("videos\\EnglishOnly.vid", true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    bool sawFirstAgain = false;
    bool sawLast = false;
    while (std::chrono::steady_clock::now() < until && !sawFirstAgain) {
        m_collection->Update();
        // The first picture is already shown when the loop begins, so seeing it proves nothing. It
        // counts only once the last picture, number 9, has been seen before it.
        sawLast = sawLast || Near(Pixel(10, 60), QnVideoClips::PictureColour(9, 10, 160));
        sawFirstAgain = sawLast && Near(Pixel(10, 60), QnVideoClips::PictureColour(0, 10, 160));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sawFirstAgain);
    EXPECT_NE(m_collection->Current(), 0u);
}

TEST_F(VideoCollectionTest, PlayOfAnUnknownNameAfterAPlayingVideoLeavesABlackTexture) {
    ASSERT_NE(m_collection->AddVideo("videos\\Loop320.vid"), 0u);
    m_collection->CreateTexture(320, 240);
    m_collection->Play("videos\\Loop320.vid", true);
    // No Update was called, so this picture comes from Play itself.
    EXPECT_NE(Pixel(10, 10), 0xFF000000u);
    // A name that was not added still ends the playing video: none is current afterwards and the
    // whole texture is cleared.
    m_collection->Play("videos\\Unknown.vid", true);
    EXPECT_EQ(m_collection->Current(), 0u);
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
    EXPECT_EQ(Pixel(319, 239), 0xFF000000u);
    // Starting from 1 shows that GetVideoSize really writes the zeros.
    uint32_t width = 1;
    uint32_t height = 1;
    m_collection->GetVideoSize(width, height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    // Stop after playing clears as well.
    m_collection->Play("videos\\Loop320.vid", false);
    m_collection->Stop();
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
}

TEST_F(VideoCollectionTest, WithoutAnEngineThereIsNoTexture) {
    // No raster factory is given and no engine runs, so CreateTexture has nothing to make a
    // texture from and must leave none.
    EVid::IVideo* video = EVid::CVideo::Create(nullptr);
    EVid::IVideoCollectionRW* collection = video->CreateCollection();
    collection->CreateTexture(64, 64);
    uint32_t width = 1;
    uint32_t height = 1;
    collection->GetTextureSize(width, height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(collection->GetTexture(), nullptr);
    collection->Release();
    video->Release();
}

}  // namespace

namespace {

// The GUI's video widget over a host of 64 x 48 units, its video object on
// fake rasters.
TEST_F(VideoCollectionTest, TheVideoWidgetPlaysIntoATextureOfItsHostsSize) {
    EXPECT_NE(QN::GetClassFactory()->GetIdentifierByName("EGUIX::CVideoPlaybackCustomWidget"), 0u);
    // The manager has to exist before the host registers, and the inner block makes the widgets
    // die before Destroy is called.
    EGUIX::CWidgetManager::Create();
    {
        EGUIX::CStaticWidget host;
        host.SetRectangle({0, 0, 64, 48});
        const uint32_t hostId = EGUIX::CWidgetManager::GetInstance()->GetOrCreateID("Video");
        host.SetID(hostId);
        ASSERT_TRUE(host.RegisterInManager());
        EGUIX::CVideoPlaybackCustomWidget widget;
        // The widget knows its host only by this id, so the host must be registered under it
        // before the first update.
        widget.SetWidgetID(hostId);
        widget.SetVideo(EVid::CVideo::Create(nullptr, &m_rasters));
        EGUIX::CCustomWidget frame;
        const EGUIX::CEventUpdateTime update(1.0f);
        // After this first update the collection exists, with a texture of the host's 64 x 48
        // units.
        EXPECT_FALSE(widget.HandleEvent(frame, update, update)) << "updates are never consumed";
        ASSERT_NE(widget.GetCollection(), nullptr);
        uint32_t width = 0, height = 0;
        widget.GetCollection()->GetTextureSize(width, height);
        EXPECT_EQ(width, 64u);
        EXPECT_EQ(height, 48u);

        widget.Start("videos\\Junk.vid", 0);
        widget.GetCollection()->GetVideoSize(width, height);
        EXPECT_EQ(width, 0u) << "a video that cannot be opened leaves none current";
        // A script's path that leaves the mounts opens nothing, even where it leads back to a video.
        for (const char* outside :
             {"..\\x", "videos\\..\\videos\\Loop320.vid", "\\videos\\Loop320.vid", "C:videos\\Loop320.vid"}) {
            widget.Start(outside, 1);
            // The update follows so that a video put off by Start until the next update would show
            // up in the size as well.
            widget.HandleEvent(frame, update, update);
            widget.GetCollection()->GetVideoSize(width, height);
            EXPECT_EQ(width, 0u) << outside;
        }
        widget.Start("videos\\Loop320.vid", 1);
        widget.HandleEvent(frame, update, update);
        widget.GetCollection()->GetVideoSize(width, height);
        EXPECT_EQ(width, 320u);
        EXPECT_EQ(height, 240u);
        widget.Stop();
        widget.GetCollection()->GetVideoSize(width, height);
        EXPECT_EQ(width, 0u);
        // The host is a local object, so it is taken out of the manager before it is destroyed.
        // Its own id is cleared first, which is why Unregister is given the id it was registered
        // under.
        host.SetID(0);
        EGUIX::CWidgetManager::GetInstance()->Unregister(&host, hostId);
    }
    EGUIX::CWidgetManager::Destroy();
}

}  // namespace
