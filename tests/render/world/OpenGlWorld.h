#pragma once

#include "render/core/RwTypes.h"
#include "support/Image.h"

#include <cstdint>

struct RwCamera;
struct RwFrame;
struct RwTexture;
struct RpGeometry;
struct RpMaterial;

namespace WorldTest {

// The engine on the Direct3D 9 driver over the OpenGL back end (Mesa through
// EGL), with the world plug-in attached, rendering into a window of the
// window layer; shut down again when the fixture goes.
class OpenGlEngine {
public:
    OpenGlEngine();
    ~OpenGlEngine();
    OpenGlEngine(const OpenGlEngine&) = delete;
    OpenGlEngine& operator=(const OpenGlEngine&) = delete;

    // False when the engine could not start (no OpenGL 4.5 through EGL).
    bool Start(int32_t width, int32_t height, uint32_t arenaSize);
    // The frame last shown.
    QNTest::Image PresentedFrame();
    // Draw calls (indexed or not) the device logged since the last call.
    uint64_t TakeDrawCount();

private:
    void* m_window = nullptr;
};

// A 4 x 4 checkered texture of two colours (ARGB), sampled nearest, wrapped.
RwTexture* Checker(uint32_t even, uint32_t odd);

// A camera on a new frame drawing into a frame buffer and z buffer of
// width x height, view window 0.5 x 0.375, near plane at 0.5.
RwCamera* CreateSceneCamera(int32_t width, int32_t height);
// Destroys the camera, its buffers and its frame.
void DestroySceneCamera(RwCamera* camera);

// A cube around its origin with the given half side and bounding radius in
// the format, four vertices a face, all in `material`.
RpGeometry* CreateCube(uint32_t format, float halfSide, float boundingRadius, RpMaterial* material);

}  // namespace WorldTest
