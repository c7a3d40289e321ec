/*
 * Registers the engine's core modules in one fixed sequence and supplies the open and close
 * callbacks of the two modules defined here. The engine calls those callbacks with its instance
 * and the module's offset in it. Colours keep only a global count, while chunk groups keep a free
 * list inside their block of the instance.
 */
#include "render/core/RwCoreModules.h"

#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwRaster.h"
#include "render/core/RwResources.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/core/RwVector.h"

namespace {

// The colour module has no block; its count is its only state.
int32_t g_colourOpenCount = 0;

// Answering the instance signals success, as null signals failure in ChunkGroupOpen.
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
// Lifetime and owning module share one hint word.
constexpr uint32_t ChunkGroupHint = RwHintLifetimeEngine | RwPluginIdChunkGroups;

void* ChunkGroupOpen(void* instance, int32_t offset, int32_t) {
    // The offset counts bytes from the start of the instance, hence the char pointer.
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
    // The list header lies in the instance block, so this must run before that block is freed.
    RwFreeListDestroy(&globals->records);
    return instance;
}

}  // namespace

// Stops at the first failure and leaves the earlier registrations in place; RwEngineInit then
// closes the plugin module. The direct registrations answer an offset, negative on failure, so 0
// or more counts as success.
bool RwEngineRegisterCoreModules() {
    return RwErrorPluginAttach() && RwVectorPluginAttach() &&
           RwEngineRegisterPlugin(0, RwPluginIdColours, ColourOpen, ColourClose) >= 0 &&
           RwMatrixPluginAttach() && RwFramePluginAttach() &&
           RwStreamPluginAttach() && RwCameraPluginAttach() &&
           RwImagePluginAttach() && RwRasterPluginAttach() &&
           RwTexturePluginAttach() && RwPipelinePluginAttach() &&
           RwEngineRegisterPlugin(sizeof(ChunkGroupGlobals), RwPluginIdChunkGroups, ChunkGroupOpen,
                                  ChunkGroupClose) >= 0 &&
           RwImmediatePluginAttach() && RwResourcesPluginAttach();
}

int32_t RwColourModuleOpenCount() {
    return g_colourOpenCount;
}
