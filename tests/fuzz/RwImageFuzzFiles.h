/*
 * Serves the engine's file calls from one process-wide byte vector, so image code can run without
 * a disk. Each open makes a handle with its own cursor, which reads and seeks move and closing
 * frees, while the bytes outlast every handle. A harness therefore fills the vector before a read,
 * and whatever a writer leaves there can be read back under any name.
 */
#pragma once

#include "render/core/RwWorldServices.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// One file in memory as the engine's file service, for the image readers and
// writers of the harnesses and seeds: every name opened for reading reads
// MemoryFile(), every name opened for writing replaces it.
namespace RwFuzz {

inline std::vector<uint8_t>& MemoryFile() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

// The end flag is kept apart from the position: reading exactly up to the last byte leaves it
// unset, and only a short read or a refused seek sets it.
struct MemoryFileCursor {
    size_t at = 0;
    bool end = false;
};

inline RtFSFile* OpenMemoryFile(const char*, const char* mode) {
    if (mode[0] == 'w')
        MemoryFile().clear();
    return new RtFSFile{new MemoryFileCursor, nullptr, 0};
}

inline MemoryFileCursor* CursorOf(RtFSFile* file) {
    return static_cast<MemoryFileCursor*>(file->fileSystem);
}

// Copies whole items only. With 10 bytes left, a request for 3 items of 4 bytes copies 8, returns
// 2 and sets the end flag, leaving 2 bytes unread. An item size of zero gives zero items instead
// of a division by zero.
inline uint32_t ReadMemoryFile(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    MemoryFileCursor* cursor = CursorOf(file);
    const std::vector<uint8_t>& bytes = MemoryFile();
    const size_t left = bytes.size() - cursor->at;
    const size_t items = itemSize ? std::min<size_t>(count, left / itemSize) : 0;
    if (items < count)
        cursor->end = true;
    if (items)
        std::memcpy(buffer, bytes.data() + cursor->at, items * itemSize);
    cursor->at += items * itemSize;
    return uint32_t(items);
}

// Appends to the vector without consulting or moving the cursor.
inline uint32_t WriteMemoryFile(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile*) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    MemoryFile().insert(MemoryFile().end(), bytes, bytes + size_t(itemSize) * count);
    return count;
}

inline int32_t SeekMemoryFile(RtFSFile* file, int64_t offset, int32_t origin) {
    MemoryFileCursor* cursor = CursorOf(file);
    // Origin 0 counts from the start, 1 from the cursor, and other values from the end. From
    // position 40, origin 1 with offset -50 gives -10, which is refused with the cursor unmoved;
    // landing exactly on the size is allowed.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(cursor->at) : int64_t(MemoryFile().size());
    const int64_t to = base + offset;
    if (to < 0 || to > int64_t(MemoryFile().size())) {
        cursor->end = true;
        return -1;
    }
    cursor->at = size_t(to);
    return 0;
}

inline RwBool MemoryFileAtEnd(RtFSFile* file) {
    return CursorOf(file)->end ? 1 : 0;
}

inline int32_t CloseMemoryFile(RtFSFile* file) {
    delete CursorOf(file);
    delete file;
    return 0;
}

inline uint32_t MemoryFileBytesLeft(RtFSFile* file) {
    const size_t at = CursorOf(file)->at;
    return at < MemoryFile().size() ? uint32_t(MemoryFile().size() - at) : 0;
}

inline RwBool MemoryFileExists(const char*) {
    return 1;
}

// Installs the service (once is enough).
inline void UseMemoryFile() {
    static const RwFileSystemService service = {OpenMemoryFile,  ReadMemoryFile,  WriteMemoryFile,
                                                SeekMemoryFile,  MemoryFileAtEnd, CloseMemoryFile,
                                                MemoryFileExists, MemoryFileBytesLeft};
    RwSetFileSystemService(&service);
}

}  // namespace RwFuzz
