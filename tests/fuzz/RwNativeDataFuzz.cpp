// Native-data chunks of any bytes, read by the Direct3D 9 driver over a
// recording device. A read either fails having freed what it made, or gives
// instance data that writes a chunk which reads back and writes the same.
//
// Input: byte 0 bit 0 gives the geometry two morph targets (a dynamic vertex
// buffer), bit 1 makes the owner a world sector; then the stream.
#include "RwD3D9FuzzEngine.h"
#include "RwMeshFuzzWorld.h"
#include "support/FuzzSupport.h"

#include "render/core/RwError.h"
#include "render/core/d3d9/RwD3D9NativeData.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool Read(RwFuzz::MeshOwner& owner, const uint8_t* data, size_t size) {
    const RpMeshOwner view = owner.View();
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return false;
    const bool read = RwD3D9NativeDataRead(stream, &view) != nullptr;
    RwStreamClose(stream, nullptr);
    if (!read && owner.instanceData)
        QnFuzz::Violated("a failed read left instance data");
    return read;
}

std::vector<uint8_t> Write(RwFuzz::MeshOwner& owner) {
    const RpMeshOwner view = owner.View();
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    const bool written = RwD3D9NativeDataWrite(stream, &view) != nullptr;
    RwMemory memory = {nullptr, 0};
    RwStreamClose(stream, &memory);
    std::vector<uint8_t> bytes;
    if (written && memory.start)
        bytes.assign(memory.start, memory.start + memory.length);
    RwFree(memory.start);
    if (!written || bytes.size() != uint32_t(RwD3D9NativeDataSize(&view)))
        QnFuzz::Violated("instance data read cannot be written in the size it counts");
    return bytes;
}

void Run(const uint8_t* data, size_t size) {
    RwFuzz::MeshOwner first, second;
    for (RwFuzz::MeshOwner* owner : {&first, &second}) {
        owner->morphTargets = (data[0] & 1) ? 2 : 1;
        owner->kind = (data[0] & 2) ? RpObjectKindWorldSector : RpObjectKindGeometry;
    }
    if (Read(first, data + 1, size - 1)) {
        const std::vector<uint8_t> written = Write(first);
        // Its buffer region goes back, so the second read gets the same one.
        RwResourcesFreeEntry(first.instanceData);
        first.instanceData = nullptr;
        if (!Read(second, written.data(), written.size()))
            QnFuzz::Violated("written native data does not read back");
        if (Write(second) != written)
            QnFuzz::Violated("native data read back writes other bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    RwFuzz::InstallMeshWorld();
    Run(data, size);
    // Pools of every stride read would otherwise pile up from input to input.
    RwD3D9VertexBufferPoolsClose();
    RwD3D9VertexBufferPoolsOpen();
    RwError error;
    RwErrorGet(&error);
    return 0;
}
