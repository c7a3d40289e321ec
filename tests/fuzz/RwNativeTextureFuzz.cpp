// Native texture chunks of any bytes, read by the Direct3D 9 driver over a
// recording device. The read either fails having freed what it made, or gives
// a texture whose chunk, written and read again, writes the same bytes.
//
// Input: the bytes of a stream holding the struct chunk.
#include "RwD3D9FuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RwError.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9NativeTexture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

RwTexture* ReadTexture(const uint8_t* data, size_t size) {
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return nullptr;
    RwTexture* texture = nullptr;
    if (!RwD3D9NativeTextureRead(stream, &texture, 0))
        texture = nullptr;
    RwStreamClose(stream, nullptr);
    return texture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    if (RwTexture* texture = ReadTexture(data, size)) {
        if (strnlen(texture->name, RwTextureNameLength) >= size_t(RwTextureNameLength) ||
            strnlen(texture->mask, RwTextureNameLength) >= size_t(RwTextureNameLength))
            QnFuzz::Violated("a name without its terminator");
        const std::vector<uint8_t> first = RwFuzz::WrittenBy(RwD3D9NativeTextureWrite, texture);
        uint32_t counted = 0;
        RwD3D9NativeTextureGetSize(&counted, texture, 0);
        if (first.empty() || first.size() != counted)
            QnFuzz::Violated("a texture read cannot be written in the size it counts");
        RwTexture* again = ReadTexture(first.data(), first.size());
        if (!again)
            QnFuzz::Violated("a written texture does not read back");
        if (RwFuzz::WrittenBy(RwD3D9NativeTextureWrite, again) != first)
            QnFuzz::Violated("a texture read back writes other bytes");
        RwTextureDestroy(again);
        RwTextureDestroy(texture);
    }
    RwError error;
    RwErrorGet(&error);
    return 0;
}
