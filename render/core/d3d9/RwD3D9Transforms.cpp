/*
 * Keeps copies of the device's transforms, lights and material, so that the setters can skip the
 * device call when a new value matches what was recorded. One global state holds them all:
 * transform slots come from a free list on first use, lights sit in a growing vector, and surface
 * properties become a material through the product of two colour factors and the ambient light.
 * RwD3D9ResetTransformCache creates the free list and must run before RwD3D9SetTransformCached can
 * fill a slot. The hooks at the end tie these caches into the driver's start, stop and reset
 * sequences.
 */
#include "render/core/d3d9/RwD3D9Transforms.h"

#include "render/core/RwEngine.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"

#include <cstring>
#include <vector>

using namespace D3D9;

namespace {

// D3DTS_WORLD is 256, so the table covers the view, projection and texture transforms and the
// first four world matrices, 256 to 259.
constexpr uint32_t TransformSlots = 260;
constexpr uint32_t RecordsPerBlock = 15;
constexpr uint32_t TransformListHint = RwHintLifetimeEngine | 0x40C;
constexpr uint32_t TransformHint = RwHintLifetimeObject | 0x40C;

struct LightRecord {
    D3DLIGHT9 light;
    uint32_t enabled;
};

// Holds the inputs of the last material build, not its result, so an unchanged request is
// recognised before anything is computed.
struct SurfaceCache {
    bool valid;
    float diffuse;
    float ambient;
    RwRGBA product;
    uint32_t vertexColours;
    float ambientLight[3];
};

struct TransformState {
    D3DMATRIX* slots[TransformSlots] = {};
    RwFreeList* records = nullptr;
    D3DMATRIX world;
    // True while the device is known to hold identity. A reset leaves it false although `world` is
    // identity, so that the next null or identity-flagged matrix is still sent.
    bool worldIsIdentity = false;
    std::vector<LightRecord> lights;
    D3DMATERIAL9 material;
    SurfaceCache surface = {};
    RwRGBA factors[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    // The two factors multiplied per channel; RwD3D9SetColorFactor renews it and must remain the
    // place where factors change.
    RwRGBA product = {255, 255, 255, 255};
    float ambientLight[3] = {};
    float baseEmissive[3] = {};
};

TransformState g_state;

D3DMATRIX Identity() {
    D3DMATRIX matrix;
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.0f;
    return matrix;
}

// The transform slot of the world matrix follows the objects' world cache,
// so that a later RwD3D9SetTransformCached(D3DTS_WORLD) is compared with what
// the device holds.
void KeepWorldSlot() {
    // A missing slot is not created here. The next RwD3D9SetTransformCached for the world then
    // finds nothing to compare with and sends its matrix.
    if (D3DMATRIX* slot = g_state.slots[D3DTS_WORLD])
        *slot = g_state.world;
}

// Compares bits, not numbers: 0.0 and -0.0 count as different, which costs one extra device call,
// and a NaN equals itself.
bool SameBits(const void* a, const void* b, size_t size) {
    return std::memcmp(a, b, size) == 0;
}

void FreeSlots() {
    // Slots go back to the free list they came from, so this has to run before the list is
    // destroyed.
    for (D3DMATRIX*& slot : g_state.slots) {
        if (slot && g_state.records)
            RwFreeListFree(g_state.records, slot);
        slot = nullptr;
    }
}

// Compares the type, the red, green and blue of the diffuse colour, and the fields chosen by type
// below. Lights that differ in any other member count as the same, and the new one is then neither
// stored nor sent.
bool SameLight(const D3DLIGHT9& a, const D3DLIGHT9& b) {
    if (a.Type != b.Type || !SameBits(&a.Diffuse, &b.Diffuse, 3 * sizeof(float)))
        return false;
    const auto same = [](const auto& x, const auto& y) { return SameBits(&x, &y, sizeof(x)); };
    switch (a.Type) {
    case D3DLIGHT_POINT:
        return same(a.Position, b.Position) && same(a.Range, b.Range);
    case D3DLIGHT_SPOT:
        return same(a.Position, b.Position) && same(a.Direction, b.Direction) && same(a.Range, b.Range) &&
               same(a.Theta, b.Theta) && same(a.Phi, b.Phi);
    case D3DLIGHT_DIRECTIONAL:
        return same(a.Direction, b.Direction);
    }
    return true;
}

// Packs into Direct3D's alpha-red-green-blue order: red 255, green 128, blue 0 and alpha 255 give
// 0xFFFF8000.
uint32_t PackedColour(const RwRGBA& colour) {
    return uint32_t(colour.alpha) << 24 | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
}

bool SameSurface(const SurfaceCache& cache, float d, float a, const RwRGBA& p, uint32_t v, const float* light) {
    return cache.valid && SameBits(&cache.diffuse, &d, sizeof d) && SameBits(&cache.ambient, &a, sizeof a) &&
           SameBits(&cache.product, &p, sizeof p) && cache.vertexColours == v &&
           SameBits(cache.ambientLight, light, sizeof cache.ambientLight);
}

// Builds the material for a colour product that is not plain white. Diffuse is the tint scaled by
// the diffuse coefficient; `lit` is the tint under the ambient light, for example red 51 with
// light 0.5 and coefficient 1 gives 51 * 0.5 / 255 = 0.1.
void BuildTinted(D3DMATERIAL9& material, float d, float a, const RwRGBA& p, bool vertexColours) {
    const float* light = g_state.ambientLight;
    material.Diffuse = {p.red * d / 255.0f, p.green * d / 255.0f, p.blue * d / 255.0f, p.alpha / 255.0f};
    const D3DCOLORVALUE lit{p.red * light[0] * a / 255.0f, p.green * light[1] * a / 255.0f,
                            p.blue * light[2] * a / 255.0f, 1.0f};
    if (vertexColours) {
        // Here the ambient material colour is read from the vertices, so the tint moves into the
        // global ambient state, which multiplies them. The ambient light term no longer fits there
        // and is added through the emissive colour.
        RwD3D9SetRenderStateCached(D3DRS_AMBIENT, PackedColour(p));
        RwD3D9SetRenderStateCached(D3DRS_COLORVERTEX, 1);
        RwD3D9SetRenderStateCached(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
        RwD3D9SetRenderStateCached(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
        material.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
        material.Emissive = lit;
    } else {
        // Full white global ambient leaves the material's ambient colour unchanged in the
        // multiplication, so `lit` arrives as computed.
        RwD3D9SetRenderStateCached(D3DRS_AMBIENT, 0xFFFFFFFF);
        RwD3D9SetRenderStateCached(D3DRS_COLORVERTEX, 0);
        RwD3D9SetRenderStateCached(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
        RwD3D9SetRenderStateCached(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
        material.Emissive = {g_state.baseEmissive[0], g_state.baseEmissive[1], g_state.baseEmissive[2], 1.0f};
        material.Ambient = lit;
    }
}

// Used when all four channels of the product are 255, so no tint has to be multiplied in and the
// diffuse alpha is 1.
void BuildWhite(D3DMATERIAL9& material, float d, float a, bool vertexColours) {
    const float* light = g_state.ambientLight;
    material.Diffuse = {d, d, d, 1.0f};
    RwD3D9SetRenderStateCached(D3DRS_AMBIENT, 0xFFFFFFFF);
    RwD3D9SetRenderStateCached(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    RwD3D9SetRenderStateCached(D3DRS_COLORVERTEX, vertexColours ? 1 : 0);
    // With vertex colours the emissive term comes from the vertices and is added to the lighting;
    // the material's black emissive counts only without them.
    RwD3D9SetRenderStateCached(D3DRS_EMISSIVEMATERIALSOURCE, vertexColours ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
    material.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    if (a == 1.0f)
        material.Ambient = {light[0], light[1], light[2], 1.0f};
    else
        material.Ambient = {light[0] * a, light[1] * a, light[2] * a, 1.0f};
}

}  // namespace

// A null matrix stands for identity. Returns 1 without a device call when the slot already holds
// the same bits, and 0 for a state of 260 or more, or when no slot can be had.
RwBool RwD3D9SetTransformCached(uint32_t state, const D3DMATRIX* matrix) {
    if (state >= TransformSlots)
        return 0;
    const D3DMATRIX identity = Identity();
    const D3DMATRIX& wanted = matrix ? *matrix : identity;
    D3DMATRIX*& slot = g_state.slots[state];
    if (slot && SameBits(slot, &wanted, sizeof wanted))
        return 1;
    if (!slot) {
        if (!g_state.records)
            return 0;
        slot = static_cast<D3DMATRIX*>(RwFreeListAlloc(g_state.records, TransformHint));
        if (!slot)
            return 0;
    }
    *slot = wanted;
    // The world matrix of the objects' cache is the same device state.
    if (state == D3DTS_WORLD) {
        g_state.world = wanted;
        // Set for null alone. An identity matrix passed explicitly leaves the flag false, which
        // costs at most one repeated send later.
        g_state.worldIsIdentity = matrix == nullptr;
    }
    return SUCCEEDED(RwD3D9GetDevice()->SetTransform(D3DTRANSFORMSTATETYPE(state), &wanted));
}

void RwD3D9GetTransformCached(uint32_t state, D3DMATRIX* matrix) {
    if (!matrix)
        return;
    // A state that was not set since the last reset, or is out of range, answers identity.
    const D3DMATRIX* slot = state < TransformSlots ? g_state.slots[state] : nullptr;
    *matrix = slot ? *slot : Identity();
}

RwBool RwD3D9SetWorldMatrixCached(const RwMatrix* matrix) {
    // The identity flag is believed without a look at the elements, so whoever edits a matrix must
    // keep its flags right.
    if (!matrix || (matrix->flags & RwMatrixFlagIdentity)) {
        if (g_state.worldIsIdentity)
            return 1;
        g_state.world = Identity();
        g_state.worldIsIdentity = true;
        // Copies g_state.world into the slot, so it has to come after the assignment.
        KeepWorldSlot();
        return SUCCEEDED(RwD3D9GetDevice()->SetTransform(D3DTS_WORLD, &g_state.world));
    }
    // The engine matrix supplies x, y and z per row, and the fourth column is filled in as 0, 0,
    // 0, 1. A position of (5, 6, 7) becomes the last row 5, 6, 7, 1.
    D3DMATRIX built;
    const RwV3d* rows[4] = {&matrix->right, &matrix->up, &matrix->at, &matrix->pos};
    for (int row = 0; row < 4; ++row) {
        built.m[row][0] = rows[row]->x;
        built.m[row][1] = rows[row]->y;
        built.m[row][2] = rows[row]->z;
        built.m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
    if (!g_state.worldIsIdentity && SameBits(&built, &g_state.world, sizeof built))
        return 1;
    g_state.world = built;
    g_state.worldIsIdentity = false;
    KeepWorldSlot();
    return SUCCEEDED(RwD3D9GetDevice()->SetTransform(D3DTS_WORLD, &g_state.world));
}

void RwD3D9ResetTransformCache() {
    // The list is created once and survives later resets; those just return its records.
    if (!g_state.records)
        g_state.records = RwFreeListCreate(sizeof(D3DMATRIX), RecordsPerBlock, 16, TransformListHint);
    FreeSlots();
    g_state.world = Identity();
    g_state.worldIsIdentity = false;
}

RwBool RwD3D9SetLightCached(uint32_t index, const D3DLIGHT9* light) {
    std::vector<LightRecord>& lights = g_state.lights;
    if (index < lights.size()) {
        if (SameLight(lights[index].light, *light))
            return 1;
    } else {
        // Growing fills any gap with cleared, disabled records: setting light 5 when two exist
        // makes six, and 2 to 4 stay empty. A light in a new record is sent without comparison.
        lights.resize(size_t(index) + 1, LightRecord{D3DLIGHT9{}, 0});
    }
    lights[index].light = *light;
    return SUCCEEDED(RwD3D9GetDevice()->SetLight(index, light));
}

RwBool RwD3D9EnableLightCached(uint32_t index, RwBool enable) {
    // A light that was never set has no record, so the request succeeds without reaching the
    // device.
    if (index >= g_state.lights.size())
        return 1;
    LightRecord& record = g_state.lights[index];
    if (record.enabled == uint32_t(enable))
        return 1;
    record.enabled = uint32_t(enable);
    return SUCCEEDED(RwD3D9GetDevice()->LightEnable(index, enable));
}

// Sends the recorded lights and their enable flags without comparing, because after a device reset
// the records no longer describe what the device holds.
RwBool RwD3D9RestoreLights() {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    RwBool result = 1;
    for (uint32_t index = 0; index < g_state.lights.size(); ++index) {
        device->SetLight(index, &g_state.lights[index].light);
        result = SUCCEEDED(device->LightEnable(index, g_state.lights[index].enabled));
    }
    return result;
}

void RwD3D9ResetLights() {
    // Swapping with an empty vector also frees the memory, which clear() would keep. The device is
    // not told.
    std::vector<LightRecord>().swap(g_state.lights);
}

RwBool RwD3D9SetMaterialCached(const D3DMATERIAL9* material) {
    if (SameBits(&g_state.material, material, sizeof(D3DMATERIAL9)))
        return 1;
    g_state.material = *material;
    // The device now holds a material not built from surface properties, so the next
    // RwD3D9SetSurfaceProperties must not take its shortcut.
    g_state.surface = SurfaceCache{};
    return SUCCEEDED(RwD3D9GetDevice()->SetMaterial(material));
}

// The colour argument is ignored; the tint comes from the product of the colour factors. Bit 8 of
// the flags selects vertex colours.
RwBool RwD3D9SetSurfaceProperties(const RwSurfaceProperties* surfaceProperties, const RwRGBA*, uint32_t flags) {
    const float d = surfaceProperties->diffuse;
    const float a = surfaceProperties->ambient;
    const RwRGBA p = g_state.product;
    const uint32_t v = flags & 8;
    // The ambient light is compared by content because callers can write it through
    // RwD3D9AmbientLightColour. A match also leaves the render states set by BuildTinted and
    // BuildWhite as they are.
    if (SameSurface(g_state.surface, d, a, p, v, g_state.ambientLight))
        return 1;
    g_state.surface = SurfaceCache{true, d, a, p, v, {}};
    std::memcpy(g_state.surface.ambientLight, g_state.ambientLight, sizeof g_state.ambientLight);

    D3DMATERIAL9 material;
    if (PackedColour(p) != 0xFFFFFFFF)
        BuildTinted(material, d, a, p, v != 0);
    else
        BuildWhite(material, d, a, v != 0);
    material.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    material.Power = 0.0f;
    // Recorded directly, so that RwD3D9SetMaterialCached compares with it while the surface cache
    // stays valid.
    g_state.material = material;
    return SUCCEEDED(RwD3D9GetDevice()->SetMaterial(&g_state.material));
}

// Null means white, which leaves the other factor unchanged. Channels multiply as integers and
// round down: 128 * 128 / 255 gives 64. An index above 1 changes no factor.
void RwD3D9SetColorFactor(uint32_t index, const RwRGBA* colour) {
    if (index < 2)
        g_state.factors[index] = colour ? *colour : RwRGBA{255, 255, 255, 255};
    const RwRGBA& f0 = g_state.factors[0];
    const RwRGBA& f1 = g_state.factors[1];
    g_state.product = RwRGBA{uint8_t(f0.red * f1.red / 255), uint8_t(f0.green * f1.green / 255),
                             uint8_t(f0.blue * f1.blue / 255), uint8_t(f0.alpha * f1.alpha / 255)};
}

RwRGBA RwD3D9GetColorFactorProduct() {
    return g_state.product;
}

// Gives out the live array of three floats. A write needs no notice, since the next
// RwD3D9SetSurfaceProperties compares the values.
float* RwD3D9AmbientLightColour() {
    return g_state.ambientLight;
}

// Hooks of the driver's start, stop and reset sequences.

void RwD3D9TransformCachesReset() {
    RwD3D9ResetTransformCache();
}

void RwD3D9TransformCachesFree() {
    // Records are returned before their list goes. Afterwards RwD3D9SetTransformCached answers 0
    // until a reset creates a new list.
    FreeSlots();
    if (g_state.records)
        RwFreeListDestroy(g_state.records);
    g_state.records = nullptr;
    RwD3D9ResetLights();
}

void RwD3D9MaterialCachesClear() {
    g_state.material = D3DMATERIAL9{};
    // Invalidating the surface cache makes the next surface request build and send its material,
    // even with unchanged inputs.
    g_state.surface = SurfaceCache{};
}

void RwD3D9ColourFactorsReset() {
    // Null sets each factor to white, which also brings the product back to white. The ambient
    // light is left alone.
    RwD3D9SetColorFactor(0, nullptr);
    RwD3D9SetColorFactor(1, nullptr);
    g_state.baseEmissive[0] = g_state.baseEmissive[1] = g_state.baseEmissive[2] = 0.0f;
}

RwBool RwD3D9LightsRestore() {
    return RwD3D9RestoreLights();
}
