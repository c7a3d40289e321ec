#include "OpenGlScene.h"

#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "tests/render/CameraTeardown.h"
#include "tests/render/SceneParts.h"

#include <cstring>

namespace RenderTest {

RwTexture* Checker(uint32_t format, uint32_t even, uint32_t odd) {
    RwRaster* raster = RwRasterCreate(4, 4, 32, int32_t(rwRASTERTYPETEXTURE | format));
    if (!raster)
        return nullptr;
    uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
    for (int32_t y = 0; bits && y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint32_t texel = (x + y) % 2 ? odd : even;
            std::memcpy(bits + y * raster->stride + 4 * x, &texel, 4);
        }
    RwRasterUnlock(raster);
    RwTexture* texture = RwTextureCreate(raster);
    texture->filterAddressing = 0x1101;  // nearest, wrapped
    return texture;
}

RwCamera* CreateSceneCamera(int32_t width, int32_t height, RwFrame*& frame) {
    RwCamera* camera = QNTest::CreateCameraWithBuffers(width, height);
    frame = camera ? RwCameraGetFrame(camera) : nullptr;
    return camera;
}

void DestroySceneCamera(RwCamera* camera) {
    QNTest::DestroyCameraAndBuffers(camera);
}

RpGeometry* CreateCube(uint32_t format, float halfSide, float boundingRadius, RpMaterial* material) {
    return QNTest::CreateCube(format, halfSide, boundingRadius, material);
}

}  // namespace RenderTest
