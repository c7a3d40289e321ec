#include "render/world/PluginAttach.h"

#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/sectors/RpWorldExtensions.h"
#include "render/world/sectors/RpWorldModules.h"
#include "render/world/sectors/RpWorldServices.h"

// Every step runs even after one failed, so the offsets stay what they would
// be; the services go in before the instancing plug-in registers on lights,
// geometries and sectors through them.
RwBool RpWorldPluginAttach() {
    using Step = RwBool (*)();
    constexpr Step Steps[] = {
        RpMaterialModuleAttach,    RpMeshModuleAttach,    RpGeometryModuleAttach,
        RpAtomicModuleAttach,      RpLightModuleAttach,   RpWorldSectorModuleAttach,
        RpWorldListModuleAttach,   RpWorldLastModuleAttach, RpWorldObjectExtensionsAttach,
        RpClumpMembershipAttach,
    };
    bool ok = true;
    for (Step step : Steps)
        ok = step() && ok;
    RpWorldInstallServices();
    // Model files read through the services just installed; morph and user data stream through them.
    ok = RpModelStreamsAttach() && ok;
    return RwD3D9InstancingPluginAttach() > 0 && ok;
}
RwBool RpPTankPluginAttach() {
    return RpPTankRegisterPlugin();
}
RwBool RpPrtStdPluginAttach() {
    return RpPrtStdRegisterPlugin();
}
RwBool RpPrtAdvPluginAttach() {
    return RpPrtAdvRegisterPlugin();
}
