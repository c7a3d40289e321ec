#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RpLight;

// Fixed-function lights. Every light that reaches a drawn object gets a device
// light index of its own (kept in a light extension, plugin 0x505, until the
// light goes) and is sent through the light cache; the indices set for one
// object collect in a pending list, and a commit enables the pending lights
// and disables the ones the previous object had and this one has not.
// Rendering thread only.

constexpr uint32_t RwD3D9PluginIdLightSlot = 0x505;

struct RwD3D9LightSlot {
    int32_t index;  // -1 until first set on the device
    float constant;
    float linear;
    float quadratic;
};

RwBool RwD3D9LightSlotPluginAttach();
// The light's extension; the plugin must be attached.
RwD3D9LightSlot* RwD3D9GetLightSlot(RpLight* light);
RwBool RwD3D9LightSlotsOpen();
void RwD3D9LightSlotsRelease();

RwBool RwD3D9SetDirectionalLight(RpLight* light);
// False for a radius of 0 or a kind other than point, spot and soft spot.
RwBool RwD3D9SetLocalLight(RpLight* light);
// True when a global light of the current world shares a flag with `mask`.
RwBool RwD3D9SetGlobalLights(uint32_t mask);
RwBool RwD3D9CommitLights(RwBool lightingOn);
