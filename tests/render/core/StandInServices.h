#pragma once

#include "render/core/RwStream.h"

#include <cstdint>
#include <vector>

namespace RenderTest {

// A file system over the standard library's files: "dev:<path>" and names
// without a device open <path>; a name with any other device finds no file
// system. Installed until RemoveStandInServices.
void InstallStdFileSystem();

// Plugin stream operations over the registries' entries: the extension chunk's
// sub-chunks go to the read callback of the plugin of their id or are skipped,
// then the always callbacks run.
void InstallPluginStreamStandIn();

// Restores the null services.
void RemoveStandInServices();

// A memory stream opened for writing whose bytes are kept at Finish.
class MemoryWriter {
public:
    MemoryWriter();
    ~MemoryWriter();
    MemoryWriter(const MemoryWriter&) = delete;
    MemoryWriter& operator=(const MemoryWriter&) = delete;

    RwStream* Stream() const { return m_stream; }
    // Closes the stream; the bytes written.
    std::vector<uint8_t> Finish();

private:
    RwStream* m_stream;
};

// A memory stream reading `bytes`, closed when it goes.
class MemoryReader {
public:
    explicit MemoryReader(std::vector<uint8_t>& bytes);
    ~MemoryReader();
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;

    RwStream* Stream() const { return m_stream; }

private:
    RwStream* m_stream;
};

// One frame record of a frame-list chunk.
struct FrameRecord {
    float rows[12];
    int32_t parent;
};

// A frame-list chunk (type 14) holding `records`, each frame with an empty extension chunk.
std::vector<uint8_t> FrameListChunk(const std::vector<FrameRecord>& records);
// A record with the identity matrix moved by (x, 0, 0).
FrameRecord IdentityRecord(int32_t parent, float x = 0.0f);

}  // namespace RenderTest
