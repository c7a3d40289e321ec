// Frame-list chunks (type 14) from untrusted bytes: the read either fails
// having freed what it made, or yields hierarchies that synchronise and go.
#include "RwFuzzEngine.h"

#include "render/core/RwFrame.h"
#include "render/core/RwFrameList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwMemory memory;
    RwStream* stream = RwFuzz::OpenBytes(data, size, memory);
    if (!stream)
        return 0;
    RwFrameList list;
    if (RwStreamFindChunk(stream, RwChunkFrameList, nullptr, nullptr) && RwFrameListStreamRead(stream, &list)) {
        RwFrameSyncDirty();
        for (int32_t i = list.numFrames - 1; i >= 0; --i) {
            if (!list.frames[i]->object.parent)
                RwFrameDestroyHierarchy(list.frames[i]);
        }
        RwFrameListDeinitialize(&list);
    }
    RwStreamClose(stream, nullptr);
    return 0;
}
