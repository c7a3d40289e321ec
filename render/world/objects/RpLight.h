#pragma once

#include "render/core/RpLightServices.h"
#include "render/core/RwObjectHasFrame.h"
#include "render/core/RwPlugin.h"

#include <cstdint>

struct RpClump;

// A colour of four reals from 0 to 1.
struct RwRGBAReal {
    float red;
    float green;
    float blue;
    float alpha;
};

// A light on a frame. Kinds below 0x80 are global lights; from 0x80 up they
// are local lights with a position and a radius. Private flag 0x01 says the
// colour is grey.
struct RpLight {
    RwObjectHasFrame object;  // type 3, subtype the kind
    float radius;
    RwRGBAReal color;
    float minusCosAngle;
    RwLinkList tieList;  // the world sectors it lights
    RwLLLink inWorld;    // on one of its world's light lists
    uint16_t lightFrame;
};

constexpr uint8_t RpObjectTypeLight = 3;
constexpr uint8_t RpLightPrivateGrey = 0x01;

// The clump membership of a light or a camera (extension 0x10).
struct RpClumpMembership {
    RpClump* clump;
    RwLLLink inClump;
};

// Lights atomics and world sectors, radius 0, white, no frame; null when the
// free list is exhausted or an extension constructor failed.
RpLight* LightCreate(int32_t kind);
// Runs the extension destructors and detaches it from its frame; true.
RwBool LightDestroy(RpLight* light);
RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* color);
// Radians; 0 for a stored value of -1 or less, pi for 1 or more.
float RpLightGetConeAngle(const RpLight* light);
RpClumpMembership* RpLightGetClumpMembership(RpLight* light);

int32_t LightRegisterPlugin(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                            RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
int32_t LightGetPluginOffset(uint32_t pluginID);
const RwPluginRegistry* LightGetRegistry();
