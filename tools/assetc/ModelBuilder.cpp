/*
 * Turns a parsed model description into a live engine clump and, through a memory stream, into the
 * bytes of a model file. BuildClump follows the dependencies: frames, bones and hierarchies,
 * materials, geometries with collision and skin data, then atomics, lights and cameras, with
 * emitters last. The lists of frames, materials and geometries run parallel to the description's
 * own lists, so an index stored in the description picks the engine object directly. Those indices
 * are taken as valid here, because the text parser resolves them from names beforehand.
 */
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/MatFxStep.h"

#include "tools/assetc/CollisionStep.h"
#include "tools/assetc/HierarchyStep.h"
#include "tools/assetc/SkinStep.h"
#include "tools/assetc/AdvParticleStep.h"
#include "tools/assetc/ParticleStep.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/userdata/RpUserData.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace QNTools {

namespace {

constexpr float Pi = 3.14159265358979f;

RwV3d V3(const std::array<float, 3>& v) {
    return RwV3d{v[0], v[1], v[2]};
}

// The references the builder holds while the clump takes its own.
struct SHeld {
    std::vector<RpMaterial*> materials;
    std::vector<RpGeometry*> geometries;
    // Runs on every return from BuildClump. After success the atomics keep their geometries alive
    // and the geometries their materials, so this only lowers reference counts; a material that no
    // triangle uses is freed here. After a failure the clump has already been destroyed, since
    // `failed` runs before the locals go.
    ~SHeld() {
        for (RpGeometry* geometry : geometries)
            RpGeometryDestroy(geometry);
        for (RpMaterial* material : materials)
            RpMaterialDestroy(material);
    }
};

// Frames are made in description order, so frames[i] belongs to model.frames[i]. A parent's frame
// already exists when its child is attached, because the parser resolves a parent name among
// earlier frames only.
bool AddFrames(const CModelDescription& model, RpClump* clump, std::vector<RwFrame*>& frames) {
    for (const CModelDescription::Frame& source : model.frames) {
        RwFrame* frame = RwFrameCreate();
        if (!frame)
            return false;
        // Elements 0 to 2 are the axis and element 3 the angle in degrees. At zero degrees the new
        // frame keeps its identity matrix and the axis is not read.
        if (source.rotation[3] != 0) {
            const RwV3d axis{source.rotation[0], source.rotation[1], source.rotation[2]};
            RwFrameRotate(frame, &axis, source.rotation[3], RwCombineReplace);
        }
        const RwV3d position = V3(source.position);
        // Post-concatenation applies the translation after the rotation, so the position is
        // measured along the parent's axes. A frame turned by 90 degrees and placed at (1, 0, 0)
        // still has its origin at (1, 0, 0).
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        // A negative parent marks the root. The parser lets only the first frame go without a
        // parent, so the clump's frame is set once.
        if (source.parent < 0)
            RpClumpSetFrame(clump, frame);
        else
            RwFrameAddChild(frames[size_t(source.parent)], frame);
        frames.push_back(frame);
        if (source.properties.empty())
            continue;
        std::vector<const char*> strings;
        for (const std::string& property : source.properties)
            strings.push_back(property.c_str());
        if (!RpUserDataListAddStrings(RpUserDataFrameGetList(frame), RpUserPropertiesName, strings.data(),
                                      int32_t(strings.size())))
            return false;
    }
    return true;
}

// The caller owns the one reference returned. On failure the half-made material is released here,
// so null leaves nothing to clean up.
RpMaterial* MakeMaterial(const CModelDescription::Material& source) {
    RpMaterial* material = MaterialCreate();
    if (!material)
        return nullptr;
    material->color = RwRGBA{source.colour[0], source.colour[1], source.colour[2], source.colour[3]};
    material->surfaceProps = RwSurfaceProperties{source.surface[0], source.surface[1], source.surface[2]};
    if (source.texture.empty())
        return material;
    // The texture has no raster: the model refers to its images by name, so the names and the
    // sampling settings are enough.
    RwTexture* texture = RwTextureCreate(nullptr);
    if (!texture) {
        RpMaterialDestroy(material);
        return nullptr;
    }
    RwTextureSetName(texture, source.texture.c_str());
    RwTextureSetMaskName(texture, source.mask.c_str());
    // Filter takes bits 0-7, U addressing bits 8-11 and V addressing bits 12-15. Filter 6 with
    // both addresses 1 gives 0x1106. The parser's limits of 255 and 15 keep the fields from
    // running into each other.
    texture->filterAddressing = source.filter | source.addressU << 8 | source.addressV << 12;
    MaterialSetTexture(material, texture);
    // The material holds its own reference since MaterialSetTexture, so this gives up just the
    // creator's. Without it the texture would outlive the material.
    RwTextureDestroy(texture);
    return material;
}

// The smallest sphere around the box of the positions, centred in it.
RwSphere BoundingSphere(const RwV3d* positions, size_t count) {
    // Must come first, as the box below starts from positions[0].
    if (count == 0)
        return RwSphere{{0, 0, 0}, 0};
    RwV3d low = positions[0];
    RwV3d high = positions[0];
    for (size_t i = 1; i < count; ++i) {
        low = {std::min(low.x, positions[i].x), std::min(low.y, positions[i].y), std::min(low.z, positions[i].z)};
        high = {std::max(high.x, positions[i].x), std::max(high.y, positions[i].y), std::max(high.z, positions[i].z)};
    }
    const RwV3d centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    // The radius reaches the farthest position, not the corner of the box. Positions (0, 1, 0),
    // (2, 1, 0), (1, 0, 0) and (1, 2, 0) have the centre (1, 1, 0) and radius 1, while the box
    // corner is about 1.41 away.
    float radius = 0;
    for (size_t i = 0; i < count; ++i) {
        const float dx = positions[i].x - centre.x, dy = positions[i].y - centre.y, dz = positions[i].z - centre.z;
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return RwSphere{centre, radius};
}

// These flags decide which vertex arrays the engine allocates, and MakeGeometry later tests the
// arrays instead of the description. Lighting is switched on together with normals because it is
// computed from them.
uint32_t GeometryFormat(const CModelDescription::Geometry& source) {
    uint32_t format = rpGEOMETRYPOSITIONS;
    if (source.normals)
        format |= rpGEOMETRYNORMALS | rpGEOMETRYLIGHT;
    if (source.prelit)
        format |= rpGEOMETRYPRELIT;
    if (source.uvSets == 1)
        format |= rpGEOMETRYTEXTURED;
    else if (source.uvSets == 2)
        format |= rpGEOMETRYTEXTURED2;
    return format;
}

// Links the records into a ring: with three records 0 leads to 1, 1 to 2 and 2 back to 0, while a
// single record leads to itself. A geometry without records gets no morph data.
bool AddMorphRecords(const CModelDescription::Geometry& source, RpGeometry* geometry) {
    if (source.morphs.empty())
        return true;
    const auto count = int32_t(source.morphs.size());
    if (!RpMorphGeometryCreateInterpolations(geometry, count))
        return false;
    RpMorphGeometryData* data = RpMorphGeometryGetData(geometry);
    for (int32_t i = 0; i < count; ++i) {
        const CModelDescription::Morph& morph = source.morphs[size_t(i)];
        // The reciprocal of the duration is stored beside it. The parser permits a duration of 0,
        // which yields 0 here rather than a division by zero.
        data->interpolations[i] =
            RpMorphInterpolation{0, morph.start, morph.end, morph.duration,
                                 morph.duration > 0 ? 1.0f / morph.duration : 0.0f,
                                 &data->interpolations[(i + 1) % count]};
    }
    return true;
}

// Fills the arrays of a newly created, still locked geometry and unlocks it at the end. The caller
// owns the returned reference; each failing path destroys the geometry before it answers null.
RpGeometry* MakeGeometry(const CModelDescription::Geometry& source, const std::vector<RpMaterial*>& materials) {
    const auto vertices = int32_t(source.vertices.size());
    RpGeometry* geometry = RpGeometryCreate(vertices, int32_t(source.triangles.size()), GeometryFormat(source));
    if (!geometry)
        return nullptr;
    // Target 0 is the base shape that comes with the geometry, so two offsets mean three targets,
    // of which two must be added.
    const auto targets = int32_t(source.targetOffsets.size()) + 1;
    if (targets > 1 && RpGeometryAddMorphTargets(geometry, targets - 1) < 0) {
        RpGeometryDestroy(geometry);
        return nullptr;
    }
    for (int32_t t = 0; t < targets; ++t) {
        // A target is the whole vertex list moved by one offset: with offset (0, 2, 0) the vertex
        // (1, 0, 0) is stored as (1, 2, 0). Normals are copied unchanged because moving a shape
        // does not turn its surfaces.
        const std::array<float, 3> offset = t == 0 ? std::array<float, 3>{} : source.targetOffsets[size_t(t) - 1];
        RpMorphTarget& target = geometry->morphTarget[t];
        for (int32_t i = 0; i < vertices; ++i) {
            const CModelDescription::Vertex& vertex = source.vertices[size_t(i)];
            target.verts[i] = RwV3d{vertex.position[0] + offset[0], vertex.position[1] + offset[1],
                                    vertex.position[2] + offset[2]};
            if (target.normals)
                target.normals[i] = V3(vertex.normal);
        }
        target.boundingSphere = BoundingSphere(target.verts, size_t(vertices));
    }
    // Colours and texture coordinates exist once per geometry, not per morph target, so they are
    // filled outside the target loop.
    for (int32_t i = 0; i < vertices; ++i) {
        const CModelDescription::Vertex& vertex = source.vertices[size_t(i)];
        if (geometry->preLitLum)
            geometry->preLitLum[i] = RwRGBA{vertex.colour[0], vertex.colour[1], vertex.colour[2], vertex.colour[3]};
        for (int32_t set = 0; set < geometry->numTexCoordSets; ++set)
            geometry->texCoords[set][i] = RwTexCoords{vertex.uv[set][0], vertex.uv[set][1]};
    }
    for (size_t i = 0; i < source.triangles.size(); ++i) {
        const CModelDescription::Triangle& triangle = source.triangles[i];
        RpTriangle& target = geometry->triangles[i];
        target.vertIndex[0] = triangle.vertices[0];
        target.vertIndex[1] = triangle.vertices[1];
        target.vertIndex[2] = triangle.vertices[2];
        if (!RpGeometryTriangleSetMaterial(geometry, &target, materials[size_t(triangle.material)])) {
            RpGeometryDestroy(geometry);
            return nullptr;
        }
    }
    // Unlocking makes the engine sort the triangles into meshes by material, so vertices, indices
    // and materials must all be in place before it.
    if (!RpGeometryUnlock(geometry) || !AddMorphRecords(source, geometry)) {
        RpGeometryDestroy(geometry);
        return nullptr;
    }
    return geometry;
}

bool AddAtomics(const CModelDescription& model, RpClump* clump, const std::vector<RwFrame*>& frames,
                const std::vector<RpGeometry*>& geometries) {
    for (const CModelDescription::Atomic& source : model.atomics) {
        RpAtomic* atomic = AtomicCreate();
        if (!atomic)
            return false;
        AtomicSetGeometry(atomic, geometries[size_t(source.geometry)], 0);
        RpAtomicSetFrame(atomic, frames[size_t(source.frame)]);
        atomic->object.object.flags = uint8_t(source.flags);
        // Has to follow AtomicSetGeometry, because the choice of pipeline depends on the materials
        // of the atomic's geometry. Their effects were added before any geometry was built.
        EnableAtomicEffects(atomic);
        RpClumpAddAtomic(clump, atomic);
    }
    return true;
}

bool AddLightsAndCameras(const CModelDescription& model, RpClump* clump, const std::vector<RwFrame*>& frames) {
    for (const CModelDescription::Light& source : model.lights) {
        RpLight* light = LightCreate(source.kind);
        if (!light)
            return false;
        light->radius = source.radius;
        const RwRGBAReal colour{source.colour[0], source.colour[1], source.colour[2], 1.0f};
        RpLightSetColor(light, &colour);
        // The engine keeps the cone as minus the cosine of its angle, so wider cones give larger
        // values: 60 degrees becomes about -0.5, 90 degrees 0 and 180 degrees 1.
        light->minusCosAngle = -std::cos(source.coneDegrees * Pi / 180.0f);
        light->object.object.flags = uint8_t(source.flags);
        RwObjectSetFrame(&light->object, frames[size_t(source.frame)]);
        RpClumpAddLight(clump, light);
    }
    for (const CModelDescription::Camera& source : model.cameras) {
        RwCamera* camera = RwCameraCreate();
        if (!camera)
            return false;
        RwCameraSetNearClipPlane(camera, source.nearPlane);
        RwCameraSetFarClipPlane(camera, source.farPlane);
        const RwV2d window{source.window[0], source.window[1]};
        RwCameraSetViewWindow(camera, &window);
        RwCameraSetProjection(camera, source.parallel ? RwCameraParallel : RwCameraPerspective);
        RwCameraSetFrame(camera, frames[size_t(source.frame)]);
        RpClumpAddCamera(clump, camera);
    }
    return true;
}

}  // namespace

RpClump* BuildClump(const CModelDescription& model, std::string& error) {
    RpClump* clump = RpClumpCreate();
    if (!clump) {
        error = "the engine made no clump";
        return nullptr;
    }
    // The way out for failures once the clump exists. `why` may be `error` itself, as in
    // failed(error); assigning a string to itself leaves the text intact.
    auto failed = [&](const std::string& why) -> RpClump* {
        error = why;
        RpClumpDestroy(clump);
        return nullptr;
    };
    std::vector<RwFrame*> frames;
    SHeld held;
    if (!AddFrames(model, clump, frames))
        return failed("the engine refused a frame or its user properties");
    if (!AddBonesAndHierarchies(model, frames, error))
        return failed(error);
    for (const CModelDescription::Material& source : model.materials) {
        RpMaterial* material = MakeMaterial(source);
        if (!material)
            return failed("the engine refused material \"" + source.name + "\"");
        // Stored before the effects are added, so that `held` releases the material if they fail.
        // Geometries are stored before their collision and skin steps for the same reason.
        held.materials.push_back(material);
        if (std::string why; !AddMaterialEffects(source, material, why))
            return failed(why);
    }
    for (const CModelDescription::Geometry& source : model.geometries) {
        RpGeometry* geometry = MakeGeometry(source, held.materials);
        if (!geometry)
            return failed("the engine refused geometry \"" + source.name + "\"");
        held.geometries.push_back(geometry);
        if (std::string why; !AddCollisionTree(source, geometry, why))
            return failed(why);
        if (std::string why; !AddSkin(model, source, geometry, frames, why))
            return failed(why);
    }
    if (!AddAtomics(model, clump, frames, held.geometries) || !AddLightsAndCameras(model, clump, frames))
        return failed("the engine refused an atomic, a light or a camera");
    if (!AddAllEmitters(model.emitters, model.advancedEmitters, clump, frames, error))
        return failed(error);
    return clump;
}

std::string WriteModel(const CModelDescription& model, std::string& error) {
    error.clear();
    RpClump* clump = BuildClump(model, error);
    if (!clump)
        return "";
    std::string bytes;
    {
        RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
        const bool written = stream && RpClumpStreamWrite(clump, stream);
        RwMemory memory = {nullptr, 0};
        // Closing hands over the buffer that the stream wrote, so the bytes can be read only
        // afterwards, and the buffer must then be freed here. The stream is closed after a failed
        // write too.
        if (stream)
            RwStreamClose(stream, &memory);
        // A buffer alone does not prove success, since a write that failed midway can leave part
        // of a model in it.
        if (written && memory.start)
            bytes.assign(reinterpret_cast<const char*>(memory.start), memory.length);
        else
            error = "the clump could not be written";
        if (memory.start)
            RwFree(memory.start);
    }
    RpClumpDestroy(clump);
    return bytes;
}

}  // namespace QNTools
