// Clump chunks of any bytes, read with the model plug-ins attached: a read
// either fails having destroyed what it made, or gives a clump whose atomics
// have geometries; the clump is destroyed again.
#include "RwD3D9FuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/collision/RpCollision.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpObjectModules.h"
#include "render/world/userdata/RpUserData.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/hanim/RtCompressedKey.h"
#include "render/world/PluginAttach.h"

#include <cstddef>
#include <cstdint>

namespace {

// Looks for a clump chunk in the input, held as a memory stream, and builds a clump from it with
// the model and particle plug-ins attached. The entry point chains the two attach functions before
// it starts the engine, then visits the atomics of a clump that was read and destroys it. Input
// without a clump chunk yields a null clump and is not a violation.
RwBool AttachModelPlugins() {
    return RpObjectModulesAttach() && RpMorphPluginAttach() && RpUserDataPluginAttach() &&
           RpCollisionPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() &&
           RtCompressedKeyFrameRegister() && RpSkinPluginAttach();
}

// The particle plug-ins join whatever is attached before them.
RwBool (*g_attachBeforeParticles)() = nullptr;
RwBool AttachParticlePlugins() {
    return (!g_attachBeforeParticles || g_attachBeforeParticles()) && RpPTankPluginAttach() && RpPrtStdPluginAttach() &&
           RpPrtAdvPluginAttach();
}

// Returning the atomic rather than null keeps the RenderWare iteration going, so later atomics are
// checked too.
RpAtomic* Check(RpAtomic* atomic, void*) {
    if (!atomic->geometry)
        QnFuzz::Violated("a read atomic has no geometry");
    return atomic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // ExtraAttach holds one function, so the model one moves to g_attachBeforeParticles, which
    // AttachParticlePlugins calls first; both are set before the engine starts.
    RwFuzz::ExtraAttach = AttachModelPlugins;
    g_attachBeforeParticles = RwFuzz::ExtraAttach;
    RwFuzz::ExtraAttach = AttachParticlePlugins;
    // RwMemory takes a 32-bit length: 4294967301 bytes would be cut to 5.
    if (size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return 0;
    uint32_t length = 0;
    RpClump* clump = RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length)
                                                                                 : nullptr;
    RwStreamClose(stream, nullptr);
    if (clump) {
        RpClumpForAllAtomics(clump, Check, nullptr);
        RpClumpDestroy(clump);
    }
    // Fetching the error clears it, so a refused input leaves none pending for the next.
    RwError error;
    RwErrorGet(&error);
    return 0;
}
