// Mesh-header extension chunks of any bytes. A header read writes back the
// very bytes it was read from.
//
// Input: byte 0 bit 0 says the owner is native (no indices travel), bits 1-7
// give its vertex count in steps of 512 (plus one); then the payload.
#include "RwD3D9FuzzEngine.h"
#include "RwMeshFuzzWorld.h"
#include "support/FuzzSupport.h"

#include "render/core/RwError.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    RwFuzz::MeshOwner owner;
    owner.native = data[0] & 1;
    owner.numVertices = 1 + (data[0] >> 1) * 512u;
    const RpMeshOwner view = owner.View();
    RwMemory memory = {const_cast<uint8_t*>(data + 1), uint32_t(size - 1)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return 0;
    RpMeshHeader* header = RpMeshHeaderStreamRead(stream, &view, view.materials, uint32_t(size - 1));
    RwStreamClose(stream, nullptr);
    if (header) {
        RwStream* out = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
        if (!RpMeshHeaderStreamWrite(header, &view, out, view.materials))
            QnFuzz::Violated("a header read cannot be written");
        RwMemory written = {nullptr, 0};
        RwStreamClose(out, &written);
        if (written.length != uint32_t(RpMeshHeaderStreamSize(header, &view)) || written.length > size - 1 ||
            std::memcmp(written.start, data + 1, written.length) != 0)
            QnFuzz::Violated("a header writes other bytes than it was read from");
        RwFree(written.start);
        RpMeshHeaderFree(header);
    }
    RwError error;
    RwErrorGet(&error);
    return 0;
}
