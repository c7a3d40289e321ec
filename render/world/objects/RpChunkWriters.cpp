/*
 * Writes geometries, frame lists and cameras as nested chunks. Each public function hands
 * RpWriteChunk a lambda that writes the body: first a struct chunk with the fixed data, then any
 * child chunks, then the plug-in extensions. The order of these calls is the file layout and must
 * not change. A false from any write passes up through the lambdas to the public function, where
 * WriteFailed raises the error and turns it into null; what was already written stays in the
 * stream.
 */
#include "render/world/objects/RpChunkWriters.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwStream.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/objects/RpPluginWriting.h"

#include <vector>

namespace {


// An empty list counts as written, which covers a geometry that has vertices but no triangles.
bool WriteWords(RwStream* stream, const std::vector<int32_t>& words) {
    return words.empty() || RwStreamWriteInt32(stream, words.data(), uint32_t(words.size() * 4));
}

bool WriteGeometryStruct(const RpGeometry* geometry, RwStream* stream) {
    const bool native = geometry->flags & rpGEOMETRYNATIVE;
    // Keeps the low byte and bits 24 to 27 of the flags and puts the number of texture coordinate
    // sets at bit 16; other flag bits are dropped. Flags 0x36 with 2 sets give 0x00020036.
    const uint32_t format = (geometry->flags & 0xFF) | (geometry->flags & 0x0F000000) |
                            uint32_t(geometry->numTexCoordSets) << 16;
    // The temporary vector lives until the end of the full expression, so its data is valid during
    // the call.
    if (!RwStreamWriteInt32(stream, std::vector<int32_t>{int32_t(format), geometry->numTriangles,
                                                         geometry->numVertices, geometry->numMorphTargets}
                                        .data(),
                            16))
        return false;
    const auto vertices = uint32_t(geometry->numVertices);
    // A native geometry stores no colours, coordinates or triangles here, though the counts above
    // are still written.
    if (!native && vertices) {
        if (geometry->preLitLum && !RwStreamWrite(stream, geometry->preLitLum, 4 * vertices))
            return false;
        for (int32_t i = 0; i < geometry->numTexCoordSets; ++i)
            if (!RwStreamWriteReal(stream, &geometry->texCoords[i]->u, 8 * vertices))
                return false;
        std::vector<int32_t> triangles;
        for (int32_t i = 0; i < geometry->numTriangles; ++i) {
            const RpTriangle& t = geometry->triangles[i];
            // Two words per triangle, with 16 bits for each index. Vertices 1, 2, 3 with material
            // 4 become 0x00010002 and 0x00030004. The narrowing of the material index keeps it out
            // of the upper half, where the third vertex sits.
            triangles.push_back(int32_t(uint32_t(t.vertIndex[0]) << 16 | t.vertIndex[1]));
            triangles.push_back(int32_t(uint32_t(t.vertIndex[2]) << 16 | uint16_t(t.matIndex)));
        }
        if (!WriteWords(stream, triangles))
            return false;
    }
    for (int32_t i = 0; i < geometry->numMorphTargets; ++i) {
        const RpMorphTarget& target = geometry->morphTarget[i];
        const float sphere[4] = {target.boundingSphere.center.x, target.boundingSphere.center.y,
                                 target.boundingSphere.center.z, target.boundingSphere.radius};
        // The two presence words must agree with the arrays that follow, so a native geometry
        // writes 0 for both even if the pointers are set.
        const bool positions = !native && target.verts;
        const bool normals = !native && target.normals;
        if (!RwStreamWriteReal(stream, sphere, sizeof(sphere)) ||
            !WriteWords(stream, {positions ? 1 : 0, normals ? 1 : 0}) ||
            (positions && !RwStreamWriteReal(stream, &target.verts->x, 12 * vertices)) ||
            (normals && !RwStreamWriteReal(stream, &target.normals->x, 12 * vertices)))
            return false;
    }
    return true;
}

// Writes the count and one entry per material: -1 for a material seen for the first time,
// otherwise the index of its first place in the list. Materials A, B, A give 3, -1, -1, 0, and
// then only A and B are written as chunks. Materials are compared by pointer, so equal but
// separate ones are both written.
bool WriteMaterialList(const RpMaterialList& list, RwStream* stream) {
    std::vector<int32_t> entries{list.numMaterials};
    for (int32_t i = 0; i < list.numMaterials; ++i) {
        int32_t earlier = -1;
        for (int32_t j = 0; j < i && earlier < 0; ++j)
            if (list.materials[j] == list.materials[i])
                earlier = j;
        entries.push_back(earlier);
    }
    if (!RpWriteChunk(stream, RwChunkStruct, [&](RwStream* body) { return WriteWords(body, entries); }))
        return false;
    // Entry 0 is the count, so material i has its entry at i + 1.
    for (int32_t i = 0; i < list.numMaterials; ++i)
        if (entries[size_t(i) + 1] < 0 && !RpMaterialStreamWrite(list.materials[i], stream))
            return false;
    return true;
}

// The unnamed pointer serves only to deduce T, so that the null has the caller's type and fits the
// conditional expression.
template <typename T>
T* WriteFailed(T*, const char* what) {
    RwErrorRaise(RpWorldErrorModule, RwErrStreamWrite, "%s", what);
    return nullptr;
}

}  // namespace

const RpGeometry* RpGeometryStreamWrite(const RpGeometry* geometry, RwStream* stream) {
    const bool written = RpWriteChunk(stream, RpChunkGeometry, [&](RwStream* body) {
        return RpWriteChunk(body, RwChunkStruct, [&](RwStream* s) { return WriteGeometryStruct(geometry, s); }) &&
               RpWriteChunk(body, RpChunkMaterialList,
                            [&](RwStream* s) { return WriteMaterialList(geometry->matList, s); }) &&
               RwPluginRegistryWriteDataChunks(RpGeometryRegistry(), body, geometry);
    });
    return written ? geometry : WriteFailed(geometry, "geometry");
}

RwFrame* const* RwFrameListStreamWrite(RwFrame* const* frames, int32_t count, RwStream* stream) {
    // Answers -1 for a frame that is not in the list, and so also for a null parent. A root, its
    // child and its grandchild, in that order, get the parents -1, 0 and 1.
    auto indexOf = [&](const void* frame) {
        for (int32_t i = 0; i < count; ++i)
            if (frames[i] == frame)
                return i;
        return -1;
    };
    const bool written = RpWriteChunk(stream, RwChunkFrameList, [&](RwStream* body) {
        const bool records = RpWriteChunk(body, RwChunkStruct, [&](RwStream* s) {
            if (!WriteWords(s, {count}))
                return false;
            for (int32_t i = 0; i < count; ++i) {
                const RwMatrix& m = frames[i]->modelling;
                // Twelve floats and two words make 56 bytes per frame. The rows are copied out one
                // by one, so that only these values reach the file and not the rest of the matrix.
                const float rows[12] = {m.right.x, m.right.y, m.right.z, m.up.x,  m.up.y,  m.up.z,
                                        m.at.x,    m.at.y,    m.at.z,    m.pos.x, m.pos.y, m.pos.z};
                if (!RwStreamWriteReal(s, rows, sizeof(rows)) ||
                    !WriteWords(s, {indexOf(frames[i]->object.parent), 0}))
                    return false;
            }
            return true;
        });
        if (!records)
            return false;
        // The extensions follow outside the struct chunk, frame by frame in the order of the
        // records.
        for (int32_t i = 0; i < count; ++i)
            if (!RwPluginRegistryWriteDataChunks(RwFrameGetRegistry(), body, frames[i]))
                return false;
        return true;
    });
    return written ? frames : WriteFailed(frames, "frame list");
}

const RwCamera* RwCameraStreamWrite(const RwCamera* camera, RwStream* stream) {
    const bool written = RpWriteChunk(stream, RwChunkCamera, [&](RwStream* body) {
        // Seven floats and the projection word make a struct of 32 bytes. It holds no reference to
        // the camera's frame.
        const float values[7] = {camera->viewWindow.x, camera->viewWindow.y, camera->viewOffset.x,
                                 camera->viewOffset.y, camera->nearPlane,    camera->farPlane,
                                 camera->fogPlane};
        return RpWriteChunk(body, RwChunkStruct,
                            [&](RwStream* s) {
                                return RwStreamWriteReal(s, values, sizeof(values)) &&
                                       WriteWords(s, {camera->projectionType});
                            }) &&
               RwPluginRegistryWriteDataChunks(RwCameraGetRegistry(), body, camera);
    });
    return written ? camera : WriteFailed(camera, "camera");
}
