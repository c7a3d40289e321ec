/*
 * Maps 2D coordinates into the space of the current camera and answers questions about pixel size
 * in 2D units. All state sits in one global struct. Changes to the transformation, layer depth or
 * camera only mark the cached results stale; ValidateDevice rebuilds the matrix and its inverse
 * when a getter next needs them. The getters therefore go through ValidateDevice before they read
 * a cached matrix.
 */
#include "render/world/toolkit2d/Rt2DDevice.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwRaster.h"

namespace {

struct DeviceState {
    RwCamera* camera = nullptr;
    float viewX = 0;   // twice the view window's x
    float viewY = 0;   // twice the view window's y
    float width = 0;   // of the frame-buffer raster
    float height = 0;
    float layerDepth = 1.0f;
    // Slots above the base are created on first push and kept after a pop, so non-null slots can
    // lie above top.
    RwMatrix* stack[Rt2DTransformStackSize] = {};
    int32_t top = 0;
    RwMatrix base{};
    RwMatrix device{};
    RwMatrix inverse{};
    bool deviceValid = false;
    RwMatrix result{};
    float tolerance = 0;
    bool toleranceValid = false;
    float halfPixel = 0.5f;
    int32_t maxSubdivision = 7;
    uint16_t stripIndices[Rt2DVertexBufferSize] = {};
};

DeviceState g_device;

// Must follow each change to an input of the device matrix, or the getters go on answering from
// the old one.
void Invalidate() {
    g_device.deviceValid = false;
    g_device.toleranceValid = false;
}

// Null before the device is opened, after it is closed, or when the base matrix could not be
// created; callers have to check.
RwMatrix* Current() {
    return g_device.stack[g_device.top];
}

// 1 for a parallel camera, else the layer depth.
float ProjectionDepth() {
    return g_device.camera->projectionType == RwCameraParallel ? 1.0f : g_device.layerDepth;
}

// Takes the camera's raster size and view window; false when they are what the device holds.
bool TakeCameraView(const RwCamera* camera) {
    const RwRaster* raster = camera->frameBuffer;
    const float width = float(raster->width), height = float(raster->height);
    const float viewX = 2.0f * camera->viewWindow.x, viewY = 2.0f * camera->viewWindow.y;
    if (width == g_device.width && height == g_device.height && viewX == g_device.viewX && viewY == g_device.viewY)
        return false;
    g_device.width = width;
    g_device.height = height;
    g_device.viewX = viewX;
    g_device.viewY = viewY;
    return true;
}

// Makes the device matrix and its inverse valid; false without a camera.
bool ValidateDevice() {
    if (!g_device.camera || !Current())
        return false;
    // A device reset to a resized window changes the camera's raster under the device.
    if (g_device.camera->frameBuffer && TakeCameraView(g_device.camera))
        Invalidate();
    if (g_device.deviceValid)
        return true;
    const float d = ProjectionDepth();
    // The view is one unit high, as the GUI places its texts, also in a view
    // higher than wide (a window resized so), where the shorter side is the width.
    const float m = g_device.viewY;
    RwMatrix& device = g_device.device;
    // Steps after this one are appended, so they act on points the current transformation has
    // already moved. The corner shift comes last so that the scales do not affect it.
    RwMatrixMultiply(&device, Current(), &g_device.base);
    const RwV3d depth{d, d, 1.0f};
    RwMatrixScale(&device, &depth, RwCombinePostConcat);
    // Camera x grows to the left, hence the negative x scale. With viewX 1.6, viewY 1, depth 1 and
    // an identity transformation, (0, 0) lands on (0.8, -0.5), the bottom-left corner, and (1.6,
    // 1) on (-0.8, 0.5), the top-right.
    const RwV3d unit{-m, m, 1.0f};
    RwMatrixScale(&device, &unit, RwCombinePostConcat);
    const RwV3d corner{0.5f * d * g_device.viewX, -(0.5f * d * g_device.viewY), 0.0f};
    RwMatrixTranslate(&device, &corner, RwCombinePostConcat);
    RwMatrixInvert(&g_device.inverse, &device);
    g_device.deviceValid = true;
    return true;
}

}  // namespace

RwBool Rt2DDeviceSetCamera(RwCamera* camera) {
    if (!camera) {
        g_device.camera = nullptr;
        return 0;
    }
    const RwRaster* raster = camera->frameBuffer;
    if (!raster)
        return 0;
    // The answer can be ignored: the cache is dropped in any case, since another camera may differ
    // in projection while its size and view window match.
    TakeCameraView(camera);
    g_device.camera = camera;
    Invalidate();
    return 1;
}

RwCamera* Rt2DDeviceGetCamera() {
    return g_device.camera;
}

RwBool Rt2DDeviceSetLayerDepth(float depth) {
    // The negated test also refuses a NaN.
    if (!(depth > 0.0f))
        return 0;
    g_device.layerDepth = depth;
    Invalidate();
    return 1;
}

float Rt2DDeviceGetLayerDepth() {
    return g_device.layerDepth;
}

RwBool Engine2DIdentity() {
    if (Current())
        RwMatrixSetIdentity(Current());
    Invalidate();
    return 1;
}

RwBool Engine2DPushTransform() {
    // Level 31 is the last, so 31 pushes fit above the base level.
    if (g_device.top >= Rt2DTransformStackSize - 1 || !Current())
        return 0;
    RwMatrix*& slot = g_device.stack[g_device.top + 1];
    // A matrix left by an earlier pop is reused. If a new one cannot be created, top has not moved
    // and the current transformation is unchanged.
    if (!slot && !(slot = RwMatrixCreate()))
        return 0;
    *slot = *Current();
    // No Invalidate is needed: the new top is a copy of the old one, so the cached matrix still
    // holds.
    ++g_device.top;
    return 1;
}

RwBool Engine2DPopTransform() {
    if (g_device.top == 0)
        return 0;
    --g_device.top;
    Invalidate();
    return 1;
}

RwBool Engine2DScale(float x, float y) {
    const RwV3d scale{x, y, 1.0f};
    // Pre-concatenation makes the newest call act first on a point: after a translation by (10,
    // 0), a scale by 2 takes (1, 0) to (2, 0) and then to (12, 0).
    if (Current())
        RwMatrixScale(Current(), &scale, RwCombinePreConcat);
    Invalidate();
    return 1;
}

RwBool Engine2DTranslate(float x, float y) {
    const RwV3d translation{x, y, 0.0f};
    if (Current())
        RwMatrixTranslate(Current(), &translation, RwCombinePreConcat);
    Invalidate();
    return 1;
}

RwMatrix* Rt2DDeviceGetTransform() {
    if (!ValidateDevice())
        return nullptr;
    RwFrame* frame = RwCameraGetFrame(g_device.camera);
    if (!frame)
        return nullptr;
    // Multiplied anew on each call, because a move of the camera's frame does not mark the device
    // stale. The result is one shared matrix, which the next call overwrites.
    RwMatrixMultiply(&g_device.result, &g_device.device, RwFrameGetWorldMatrix(frame));
    return &g_device.result;
}

RwBool Rt2DDeviceGetMetric(RwV2d* origin, RwV2d* xStep, RwV2d* yStep) {
    if (!ValidateDevice())
        return 0;
    const float d = ProjectionDepth();
    const float vx = g_device.viewX;
    const float vy = g_device.viewY;
    RwV3d out;
    // One pixel in camera space is the view's extent at this depth divided by the raster size; the
    // inverse carries it back to 2D. With viewX 1.6 over 800 pixels and viewY 1 over 500, an
    // identity transformation gives steps of 0.002 both ways.
    const RwV3d right{-(vx / g_device.width) * d, 0.0f, 0.0f};
    RwVectorTransformVector(&out, &right, &g_device.inverse);
    *xStep = {out.x, out.y};
    const RwV3d up{0.0f, (vy / g_device.height) * d, 0.0f};
    RwVectorTransformVector(&out, &up, &g_device.inverse);
    *yStep = {out.x, out.y};
    // The corner is a position, so it needs the point transform; the steps are directions and must
    // not pick up the translation.
    const RwV3d corner{0.5f * vx * d, -0.5f * vy * d, 0.0f};
    RwVectorTransformPoint(&out, &corner, &g_device.inverse);
    *origin = {out.x, out.y};
    return 1;
}

float Rt2DDeviceGetFlatTolerance() {
    if (!ValidateDevice())
        return 0.0f;
    // Tested only after ValidateDevice, which may just have dropped the tolerance because the view
    // was resized.
    if (g_device.toleranceValid)
        return g_device.tolerance;
    const RwV3d half{(g_device.viewX / g_device.width) * g_device.halfPixel * g_device.layerDepth, 0.0f, 0.0f};
    RwV3d out;
    RwVectorTransformVector(&out, &half, &g_device.inverse);
    // Left squared, so it compares with squared distances without a root: half a pixel of 0.001
    // units gives 0.000001.
    g_device.tolerance = out.x * out.x + out.y * out.y + out.z * out.z;
    g_device.toleranceValid = true;
    return g_device.tolerance;
}

// Expects a closed device: the stack slots are overwritten without destroying what they held.
RwBool Rt2DDeviceOpen() {
    g_device.top = 0;
    g_device.stack[0] = RwMatrixCreate();
    for (int32_t i = 1; i < Rt2DTransformStackSize; ++i)
        g_device.stack[i] = nullptr;
    RwMatrixSetIdentity(&g_device.base);
    g_device.halfPixel = 0.5f;
    g_device.layerDepth = 1.0f;
    g_device.maxSubdivision = 7;
    Invalidate();
    for (int32_t i = 0; i < Rt2DVertexBufferSize; ++i)
        g_device.stripIndices[i] = uint16_t(i);
    g_device.camera = nullptr;
    return g_device.stack[0] != nullptr;
}

void Rt2DDeviceClose() {
    // Walks the whole stack, not just up to top, to reach the matrices that pops left behind. With
    // the base slot null, ValidateDevice then fails even while a camera is set.
    for (RwMatrix*& slot : g_device.stack) {
        if (slot)
            RwMatrixDestroy(slot);
        slot = nullptr;
    }
    g_device.top = 0;
}

const uint16_t* Rt2DDeviceStripIndices() {
    return g_device.stripIndices;
}

int32_t Rt2DDeviceGetMaxSubdivision() {
    return g_device.maxSubdivision;
}
