// Chunk streams from untrusted bytes: chunk searches, headers and string
// chunks into a small caller buffer and into buffers of the reader's own.
#include "RwFuzzEngine.h"

#include "render/core/RwMemory.h"
#include "render/core/RwStringStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the reads; the rest is the stream.
    const uint8_t choice = data[0];
    RwMemory memory;
    RwStream* stream = RwFuzz::OpenBytes(data + 1, size - 1, memory);
    if (!stream)
        return 0;
    if (choice & 1) {
        uint32_t length = 0, version = 0;
        if (RwStreamFindChunk(stream, choice >> 4, &length, &version))
            RwStreamSkip(stream, length);
    }
    for (int i = 0; i < 4; ++i) {
        if (choice & 2) {
            char buffer[128];
            if (!RwStringStreamRead(buffer, sizeof(buffer), stream))
                break;
        } else {
            char* text = RwStringStreamRead(nullptr, 0, stream);
            if (!text)
                break;
            RwFree(text);
        }
    }
    RwStreamClose(stream, nullptr);
    return 0;
}
