#pragma once

#include "media/VideoInterfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace Bink {
struct CVideo;
}

namespace EVid {

class CSubTitleTrack;

// Wanted sound-track id of a language text: each character a byte, the first most significant ("de" is 0x6465).
uint32_t TrackIdOfLanguage(const char* language);

// A full-screen video: its open file handle, the video, the frame raster,
// the picture's right and bottom texture coordinates inside the raster, the
// video's file name without folder and extension, and the language.
class CVideoPlaybackRW final : public IVideoPlaybackRW {
public:
    struct CParts {
        int handle = -1;
        Bink::CVideo* video = nullptr;
        std::unique_ptr<IVideoRaster> raster;
        float right = 1.0f;
        float bottom = 1.0f;
        std::string name;
        std::string language;
    };

    explicit CVideoPlaybackRW(CParts parts);
    ~CVideoPlaybackRW() override;
    CVideoPlaybackRW(const CVideoPlaybackRW&) = delete;
    CVideoPlaybackRW& operator=(const CVideoPlaybackRW&) = delete;

    void Release() override;
    void Play(void* window, RwCamera* camera, const MessagePump& pump, ISubTitleDrawer* subtitles) override;

    // For tests: the raster, the coordinates, and the frames drawn by the
    // last Play with the subtitle each showed (empty for none).
    IVideoRaster* Raster() const { return m_parts.raster.get(); }
    float Right() const { return m_parts.right; }
    float Bottom() const { return m_parts.bottom; }
    uint32_t FramesDrawn() const { return static_cast<uint32_t>(m_subTitlesDrawn.size()); }
    const std::vector<std::string>& SubTitlesDrawn() const { return m_subTitlesDrawn; }
    Bink::CVideo* Video() const { return m_parts.video; }

private:
    bool CopyFrame();
    void DrawFrame(void* window, RwCamera* camera, CSubTitleTrack& track, ISubTitleDrawer* subtitles, double frameMs);

    CParts m_parts;
    std::vector<std::string> m_subTitlesDrawn;
};

}  // namespace EVid
