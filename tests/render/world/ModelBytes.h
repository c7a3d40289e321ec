#pragma once

#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/objects/RpClumpStream.h"

#include <functional>
#include <string>

namespace WorldTest {

// The bytes `write` puts into a memory stream; empty when it failed.
inline std::string Written(const std::function<bool(RwStream*)>& write) {
    RwMemory memory = {nullptr, 0};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, &memory);
    const bool ok = write(stream);
    RwMemory out = {nullptr, 0};
    RwStreamClose(stream, &out);
    std::string bytes = ok && out.start ? std::string(reinterpret_cast<char*>(out.start), out.length) : "";
    if (out.start)
        RwFree(out.start);
    return bytes;
}

// Runs `read` over a memory stream of `bytes`.
template <typename T>
T* ReadFrom(const std::string& bytes, const std::function<T*(RwStream*)>& read) {
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    T* result = read(stream);
    RwStreamClose(stream, nullptr);
    return result;
}

// A clump chunk's bytes read back; null when the read failed.
inline RpClump* ReadClump(const std::string& bytes) {
    return ReadFrom<RpClump>(bytes, [](RwStream* stream) -> RpClump* {
        uint32_t length = 0;
        if (!RwStreamFindChunk(stream, RpChunkClump, &length, nullptr))
            return nullptr;
        return RpClumpStreamRead(stream, length);
    });
}

// A little-endian word as bytes.
inline std::string Word(uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// A chunk header and its body.
inline std::string Chunk(uint32_t type, const std::string& body) {
    return Word(type) + Word(uint32_t(body.size())) + Word(RwChunkVersionWord(RwLibraryVersion, RwLibraryBuild)) +
           body;
}

}  // namespace WorldTest
