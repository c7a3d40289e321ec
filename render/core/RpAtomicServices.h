#pragma once

#include <cstdint>

struct RpAtomic;
struct RpGeometry;
struct RpLight;
struct RwFrame;
struct RwResEntry;
struct RwSphere;

// What the atomic all-in-one node needs of atomics and the current world,
// which live in the world plugin. Until it installs its service, a null
// service answers null (and no world) and logs once that it is not there yet;
// tests install fakes.

// An atomic's morph interpolation: flags bit 0 says that it changed.
struct RpInterpolator {
    int32_t flags;
    int16_t startMorphTarget;
    int16_t endMorphTarget;
    float time;
    float recipTime;
};

using RpSectorLightCallBack = void (*)(RpLight* light, void* data);

struct RpAtomicService {
    RpGeometry* (*geometry)(RpAtomic* atomic);
    RwFrame* (*frame)(RpAtomic* atomic);
    RwResEntry** (*instanceData)(RpAtomic* atomic);  // the atomic's resource-entry field
    RpInterpolator* (*interpolator)(RpAtomic* atomic);
    const RwSphere* (*worldBoundingSphere)(RpAtomic* atomic);
    // Every light of every world sector in the atomic's ring, sector by sector.
    void (*forAllSectorLights)(RpAtomic* atomic, RpSectorLightCallBack callback, void* data);
    bool (*worldCurrent)();
    // The light's mark against the engine's light-frame counter.
    uint16_t* (*lightMark)(RpLight* light);
};

// Null restores the null service; null calls answer as the null service does.
void RpSetAtomicService(const RpAtomicService* service);
const RpAtomicService& RpAtomics();
