/*
 * Collects render, texture-stage and sampler states and texture bindings, and passes them to the
 * device in RwD3D9FlushStates, leaving out values the device already has. A flush is therefore
 * needed before drawing. RwD3D9SetTextureStageStateNow and the binding of a non-null raster go to
 * the device at once and record that they did. Initialising and restoring send whole tables of
 * defaults, then queue only what must differ. The device copies hold true only while state changes
 * go through these functions.
 */
#include "render/core/d3d9/RwD3D9StateCache.h"

#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Steps.h"

#include <array>
#include <bit>

using namespace D3D9;

namespace {

// One table of cached states: slots, device copies and the queue of changed slots.
template <uint32_t Count>
struct StateTable {
    // The value last asked for, which the getters answer even before it is flushed.
    std::array<uint32_t, Count> cached;
    // The value last sent, compared with cached at the flush.
    std::array<uint32_t, Count> device;
    // True while the slot stands in queue. This keeps a slot from being queued twice, so queue
    // never needs more than Count entries.
    std::array<bool, Count> queued;
    std::array<uint32_t, Count> queue;
    uint32_t queueLength = 0;

    StateTable() { Clear(); }

    // Forgets queued changes too. With the marker in both copies, the next ordinary value set in a
    // slot counts as a change and is sent.
    void Clear() {
        cached.fill(RwD3D9StateMarker);
        device.fill(RwD3D9StateMarker);
        queued.fill(false);
        queueLength = 0;
    }

    // Only the last value before a flush matters: if the device has 1 and the slot is set to 0 and
    // back to 1, it is queued once and Flush sends nothing. The slot is not range-checked.
    void Set(uint32_t slot, uint32_t value) {
        if (cached[slot] == value)
            return;
        cached[slot] = value;
        if (!queued[slot]) {
            queued[slot] = true;
            queue[queueLength++] = slot;
        }
    }

    // Records a value the device got at once.
    void Sent(uint32_t slot, uint32_t value) {
        // A slot that was already queued stays in the queue; Flush finds both copies equal and
        // skips it, so an older queued value cannot overwrite this one.
        cached[slot] = value;
        device[slot] = value;
    }

    // Calls send(slot, value) for each queued slot whose value the device lacks.
    template <class Send>
    void Flush(Send send) {
        for (uint32_t i = 0; i < queueLength; ++i) {
            const uint32_t slot = queue[i];
            queued[slot] = false;
            if (cached[slot] != device[slot]) {
                device[slot] = cached[slot];
                send(slot, cached[slot]);
            }
        }
        queueLength = 0;
    }
};

constexpr uint32_t StageCount = D3D9_TEXTURESTAGE_COUNT;
constexpr uint32_t StageTypes = D3D9_TEXTURESTAGESTATE_COUNT;
constexpr uint32_t SamplerTypes = D3D9_SAMPLERSTATE_COUNT;

// Plain pointers; no reference is added here. raster is null when the stage is unbound or its
// texture was set directly. A difference between pending and device is what the next flush sends.
struct TextureBinding {
    RwRaster* raster = nullptr;
    IDirect3DBaseTexture9* pending = nullptr;
    IDirect3DBaseTexture9* device = nullptr;
};

struct StateCaches {
    StateTable<D3D9_RENDERSTATE_COUNT> render;
    // Stage and sampler tables are flat: the slot is the stage times the number of types, plus the
    // type.
    StateTable<StageCount * StageTypes> stage;
    StateTable<StageCount * SamplerTypes> sampler;
    std::array<TextureBinding, StageCount> bindings;
    // One more than the highest stage with a deferred binding since the last flush; 0 when there
    // is none.
    uint32_t bindCount = 0;
};

StateCaches g_caches;

struct StateValue {
    uint32_t state;
    uint32_t value;
};

// Direct3D takes float-valued states as the raw bits in a 32-bit word, so 1.0f is passed as
// 0x3F800000, not as 1.
constexpr uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

// Serves two purposes: the values sent as defaults, and the list of states whose current values
// RwD3D9RestoreDefaultStates carries over. A state added here is also preserved there.
constexpr StateValue RenderDefaults[] = {
    {D3DRS_ZENABLE, 1}, {D3DRS_FILLMODE, 3}, {D3DRS_SHADEMODE, 2}, {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_ALPHATESTENABLE, 1}, {D3DRS_LASTPIXEL, 1}, {D3DRS_SRCBLEND, 5}, {D3DRS_DESTBLEND, 6},
    {D3DRS_CULLMODE, 2}, {D3DRS_ZFUNC, 4}, {D3DRS_ALPHAREF, 0}, {D3DRS_ALPHAFUNC, 5},
    {D3DRS_DITHERENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_FOGENABLE, 0}, {D3DRS_SPECULARENABLE, 0},
    {D3DRS_FOGCOLOR, 0}, {D3DRS_FOGTABLEMODE, 0}, {D3DRS_FOGSTART, FloatBits(0.0f)},
    {D3DRS_FOGEND, FloatBits(1.0f)}, {D3DRS_FOGDENSITY, FloatBits(1.0f)}, {D3DRS_RANGEFOGENABLE, 0},
    {D3DRS_STENCILENABLE, 0}, {D3DRS_STENCILFAIL, 1}, {D3DRS_STENCILZFAIL, 1}, {D3DRS_STENCILPASS, 1},
    {D3DRS_STENCILFUNC, 8}, {D3DRS_STENCILREF, 0}, {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF}, {D3DRS_TEXTUREFACTOR, 0}, {D3DRS_WRAP0, 0}, {D3DRS_WRAP0 + 1, 0},
    {D3DRS_WRAP0 + 2, 0}, {D3DRS_WRAP0 + 3, 0}, {D3DRS_WRAP0 + 4, 0}, {D3DRS_WRAP0 + 5, 0},
    {D3DRS_WRAP0 + 6, 0}, {D3DRS_WRAP7, 0}, {D3DRS_CLIPPING, 1}, {D3DRS_LIGHTING, 0},
    {D3DRS_AMBIENT, 0xFFFFFFFF}, {D3DRS_FOGVERTEXMODE, 0}, {D3DRS_COLORVERTEX, 0}, {D3DRS_LOCALVIEWER, 0},
    {D3DRS_NORMALIZENORMALS, 0}, {D3DRS_DIFFUSEMATERIALSOURCE, 0}, {D3DRS_SPECULARMATERIALSOURCE, 0},
    {D3DRS_AMBIENTMATERIALSOURCE, 0}, {D3DRS_EMISSIVEMATERIALSOURCE, 0}, {D3DRS_VERTEXBLEND, 0},
    {D3DRS_CLIPPLANEENABLE, 0}, {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_SCISSORTESTENABLE, 0},
    {D3DRS_SLOPESCALEDEPTHBIAS, 0}, {D3DRS_DEPTHBIAS, 0},
};
constexpr uint32_t RenderDefaultCount = sizeof(RenderDefaults) / sizeof(RenderDefaults[0]);
static_assert(RenderDefaultCount == 56);

constexpr StateValue StageDefaults[] = {
    {D3DTSS_COLOROP, 1}, {D3DTSS_COLORARG1, 2}, {D3DTSS_COLORARG2, 1}, {D3DTSS_ALPHAOP, 1},
    {D3DTSS_ALPHAARG1, 2}, {D3DTSS_ALPHAARG2, 1}, {D3DTSS_BUMPENVMAT00, 0}, {D3DTSS_BUMPENVMAT00 + 1, 0},
    {D3DTSS_BUMPENVMAT00 + 2, 0}, {D3DTSS_BUMPENVMAT11, 0}, {D3DTSS_TEXCOORDINDEX, 0},
    {D3DTSS_BUMPENVLSCALE, 0}, {D3DTSS_BUMPENVLOFFSET, 0}, {D3DTSS_TEXTURETRANSFORMFLAGS, 0},
    {D3DTSS_COLORARG0, 1}, {D3DTSS_ALPHAARG0, 1}, {D3DTSS_RESULTARG, 1}, {D3DTSS_CONSTANT, 0},
};

// Stage 0 shows the vertex colour when nothing is bound.
constexpr StateValue StageZeroDefaults[] = {
    {D3DTSS_COLOROP, D3DTOP_SELECTARG2}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
};

constexpr StateValue SamplerDefaults[] = {
    {D3DSAMP_ADDRESSU, 1}, {D3DSAMP_ADDRESSV, 1}, {D3DSAMP_ADDRESSW, 1}, {D3DSAMP_BORDERCOLOR, 0},
    {D3DSAMP_MAGFILTER, 1}, {D3DSAMP_MINFILTER, 1}, {D3DSAMP_MIPFILTER, 0}, {D3DSAMP_MIPMAPLODBIAS, 0},
    {D3DSAMP_MAXMIPLEVEL, 0}, {D3DSAMP_MAXANISOTROPY, 1}, {D3DSAMP_SRGBTEXTURE, 0},
    {D3DSAMP_ELEMENTINDEX, 0}, {D3DSAMP_DMAPOFFSET, 0},
};

// Indexed by a four-bit address field of the texture's filter-addressing word; indices 0 and 5
// name no mode and give 0.
constexpr uint32_t AddressModes[] = {0, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP,
                                     D3DTADDRESS_BORDER, 0};

struct FilterEntry {
    uint32_t minMag;
    uint32_t mip;
};

// Indexed by the low byte of the filter-addressing word. Entry 4, for example, is linear for
// minifying and magnifying with point sampling between mip levels. Several anisotropic indices
// share the same result.
constexpr FilterEntry Filters[] = {
    {D3DTEXF_NONE, D3DTEXF_NONE},         {D3DTEXF_POINT, D3DTEXF_NONE},        {D3DTEXF_LINEAR, D3DTEXF_NONE},
    {D3DTEXF_POINT, D3DTEXF_POINT},       {D3DTEXF_LINEAR, D3DTEXF_POINT},      {D3DTEXF_POINT, D3DTEXF_LINEAR},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR},     {D3DTEXF_ANISOTROPIC, D3DTEXF_NONE},  {D3DTEXF_ANISOTROPIC, D3DTEXF_NONE},
    {D3DTEXF_ANISOTROPIC, D3DTEXF_NONE},  {D3DTEXF_ANISOTROPIC, D3DTEXF_POINT}, {D3DTEXF_ANISOTROPIC, D3DTEXF_POINT},
    {D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR}, {D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
};

void ApplyRenderDefaults(IDirect3DDevice9* device) {
    // Render states outside the table are left at the marker, that is, unknown, until someone sets
    // them.
    g_caches.render.Clear();
    for (const StateValue& entry : RenderDefaults) {
        // Recorded as sent and passed on without any comparison, so the device gets the default
        // whatever it held before.
        g_caches.render.Sent(entry.state, entry.value);
        device->SetRenderState(D3DRENDERSTATETYPE(entry.state), entry.value);
    }
}

void SendStageState(IDirect3DDevice9* device, uint32_t stage, const StateValue& entry) {
    g_caches.stage.Sent(stage * StageTypes + entry.state, entry.value);
    device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(entry.state), entry.value);
}

void ApplyStageDefaults(IDirect3DDevice9* device) {
    g_caches.stage.Clear();
    for (uint32_t stage = 0; stage < StageCount; ++stage) {
        for (const StateValue& entry : StageDefaults)
            SendStageState(device, stage, entry);
    }
    // Must follow the loop above, which gives stage 0 the general defaults that these entries
    // replace.
    for (const StateValue& entry : StageZeroDefaults)
        SendStageState(device, 0, entry);
}

void ApplySamplerDefaults(IDirect3DDevice9* device) {
    g_caches.sampler.Clear();
    for (uint32_t sampler = 0; sampler < StageCount; ++sampler) {
        for (const StateValue& entry : SamplerDefaults) {
            g_caches.sampler.Sent(sampler * SamplerTypes + entry.state, entry.value);
            device->SetSamplerState(sampler, D3DSAMPLERSTATETYPE(entry.state), entry.value);
        }
    }
}

void ApplyDefaults(IDirect3DDevice9* device) {
    ApplyRenderDefaults(device);
    ApplyStageDefaults(device);
    ApplySamplerDefaults(device);
}

// A deferred binding on stage 2 raises the count to 3, so the flush looks at stages 0 to 2; a
// later one on stage 0 leaves it at 3.
void RaiseBindCount(uint32_t stage) {
    if (g_caches.bindCount < stage + 1)
        g_caches.bindCount = stage + 1;
}

}  // namespace

void RwD3D9SetRenderStateCached(uint32_t state, uint32_t value) {
    g_caches.render.Set(state, value);
}

// Answers the requested value, perhaps not yet on the device, or the marker if the state was never
// set since the last clear.
void RwD3D9GetRenderStateCached(uint32_t state, uint32_t* value) {
    *value = g_caches.render.cached[state];
}

void RwD3D9SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value) {
    // The type must be below StageTypes, or the slot would belong to the next stage.
    g_caches.stage.Set(stage * StageTypes + type, value);
}

void RwD3D9GetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t* value) {
    *value = g_caches.stage.cached[stage * StageTypes + type];
}

void RwD3D9SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value) {
    g_caches.sampler.Set(sampler * SamplerTypes + type, value);
}

void RwD3D9GetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t* value) {
    *value = g_caches.sampler.cached[sampler * SamplerTypes + type];
}

// Bypasses the queue and replaces any value still waiting for this slot.
void RwD3D9SetTextureStageStateNow(uint32_t stage, uint32_t type, uint32_t value) {
    g_caches.stage.Sent(stage * StageTypes + type, value);
    if (IDirect3DDevice9* device = RwD3D9GetDevice())
        device->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(type), value);
}

uint32_t RwD3D9GetAlphaBlendEnable() {
    return g_caches.render.cached[D3DRS_ALPHABLENDENABLE];
}

// Without a device it returns early and leaves the queued changes in place for a later flush.
void RwD3D9FlushStates() {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    for (uint32_t stage = 0; stage < g_caches.bindCount; ++stage) {
        TextureBinding& binding = g_caches.bindings[stage];
        // A null pending texture unbinds the stage. If a stage was unbound and then given the same
        // device texture again, the pointers match and no call is made.
        if (binding.pending != binding.device) {
            binding.device = binding.pending;
            device->SetTexture(stage, binding.pending);
        }
    }
    g_caches.bindCount = 0;
    g_caches.render.Flush(
        [device](uint32_t slot, uint32_t value) { device->SetRenderState(D3DRENDERSTATETYPE(slot), value); });
    // Undoes the flat slot number: with n types per stage, slot 2n + 1 is type 1 of stage 2.
    g_caches.stage.Flush([device](uint32_t slot, uint32_t value) {
        device->SetTextureStageState(slot / StageTypes, D3DTEXTURESTAGESTATETYPE(slot % StageTypes), value);
    });
    g_caches.sampler.Flush([device](uint32_t slot, uint32_t value) {
        device->SetSamplerState(slot / SamplerTypes, D3DSAMPLERSTATETYPE(slot % SamplerTypes), value);
    });
}

RwBool RwD3D9SetRaster(RwRaster* raster, uint32_t stage) {
    TextureBinding& binding = g_caches.bindings[stage];
    if (!raster) {
        // Forgetting the raster matters: otherwise binding the same one again would return early
        // below and the pending unbind would still go out. The unbind itself waits for the flush.
        binding.raster = nullptr;
        binding.pending = nullptr;
        RaiseBindCount(stage);
        return 1;
    }
    // The same raster again costs nothing, and its palette is not selected again either.
    if (binding.raster == raster)
        return 1;
    IDirect3DBaseTexture9* texture = RwD3D9RasterDeviceTexture(raster);
    binding.raster = raster;
    // Both pointers get the texture because it is sent right here; this also cancels a deferred
    // change on the stage, so the next flush does not replace it.
    binding.pending = texture;
    binding.device = texture;
    if (IDirect3DDevice9* device = RwD3D9GetDevice()) {
        device->SetTexture(stage, texture);
        const int32_t palette = RwD3D9RasterPaletteNumber(raster);
        // A negative number means there is no palette to select. The current palette is one
        // setting for the whole device, not one per stage.
        if (palette >= 0)
            device->SetCurrentTexturePalette(UINT(palette));
    }
    return 1;
}

RwBool RwD3D9SetDeviceTexture(IDirect3DBaseTexture9* texture, uint32_t stage) {
    TextureBinding& binding = g_caches.bindings[stage];
    // RwD3D9GetRaster now answers null for this stage, and a later RwD3D9SetRaster with the
    // earlier raster binds it afresh.
    binding.raster = nullptr;
    binding.pending = texture;
    RaiseBindCount(stage);
    return 1;
}

RwRaster* RwD3D9GetRaster(uint32_t stage) {
    return g_caches.bindings[stage].raster;
}

// Bits 0-7 hold the filter, 8-11 the U and 12-15 the V address mode. For 0x3106 that is filter 6
// (linear throughout), U mode 1 (wrap) and V mode 3 (clamp).
void RwD3D9SetSamplerFiltering(uint32_t filterAddressing, uint32_t stage) {
    const uint32_t filter = filterAddressing & 0xFF;
    RwD3D9SetSamplerStateCached(stage, D3DSAMP_ADDRESSU, RwD3D9AddressMode((filterAddressing >> 8) & 0xF));
    RwD3D9SetSamplerStateCached(stage, D3DSAMP_ADDRESSV, RwD3D9AddressMode((filterAddressing >> 12) & 0xF));
    // Put back to 1 on each call, so a caller that wants more anisotropy must set it afterwards.
    RwD3D9SetSamplerStateCached(stage, D3DSAMP_MAXANISOTROPY, 1);
    const uint32_t minMag = RwD3D9FilterMinMag(filter);
    uint32_t mag = minMag;
    if (minMag == D3DTEXF_ANISOTROPIC) {
        const D3DCAPS9* caps = RwD3D9GetCaps();
        // Anisotropic magnification is a capability of its own. Without it, or without known caps,
        // magnifying falls back to linear while minifying stays anisotropic.
        if (!caps || !(caps->TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC))
            mag = D3DTEXF_LINEAR;
    }
    RwD3D9SetSamplerStateCached(stage, D3DSAMP_MINFILTER, minMag);
    RwD3D9SetSamplerStateCached(stage, D3DSAMP_MAGFILTER, mag);
    RwD3D9SetSamplerStateCached(stage, D3DSAMP_MIPFILTER, RwD3D9FilterMip(filter));
}

// The sampler states are only queued, although the raster may reach the device at once. A null
// texture unbinds the stage and leaves its sampler states as they were.
RwBool RwD3D9SetTexture(RwTexture* texture, uint32_t stage) {
    if (!texture)
        return RwD3D9SetRaster(nullptr, stage);
    RwD3D9SetSamplerFiltering(RwD3D9TextureFilterAddressing(texture), stage);
    return RwD3D9SetRaster(RwD3D9TextureRaster(texture), stage);
}

void RwD3D9UnbindTextures() {
    g_caches.bindings.fill(TextureBinding{});
    g_caches.bindCount = 0;
    if (IDirect3DDevice9* device = RwD3D9GetDevice()) {
        // Clears each stage without asking the records, so they agree with the device afterwards
        // and no deferred binding is left over.
        for (uint32_t stage = 0; stage < StageCount; ++stage)
            device->SetTexture(stage, nullptr);
    }
}

void RwD3D9InitStateCaches() {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    RwD3D9UnbindTextures();
    ApplyDefaults(device);
    RwD3D9MaterialCachesClear();
    const uint32_t rasterCaps = RwD3D9GetCaps()->RasterCaps;
    const uint32_t tableFog = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    // Both capability bits are required; with just one of them fog is computed per vertex. Exactly
    // one of the two fog modes below is linear, the other none.
    const bool table = (rasterCaps & tableFog) == tableFog;
    RwD3D9SetRenderStateCached(D3DRS_FOGTABLEMODE, table ? D3DFOG_LINEAR : D3DFOG_NONE);
    RwD3D9SetRenderStateCached(D3DRS_FOGVERTEXMODE, table ? D3DFOG_NONE : D3DFOG_LINEAR);
    // The dither capability is bit 0, so the masked value is already the 0 or 1 the state takes.
    RwD3D9SetRenderStateCached(D3DRS_DITHERENABLE, rasterCaps & D3DPRASTERCAPS_DITHER);
    RwD3D9FlushStates();
}

// Resets stage and sampler states and bindings but carries the listed render states over,
// including values still queued. RwD3D9InitStateCaches should have run before, since a state never
// set would be kept as the marker.
void RwD3D9RestoreDefaultStates() {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    RwD3D9ColourFactorsReset();
    uint32_t kept[RenderDefaultCount];
    // Must be read before ApplyDefaults, which clears the cached values.
    for (uint32_t i = 0; i < RenderDefaultCount; ++i)
        kept[i] = g_caches.render.cached[RenderDefaults[i].state];
    RwD3D9UnbindTextures();
    ApplyDefaults(device);
    RwD3D9MaterialCachesClear();
    // The cache now holds the defaults, so only kept values that differ are queued: a cull mode of
    // 2 equals its default and is dropped, a 1 is sent by the flush.
    for (uint32_t i = 0; i < RenderDefaultCount; ++i)
        RwD3D9SetRenderStateCached(RenderDefaults[i].state, kept[i]);
    RwD3D9FlushStates();
}

// Modes past the end of the table give 0, just like its unused entries.
uint32_t RwD3D9AddressMode(uint32_t mode) {
    return mode < std::size(AddressModes) ? AddressModes[mode] : 0;
}

// The table has 14 entries, so a filter value of 14 or more counts as no filtering, here and in
// RwD3D9FilterMip.
uint32_t RwD3D9FilterMinMag(uint32_t mode) {
    return mode < std::size(Filters) ? Filters[mode].minMag : D3DTEXF_NONE;
}

uint32_t RwD3D9FilterMip(uint32_t mode) {
    return mode < std::size(Filters) ? Filters[mode].mip : D3DTEXF_NONE;
}
