#pragma once

#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwWorldServices.h"

#include <cstddef>
#include <cstdint>

// A started rendering engine for the fuzz harnesses: a driver that accepts
// every request, and a plugin stream service that skips extension chunks.
namespace RwFuzz {

inline RwBool AcceptingDriver(int32_t, void*, void*, int32_t) {
    return 1;
}

inline const RwPluginRegistry* SkipExtension(const RwPluginRegistry* registry, RwStream* stream, void*) {
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RwChunkExtension, &length, nullptr) || !RwStreamSkip(stream, length))
        return nullptr;
    return registry;
}

inline int32_t NoCallbacks(RwPluginRegistry*, uint32_t, RwPluginDataChunkReadCallBack, RwPluginDataChunkWriteCallBack,
                           RwPluginDataChunkGetSizeCallBack) {
    return -1;
}

// Starts the engine once per process.
inline bool StartEngine() {
    static const bool started = [] {
        static int window = 0;
        static const RwPluginStreamService service = {NoCallbacks, SkipExtension};
        const RwEngineOpenParams params = {&window};
        RwEngineSetDriver(AcceptingDriver, nullptr);
        RwSetPluginStreamService(&service);
        return RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    }();
    return started;
}

// Starts the engine and opens a read stream over the bytes in `memory`;
// null when either fails. The caller closes the stream.
inline RwStream* OpenBytes(const uint8_t* data, size_t size, RwMemory& memory) {
    if (!StartEngine() || size > UINT32_MAX)
        return nullptr;
    memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    return RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
}

}  // namespace RwFuzz
