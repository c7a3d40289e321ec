/*
 * Connects the engine's file-system manager to the core library's streams through a table of
 * callbacks. CreateEngineFileSystem builds one block holding the record and its slots, fills in
 * the callbacks and has the record initialised. A slot is then taken through FSGetFile, FSOpen
 * hangs a core stream on it, and the read, write, seek and position calls work on that stream
 * until FSCloseFile deletes it. The slot's status and stream pointer are the shared state: calls
 * on a slot that is not open answer their failure value without touching a stream.
 */
#include "render/ext/EngineFileSystem.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "render/core/RwMemory.h"
#include "render/world/fs/RtFSManager.h"

#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace QNRw {

namespace {

constexpr const char* Name = "qn";
constexpr uint32_t BlockHint = 0x40000;

struct SEngineFileSystem {
    // Must stay the first member: its address is then also the block's, so FSGetFile can cast back
    // to the slots and freeing the record frees them too.
    RtFileSystem record;
    SEngineFile files[EngineFileSlots];
};

// Valid only for slots out of the block made here, since the cast assumes the file is the base
// part of an SEngineFile.
SEngineFile* AsEngineFile(RtFile* file) {
    return static_cast<SEngineFile*>(file);
}

// A null slot, or one whose status is not open idle, gives null, which the callbacks below turn
// into 0 or, in FSEof, into end of file.
QN::IStream* OpenStream(RtFile* file) {
    return file && file->status == RtFileStatusOpenIdle ? AsEngineFile(file)->stream : nullptr;
}

// Nothing is freed on close, because the manager frees the block itself and a second free here
// would corrupt the heap.
void DoNothing(RtFileSystem*) {}

}  // namespace

uint32_t CoreOpenMode(uint32_t access) {
    const bool write = access & RtFileAccessWrite;
    uint32_t creation = QN::OpenMode::OpenExisting;
    // Keep is tested before create, so write with both flags gives OpenOrCreate and not
    // CreateAlways. Without write both are ignored: create with read alone still asks for an
    // existing file.
    if (write && (access & RtFileAccessKeep))
        creation = QN::OpenMode::OpenOrCreate;
    else if (write && (access & RtFileAccessCreate))
        creation = QN::OpenMode::CreateAlways;
    return QN::OpenMode::SilentMiss | QN::OpenMode::ShareRead | (write ? QN::OpenMode::Write : 0) |
           (access & RtFileAccessRead ? QN::OpenMode::Read : 0) | creation;
}

RtFileSystem* CreateEngineFileSystem() {
    if (RtFSManagerGetFileSystemFromName(Name))
        return nullptr;
    auto* block = static_cast<SEngineFileSystem*>(RwMalloc(sizeof(SEngineFileSystem), BlockHint));
    if (!block)
        return nullptr;
    // The zeroes give the slots null streams. This has to come before the back pointers and
    // callbacks are set, or it would wipe them.
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    RtFileSystem& record = block->record;
    for (SEngineFile& file : block->files)
        file.fileSystem = &record;
    record.getFile = FSGetFile;
    record.close = DoNothing;
    record.open = FSOpen;
    record.closeFile = FSCloseFile;
    record.read = FSRead;
    record.write = FSWrite;
    record.seek = FSSeek;
    record.eof = FSEof;
    record.bytesLeft = FSBytesLeft;
    record.exists = FSExists;
    // On refusal the block still belongs to this function. The device name goes first because its
    // pointer is stored inside the block.
    if (FileSystemInit(&record, int32_t(EngineFileSlots), Name, "") != RtFSStatusSuccess) {
        RwFree(record.deviceName);
        RwFree(block);
        return nullptr;
    }
    return &record;
}

RtFile* FSGetFile(RtFileSystem* fileSystem, uint32_t index) {
    if (!fileSystem || index >= EngineFileSlots)
        return nullptr;
    return &reinterpret_cast<SEngineFileSystem*>(fileSystem)->files[index];
}

// Expects a free slot, as the stream pointer is overwritten without deleting an earlier one.
int32_t FSOpen(RtFileSystem*, RtFile* file, const char* name, uint32_t access) {
    std::unique_ptr<QN::IStream> stream;
    try {
        stream = QN::CFileSystemMgr::CreateInstance()->OpenFile(name, CoreOpenMode(access));
    } catch (const QN::CException&) {
        stream.reset();
    } catch (const std::exception&) {
        stream.reset();
    }
    // Ownership passes to the slot here and ends in FSCloseFile. After an exception the pointer
    // stored is null, which the test below takes as failure.
    AsEngineFile(file)->stream = stream.release();
    if (!AsEngineFile(file)->stream) {
        file->result = RtFileResultFailure;
        file->status = RtFileStatusFree;
        return 3;
    }
    file->result = RtFileResultSuccess;
    file->status = RtFileStatusOpenIdle;
    return 1;
}

// The status is not looked at: deleting a null stream does nothing, so a slot that failed to open
// is just marked free again.
int32_t FSCloseFile(RtFile* file) {
    delete AsEngineFile(file)->stream;
    AsEngineFile(file)->stream = nullptr;
    file->result = RtFileResultSuccess;
    file->status = RtFileStatusFree;
    return 1;
}

uint32_t FSRead(RtFile* file, void* buffer, uint32_t bytes) {
    QN::IStream* stream = OpenStream(file);
    if (!stream)
        return 0;
    try {
        return stream->Read(buffer, bytes);
    } catch (const QN::CException&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

uint32_t FSWrite(RtFile* file, const void* buffer, uint32_t bytes) {
    QN::IStream* stream = OpenStream(file);
    if (!stream)
        return 0;
    // The stream tells no count: what it wrote is how far its position moved.
    uint32_t before = 0;
    try {
        before = stream->GetPosition();
        stream->Write(buffer, bytes);
    } catch (const QN::CException&) {
    } catch (const std::exception&) {
    }
    // The position is read even when the write threw, so a part that went out still counts: from
    // 100 to 164 the answer is 64. A position that did not advance gives 0 instead of an unsigned
    // difference that wraps round.
    try {
        const uint32_t after = stream->GetPosition();
        return after > before ? after - before : 0;
    } catch (const QN::CException&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

uint32_t FSSeek(RtFile* file, int64_t offset, int32_t origin) {
    QN::IStream* stream = OpenStream(file);
    if (!stream)
        return 0;
    // The two layers number origins differently: 1, 2 and anything else here become 0, 1 and 2 for
    // the stream.
    const uint32_t coreOrigin = origin == 1 ? 0 : origin == 2 ? 1 : 2;
    // Streams are 32-bit: a larger offset moves as far as one can.
    constexpr int64_t Low = std::numeric_limits<int32_t>::min();
    constexpr int64_t High = std::numeric_limits<int32_t>::max();
    // A plain cast would turn 3000000000 into a negative offset; clamped, it becomes 2147483647.
    const auto clamped = int32_t(offset < Low ? Low : offset > High ? High : offset);
    try {
        return stream->Seek(clamped, coreOrigin);
    } catch (const QN::CException&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

RwBool FSEof(RtFile* file) {
    QN::IStream* stream = OpenStream(file);
    if (!stream)
        return 1;
    try {
        return stream->GetPosition() >= stream->GetSize() ? 1 : 0;
    } catch (const QN::CException&) {
        // A failure counts as the end, so a loop that reads until end of file stops instead of
        // spinning.
        return 1;
    } catch (const std::exception&) {
        return 1;
    }
}

uint32_t FSBytesLeft(RtFile* file) {
    QN::IStream* stream = OpenStream(file);
    if (!stream)
        return 0;
    try {
        return QN::BytesLeft(*stream);
    } catch (const QN::CException&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

RwBool FSExists(RtFileSystem*, const char* name) {
    try {
        return QN::IFileSystem::Exists(*QN::CFileSystemMgr::CreateInstance(), name,
                                       QN::IFileSystem::ExistsNoFolders)
                   ? 1
                   : 0;
    } catch (const QN::CException&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace QNRw
