#pragma once

#include "platform/devices/d3d9/Types.h"
#include "render/core/RwTypes.h"

#include <cstdint>

struct RpAtomic;
struct RpLight;
struct RpWorldSector;
struct RwD3D9ShaderFeatures;

// The lights that reach an atomic or a world sector, and the vertex-shader
// constants they become: the ambient colour in c4 and from c5 on the
// directional lights (direction, colour), then groups of up to four point
// lights (a register of reciprocal radii, then per light position and colour)
// and of spot lights (radii, then position, direction, cone factors, colour),
// all in the space of the object set by RwD3D9ShaderSetObjectMatrix. The
// image is an array of four-float registers starting at c4. A full list (15
// lights of a kind) leaves further lights out. Process-wide state; rendering
// thread only.

constexpr int32_t RwD3D9MaxShaderLights = 15;

struct RwD3D9ShaderLightLists {
    int32_t numDirectional;
    int32_t numPoint;
    int32_t numSpot;  // hard and soft spots
    RpLight* directional[RwD3D9MaxShaderLights];
    RpLight* point[RwD3D9MaxShaderLights];
    RpLight* spot[RwD3D9MaxShaderLights];
};

// Adds the ambient colours of the current world's global lights that light
// atomics to `ambient` (red, green, blue); with `local`, lists its directional
// lights and the point and spot lights of the atomic's sectors whose sphere
// reaches the atomic's. True when a light was listed.
RwBool RwD3D9GatherAtomicLights(float* ambient, RpAtomic* atomic, RwD3D9ShaderLightLists* lists, RwBool local);
// The same for a world sector: directional lights always, every light tied to
// the sector without a distance test.
RwBool RwD3D9GatherSectorLights(RwD3D9ShaderLightLists* lists, RpWorldSector* sector, float* ambient);

// Object kind 1 is an atomic, any other a world sector. Sets the light counts
// in the features and answers the register after the last one written.
float* RwD3D9ShaderLightConstants(void* object, int32_t kind, float* image, RwD3D9ShaderFeatures* features);
// Scales c4 by the ambient factor and the light colours by the diffuse one,
// and loads c4 up to the last light register; the device's result.
D3D9::HRESULT RwD3D9ShaderApplySurface(float* image, const RwD3D9ShaderFeatures* features, float ambient,
                                       float diffuse);
