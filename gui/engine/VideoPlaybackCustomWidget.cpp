/*
 * Plays a video into a widget by making a video object and its collection on demand, advancing the
 * collection on each time update and drawing its texture. Start and HandleEvent both go through
 * MakeCollection, while Stop and Render use only what already exists. The widget owns a reference
 * to both objects and gives them up in its destructor.
 */
#include "gui/engine/VideoPlaybackCustomWidget.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "gui/engine/BaseWidget.h"
#include "gui/engine/Color.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/WidgetManager.h"
#include "media/Video.h"
#include "platform/devices/d3d9/Types.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <algorithm>

namespace EGUIX {

CVideoPlaybackCustomWidget::~CVideoPlaybackCustomWidget() {
    // The collection was created by the video, so it is released first.
    if (m_collection)
        m_collection->Release();
    if (m_video)
        m_video->Release();
}

void* CVideoPlaybackCustomWidget::CastToIdentifier(uint32_t interfaceId) {
    // Each interface is a separate base with its own address, so the pointer is converted to the
    // requested one before it becomes void*.
    if (interfaceId == ICustomWidget::InterfaceId)
        return static_cast<ICustomWidget*>(this);
    if (interfaceId == IVideoPlaybackControl::InterfaceId)
        return static_cast<IVideoPlaybackControl*>(this);
    return nullptr;
}

void CVideoPlaybackCustomWidget::SetVideo(EVid::IVideo* video) {
    // The widget takes over the caller's reference even when it refuses the video, which is why it
    // is released here. Swapping it later would leave the collection tied to another video object.
    if (m_video || m_collection) {
        if (video)
            video->Release();
        return;
    }
    m_video = video;
}

bool CVideoPlaybackCustomWidget::MakeCollection() {
    // Later calls end here once a collection exists. After a failure the video object is kept if
    // it was made, and the next call tries again for what is still lacking.
    if (m_collection)
        return true;
    if (!m_video)
        m_video = EVid::CVideo::Create(nullptr);
    m_collection = m_video ? m_video->CreateCollection() : nullptr;
    if (!m_collection)
        return false;
    CWidgetManager* manager = CWidgetManager::GetInstance();
    const CBaseWidget* host = manager ? manager->GetWidget(GetWidgetID()) : nullptr;
    // Negative sizes become 0 first, because converting a negative float to unsigned is undefined.
    // Fractions are dropped, so a width of 320.7 gives 320. The size is taken once, when the
    // collection is made.
    if (host)
        m_collection->CreateTexture(static_cast<uint32_t>(std::max(0.0f, host->GetRectangle().w)),
                                    static_cast<uint32_t>(std::max(0.0f, host->GetRectangle().h)));
    return true;
}

void CVideoPlaybackCustomWidget::Start(const char* file, int32_t flag) {
    if (!file)
        return;
    // Scripts name the file: only data paths inside the mounts.
    if (!QN::IsRelativeDataPath(file)) {
        // The precision in the format limits the logged name to 200 characters, however long the
        // script's string is.
        QN::Log("StartVideoPlayback: \"%.200s\" is no path within the data.\n", file);
        return;
    }
    if (!MakeCollection())
        return;
    // The file is added before it is played, as Play refers to it by the same name.
    m_collection->AddVideo(file);
    m_collection->Play(file, flag != 0);
}

void CVideoPlaybackCustomWidget::Stop() {
    if (m_collection)
        m_collection->Stop();
}

bool CVideoPlaybackCustomWidget::HandleEvent(CCustomWidget&, const QN::CEvent& event, const QN::CEvent&) {
    // The event type is tested first, so other events do not create the collection. The result is
    // false for every event, including the ones used here.
    if (event.GetEventType() == EventUpdateTime && MakeCollection())
        m_collection->Update();
    return false;
}

void CVideoPlaybackCustomWidget::Render(CCustomWidget&, const CRectangle& absolute) {
    CRenderer* renderer = GetRenderer();
    if (!m_collection || !renderer)
        return;
    uint32_t textureWidth = 0, textureHeight = 0, videoWidth = 0, videoHeight = 0;
    m_collection->GetTextureSize(textureWidth, textureHeight);
    m_collection->GetVideoSize(videoWidth, videoHeight);
    // Leaves before the divisions below could divide by zero.
    if (textureWidth == 0 || textureHeight == 0 || videoWidth == 0 || videoHeight == 0)
        return;
    // Only the part of the texture that the video fills is drawn: 640 x 480 in a 1024 x 512
    // texture gives 0.625 by 0.9375. A video larger than its texture is held at 1.
    const CRectangle coordinates(0.0f, 0.0f, std::min(1.0f, float(videoWidth) / float(textureWidth)),
                                 std::min(1.0f, float(videoHeight) / float(textureHeight)));
    // Alpha test and blending are switched off so that the frame is drawn opaque whatever its
    // alpha holds. The old values are put back afterwards because later drawing shares these
    // states.
    uint32_t alphaTest = 0, alphaBlend = 0;
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, &alphaTest);
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, &alphaBlend);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, 0);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 0);
    renderer->RenderTexture(m_collection->GetTexture(), coordinates, CColor{}, true, absolute);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, alphaTest);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, alphaBlend);
}

const QN::CFieldInfo* CVideoPlaybackCustomWidget::GetFieldTable() {
    // The table holds just the end mark, as the widget has no fields to save.
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

QN_REGISTER_CLASS(EGUIX::CVideoPlaybackCustomWidget);

}  // namespace EGUIX
