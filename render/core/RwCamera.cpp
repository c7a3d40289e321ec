/*
 * Creates cameras, works out their view matrix, depth mapping and frustum, and hands begin, end,
 * clear and show to the driver. Setters store a value and mark the camera's frame dirty;
 * CameraSync later rebuilds the matrix, corners, planes and bounding box from the frame's world
 * matrix. The depth scale and shift need no frame and are recomputed at once. Cameras come from a
 * free list in the engine's plugin block, so RwCameraPluginAttach and the engine's opening have to
 * come before the first RwCameraCreate.
 */
#include "render/core/RwCamera.h"

#include "render/core/RwChunk.h"
#include "render/core/RwCoreModules.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwResources.h"
#include "render/core/RwStream.h"
#include "render/core/RwWorldServices.h"

#include <cstring>

namespace {

constexpr uint32_t CamerasPerBlock = 4;
constexpr uint32_t CameraListHint = RwHintLifetimeEngine | 0x5;
constexpr uint32_t CameraHint = RwHintLifetimeObject | 0x5;
constexpr uint32_t CameraStructSize = 32;

struct alignas(8) CameraGlobals {
    RwFreeList* freeList;
};

int32_t g_cameraOffset = -1;
// CameraOpen reads the registry's size once to fix the size of the free list's entries, so camera
// plugins have to be registered before the engine opens.
RwPluginRegistry g_cameraRegistry = RwPluginRegistryOf(sizeof(RwCamera));

CameraGlobals* CameraState() {
    return static_cast<CameraGlobals*>(RwEnginePluginBlock(g_cameraOffset));
}

void* CameraOpen(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<CameraGlobals*>(static_cast<char*>(instance) + offset);
    globals->freeList = RwFreeListCreateAndPreallocate(uint32_t(g_cameraRegistry.size), CamerasPerBlock, 16, 1,
                                                       nullptr, CameraListHint);
    if (!globals->freeList) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "camera free list");
        return nullptr;
    }
    return instance;
}

void* CameraClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<CameraGlobals*>(static_cast<char*>(instance) + offset);
    // The test lets close run when there is no list, as after a failed open.
    if (globals->freeList)
        RwFreeListDestroy(globals->freeList);
    globals->freeList = nullptr;
    return instance;
}

RwV3d Add(const RwV3d& a, const RwV3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
RwV3d Sub(const RwV3d& a, const RwV3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RwV3d Scale(const RwV3d& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const RwV3d& a, const RwV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
RwV3d Cross(const RwV3d& a, const RwV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Solves depth = zScale * v + zShift so that the near plane lands on zmin and the far plane on
// zmax; v is 1/z in perspective and z in parallel projection. With near 1, far 2 and a range of 0
// to 1, leaving the margin aside, the scale is 1 / (0.5 - 1) = -2 and the shift 2: near gives 0,
// far gives 1. The planes must differ, and neither may be 0 in perspective.
void UpdateZShiftScale(RwCamera* camera) {
    const float zn = g_rwEngineInstance->device.zBufferNear;
    const float zf = g_rwEngineInstance->device.zBufferFar;
    // Pulls both ends in by a ten-thousandth of the range, so a buffer of 0 to 1 is used from
    // 0.0001 to 0.9999.
    const float e = (zf - zn) * 0.0001f;
    const float zmin = zn + e;
    const float zmax = zf - e;
    const bool perspective = camera->projectionType == RwCameraPerspective;
    const float a = perspective ? 1.0f / camera->farPlane : camera->farPlane;
    const float b = perspective ? 1.0f / camera->nearPlane : camera->nearPlane;
    camera->zScale = (zmax - zmin) / (a - b);
    camera->zShift = (zmax + zmin - (a + b) * camera->zScale) * 0.5f;
}

// A camera without a frame has nothing to mark; its new values are used once it has a frame and is
// synced.
RwCamera* MarkFrame(RwCamera* camera) {
    if (RwFrame* frame = RwCameraGetFrame(camera))
        RwFrameMarkDirty(frame);
    return camera;
}

// Maps world space to a view where x and y run from 0 to 1 across the window, after division by z
// in perspective. The frame's right axis points towards x = 0 and its up axis towards y = 0. With
// window 1 and no offset, a point 2 ahead and 1 along right gets x = 0.5 * 2 - 0.5 * 1 = 0.5, and
// 0.5 / 2 = 0.25.
void BuildViewMatrix(RwCamera* camera, const RwMatrix& world) {
    const RwV2d& r = camera->recipViewWindow;
    const RwV2d& o = camera->viewOffset;
    const bool perspective = camera->projectionType == RwCameraPerspective;
    const float s = -0.5f * r.x;
    const float t = perspective ? 0.5f - s * o.x : -s * o.x;
    const float s2 = -0.5f * r.y;
    const float t2 = perspective ? 0.5f + s2 * o.y : s2 * o.y;
    const RwV3d columnX = Add(Scale(world.at, t), Scale(world.right, s));
    const RwV3d columnY = Add(Scale(world.at, t2), Scale(world.up, s2));
    const RwV3d& columnZ = world.at;
    RwMatrix& view = camera->viewMatrix;
    view.right = {columnX.x, columnY.x, columnZ.x};
    view.up = {columnX.y, columnY.y, columnZ.y};
    view.at = {columnX.z, columnY.z, columnZ.z};
    // Subtracting t and t2 here cancels the view offset at distance 1, so the offset slants the
    // view about that plane. BuildCorners keeps the same rule.
    view.pos = {0.5f - (Dot(columnX, world.pos) + t), 0.5f - (Dot(columnY, world.pos) + t2),
                -Dot(columnZ, world.pos)};
    // The elements were written directly, so old flags say nothing about them; RwMatrixOptimize
    // works the flags out again.
    view.flags = 0;
    RwMatrixOptimize(&view, nullptr);
}

// Corners 0 to 3 are on the near plane and 4 to 7 on the far plane, each four in the order
// right-up, left-up, left-down, right-down, where right is the frame's right axis. BuildPlanes
// relies on this order.
void BuildCorners(RwCamera* camera, const RwMatrix& world) {
    const RwV2d& w = camera->viewWindow;
    const RwV2d& o = camera->viewOffset;
    const float n = camera->nearPlane;
    const float f = camera->farPlane;
    RwV3d* corners = camera->frustumCorners;
    if (camera->projectionType == RwCameraPerspective) {
        // The offset moves the tip of the pyramid to world.pos + e, while its edges still pass
        // through the unshifted window corners at distance 1. Each corner lies on the line from
        // the tip through such a point.
        const RwV3d e = Sub(Scale(world.up, o.y), Scale(world.right, o.x));
        const RwV3d up = Scale(world.up, w.y);
        const RwV3d right = Scale(world.right, w.x);
        const RwV3d directions[4] = {Add(Add(world.at, up), right), Sub(Add(world.at, up), right),
                                     Sub(Sub(world.at, up), right), Add(Sub(world.at, up), right)};
        const RwV3d base = Add(world.pos, e);
        for (int i = 0; i < 4; ++i) {
            corners[i] = Add(base, Scale(Sub(directions[i], e), n));
            corners[i + 4] = Add(base, Scale(Sub(directions[i], e), f));
        }
        return;
    }
    // In parallel projection the window keeps its size and only slides with depth. An x offset of
    // 0.5 moves the corners by 0 at distance 1 and by 1 at distance 3.
    const float xs[4] = {w.x, -w.x, -w.x, w.x};
    const float ys[4] = {w.y, w.y, -w.y, -w.y};
    RwV3d local[8];
    for (int i = 0; i < 4; ++i) {
        local[i] = {xs[i] - (1.0f - n) * o.x, ys[i] + (1.0f - n) * o.y, n};
        local[i + 4] = {xs[i] - (1.0f - f) * o.x, ys[i] + (1.0f - f) * o.y, f};
    }
    RwVectorTransformPoints(corners, local, 8, &world);
}

void SetPlane(RwFrustumPlane& plane, const RwV3d& normal, float distance) {
    plane.plane.normal = normal;
    plane.plane.distance = distance;
    // The flags hold the signs of the normal, with zero counted as positive, so they have to be
    // set again whenever the normal changes.
    plane.closestX = normal.x >= 0.0f;
    plane.closestY = normal.y >= 0.0f;
    plane.closestZ = normal.z >= 0.0f;
    plane.pad = 0;
}

RwV3d Normalised(const RwV3d& v) {
    return Scale(v, RwTableInvSqrt(Dot(v, v)));
}

// The normals point out of the frustum, which RwCameraFrustumTestSphere depends on. The order is
// far, near, then the sides towards left, up, right and down of the frame. The side normals come
// from cross products of edges meeting at a far corner, so swapping the operands or the corner
// order would turn them inwards.
void BuildPlanes(RwCamera* camera, const RwMatrix& world) {
    const RwV3d* c = camera->frustumCorners;
    const RwV3d &n1 = c[1], &n3 = c[3], &f0 = c[4], &f1 = c[5], &f2 = c[6], &f3 = c[7];
    RwFrustumPlane* planes = camera->frustumPlanes;
    // The at axis is used without normalising, so these two distances are true lengths only while
    // the frame's at axis has length 1.
    SetPlane(planes[0], world.at, Dot(world.at, f0));
    const RwV3d back = Scale(world.at, -1.0f);
    SetPlane(planes[1], back, Dot(back, c[0]));
    const RwV3d sides[4] = {Normalised(Cross(Sub(n1, f1), Sub(f2, f1))),
                            Normalised(Cross(Sub(f0, f1), Sub(n1, f1))),
                            Normalised(Cross(Sub(n3, f3), Sub(f0, f3))),
                            Normalised(Cross(Sub(f2, f3), Sub(n3, f3)))};
    SetPlane(planes[2], sides[0], Dot(sides[0], n1));
    SetPlane(planes[3], sides[1], Dot(sides[1], n1));
    SetPlane(planes[4], sides[2], Dot(sides[2], n3));
    SetPlane(planes[5], sides[3], Dot(sides[3], n3));
}

RwObjectHasFrame* CameraSync(RwObjectHasFrame* object) {
    auto* camera = reinterpret_cast<RwCamera*>(object);
    RwFrame* frame = RwCameraGetFrame(camera);
    // Without a frame there is no world matrix, and the values of the last sync stay as they are.
    if (!frame)
        return object;
    const RwMatrix world = *RwFrameGetWorldMatrix(frame);
    BuildViewMatrix(camera, world);
    // Has to precede the planes and the bounding box, which are both computed from the corners.
    BuildCorners(camera, world);
    BuildPlanes(camera, world);
    RwBBoxCalculate(&camera->frustumBoundBox, camera->frustumCorners, 8);
    return object;
}

RwBool CallDriver(RwStandardSlot slot, void* out, void* inOut, int32_t number) {
    return g_rwEngineInstance->standardFunctions[slot](out, inOut, number);
}

RwCamera* DefaultBeginUpdate(RwCamera* camera) {
    g_rwEngineInstance->currentCamera = camera;
    // Brings dirty frames up to date before the driver starts, so that it finds the camera's
    // matrix and frustum matching the latest setters.
    RwFrameSyncDirty();
    return CallDriver(RwSlotCameraBeginUpdate, nullptr, camera, 0) ? camera : nullptr;
}

RwCamera* DefaultEndUpdate(RwCamera* camera) {
    if (!CallDriver(RwSlotCameraEndUpdate, nullptr, camera, 0))
        return nullptr;
    g_rwEngineInstance->currentCamera = nullptr;
    return camera;
}

// Assembles the word from little-endian bytes whatever the alignment, then copies its bits: 00 00
// 80 3F becomes 0x3F800000, which is 1.0.
float ReadFloat(const uint8_t* bytes) {
    const uint32_t word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

}  // namespace

RwCamera* RwCameraCreate() {
    auto* camera = static_cast<RwCamera*>(g_rwEngineInstance->freeListAlloc(CameraState()->freeList, CameraHint));
    if (!camera) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "camera");
        return nullptr;
    }
    // Clears only the camera itself; the plugin data behind it is left to the constructors run
    // below.
    std::memset(camera, 0, sizeof(RwCamera));
    camera->object.object.type = RwObjectTypeCamera;
    camera->object.sync = CameraSync;
    camera->beginUpdate = DefaultBeginUpdate;
    camera->endUpdate = DefaultEndUpdate;
    camera->viewWindow = {1.0f, 1.0f};
    camera->recipViewWindow = {1.0f, 1.0f};
    camera->viewOffset = {0.0f, 0.0f};
    camera->nearPlane = 0.05f;
    camera->farPlane = 10.0f;
    camera->fogPlane = 5.0f;
    camera->projectionType = RwCameraPerspective;
    // Has to follow the planes and the projection type, since the zeros left by memset would make
    // it divide by zero.
    UpdateZShiftScale(camera);
    camera->viewMatrix.flags = 0;
    // Comes last so that plugin constructors see a camera with its defaults in place.
    RwPluginRegistryInitObject(&g_cameraRegistry, camera);
    return camera;
}

RwBool RwCameraDestroy(RwCamera* camera) {
    // Plugin destructors run first, while the camera still has its frame and fields. The frame is
    // then only detached, not destroyed.
    RwPluginRegistryDeinitObject(&g_cameraRegistry, camera);
    if (RwCameraGetFrame(camera))
        RwObjectSetFrame(&camera->object, nullptr);
    g_rwEngineInstance->freeListFree(CameraState()->freeList, camera);
    return 1;
}

RwCamera* RwCameraSetViewWindow(RwCamera* camera, const RwV2d* viewWindow) {
    camera->viewWindow = *viewWindow;
    // Kept in step with viewWindow because BuildViewMatrix reads only the reciprocal. Neither
    // component may be 0; a window of 0.5 gives 2.
    camera->recipViewWindow = {1.0f / viewWindow->x, 1.0f / viewWindow->y};
    return MarkFrame(camera);
}

RwCamera* RwCameraSetViewOffset(RwCamera* camera, const RwV2d* offset) {
    camera->viewOffset = *offset;
    return MarkFrame(camera);
}

RwCamera* RwCameraSetNearClipPlane(RwCamera* camera, float distance) {
    camera->nearPlane = distance;
    UpdateZShiftScale(camera);
    return MarkFrame(camera);
}

RwCamera* RwCameraSetFarClipPlane(RwCamera* camera, float distance) {
    camera->farPlane = distance;
    UpdateZShiftScale(camera);
    return MarkFrame(camera);
}

RwCamera* RwCameraSetProjection(RwCamera* camera, int32_t projection) {
    // An unknown type is refused before anything is stored, so the camera keeps its old
    // projection.
    if (projection != RwCameraPerspective && projection != RwCameraParallel) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrBadValue, "Invalid projection type specified");
        return nullptr;
    }
    camera->projectionType = projection;
    // The depth mapping switches between z and 1/z with the projection, so the old scale and shift
    // no longer fit.
    UpdateZShiftScale(camera);
    return MarkFrame(camera);
}

// Rebuilds the derived values at once, without waiting for the dirty frames to be synced.
RwCamera* RwCameraSyncView(RwCamera* camera) {
    CameraSync(reinterpret_cast<RwObjectHasFrame*>(camera));
    return camera;
}

RwCamera* RwCameraBeginUpdate(RwCamera* camera) {
    return camera->beginUpdate(camera);
}

RwCamera* RwCameraEndUpdate(RwCamera* camera) {
    return camera->endUpdate(camera);
}

RwCamera* RwCameraClear(RwCamera* camera, RwRGBA* colour, int32_t flags) {
    // Here the driver's answer has to be positive; a negative one counts as failure, unlike in the
    // other driver calls.
    return CallDriver(RwSlotCameraClear, camera, colour, flags) > 0 ? camera : nullptr;
}

RwCamera* RwCameraShowRaster(RwCamera* camera, void* window, uint32_t flags) {
    // Runs before the driver is asked, so the resources move on to a new frame even when showing
    // fails.
    RwResourcesNewFrame();
    return CallDriver(RwSlotRasterShow, camera->frameBuffer, window, int32_t(flags)) ? camera : nullptr;
}

// Compares the signed distance to each outward-facing plane with the radius. For radius 2, a
// distance of 3 is outside, -1 crosses and -5 is inside; exactly 2 still counts as crossing. One
// crossing does not end the loop, because a later plane may still put the sphere outside. Near an
// edge a sphere can be reported as crossing without touching the frustum.
int32_t RwCameraFrustumTestSphere(const RwCamera* camera, const RwSphere* sphere) {
    bool crossing = false;
    for (const RwFrustumPlane& frustum : camera->frustumPlanes) {
        const float d = Dot(frustum.plane.normal, sphere->center) - frustum.plane.distance;
        if (d > sphere->radius)
            return RwFrustumOutside;
        if (d > -sphere->radius)
            crossing = true;
    }
    return crossing ? RwFrustumBoundary : RwFrustumInside;
}

RwCamera* RwCameraStreamRead(RwStream* stream) {
    uint32_t length = 0;
    uint32_t version = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, &version))
        return nullptr;
    uint8_t record[CameraStructSize] = {};
    // Only the known record is kept; what a longer chunk carries beyond it is skipped.
    const uint32_t kept = length < CameraStructSize ? length : CameraStructSize;
    if (RwStreamRead(stream, record, kept) != kept)
        return nullptr;
    if (length > kept && !RwStreamSkip(stream, length - kept))
        return nullptr;
    RwCamera* camera = RwCameraCreate();
    if (!camera)
        return nullptr;
    // The plugin chunks follow the struct in the stream and are read before its values are
    // applied, so read callbacks see the camera's defaults.
    if (!RwPluginRegistryReadDataChunks(&g_cameraRegistry, stream, camera)) {
        RwCameraDestroy(camera);
        return nullptr;
    }
    // The record is little-endian: window at 0, offset at 8, near at 16, far at 20, fog at 24 and
    // projection at 28.
    const RwV2d window{ReadFloat(record), ReadFloat(record + 4)};
    const RwV2d offset{ReadFloat(record + 8), ReadFloat(record + 12)};
    RwCameraSetViewWindow(camera, &window);
    RwCameraSetViewOffset(camera, &offset);
    // Going through the setters keeps the derived values in step. The depth mapping first mixes
    // the new near plane with the default far one; the next call replaces it.
    RwCameraSetNearClipPlane(camera, ReadFloat(record + 16));
    RwCameraSetFarClipPlane(camera, ReadFloat(record + 20));
    camera->fogPlane = ReadFloat(record + 24);
    const int32_t projection = int32_t(uint32_t(record[28]) | uint32_t(record[29]) << 8 |
                                       uint32_t(record[30]) << 16 | uint32_t(record[31]) << 24);
    // An unknown projection raises an error and leaves the camera in perspective; the camera is
    // still returned.
    RwCameraSetProjection(camera, projection);
    return camera;
}

const RwPluginRegistry* RwCameraGetRegistry() {
    return &g_cameraRegistry;
}

int32_t RwCameraRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
    return RwPluginRegistryAddPlugin(&g_cameraRegistry, size, pluginID, constructCB, destructCB, copyCB);
}

int32_t RwCameraRegisterPluginStream(uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                                     RwPluginDataChunkWriteCallBack writeCB,
                                     RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return RwPluginRegistrySetStreamCallbacks(&g_cameraRegistry, pluginID, readCB, writeCB, getSizeCB);
}

int32_t RwCameraGetPluginOffset(uint32_t pluginID) {
    return RwPluginRegistryGetPluginOffset(&g_cameraRegistry, pluginID);
}

// Has to run before the engine opens, since it reserves the block that CameraOpen fills. A
// negative offset means the registration failed.
bool RwCameraPluginAttach() {
    g_cameraOffset = RwEngineRegisterPlugin(sizeof(CameraGlobals), RwPluginIdCameras, CameraOpen, CameraClose);
    return g_cameraOffset >= 0;
}
