/*
 * Draws a skinned atomic with vertex shaders, uploading transforms, lights and bone matrices as
 * shader constants. RpSkinD3D9ShaderRender builds one feature descriptor for the atomic, uploads
 * the shared constants, then goes through the meshes, fetching a shader for each and sending only
 * constants that differ from the previous mesh. If lights and bones do not fit in the registers
 * together, lights and then fog are dropped for that mesh and the lights are packed again from an
 * unscaled copy. That copy and the other work areas share one static buffer, so their contents
 * last only for the current draw.
 */
#include "render/world/anim/RpSkinD3D9.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Accessors.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9ShaderDraw.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RpSkinPalette.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace D3D9;

namespace {

constexpr uint32_t LightGroup = 4;
constexpr uint32_t FirstLightRegister = 4;

// The light registers from c4 for the descriptor's counts: ambient, two a
// directional light, per group of point lights a radii register and two a
// light, per group of spot lights a radii register and four a light.
uint32_t LightRegisters(const RwD3D9ShaderFeatures& d) {
    // The group count rounds up, and zero lights take zero registers. One directional, five point
    // and two spot lights need 1 + 2 + (2 + 10) + (1 + 8) = 24 registers.
    auto grouped = [](uint32_t lights, uint32_t each) { return (lights + LightGroup - 1) / LightGroup + lights * each; };
    return 1 + 2 * d.DirectionalLights() + grouped(d.PointLights(), 2) + grouped(d.SpotLights(), 4);
}

// Copies the lights the reduced descriptor keeps from the full image into `out`, in the reduced layout.
void RepackLights(const float* full, const RwD3D9ShaderFeatures& from, const RwD3D9ShaderFeatures& to, float* out) {
    // The ambient register is always kept. The counts in `to` must not exceed those in `from`,
    // which holds because Lower only ever reduces them.
    std::memcpy(out, full, 16);
    const float* in = full + 4;
    float* write = out + 4;
    std::memcpy(write, in, size_t(8 * to.DirectionalLights()) * sizeof(float));
    in += 8 * from.DirectionalLights();
    write += 8 * to.DirectionalLights();
    auto groups = [&](uint32_t had, uint32_t keep, uint32_t each) {
        // The read position moves past every light the full image had, while the write position
        // moves only for those kept. Going from five point lights to four, the fifth opens a
        // second group whose radii register is skipped together with the light.
        for (uint32_t i = 0; i < had; ++i) {
            if (i % LightGroup == 0) {
                if (i < keep)
                    std::memcpy(write, in, 16), write += 4;
                in += 4;
            }
            if (i < keep)
                std::memcpy(write, in, size_t(4 * each) * sizeof(float)), write += 4 * each;
            in += 4 * each;
        }
    };
    groups(from.PointLights(), to.PointLights(), 2);
    groups(from.SpotLights(), to.SpotLights(), 4);
}

// One less light (spot, then point, then directional), else no fog; false when nothing is left to lower.
bool Lower(RwD3D9ShaderFeatures& d) {
    // The counts are packed in nibbles: spot lights in the low half of byte 1, point lights in the
    // high half of byte 0 and directional lights in its low half. Taking 0x10 from 0x52 leaves
    // 0x42, one point light fewer and the same two directional lights.
    if (d.bytes[1] & 0x0F)
        --d.bytes[1];
    else if (d.bytes[0] & 0xF0)
        d.bytes[0] = uint8_t(d.bytes[0] - 0x10);
    else if (d.bytes[0] & 0x0F)
        --d.bytes[0];
    else if (d.bytes[3] & 0x03)
        d.bytes[3] = uint8_t(d.bytes[3] & ~0x03);
    else
        return false;
    return true;
}

// Per-frame work space, grown only when the device offers more registers.
std::vector<float>& Scratch(size_t floats) {
    // Growing the vector can move it, so pointers into it have to be taken after this call.
    static std::vector<float> scratch;
    if (scratch.size() < floats)
        scratch.resize(floats);
    return scratch;
}

void Upload(IDirect3DDevice9* device, uint32_t reg, const float* entries, uint32_t bones) {
    const uint32_t limit = RpSkinD3D9GetCaps().constants;
    if (bones == 0 || reg >= limit)
        return;
    // A bone is three registers of four floats. With 256 constants, five bones starting at
    // register 250 are cut to two, as only six registers remain. The test above keeps limit - reg
    // from wrapping.
    bones = std::min(bones, (limit - reg) / 3);
    device->SetVertexShaderConstantF(reg, entries, bones * 3);
}

// The bones one mesh needs in its registers from `first`.
void UploadBones(IDirect3DDevice9* device, const RpSkin* skin, const RpHAnimHierarchy* hierarchy,
                 const float* palette, uint32_t mesh, uint32_t first, bool firstChanged) {
    const int32_t nodes = std::min(hierarchy->numNodes, skin->numBones);
    // A split skin gives each mesh its own set of bones, so they are uploaded for every mesh even
    // if the first register is unchanged. The mesh's range selects runs of bones, and remap gives
    // each bone its slot: slot 2 with `first` at 20 lands in register 26.
    if (skin->numMeshes > 0) {
        if (mesh >= uint32_t(skin->numMeshes))
            return;
        const RpSkinRange range = skin->meshRunRanges[mesh];
        for (int32_t r = range.first; r < range.first + range.count && r < skin->numRuns; ++r)
            for (int32_t b = skin->runs[r].first; b < skin->runs[r].first + skin->runs[r].count; ++b)
                if (b < nodes && skin->remap[b] != RpSkinNoRemap)
                    Upload(device, first + skin->remap[b] * 3u, palette + b * 12, 1);
        return;
    }
    // An unsplit skin uses the same bones for all meshes, so the registers still hold them unless
    // the shader expects them elsewhere.
    if (!firstChanged)
        return;
    // A hierarchy with more nodes than the registers can hold has its used bones packed in list
    // order; otherwise each bone sits at its own index.
    const bool packed = hierarchy->numNodes > RpSkinD3D9GetCaps().paletteBones;
    if (!packed && skin->numUsedBones >= hierarchy->numNodes) {
        Upload(device, first, palette, uint32_t(nodes));
        return;
    }
    for (int32_t k = 0; k < skin->numUsedBones;) {
        int32_t end = k + 1;
        // Neighbouring bones go up in one call. Used bones 2, 3, 4, 9 make two uploads: packed
        // they fill slots 0 to 2 and slot 3, unpacked slots 2 to 4 and slot 9.
        while (end < skin->numUsedBones && skin->usedBones[end] == skin->usedBones[end - 1] + 1)
            ++end;
        const int32_t bone = skin->usedBones[k];
        if (bone + (end - k) <= nodes)
            Upload(device, first + uint32_t(packed ? k : bone) * 3, palette + bone * 12, uint32_t(end - k));
        k = end;
    }
}

}  // namespace

void RpSkinD3D9BuildShaderDescriptor(void* object, uint32_t, RwD3D9ShaderFeatures* d) {
    *d = RwD3D9ShaderFeatures{};
    const RpGeometry* geometry = static_cast<RpAtomic*>(object)->geometry;
    // The set count goes in the high nibble, so it is capped at 15; two sets give 0x20. The light
    // counts remain zero at this point.
    d->bytes[1] = uint8_t(std::min(geometry->numTexCoordSets, 15) << 4);
    if (geometry->flags & rpGEOMETRYPRELIT)
        d->bytes[2] |= 0x10;
    if (geometry->flags & rpGEOMETRYNORMALS)
        d->bytes[2] |= 0x60;
    if (geometry->flags & rpGEOMETRYMODULATEMATERIALCOLOR)
        d->bytes[2] |= 0x80;
    uint32_t fog = 0;
    uint32_t fogType = 0;
    // The fog type is stored only while fog is enabled, so zero in these two bits means no fog.
    if (RwRenderStateGet(rwRENDERSTATEFOGENABLE, &fog) && fog && RwRenderStateGet(rwRENDERSTATEFOGTYPE, &fogType))
        d->bytes[3] = uint8_t(fogType & 0x3);
}

void RpSkinD3D9ShaderRender(const RpSkinD3D9NodeData& steps, RpAtomic* atomic, RpSkin* skin,
                            RpHAnimHierarchy* hierarchy) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    RwResEntry* entry = atomic->geometry->numMorphTargets == 1 ? atomic->geometry->repEntry : atomic->repEntry;
    if (!device || !entry || !steps.begin || !steps.shader || !steps.drawMesh)
        return;
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    RwD3D9ShaderFeatures full{};
    steps.begin(atomic, 1, &full);
    // The weight count goes into bits 1 to 3, so four weights give 0x08. It is added after the
    // begin step because RpSkinD3D9BuildShaderDescriptor resets the whole descriptor.
    full.bytes[2] = uint8_t((full.bytes[2] & ~0x0E) | ((skin->maxWeights & 0x7) << 1));
    RwD3D9SetRenderStateCached(D3DRS_CLIPPING, 1);
    RwFrame* frame = RpAtomicGetFrame(atomic);
    RwD3D9VertexShaderSetWorldMatrix(frame ? RwFrameGetWorldMatrix(frame) : nullptr);
    const size_t registers = std::max<size_t>(RpSkinD3D9GetCaps().constants, 64);
    // Three equal areas of four floats a register: the image sent to the device, the unscaled
    // lights, and the lights repacked for one mesh. With 256 registers each area is 1024 floats.
    std::vector<float>& scratch = Scratch(registers * 4 * 3);
    float* constants = scratch.data();
    float* pristine = constants + registers * 4;
    float* lights = pristine + registers * 4;
    RwD3D9VertexShaderWriteTransforms(constants);
    float* end = steps.lights ? steps.lights(atomic, 1, constants + 4 * FirstLightRegister, &full)
                              : constants + 4 * (FirstLightRegister + 1);
    const auto used = uint32_t(std::min<size_t>((end - constants) / 4, registers));
    device->SetVertexShaderConstantF(0, constants, used);
    // This copy has to stay unscaled, since each mesh applies its own surface factors to it;
    // scaling an already scaled image would multiply the factors together.
    std::memcpy(pristine, constants + 4 * FirstLightRegister, size_t(LightRegisters(full)) * 16);
    const uint16_t renderFrame = g_rwEngineInstance ? g_rwEngineInstance->renderFrame : 0;
    const float* palette = RpSkinBuildPalette(atomic, skin, hierarchy, RpSkinPaletteKind::Shader, renderFrame);
    if (!palette)
        return;
    RwD3D9SetIndicesCached(data->indexBuffer);
    RwD3D9SetVertexDeclarationCached(data->vertexDeclaration);
    RwD3D9SetStreamsCached(data->streams, data->useStreamOffsets);
    RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
    // The lights just uploaded carry no surface scaling, which equals factors of 1, so a first
    // mesh with ambient and diffuse both 1 needs no new upload.
    float lastAmbient = 1.0f;
    float lastDiffuse = 1.0f;
    bool lightsStale = false;
    // The starting values match no real slot, so the first mesh that uses bones, a colour or fog
    // uploads them.
    uint32_t lastFirstBone = 0xFFFFFFFF;
    uint8_t lastColourSlot = RwD3D9NoShaderSlot;
    uint8_t lastFogSlot = RwD3D9NoShaderSlot;
    RwRGBA lastColour{};
    for (uint32_t m = 0; m < data->numMeshes; ++m) {
        RwD3D9MeshInstance& mesh = meshes[m];
        // Each mesh starts from the full descriptor, so lights dropped for one mesh come back for
        // the next.
        RwD3D9ShaderFeatures d = full;
        RwD3D9ShaderSlots slots{};
        mesh.vertexShader = steps.shader(mesh.material, &d, &slots);
        bool lowered = false;
        // With 256 constants and a palette of 60 bones, 180 registers go to bones and the
        // descriptor may use 76; features are dropped until it fits or nothing is left to drop.
        while (RwD3D9GetVertexShaderConstantCount(&d) + 3u * uint32_t(skin->paletteSize) >
                   RpSkinD3D9GetCaps().constants &&
               Lower(d))
            lowered = true;
        if (lowered) {
            // The lowered descriptor needs another shader, and its slots can differ, so both are
            // fetched again before any constant is sent.
            mesh.vertexShader = steps.shader(mesh.material, &d, &slots);
            lightsStale = true;
        }
        const RwSurfaceProperties& surface = mesh.material->surfaceProps;
        if (lightsStale || surface.ambient != lastAmbient || surface.diffuse != lastDiffuse) {
            // From the unscaled lights, in the layout of this mesh's descriptor.
            RepackLights(pristine, full, d, lights);
            RwD3D9VertexShaderRescaleLights(lights, &d, surface.ambient, surface.diffuse);
            lastAmbient = surface.ambient;
            lastDiffuse = surface.diffuse;
            // After a lowered mesh the registers hold a reduced layout, so the flag stays set and
            // the next mesh uploads its lights even if its factors are equal. A mesh with the full
            // layout clears it.
            lightsStale = lowered;
        }
        const RwRGBA& colour = mesh.material->color;
        if (slots.materialColour != RwD3D9NoShaderSlot &&
            (slots.materialColour != lastColourSlot || std::memcmp(&colour, &lastColour, sizeof(colour)) != 0)) {
            RwD3D9SetVertexShaderColor(&colour, &slots);
            lastColourSlot = slots.materialColour;
            lastColour = colour;
        }
        if (slots.fog != RwD3D9NoShaderSlot && slots.fog != lastFogSlot) {
            RwD3D9SetVertexShaderFog(&d, &slots);
            lastFogSlot = slots.fog;
        }
        if (slots.bones != RwD3D9NoShaderSlot) {
            UploadBones(device, skin, hierarchy, palette, m, slots.bones, slots.bones != lastFirstBone);
            lastFirstBone = slots.bones;
        }
        if (mesh.vertexShader)
            steps.drawMesh(data, &mesh);
        // The shader is looked up again on each draw, so no pointer to it is left in the instance
        // data.
        mesh.vertexShader = nullptr;
    }
    if (steps.end)
        steps.end(atomic, 1);
}
