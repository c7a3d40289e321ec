#pragma once

#include "media/VideoInterfaces.h"
#include "platform/devices/mss/SoundLibrary.h"

namespace EVid {

// The video object: makes full-screen playbacks and GUI collections. Holds
// no state of its own beyond the raster factory it hands on.
class CVideo final : public IVideo {
public:
    // Hands the video library the audio driver (0: videos play silent), then
    // makes the object. Rasters come from the rendering extension's engine
    // unless a factory is given (it must outlive the object and what it makes).
    static IVideo* Create(Mss::HDigitalDriver driver, IVideoRasterFactory* rasters = nullptr);

    void Release() override;
    IVideoPlaybackRW* CreatePlayback(const char* language, const char* path) override;
    IVideoCollectionRW* CreateCollection() override;

private:
    explicit CVideo(IVideoRasterFactory& rasters) : m_rasters(rasters) {}
    ~CVideo() override = default;

    IVideoRasterFactory& m_rasters;
};

}  // namespace EVid
