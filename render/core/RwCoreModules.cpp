#include "render/core/RwCoreModules.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwRaster.h"
#include "render/core/RwResources.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/core/RwVector.h"

namespace {

// Modules whose own code is not here yet keep their place in the order with a
// block that counts how often they are open. Blocks of the core modules are
// multiples of 8 bytes so that every block after them stays pointer-aligned.
struct alignas(8) CountingGlobals {
    int32_t openCount;
};

CountingGlobals* CountingBlock(void* instance, int32_t offset) {
    return reinterpret_cast<CountingGlobals*>(static_cast<char*>(instance) + offset);
}

void* CountingOpen(void* instance, int32_t offset, int32_t) {
    ++CountingBlock(instance, offset)->openCount;
    return instance;
}

void* CountingClose(void* instance, int32_t offset, int32_t) {
    --CountingBlock(instance, offset)->openCount;
    return instance;
}

bool AttachCounting(uint32_t pluginID) {
    return RwEngineRegisterPlugin(sizeof(CountingGlobals), pluginID, CountingOpen, CountingClose) >= 0;
}

// The colour module has no block; its count is its only state.
int32_t g_colourOpenCount = 0;

void* ColourOpen(void* instance, int32_t, int32_t) {
    ++g_colourOpenCount;
    return instance;
}

void* ColourClose(void* instance, int32_t, int32_t) {
    --g_colourOpenCount;
    return instance;
}

// A chunk-group record; the pool of them has no user yet.
struct ChunkGroupRecord {
    void* first;
    void* last;
};

struct ChunkGroupGlobals {
    RwFreeList records;
};

constexpr uint32_t ChunkGroupsPerBlock = 16;
constexpr uint32_t ChunkGroupHint = RwHintLifetimeEngine | RwPluginIdChunkGroups;

void* ChunkGroupOpen(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<ChunkGroupGlobals*>(static_cast<char*>(instance) + offset);
    if (!RwFreeListCreateAndPreallocate(sizeof(ChunkGroupRecord), ChunkGroupsPerBlock, 4, 1,
                                        &globals->records, ChunkGroupHint)) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "chunk-group records");
        return nullptr;
    }
    return instance;
}

void* ChunkGroupClose(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<ChunkGroupGlobals*>(static_cast<char*>(instance) + offset);
    RwFreeListDestroy(&globals->records);
    return instance;
}

}  // namespace

bool RwEngineRegisterCoreModules() {
    return RwErrorPluginAttach() && RwVectorPluginAttach() &&
           RwEngineRegisterPlugin(0, RwPluginIdColours, ColourOpen, ColourClose) >= 0 &&
           RwMatrixPluginAttach() && RwFramePluginAttach() &&
           RwStreamPluginAttach() && RwCameraPluginAttach() &&
           RwImagePluginAttach() && RwRasterPluginAttach() &&
           RwTexturePluginAttach() && AttachCounting(RwPluginIdPipelines) &&
           RwEngineRegisterPlugin(sizeof(ChunkGroupGlobals), RwPluginIdChunkGroups, ChunkGroupOpen,
                                  ChunkGroupClose) >= 0 &&
           AttachCounting(RwPluginIdImmediate) && RwResourcesPluginAttach();
}

int32_t RwColourModuleOpenCount() {
    return g_colourOpenCount;
}
