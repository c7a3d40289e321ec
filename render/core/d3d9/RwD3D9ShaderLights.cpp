/*
 * Collects the lights that reach an atomic or a world sector and writes them as shader constants
 * in object space. The gather functions add ambient light to the image and list the others by
 * kind; RwD3D9ShaderLightConstants then packs the lists and stores their counts in the features.
 * RwD3D9ShaderApplySurface must follow with the same image and features, because it walks the same
 * layout to scale the colours and uploads the result from c4. The lists are shared between calls
 * and reset when the next lit object is processed.
 */
#include "render/core/d3d9/RwD3D9ShaderLights.h"

#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9ShaderTransforms.h"
#include "render/core/d3d9/RwD3D9Shaders.h"

#include <cmath>

namespace {

// The float with bits 0x4479FFFF: a hard cone edge.
constexpr float HardCone = 999.99994f;
constexpr float SoftConeLimit = 0.999f;
constexpr int32_t GroupSize = 4;

RwD3D9ShaderLightLists g_lists;

struct Gather {
    RwD3D9ShaderLightLists* lists;
    uint32_t flag;
    uint16_t stamp;
    const RwSphere* sphere;  // null: no distance test
    bool listed;
};

// Lights beyond the limit are dropped silently; callers compare the count before and after to see
// whether one was added.
void List(RpLight** list, int32_t* count, RpLight* light) {
    if (*count < RwD3D9MaxShaderLights)
        list[(*count)++] = light;
}

// Ambient lights add to the accumulator; directional ones are listed when asked.
bool GatherGlobal(float* ambient, RwD3D9ShaderLightLists* lists, uint32_t flag, bool directional) {
    bool listed = false;
    for (int32_t i = 0;; ++i) {
        RpLight* light = RpLights().worldGlobalLight(i);
        if (!light)
            break;
        RpLightInfo info{};
        if (!RpLights().lightInfo(light, &info) || !(info.flags & flag))
            continue;
        if (info.kind == rpLIGHTAMBIENT) {
            ambient[0] += info.red;
            ambient[1] += info.green;
            ambient[2] += info.blue;
        } else if (info.kind == rpLIGHTDIRECTIONAL && directional) {
            const int32_t before = lists->numDirectional;
            List(lists->directional, &lists->numDirectional, light);
            listed = listed || lists->numDirectional > before;
        }
    }
    return listed;
}

// Runs for each light the sector walk reports. The stamp makes a light that is reached through
// several sectors count once per gather. It is set before the distance test, so a light that fails
// is not tested again.
void GatherLocal(RpLight* light, void* data) {
    auto* gather = static_cast<Gather*>(data);
    uint16_t* stamp = RpAtomics().lightMark(light);
    RpLightInfo info{};
    if (!stamp || *stamp == gather->stamp || !RpLights().lightInfo(light, &info) || !(info.flags & gather->flag))
        return;
    *stamp = gather->stamp;
    if (gather->sphere) {
        const RwMatrix* matrix = info.frame ? RwFrameGetWorldMatrix(info.frame) : nullptr;
        if (!matrix)
            return;
        const float dx = matrix->pos.x - gather->sphere->center.x;
        const float dy = matrix->pos.y - gather->sphere->center.y;
        const float dz = matrix->pos.z - gather->sphere->center.z;
        const float reach = gather->sphere->radius + info.radius;
        // The spheres must overlap: with radii 2 and 3 and a distance of 5, 25 < 25 fails and the
        // light is left out.
        if (!(dx * dx + dy * dy + dz * dz < reach * reach))
            return;
    }
    RwD3D9ShaderLightLists& lists = *gather->lists;
    if (info.kind == rpLIGHTPOINT) {
        const int32_t before = lists.numPoint;
        List(lists.point, &lists.numPoint, light);
        gather->listed = gather->listed || lists.numPoint > before;
    } else if (info.kind == rpLIGHTSPOT || info.kind == rpLIGHTSPOTSOFT) {
        const int32_t before = lists.numSpot;
        List(lists.spot, &lists.numSpot, light);
        gather->listed = gather->listed || lists.numSpot > before;
    }
}

// Each gather takes a new number, which makes the marks of earlier gathers stale without resetting
// them.
uint16_t NextStamp() {
    return g_rwEngineInstance ? ++g_rwEngineInstance->lightFrame : 0;
}

void Set(float* reg, float x, float y, float z, float w) {
    reg[0] = x;
    reg[1] = y;
    reg[2] = z;
    reg[3] = w;
}

RwV3d At(const RpLightInfo& info) {
    const RwMatrix* matrix = info.frame ? RwFrameGetWorldMatrix(info.frame) : nullptr;
    return matrix ? matrix->at : RwV3d{0, 0, 1};
}

RwV3d Position(const RpLightInfo& info) {
    const RwMatrix* matrix = info.frame ? RwFrameGetWorldMatrix(info.frame) : nullptr;
    return matrix ? matrix->pos : RwV3d{0, 0, 0};
}

float ReciprocalRadius(float radius) {
    // Starts as the given radius, so that value is used if the conversion does not write a result.
    float objectRadius = radius;
    RwD3D9ShaderRadiusToObject(radius, &objectRadius);
    return 1.0f / objectRadius;
}

// Writes the lights of one local kind in groups of four, each group behind its
// radius register; `perLight` registers a light.
template <typename WriteLight>
float* WriteGroups(float* next, RpLight* const* lights, int32_t count, WriteLight writeLight) {
    float* radii = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (i % GroupSize == 0) {
            radii = next;
            next += 4;
        }
        RpLightInfo info{};
        RpLights().lightInfo(lights[i], &info);
        radii[i % GroupSize] = ReciprocalRadius(info.radius);
        next = writeLight(next, info);
    }
    return next;
}

float* Colour(float* reg, const RpLightInfo& info) {
    Set(reg, info.red, info.green, info.blue, 0.0f);
    return reg + 4;
}

}  // namespace

// `local` also governs directional lights. When it is zero, only ambient light is gathered.
RwBool RwD3D9GatherAtomicLights(float* ambient, RpAtomic* atomic, RwD3D9ShaderLightLists* lists, RwBool local) {
    bool listed = GatherGlobal(ambient, lists, rpLIGHTLIGHTATOMICS, local != 0);
    if (!local)
        return listed;
    Gather gather{lists, rpLIGHTLIGHTATOMICS, NextStamp(), RpAtomics().worldBoundingSphere(atomic), false};
    if (gather.sphere)
        RpAtomics().forAllSectorLights(atomic, GatherLocal, &gather);
    return listed || gather.listed;
}

RwBool RwD3D9GatherSectorLights(RwD3D9ShaderLightLists* lists, RpWorldSector* sector, float* ambient) {
    const bool listed = GatherGlobal(ambient, lists, rpLIGHTLIGHTWORLD, true);
    // No sphere is given, so the lights of a sector are taken without a distance test.
    Gather gather{lists, rpLIGHTLIGHTWORLD, NextStamp(), nullptr, false};
    RpWorldSectors().forAllLights(sector, GatherLocal, &gather);
    return listed || gather.listed;
}

// Returns the position after the last float written. The image starts at c4 and must have room for
// the largest set of lights.
float* RwD3D9ShaderLightConstants(void* object, int32_t kind, float* image, RwD3D9ShaderFeatures* features) {
    // The light counts are cleared first so that the early returns below leave a shader without
    // lights. The upper half of byte 1 belongs to other features and is kept.
    features->bytes[0] = 0;
    features->bytes[1] = uint8_t(features->bytes[1] & 0xF0);
    uint32_t flags = 0;
    if (kind == RpObjectKindAtomic) {
        const RpGeometry* geometry = RpAtomics().geometry(static_cast<RpAtomic*>(object));
        flags = geometry ? geometry->flags : 0;
    } else {
        RpWorldInfo world{};
        if (RpCurrentWorld() && RpWorldSectors().worldInfo(RpCurrentWorld(), &world))
            flags = world.flags;
    }
    // The shader adds this register to the vertex colour, so alpha is 0 when the vertex supplies
    // it and 1 when nothing else does.
    Set(image, 0.0f, 0.0f, 0.0f, (flags & rpGEOMETRYPRELIT) ? 0.0f : 1.0f);
    float* next = image + 4;
    if (!(flags & rpGEOMETRYLIGHT) || !RpCurrentWorld())
        return next;
    g_lists = RwD3D9ShaderLightLists{};
    const bool listed = kind == RpObjectKindAtomic
                            ? RwD3D9GatherAtomicLights(image, static_cast<RpAtomic*>(object), &g_lists,
                                                       (flags & rpGEOMETRYNORMALS) != 0)
                            : RwD3D9GatherSectorLights(&g_lists, static_cast<RpWorldSector*>(object), image);
    // Ambient light has already been added to the image at this point, so it still takes effect.
    if (!listed)
        return next;
    for (int32_t i = 0; i < g_lists.numDirectional; ++i) {
        RpLightInfo info{};
        RpLights().lightInfo(g_lists.directional[i], &info);
        const RwV3d at = At(info);
        RwV3d direction{};
        RwD3D9ShaderDirectionToObject(&at, &direction);
        // The w has to be 0, since the shader uses it as the lower clamp for its dot products.
        Set(next, direction.x, direction.y, direction.z, 0.0f);
        next = Colour(next + 4, info);
    }
    next = WriteGroups(next, g_lists.point, g_lists.numPoint, [](float* reg, const RpLightInfo& info) {
        const RwV3d world = Position(info);
        RwV3d position{};
        RwD3D9ShaderPointToObject(&world, &position);
        Set(reg, position.x, position.y, position.z, 0.0f);
        return Colour(reg + 4, info);
    });
    next = WriteGroups(next, g_lists.spot, g_lists.numSpot, [](float* reg, const RpLightInfo& info) {
        const RwV3d world = Position(info);
        const RwV3d at = At(info);
        RwV3d position{};
        RwV3d direction{};
        RwD3D9ShaderPointToObject(&world, &position);
        RwD3D9ShaderDirectionToObject(&at, &direction);
        Set(reg, position.x, position.y, position.z, 0.0f);
        Set(reg + 4, direction.x, direction.y, direction.z, 0.0f);
        const float c = std::cos(info.coneAngle);
        // The limit keeps the divisor from approaching zero for very narrow cones: at 0.999 the
        // quotient would be about 1000, close to HardCone. A soft cone with cosine 0.5 gives x = 2
        // and y = -1.
        const float x = info.kind == rpLIGHTSPOTSOFT && c < SoftConeLimit ? 1.0f / (1.0f - c) : HardCone;
        Set(reg + 8, x, -c * x, 0.5f, 0.0f);
        return Colour(reg + 12, info);
    });
    // Each count has four bits, so RwD3D9MaxShaderLights must not exceed 15. Two directional and
    // three point lights give 0x32.
    features->bytes[0] = uint8_t(g_lists.numDirectional | (g_lists.numPoint << 4));
    features->bytes[1] = uint8_t((features->bytes[1] & 0xF0) | g_lists.numSpot);
    return next;
}

// Scales the image in place, so a second call on the same image would apply the factors twice.
// Only red, green and blue change; w is left as it is.
D3D9::HRESULT RwD3D9ShaderApplySurface(float* image, const RwD3D9ShaderFeatures* features, float ambient,
                                       float diffuse) {
    auto scale = [](float* reg, float factor) {
        reg[0] *= factor;
        reg[1] *= factor;
        reg[2] *= factor;
    };
    scale(image, ambient);
    float* reg = image + 4;
    for (uint32_t i = 0; i < features->DirectionalLights(); ++i, reg += 8)
        scale(reg + 4, diffuse);
    for (uint32_t i = 0; i < features->PointLights(); ++i) {
        // Skips the radius register in front of each group, as WriteGroups placed it.
        if (i % GroupSize == 0)
            reg += 4;
        scale(reg + 4, diffuse);
        reg += 8;
    }
    for (uint32_t i = 0; i < features->SpotLights(); ++i) {
        if (i % GroupSize == 0)
            reg += 4;
        scale(reg + 12, diffuse);
        reg += 16;
    }
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return D3D9::D3DERR_INVALIDCALL;
    // `reg` now stands behind the last light. One directional and one point light make 4 + 8 + 4 +
    // 8 = 24 floats, so 6 registers are loaded, c4 to c9.
    return device->SetVertexShaderConstantF(4, image, D3D9::UINT((reg - image) / 4));
}
