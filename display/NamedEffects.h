#pragma once

#include <cstdint>

namespace QN {
class CStaticIDEntry;
}

namespace ED {

// The effects the display draws with by name. Each is entered into the
// effect system's list of named effects before the program starts; the
// effect system fills the ids when it loads its effects (0 until then).
enum class EDisplayEffect : uint32_t {
    LandscapeIce,
    LandscapeWater,
    LandscapeWaterFoW,
    LandscapeTerrain,
    Synchronizer,
    Aura,
    TwoPassBlur,
    OcclusionEffect,
    LandscapeWaterShoreWave,
    ShadowMapPlanarGenerate,
    LandscapeShadowPlanar,
    LandscapeFogOfWar,
    Default,
    SimpleObject,
    SimpleObjectUVAnim,
    SkinnedObject,
    Fallback,
    SimpleObjectEmissive,
    Count
};

// The named entry of an effect.
const QN::CStaticIDEntry& GetDisplayEffect(EDisplayEffect effect);

}  // namespace ED
