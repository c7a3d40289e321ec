/*
 * Gives the engine a file system and plugin stream operations for tests, and builds chunk data in
 * memory. The install functions hand the engine tables of the local functions above them; file
 * calls then go through the table to the C library, with an RtFSFile header as the handle, until
 * RemoveStandInServices sets the services back to null. MemoryWriter and MemoryReader own a memory
 * stream and close it when they go. FrameListChunk uses a writer to produce a complete frame list
 * as bytes.
 */
#include "StandInServices.h"

#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"
#include "render/core/RwWorldServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace RenderTest {

namespace {

// The engine holds the address of header, and FileOf casts it back to the whole record, so header
// must stay the first member.
struct StdFile {
    RtFSFile header;
    FILE* file;
};

FILE* FileOf(RtFSFile* file) {
    return reinterpret_cast<StdFile*>(file)->file;
}

// The path behind a name, or null when another device names it.
const char* PathOf(const char* name) {
    // Gives a pointer into name: "dev:/tmp/a" becomes "/tmp/a". This test must come before the
    // search for a colon, which would turn away "dev:" names too.
    if (std::strncmp(name, "dev:", 4) == 0)
        return name + 4;
    return std::strchr(name, ':') ? nullptr : name;
}

RtFSFile* StdOpen(const char* name, const char* mode) {
    const char* path = PathOf(name);
    FILE* file = path ? std::fopen(path, mode) : nullptr;
    if (!file)
        return nullptr;
    // The 1 is the open state that StdIsEOF compares with. StdClose deletes the record.
    auto* record = new StdFile{{nullptr, nullptr, 1}, file};
    return &record->header;
}

// Counts whole items, as fread does: with 10 bytes left and items of 4 the answer is 2.
uint32_t StdRead(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return uint32_t(std::fread(buffer, itemSize, count, FileOf(file)));
}

uint32_t StdWrite(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return uint32_t(std::fwrite(buffer, itemSize, count, FileOf(file)));
}

int32_t StdSeek(RtFSFile* file, int64_t offset, int32_t origin) {
    // Keeps the index into Origins within its three entries.
    if (origin < 0 || origin > 2)
        return -1;
    static constexpr int Origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return fseeko(FileOf(file), offset, Origins[origin]) == 0 ? 0 : -1;
}

// Measures by seeking to the end and back, so the caller's position is unchanged. A failed tell or
// seek to the end answers UINT32_MAX.
uint32_t StdBytesLeft(RtFSFile* file) {
    FILE* handle = FileOf(file);
    const off_t at = ftello(handle);
    if (at < 0 || fseeko(handle, 0, SEEK_END) != 0)
        return UINT32_MAX;
    const off_t end = ftello(handle);
    fseeko(handle, at, SEEK_SET);
    // Position 30 in a file of 40 bytes gives 10; at or past the end gives 0, and larger rests are
    // capped at UINT32_MAX.
    return end > at ? uint32_t(std::min<off_t>(end - at, UINT32_MAX)) : 0;
}

RwBool StdIsEOF(RtFSFile* file) {
    // feof becomes true after a read has run into the end, so a file read exactly to its last byte
    // doesn't count as ended yet.
    return file->openState != 1 || std::feof(FileOf(file));
}

int32_t StdClose(RtFSFile* file) {
    std::fclose(FileOf(file));
    delete reinterpret_cast<StdFile*>(file);
    return 0;
}

RwBool StdExists(const char* name) {
    const char* path = PathOf(name);
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (file)
        std::fclose(file);
    return file != nullptr;
}

RwPluginRegistryEntry* FindEntry(const RwPluginRegistry* registry, uint32_t pluginID) {
    for (RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next) {
        if (entry->pluginID == pluginID)
            return entry;
    }
    return nullptr;
}

// The plugin must already be registered; -1 tells a missing one from a real offset.
int32_t SetStreamCallbacks(RwPluginRegistry* registry, uint32_t pluginID, RwPluginDataChunkReadCallBack readCB,
                           RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB) {
    RwPluginRegistryEntry* entry = FindEntry(registry, pluginID);
    if (!entry)
        return -1;
    entry->readCB = readCB;
    entry->writeCB = writeCB;
    entry->getSizeCB = getSizeCB;
    return entry->offset;
}

// Counts the extension's length down to 0. With length 32 and one sub-chunk of 20 bytes, the
// 12-byte header leaves 20 and the payload leaves 0. A failure answers null with the stream left
// where it stopped.
const RwPluginRegistry* ReadDataChunks(const RwPluginRegistry* registry, RwStream* stream, void* object) {
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RwChunkExtension, &length, nullptr))
        return nullptr;
    while (length > 0) {
        uint32_t type = 0, subLength = 0;
        // The length is unsigned, so taking a header off fewer bytes would wrap to a huge count;
        // the test on subLength below guards the payload likewise.
        if (length < RwChunkHeaderSize || !RwStreamReadChunkHeader(stream, &type, &subLength, nullptr, nullptr))
            return nullptr;
        length -= RwChunkHeaderSize;
        if (subLength > length)
            return nullptr;
        length -= subLength;
        RwPluginRegistryEntry* entry = FindEntry(registry, type);
        if (entry && entry->readCB) {
            // The callback has to consume exactly subLength bytes, because the loop doesn't
            // reposition the stream after it.
            if (!entry->readCB(stream, int32_t(subLength), object, entry->offset, entry->size))
                return nullptr;
        } else if (!RwStreamSkip(stream, subLength)) {
            return nullptr;
        }
    }
    // Runs after the reads, so these callbacks see the data already loaded, and also for plugins
    // that had no sub-chunk in the stream.
    for (RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next) {
        if (entry->alwaysCB && !entry->alwaysCB(object, entry->offset, entry->size))
            return nullptr;
    }
    return registry;
}

}  // namespace

void InstallStdFileSystem() {
    // Static, because the engine is handed its address and uses it after this function returns.
    static constexpr RwFileSystemService Service = {StdOpen,  StdRead,  StdWrite,  StdSeek,
                                                    StdIsEOF, StdClose, StdExists, StdBytesLeft};
    RwSetFileSystemService(&Service);
}

void InstallPluginStreamStandIn() {
    static constexpr RwPluginStreamService Service = {SetStreamCallbacks, ReadDataChunks};
    RwSetPluginStreamService(&Service);
}

void RemoveStandInServices() {
    RwSetFileSystemService(nullptr);
    RwSetPluginStreamService(nullptr);
}

MemoryWriter::MemoryWriter() : m_stream(RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr)) {}

MemoryWriter::~MemoryWriter() {
    if (m_stream)
        RwStreamClose(m_stream, nullptr);
}

std::vector<uint8_t> MemoryWriter::Finish() {
    RwMemory memory = {nullptr, 0};
    // Closing hands over the written block, which is copied and then released here. The stream is
    // gone afterwards, so Finish can be called once, and the null m_stream keeps the destructor
    // from closing again.
    RwStreamClose(m_stream, &memory);
    m_stream = nullptr;
    std::vector<uint8_t> bytes(memory.start, memory.start + memory.length);
    RwFree(memory.start);
    return bytes;
}

MemoryReader::MemoryReader(std::vector<uint8_t>& bytes) {
    const RwMemory memory = {bytes.data(), uint32_t(bytes.size())};
    m_stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
}

MemoryReader::~MemoryReader() {
    if (m_stream)
        RwStreamClose(m_stream, nullptr);
}

std::vector<uint8_t> FrameListChunk(const std::vector<FrameRecord>& records) {
    MemoryWriter writer;
    RwStream* stream = writer.Stream();
    // A 4-byte count, then 56 bytes a record: 12 floats make 48, the parent and a zero word 8.
    const uint32_t structLength = 4 + 56 * uint32_t(records.size());
    // Leaves out the outer header itself. Two records give 12 + 116 + 2 * 12 = 152.
    const uint32_t total = RwChunkHeaderSize + structLength + uint32_t(records.size()) * RwChunkHeaderSize;
    RwStreamWriteChunkHeader(stream, RwChunkFrameList, total, RwLibraryVersion, RwLibraryBuild);
    RwStreamWriteChunkHeader(stream, RwChunkStruct, structLength, RwLibraryVersion, RwLibraryBuild);
    const int32_t count = int32_t(records.size());
    RwStreamWriteInt32(stream, &count, 4);
    for (const FrameRecord& record : records) {
        const int32_t tail[2] = {record.parent, 0};
        RwStreamWriteReal(stream, record.rows, sizeof(record.rows));
        RwStreamWriteInt32(stream, tail, sizeof(tail));
    }
    // The empty extensions follow the struct chunk as a group, in record order, not one behind
    // each record.
    for (size_t i = 0; i < records.size(); ++i)
        RwStreamWriteChunkHeader(stream, RwChunkExtension, 0, RwLibraryVersion, RwLibraryBuild);
    return writer.Finish();
}

FrameRecord IdentityRecord(int32_t parent, float x) {
    return {{1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 0}, parent};
}

}  // namespace RenderTest
