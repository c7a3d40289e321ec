/*
 * Renders one white quad through the GUI camera on the OpenGL back end and checks the presented
 * frame pixel by pixel. MakeQuad builds the geometry; the test hangs it on an atomic with an
 * untransformed frame, draws it between BeginUpdate and EndUpdate, shows it and counts the lit
 * pixels. The readback has to follow Show, since it takes the presented frame.
 */
#include "DisplayEngine.h"
#include "display/GUICamera.h"
#include "display/GUIScene.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t Width = 256;
constexpr int32_t Height = 128;

// A flat prelit quad from (x0, y0) to (x1, y1) at depth z, in the colour.
RpGeometry* MakeQuad(float x0, float y0, float x1, float y1, float z, RwRGBA colour) {
    RpGeometry* geometry = RpGeometryCreate(4, 2, rpGEOMETRYPOSITIONS | rpGEOMETRYPRELIT);
    if (!geometry)
        return nullptr;
    RpMorphTarget& target = geometry->morphTarget[0];
    target.verts[0] = {x0, y0, z};
    target.verts[1] = {x1, y0, z};
    target.verts[2] = {x1, y1, z};
    target.verts[3] = {x0, y1, z};
    for (int i = 0; i < 4; ++i)
        geometry->preLitLum[i] = colour;
    geometry->triangles[0] = {{0, 1, 2}, -1};
    geometry->triangles[1] = {{0, 2, 3}, -1};
    RpMaterial* material = MaterialCreate();
    for (int i = 0; i < 2; ++i)
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], material);
    // The triangles hold their own references to the material, so this gives up only the
    // creator's; the material then goes with the geometry.
    RpMaterialDestroy(material);
    // The radius is width plus height, 20 for a 10 x 10 quad whose half diagonal is about 7.1, so
    // the sphere encloses the quad with room to spare.
    target.boundingSphere = {{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z}, x1 - x0 + y1 - y0};
    if (!RpGeometryUnlock(geometry)) {
        RpGeometryDestroy(geometry);
        return nullptr;
    }
    return geometry;
}

// A quad model in the GUI scene at pixel (100, 50): the GUI camera lays its
// world out in screen pixels, so the quad covers exactly those pixels.
TEST(GuiSceneOpenGl, AQuadAtAPixelCoversExactlyThePixelsTheGuiCameraGives) {
    DisplayTest::CDisplayEngine engine(D3D9::BackEnd::OpenGL, Width, Height);
    ASSERT_TRUE(engine.Start()) << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    ED::CGUIScene scene(Width, Height, 32);
    ED::CGUICamera& camera = *scene.GetCamera();
    ASSERT_NE(camera.GetEngineCamera(), nullptr);
    camera.SetClearColor(0x000000FF);
    RpGeometry* geometry = MakeQuad(100.0f, 50.0f, 110.0f, 60.0f, 500.0f, RwRGBA{255, 255, 255, 255});
    ASSERT_NE(geometry, nullptr);
    RpAtomic* atomic = AtomicCreate();
    RwFrame* frame = RwFrameCreate();
    RpAtomicSetFrame(atomic, frame);
    AtomicSetGeometry(atomic, geometry, 0);
    // The atomic keeps its own reference, so the geometry lives until the atomic is destroyed.
    RpGeometryDestroy(geometry);
    RwFrameSyncDirty();

    camera.Clear();
    ASSERT_TRUE(camera.BeginUpdate());
    RwD3D9SetRenderStateCached(D3D9::D3DRS_CULLMODE, D3D9::D3DCULL_NONE);
    RpAtomicDefaultRender(atomic);
    camera.EndUpdate();
    camera.Show(engine.Window());

    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(engine.Device().ReadPresentedFrame(rgba, width, height));
    ASSERT_EQ(width, uint32_t(Width));
    ASSERT_EQ(height, uint32_t(Height));
    int wrong = 0, covered = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool inside = x >= 100 && x < 110 && y >= 50 && y < 60;
            const bool lit = rgba[(y * width + x) * 4] > 128;
            covered += lit;
            // The short circuit makes wrong count just the mismatching pixels; the first five are
            // reported and the rest are still counted.
            if (lit != inside && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << (lit ? "lit" : "clear");
        }
    }
    EXPECT_EQ(covered, 100);
    EXPECT_EQ(wrong, 0);

    RpAtomicSetFrame(atomic, nullptr);
    RpAtomicDestroy(atomic);
    RwFrameDestroy(frame);
}

}  // namespace
