/*
 * Turns engine lights into Direct3D 9 fixed-function lights and switches them on for the object
 * about to be drawn. Setting a light takes a device index from the light's slot, sends the record
 * through the cache and queues the index; RwD3D9CommitLights then compares the queue with what the
 * previous commit enabled. Global lights that are not directional add to one ambient colour
 * instead of using a device light.
 */
#include "render/core/d3d9/RwD3D9Lights.h"

#include "render/core/RpLightServices.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float Pi = 3.14159265358979323846f;

// nextIndex is one above the highest index handed out since numbering last started, and
// freeIndices holds those given back. pending collects for the coming commit; enabled is what the
// last commit with lighting left on.
struct LightState {
    std::vector<int32_t> freeIndices;
    int32_t nextIndex = 0;
    std::vector<int32_t> pending;
    std::vector<int32_t> enabled;
    uint32_t maxActive = 0xFFFFFFFF;
};

LightState g_lights;
int32_t g_slotOffset = -1;

void* SlotConstruct(void* light, int32_t offset, int32_t) {
    *reinterpret_cast<RwD3D9LightSlot*>(static_cast<uint8_t*>(light) + offset) = {-1, 1.0f, 0.0f, 5.0f};
    return light;
}

void GiveBack(int32_t index) {
    // The index being returned is not in the list yet, hence the minus one. With 0, 1 and 2 handed
    // out nextIndex is 3; once two are free and the third arrives, 2 >= 2 restarts the numbering.
    if (int32_t(g_lights.freeIndices.size()) >= g_lights.nextIndex - 1) {
        // Every index handed out has come back: start again from 0.
        g_lights.freeIndices.clear();
        g_lights.freeIndices.shrink_to_fit();
        g_lights.nextIndex = 0;
        return;
    }
    if (g_lights.freeIndices.size() == g_lights.freeIndices.capacity())
        g_lights.freeIndices.reserve(g_lights.freeIndices.capacity() + 256);
    g_lights.freeIndices.push_back(index);
}

void* SlotDestruct(void* light, int32_t offset, int32_t) {
    auto* slot = reinterpret_cast<RwD3D9LightSlot*>(static_cast<uint8_t*>(light) + offset);
    if (slot->index >= 0)
        GiveBack(slot->index);
    slot->index = -1;
    return light;
}

// A copy takes its own index on first use: sharing the source's would give it back twice.
void* SlotCopy(void* destination, const void* source, int32_t offset, int32_t) {
    auto* to = reinterpret_cast<RwD3D9LightSlot*>(static_cast<uint8_t*>(destination) + offset);
    *to = *reinterpret_cast<const RwD3D9LightSlot*>(static_cast<const uint8_t*>(source) + offset);
    to->index = -1;
    return destination;
}

// Assigns an index on first use and keeps it in the slot. The most recently returned index is
// reused before a new number is drawn.
int32_t DeviceIndex(RwD3D9LightSlot* slot) {
    if (slot->index < 0) {
        if (!g_lights.freeIndices.empty()) {
            slot->index = g_lights.freeIndices.back();
            g_lights.freeIndices.pop_back();
        } else {
            slot->index = g_lights.nextIndex++;
        }
    }
    return slot->index;
}

void AddPending(int32_t index) {
    if (g_lights.pending.size() == g_lights.pending.capacity())
        g_lights.pending.reserve(g_lights.pending.capacity() + 8);
    g_lights.pending.push_back(index);
}

D3D9::D3DLIGHT9 Template(const RpLightInfo& info) {
    D3D9::D3DLIGHT9 light;
    light.Diffuse = {info.red, info.green, info.blue, 1.0f};
    light.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    light.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    light.Position = {0.0f, 0.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 0.0f};
    return light;
}

const RwMatrix* FrameMatrix(const RpLightInfo& info) {
    return info.frame ? RwFrameGetWorldMatrix(info.frame) : nullptr;
}

}  // namespace

RwBool RwD3D9LightSlotPluginAttach() {
    g_slotOffset = RpLights().lightRegisterPlugin(int32_t(sizeof(RwD3D9LightSlot)), RwD3D9PluginIdLightSlot,
                                                  SlotConstruct, SlotDestruct, SlotCopy);
    return g_slotOffset >= 0;
}

RwD3D9LightSlot* RwD3D9GetLightSlot(RpLight* light) {
    return reinterpret_cast<RwD3D9LightSlot*>(reinterpret_cast<uint8_t*>(light) + g_slotOffset);
}

RwBool RwD3D9LightSlotsOpen() {
    RwD3D9LightSlotsRelease();
    const D3D9::D3DCAPS9* caps = RwD3D9GetCaps();
    // No caps or a reported count of 0 means no limit, so RwD3D9CommitLights then cuts nothing
    // from the pending list.
    g_lights.maxActive = caps && caps->MaxActiveLights ? caps->MaxActiveLights : 0xFFFFFFFF;
    float* ambient = RwD3D9AmbientLightColour();
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    return 1;
}

void RwD3D9LightSlotsRelease() {
    g_lights = LightState{};
}

RwBool RwD3D9SetDirectionalLight(RpLight* light) {
    RpLightInfo info{};
    RpLights().lightInfo(light, &info);
    const int32_t index = DeviceIndex(RwD3D9GetLightSlot(light));
    D3D9::D3DLIGHT9 record = Template(info);
    record.Type = D3D9::D3DLIGHT_DIRECTIONAL;
    if (const RwMatrix* matrix = FrameMatrix(info))
        record.Direction = {matrix->at.x, matrix->at.y, matrix->at.z};
    RwD3D9SetLightCached(uint32_t(index), &record);
    AddPending(index);
    return 1;
}

RwBool RwD3D9SetLocalLight(RpLight* light) {
    RpLightInfo info{};
    RpLights().lightInfo(light, &info);
    RwD3D9LightSlot* slot = RwD3D9GetLightSlot(light);
    const int32_t index = DeviceIndex(slot);
    D3D9::D3DLIGHT9 record = Template(info);
    const RwMatrix* matrix = FrameMatrix(info);
    if (matrix)
        record.Position = {matrix->pos.x, matrix->pos.y, matrix->pos.z};
    record.Range = info.radius;
    record.Falloff = 1.0f;
    // Leaves before the divisions below. The light keeps the device index it was given but is not
    // queued.
    if (info.radius == 0.0f)
        return 0;
    // The slot's factors apply to distance as a fraction of the radius. The defaults 1, 0 and 5
    // with radius 10 give 1, 0 and 0.05, so at distance 10 the divisor is 1 + 0 + 5 = 6 and the
    // light is down to a sixth.
    record.Attenuation0 = slot->constant;
    record.Attenuation1 = slot->linear / info.radius;
    record.Attenuation2 = slot->quadratic / (info.radius * info.radius);
    const D3D9::D3DVECTOR at = matrix ? D3D9::D3DVECTOR{matrix->at.x, matrix->at.y, matrix->at.z}
                                      : D3D9::D3DVECTOR{0.0f, 0.0f, 0.0f};
    switch (info.kind) {
    case rpLIGHTPOINT:
        record.Type = D3D9::D3DLIGHT_POINT;
        break;
    case rpLIGHTSPOT:
        record.Type = D3D9::D3DLIGHT_SPOT;
        record.Direction = at;
        // Phi is the full cone, so the info's angle is doubled. Theta equal to Phi gives a hard
        // edge; from Pi upwards the inner cone is held 0.001 below the outer one.
        record.Phi = 2.0f * info.coneAngle;
        record.Theta = record.Phi < Pi ? record.Phi : record.Phi - 0.001f;
        break;
    case rpLIGHTSPOTSOFT:
        record.Type = D3D9::D3DLIGHT_SPOT;
        record.Direction = at;
        record.Phi = 2.0f * info.coneAngle;
        break;
    default:
        return 0;
    }
    RwD3D9SetLightCached(uint32_t(index), &record);
    AddPending(index);
    return 1;
}

// The ambient colour starts from 0 on each call and sums without a clamp: red 0.4 and 0.5 give
// 0.9. With no match the ambient render state is set to 0 here; otherwise the sum is left in the
// shared ambient colour.
RwBool RwD3D9SetGlobalLights(uint32_t mask) {
    float* ambient = RwD3D9AmbientLightColour();
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    bool matched = false;
    for (int32_t i = 0;; ++i) {
        RpLight* light = RpLights().worldGlobalLight(i);
        if (!light)
            break;
        RpLightInfo info{};
        if (!RpLights().lightInfo(light, &info) || !(info.flags & mask))
            continue;
        matched = true;
        if (info.kind == rpLIGHTDIRECTIONAL) {
            RwD3D9SetDirectionalLight(light);
        } else {
            ambient[0] += info.red;
            ambient[1] += info.green;
            ambient[2] += info.blue;
        }
    }
    if (!matched)
        RwD3D9SetRenderStateCached(D3D9::D3DRS_AMBIENT, 0);
    return matched;
}

// With lighting off just the render state changes; the enabled list stays, because the device
// still has those lights on.
RwBool RwD3D9CommitLights(RwBool lightingOn) {
    if (!lightingOn) {
        RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 0);
        return 1;
    }
    // Cutting to the device limit comes before the comparison, so a light that was on and now
    // falls beyond the limit is switched off. With a limit of 8 and ten pending, the last two
    // queued are dropped.
    if (g_lights.pending.size() > g_lights.maxActive)
        g_lights.pending.resize(g_lights.maxActive);
    for (int32_t index : g_lights.enabled)
        if (std::find(g_lights.pending.begin(), g_lights.pending.end(), index) == g_lights.pending.end())
            RwD3D9EnableLightCached(uint32_t(index), 0);
    if (!g_lights.pending.empty()) {
        for (int32_t index : g_lights.pending)
            RwD3D9EnableLightCached(uint32_t(index), 1);
        std::swap(g_lights.enabled, g_lights.pending);
        g_lights.pending.clear();
    } else {
        g_lights.enabled.clear();
    }
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 1);
    return 1;
}
