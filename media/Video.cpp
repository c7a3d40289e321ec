/*
 * Entry point of the video player: creates playbacks of video files and collections that share its
 * raster factory. A playback is put together in steps, each needing the one before: the file is
 * opened as an OS handle, the video is opened on that handle with a sound track chosen by
 * language, and a raster is made for its picture. When a step fails, what was opened so far is
 * closed again and the caller gets null, with a line in the log. On success handle, video and
 * raster pass to the playback object, whose destructor closes them.
 */
#include "media/Video.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "media/VideoCollection.h"
#include "media/VideoPlayback.h"
#include "media/VideoRasterFactory.h"
#include "media/VideoTexture.h"
#include "platform/devices/bink/Video.h"
#include "platform/os/files/File.h"

#include <string>

namespace EVid {

namespace {

constexpr uint32_t FormatA8R8G8B8 = 21;

// An OS handle at the first byte of the file's data and its size; -1 when there is none.
int OpenHandle(const char* path, uint32_t& size) {
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
    Files::Handle handle = Files::InvalidHandle;
    size = 0;
    // A false answer and a CException both end as -1, so CreatePlayback has a single failure value
    // to check.
    try {
        if (files == nullptr || !files->GetFileHandle(path, handle, size)) {
            return -1;
        }
    } catch (const QN::CException&) {
        return -1;
    }
    return handle;
}

Bink::HVideo OpenOn(int handle, uint32_t size, const Bink::CSoundChoice& sound) {
    return handle >= 0 ? Bink::OpenHandle(handle, size, sound) : nullptr;
}

// The file name without folder and extension.
std::string BareName(const char* path) {
    // Both slash kinds separate folders and just the last extension goes: "a/b\intro.x.bik" gives
    // "intro.x".
    std::string name = path;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

// A raster of the video's size, else of the next powers of two; null when neither is made.
std::unique_ptr<IVideoRaster> MakeRaster(IVideoRasterFactory& rasters, uint32_t width, uint32_t height) {
    std::unique_ptr<IVideoRaster> raster(rasters.CreateRaster());
    if (!raster) {
        return nullptr;
    }
    if (raster->Create(width, height, FormatA8R8G8B8)) {
        return raster;
    }
    const uint32_t wide = NextPowerOfTwo(width);
    const uint32_t high = NextPowerOfTwo(height);
    // NextPowerOfTwo answers 0 when no 32-bit power is large enough. A refused 640 x 480 is tried
    // again as 1024 x 512.
    if (wide != 0 && high != 0 && raster->Create(wide, high, FormatA8R8G8B8)) {
        return raster;
    }
    return nullptr;
}

}  // namespace

IVideo* CVideo::Create(Mss::HDigitalDriver driver, IVideoRasterFactory* rasters) {
    Bink::SetSoundSystem(driver);
    return new CVideo(rasters != nullptr ? *rasters : EngineRasterFactory());
}

void CVideo::Release() {
    delete this;
}

IVideoPlaybackRW* CVideo::CreatePlayback(const char* language, const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return nullptr;
    }
    uint32_t size = 0;
    int handle = OpenHandle(path, size);
    if (handle < 0) {
        QN::Log("The video \"%.200s\" is not found.\n", path);
        return nullptr;
    }
    const uint32_t wanted = TrackIdOfLanguage(language);
    Bink::HVideo video = OpenOn(handle, size, {Bink::CSoundChoice::Track, wanted});
    if (video != nullptr && Bink::NumTracks(video) == 1 && Bink::TrackID(video, 0) != wanted) {
        // The one track plays whatever its language; an untagged one is not played.
        const uint32_t only = Bink::TrackID(video, 0);
        // The track is chosen when a video is opened, so another choice means opening again. The
        // video goes before the handle it was opened on, and a fresh handle stands at the first
        // byte of the data once more.
        Bink::Close(video);
        Files::Close(handle);
        handle = OpenHandle(path, size);
        Bink::CSoundChoice sound;
        if (only != 0) {
            sound = {Bink::CSoundChoice::Track, only};
        }
        video = OpenOn(handle, size, sound);
    }
    std::unique_ptr<IVideoRaster> raster;
    if (video != nullptr && Bink::Width(video) != 0 && Bink::Height(video) != 0) {
        raster = MakeRaster(m_rasters, Bink::Width(video), Bink::Height(video));
    }
    if (!raster) {
        QN::Log("The video \"%.200s\" cannot be played.\n", path);
        Bink::Close(video);
        // The handle is -1 here when the second opening of the file failed.
        if (handle >= 0) {
            Files::Close(handle);
        }
        return nullptr;
    }
    CVideoPlaybackRW::CParts parts;
    parts.handle = handle;
    parts.video = video;
    // A raster rounded up is filled only in its top left part: 640 x 480 in 1024 x 512 gives right
    // 0.625 and bottom 0.9375. An exact raster gives 1 for both. Both sizes must be read before
    // the raster is moved into the parts.
    parts.right = static_cast<float>(Bink::Width(video)) / static_cast<float>(raster->Width());
    parts.bottom = static_cast<float>(Bink::Height(video)) / static_cast<float>(raster->Height());
    parts.raster = std::move(raster);
    parts.name = BareName(path);
    parts.language = language != nullptr ? language : "";
    return new CVideoPlaybackRW(std::move(parts));
}

IVideoCollectionRW* CVideo::CreateCollection() {
    return new CVideoCollectionRW(m_rasters);
}

}  // namespace EVid
