/*
 * Plays one video over the whole screen and returns when it is over or stopped. Play runs a loop
 * on the calling thread: decode a frame, copy it into the raster, draw it as a quad with the
 * subtitle of that moment, show it, then wait until the next frame is due. The video library sets
 * the pace, and the message pump is asked during the waits. The object owns the file handle, the
 * video and the raster, and closes them when released.
 */
#include "media/VideoPlayback.h"

#include "media/SubTitles.h"
#include "platform/devices/bink/Video.h"
#include "platform/devices/d3d9/Types.h"
#include "platform/os/files/File.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <chrono>
#include <thread>

namespace EVid {

namespace {

constexpr uint32_t CopyFlags = 0x80000005;
constexpr int32_t TriangleStrip = 4;
constexpr intptr_t SmoothShading = 2;

void PrepareStates() {
    // Starts from the engine's defaults and turns depth testing and writing off, so the quad and
    // the subtitles are not hidden by old depth values.
    RwD3D9RestoreDefaultStates();
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ZENABLE, 0);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ZWRITEENABLE, 0);
}

// The raster over the whole camera raster: linear filters, clamped, no blending.
void DrawQuad(RwCamera* camera, RwRaster* raster, float right, float bottom) {
    const float width = static_cast<float>(camera->frameBuffer->width);
    const float height = static_cast<float>(camera->frameBuffer->height);
    const float z = g_rwEngineInstance->device.zBufferNear;
    // A near plane of 0 would divide by zero, so 1 is used. All four corners share the value,
    // which keeps the texture mapping flat.
    const float rhw = camera->nearPlane != 0.0f ? 1.0f / camera->nearPlane : 1.0f;
    // Strip order: bottom left, bottom right, top left, top right. Texture row 0 is the top of the
    // picture, and right and bottom stop the sampling where the picture ends inside a larger
    // raster.
    RwIm2DVertex quad[4] = {
        {0.0f, height, z, rhw, 0xFFFFFFFFu, 0.0f, bottom},
        {width, height, z, rhw, 0xFFFFFFFFu, right, bottom},
        {0.0f, 0.0f, z, rhw, 0xFFFFFFFFu, 0.0f, 0.0f},
        {width, 0.0f, z, rhw, 0xFFFFFFFFu, right, 0.0f},
    };
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_MAGFILTER, D3D9::D3DTEXF_LINEAR);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_MINFILTER, D3D9::D3DTEXF_LINEAR);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_MIPFILTER, D3D9::D3DTEXF_NONE);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSU, D3D9::D3DTADDRESS_CLAMP);
    RwD3D9SetSamplerStateCached(0, D3D9::D3DSAMP_ADDRESSV, D3D9::D3DTADDRESS_CLAMP);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 0);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, 0);
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
    RwRenderStateSet(rwRENDERSTATESHADEMODE, reinterpret_cast<void*>(SmoothShading));
    RwIm2DRenderPrimitive(TriangleStrip, quad, 4);
}

}  // namespace

uint32_t TrackIdOfLanguage(const char* language) {
    uint32_t id = 0;
    for (const char* at = language; at != nullptr && *at != '\0'; ++at) {
        // Null or empty text gives 0. Beyond four characters the first ones are shifted out:
        // "abcde" gives 0x62636465.
        id = (id << 8) | static_cast<uint8_t>(*at);
    }
    return id;
}

CVideoPlaybackRW::CVideoPlaybackRW(CParts parts) : m_parts(std::move(parts)) {}

CVideoPlaybackRW::~CVideoPlaybackRW() {
    // The video is closed before the handle it was opened on.
    m_parts.raster.reset();
    Bink::Close(m_parts.video);
    if (m_parts.handle >= 0) {
        Files::Close(m_parts.handle);
    }
}

void CVideoPlaybackRW::Release() {
    delete this;
}

bool CVideoPlaybackRW::CopyFrame() {
    IVideoRaster* raster = m_parts.raster.get();
    uint32_t pitch = 0;
    uint8_t* pixels = raster->Lock(pitch);
    if (pixels == nullptr) {
        return false;
    }
    // The raster is unlocked whether or not the copy worked; a nonzero result makes Play leave
    // this frame undrawn.
    const int32_t copied = Bink::CopyToBuffer(m_parts.video, pixels, pitch, raster->Height(), 0, 0, CopyFlags);
    raster->Unlock();
    return copied == 0;
}

void CVideoPlaybackRW::DrawFrame(void* window, RwCamera* camera, CSubTitleTrack& track, ISubTitleDrawer* subtitles,
                                 double frameMs) {
    RwRGBA clear{0, 0, 0, 0};
    RwCameraClear(camera, &clear, 1);
    if (RwCameraBeginUpdate(camera) != nullptr) {
        DrawQuad(camera, m_parts.raster->Raster(), m_parts.right, m_parts.bottom);
        // The track must move to this frame's time before Shown is read, and the text is drawn
        // after the quad so that it lies on top.
        track.Update(frameMs);
        if (subtitles != nullptr && !track.Shown().empty()) {
            subtitles->Draw(track.Shown());
        }
        RwCameraEndUpdate(camera);
    }
    RwCameraShowRaster(camera, window, 0);
    // One entry per frame, empty text included, because FramesDrawn is the length of this list.
    m_subTitlesDrawn.push_back(track.Shown());
}

void CVideoPlaybackRW::Play(void* window, RwCamera* camera, const MessagePump& pump, ISubTitleDrawer* subtitles) {
    m_subTitlesDrawn.clear();
    // DrawQuad reads the frame buffer's size without a check of its own and relies on this one.
    if (camera == nullptr || camera->frameBuffer == nullptr || m_parts.video == nullptr) {
        return;
    }
    Bink::HVideo video = m_parts.video;
    PrepareStates();
    CSubTitleTrack track(LoadSubTitleLinks(), m_parts.name);
    const double rate = Bink::FrameRate(video);
    for (;;) {
        // Frame numbers start at 1, so at 25 frames a second frame 1 is at 0 ms and frame 26 at
        // 1000 ms. A frame that fails to decode or copy is not drawn, yet playback goes on.
        if (Bink::DoFrame(video) == 0 && CopyFrame()) {
            // Subtitles follow the picture: the frame's own time, not the clock's.
            DrawFrame(window, camera, track, subtitles, static_cast<double>(Bink::FrameNum(video) - 1) * 1000.0 / rate);
        }
        // Tested before NextFrame, so the video does not run on past its last frame.
        if (Bink::FrameNum(video) >= Bink::Frames(video)) {
            break;
        }
        Bink::NextFrame(video);
        bool stopped = false;
        while (Bink::Wait(video) == 1) {
            if (pump && !pump()) {
                stopped = true;
                break;
            }
            // The frame is not due yet: give the core back meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (stopped) {
            break;
        }
    }
}

}  // namespace EVid
