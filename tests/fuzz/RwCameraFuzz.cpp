// Camera chunks (type 5) from untrusted bytes: the read either fails having
// freed what it made, or yields a camera whose frame synchronises and goes.
#include "RwFuzzEngine.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwMemory memory;
    RwStream* stream = RwFuzz::OpenBytes(data, size, memory);
    if (!stream)
        return 0;
    if (RwStreamFindChunk(stream, RwChunkCamera, nullptr, nullptr)) {
        if (RwCamera* camera = RwCameraStreamRead(stream)) {
            RwFrame* frame = RwFrameCreate();
            RwCameraSetFrame(camera, frame);
            RwFrameSyncDirty();
            const RwSphere sphere = {{0.0f, 0.0f, 1.0f}, 0.5f};
            RwCameraFrustumTestSphere(camera, &sphere);
            RwCameraDestroy(camera);
            RwFrameDestroy(frame);
        }
    }
    RwStreamClose(stream, nullptr);
    return 0;
}
