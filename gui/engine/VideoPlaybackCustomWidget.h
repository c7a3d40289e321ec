#pragma once

#include "core/Object.h"
#include "gui/engine/CustomWidgetControls.h"
#include "gui/engine/ICustomWidget.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace EVid {
class IVideo;
class IVideoCollectionRW;
}

namespace EGUIX {

// A GUI widget that plays a video into its rectangle. The video object and a
// collection with a texture of the widget's size are made on first need
// (frame update or Start) and live until the widget goes; every frame update
// shows the next due frame. A video that cannot be opened leaves nothing to draw.
class CVideoPlaybackCustomWidget final : public QN::IObject, public ICustomWidget, public IVideoPlaybackControl {
public:
    static constexpr uint32_t ClassId = 0x687793A6;

    CVideoPlaybackCustomWidget() = default;
    CVideoPlaybackCustomWidget(const CVideoPlaybackCustomWidget&) = delete;
    CVideoPlaybackCustomWidget& operator=(const CVideoPlaybackCustomWidget&) = delete;
    ~CVideoPlaybackCustomWidget() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void Render(CCustomWidget& widget, const CRectangle& absolute) override;
    bool HandleEvent(CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    // Plays a file of the data; a path with a drive, a root or ".." is refused (logged).
    void Start(const char* file, int32_t flag) override;
    void Stop() override;

    // Takes a video object to use instead of the default one; only before
    // the first need (tests hand one over fake rasters).
    void SetVideo(EVid::IVideo* video);
    EVid::IVideoCollectionRW* GetCollection() const { return m_collection; }

    static const QN::CFieldInfo* GetFieldTable();

private:
    bool MakeCollection();

    EVid::IVideo* m_video = nullptr;
    EVid::IVideoCollectionRW* m_collection = nullptr;
};

}  // namespace EGUIX
