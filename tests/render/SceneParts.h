#pragma once
// Scene parts the render tests and benchmarks share: a camera with its own
// frame and buffers, and a textured cube.
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"

#include <cstdint>

namespace QNTest {

// A camera on a frame of its own with a frame and z buffer of the size; the
// view window is 0.5 x 0.375 and the near plane 0.5. Null when none is made.
inline RwCamera* CreateCameraWithBuffers(int32_t width, int32_t height) {
    RwCamera* camera = RwCameraCreate();
    if (!camera)
        return nullptr;
    RwCameraSetFrame(camera, RwFrameCreate());
    camera->frameBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA);
    camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(camera, &window);
    RwCameraSetNearClipPlane(camera, 0.5f);
    return camera;
}

// A cube of 24 vertices and 12 triangles around the origin, each face
// textured whole when the format has texture coordinates, all in one material. Null when the geometry fails.
inline RpGeometry* CreateCube(uint32_t format, float halfSide, float boundingRadius, RpMaterial* material) {
    RpGeometry* geometry = RpGeometryCreate(24, 12, format);
    if (!geometry)
        return nullptr;
    const RwV3d faces[6][3] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    RpMorphTarget& target = geometry->morphTarget[0];
    for (int face = 0; face < 6; ++face) {
        const RwV3d& n = faces[face][0];
        const RwV3d& u = faces[face][1];
        const RwV3d& v = faces[face][2];
        for (int corner = 0; corner < 4; ++corner) {
            const int i = face * 4 + corner;
            const float s = corners[corner][0];
            const float t = corners[corner][1];
            target.verts[i] = {halfSide * (n.x + s * u.x + t * v.x), halfSide * (n.y + s * u.y + t * v.y),
                               halfSide * (n.z + s * u.z + t * v.z)};
            if (target.normals)
                target.normals[i] = n;
            if (geometry->texCoords[0])
                geometry->texCoords[0][i] = {(s + 1) * 0.5f, (1 - t) * 0.5f};
        }
        const auto first = uint16_t(face * 4);
        geometry->triangles[2 * face] = {{first, uint16_t(first + 1), uint16_t(first + 2)}, -1};
        geometry->triangles[2 * face + 1] = {{first, uint16_t(first + 2), uint16_t(first + 3)}, -1};
    }
    for (int i = 0; i < 12; ++i)
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], material);
    target.boundingSphere = {{0, 0, 0}, boundingRadius};
    if (!RpGeometryUnlock(geometry)) {
        RpGeometryDestroy(geometry);
        return nullptr;
    }
    return geometry;
}

}  // namespace QNTest
