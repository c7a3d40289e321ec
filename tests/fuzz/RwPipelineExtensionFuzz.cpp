// The pipeline extension (plugin 31) of worlds and world sectors from
// untrusted bytes: a 32-bit sub-chunk length, then the stream. A read
// consumes exactly the length or fails; an 8-byte payload written back from
// the words read gives the same bytes.
#include "RwFuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwMemory.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwStream.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

RwPipeline g_pipeline{};

void InstallOwnPipeline() {
    static const bool installed = [] {
        RpWorldSectorService service{};
        service.ownPipeline = [](const void*) { return &g_pipeline; };
        RpSetWorldSectorService(&service);
        return true;
    }();
    (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    int32_t length = 0;
    std::memcpy(&length, data, 4);
    InstallOwnPipeline();
    for (auto read : {WorldPipelineExtRead, SectorPipelineExtRead}) {
        RwMemory memory;
        RwStream* stream = RwFuzz::OpenBytes(data + 4, size - 4, memory);
        if (!stream)
            return 0;
        const bool ok = read(stream, length, nullptr, 0, 0) != nullptr;
        if (ok && uint32_t(length) > size - 4)
            QnFuzz::Violated("a read past the bytes present succeeded");
        RwStreamClose(stream, nullptr);
        if (!ok || length != 8)
            continue;
        RpPipelineExtLastRead(&g_pipeline.pluginId, &g_pipeline.reserved);
        RwMemory written{nullptr, 0};
        RwStream* out = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
        if (!out)
            return 0;
        const bool wrote = SectorPipelineExtWrite(out, 8, &g_pipeline, 0, 0) != nullptr;
        RwStreamClose(out, &written);
        if (g_pipeline.pluginId != 0 && (!wrote || written.length != 8 || std::memcmp(written.start, data + 4, 8)))
            QnFuzz::Violated("the words read do not write back the same");
        RwFree(written.start);
    }
    return 0;
}
