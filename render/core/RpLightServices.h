#pragma once

#include "render/core/RwPlugin.h"

#include <cstdint>

struct RpLight;
struct RwFrame;

// What the back end's lighting needs of lights and the current world, which
// live in the world plugin. Until it installs its service, a null service
// answers failure (false, null, -1) and logs once that it is not there yet;
// tests install fakes.

enum RpLightKind : int32_t {
    rpLIGHTDIRECTIONAL = 1,
    rpLIGHTAMBIENT = 2,
    rpLIGHTPOINT = 128,
    rpLIGHTSPOT = 129,
    rpLIGHTSPOTSOFT = 130,
};

// Light flags: lights atomics, lights world sectors.
constexpr uint32_t rpLIGHTLIGHTATOMICS = 0x1;
constexpr uint32_t rpLIGHTLIGHTWORLD = 0x2;

struct RpLightInfo {
    int32_t kind;
    uint32_t flags;
    float red, green, blue;
    float radius;
    float coneAngle;  // radians
    RwFrame* frame;
};

struct RpLightService {
    bool (*lightInfo)(const RpLight* light, RpLightInfo* info);
    // The current world's global lights by index; null past the last.
    RpLight* (*worldGlobalLight)(int32_t index);
    // Registers plugin data on lights; its offset, or -1.
    int32_t (*lightRegisterPlugin)(int32_t size, uint32_t pluginID, RwPluginObjectConstructor constructCB,
                                   RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
};

// Null restores the null service; null calls answer as the null service does.
void RpSetLightService(const RpLightService* service);
const RpLightService& RpLights();
