/*
 * Routes the engine core's file calls to registered file systems. RtFSManagerOpen installs the
 * Service table; an open then picks a file system from the name, claims one of its free slots and
 * runs its open callback, while later calls go from the slot straight to its owner's callbacks. A
 * record passes through FileSystemInit first, then gets its hooks, then goes to
 * RtFSManagerRegister, because initialising clears the hooks and fills in the name that
 * registering checks. All state sits in one SManager, whose lock covers slot claiming and closing
 * but not the list.
 */
#include "render/world/fs/RtFSManager.h"

#include "render/core/RwMemory.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr uint32_t DeviceNameHint = 0x401BE;

struct SManager {
    bool open = false;
    int32_t maximum = RTFSMAN_UNLIMITED_NUM_FS;
    int32_t count = 0;
    RtFileSystem* list = nullptr;
    RtFileSystem* defaultFileSystem = nullptr;
    RtFSManagerErrorCallBack errorCallBack = nullptr;
    std::mutex lock;
};

// Built on first use, so it is ready even when called during static initialisation.
SManager& Manager() {
    static SManager manager;
    return manager;
}

void Report(int32_t status) {
    if (Manager().errorCallBack)
        Manager().errorCallBack(status);
}

// The engine's case-insensitive compare of A-Z: an absent string equals any text.
bool SameIgnoringCase(const char* a, const char* b) {
    if (!a || !b)
        return true;
    for (;; ++a, ++b) {
        // Bytes outside A-Z must match exactly: "CD0:" equals "cd0:", but accented letters are not
        // folded.
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(*a) != fold(*b))
            return false;
        if (*a == 0)
            return true;
    }
}

// With a maximum of 2, counts 0 and 1 pass and 2 does not; a closed manager has no room whatever
// its limit.
bool HasRoom(const SManager& manager) {
    return manager.open && (manager.maximum < 1 || manager.count < manager.maximum);
}

char* CopyDeviceName(const char* device) {
    if (!device)
        return nullptr;
    const size_t length = std::strlen(device) + 1;
    auto* copy = static_cast<char*>(RwMalloc(length, DeviceNameHint));
    if (copy)
        std::memcpy(copy, device, length);
    return copy;
}

// Claims a slot under the lock, then runs the file system's open callback without it, so a slow
// open does not hold up other files. A refused open gives the slot back.
RtFile* OpenFile(RtFileSystem* fileSystem, const char* name, uint32_t access) {
    if (!fileSystem) {
        Report(RtFSStatusNoFileSystem);
        return nullptr;
    }
    RtFile* slot = nullptr;
    {
        std::lock_guard guard(Manager().lock);
        for (int32_t i = 0; i < fileSystem->maxFiles && !slot; ++i) {
            RtFile* candidate = fileSystem->getFile(fileSystem, uint32_t(i));
            if (candidate && candidate->status == RtFileStatusFree) {
                // Marking the slot before the lock is released makes the claim exclusive: another
                // thread's scan no longer sees it as free.
                candidate->status = RtFileStatusOpening;
                slot = candidate;
            }
        }
    }
    // Reported once the lock is released, since the mutex is not recursive and the callback may
    // itself open or close a file.
    if (!slot) {
        Report(RtFSStatusNoFreeSlot);
        return nullptr;
    }
    if (fileSystem->asynchronous)
        access |= RtFileAccessAsync;
    // A reused slot still carries the fields of its previous file, so an old completion is cleared
    // before the open callback can see it.
    if ((access & RtFileAccessAsync) || slot->asynchronous) {
        slot->operation = RtFileOperationOpen;
        slot->completion = nullptr;
        slot->completionData = nullptr;
    }
    // Set before the callback runs, because Owner() reads this field.
    slot->fileSystem = fileSystem;
    if (fileSystem->open && fileSystem->open(fileSystem, slot, name, access) == 1) {
        slot->openState = RtFileOpened;
        return slot;
    }
    std::lock_guard guard(Manager().lock);
    slot->status = RtFileStatusFree;
    return nullptr;
}

// Valid only for files that came from OpenFile, which hands out RtFile slots.
RtFile* AsFile(RtFSFile* file) {
    return static_cast<RtFile*>(file);
}

void MarkRepositioning(RtFile* file) {
    if (file->asynchronous) {
        file->operation = RtFileOperationReposition;
        file->status = RtFileStatusRepositioning;
    }
}

// Item counts whose bytes do not fit 32 bits are cut to whole items that do.
uint32_t ByteCount(uint32_t itemSize, uint32_t count) {
    // The item size must not be 0; callers check that first. With size 4 and count 0x40000000 the
    // product is 4294967296, so the answer is cut to 4294967292 bytes, which is 1073741823 whole
    // items.
    const uint64_t bytes = uint64_t(itemSize) * count;
    const uint64_t limit = std::numeric_limits<uint32_t>::max() / itemSize * itemSize;
    return uint32_t(bytes < limit ? bytes : limit);
}

RtFSFile* ServiceOpen(const char* name, const char* mode) {
    if (!name || !mode)
        return nullptr;
    return OpenFile(RtFSManagerGetFileSystemFromFileName(name), name, RtFSManagerAccessFlags(mode));
}

uint32_t ServiceRead(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    // Size 0 answers 0 rather than dividing by it.
    if (!file || itemSize == 0 || !AsFile(file)->Owner()->read)
        return 0;
    // Only whole items count: 10 bytes read with item size 4 answer 2, although the last 2 bytes
    // are in the buffer too.
    return AsFile(file)->Owner()->read(AsFile(file), buffer, ByteCount(itemSize, count)) / itemSize;
}

uint32_t ServiceWrite(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    if (!file || itemSize == 0 || !AsFile(file)->Owner()->write)
        return 0;
    return AsFile(file)->Owner()->write(AsFile(file), buffer, ByteCount(itemSize, count)) / itemSize;
}

// Origins 0, 1 and 2 become the file system's 1, 2 and 3. The callback's own result is not passed
// on.
int32_t ServiceSeek(RtFSFile* file, int64_t offset, int32_t origin) {
    if (!file || origin < 0 || origin > 2)
        return -1;
    RtFile* slot = AsFile(file);
    MarkRepositioning(slot);
    if (slot->Owner()->seek)
        slot->Owner()->seek(slot, offset, origin + 1);
    return 0;
}

// Without a file or a callback the answer is true, so a loop that reads until the end stops.
RwBool ServiceIsEOF(RtFSFile* file) {
    if (!file || !AsFile(file)->Owner()->eof)
        return 1;
    return AsFile(file)->Owner()->eof(AsFile(file));
}

uint32_t ServiceBytesLeft(RtFSFile* file) {
    if (!file || !AsFile(file)->Owner()->bytesLeft)
        return UINT32_MAX;
    return AsFile(file)->Owner()->bytesLeft(AsFile(file));
}

int32_t ServiceClose(RtFSFile* file) {
    if (!file)
        return 0;
    RtFile* slot = AsFile(file);
    // Held across closeFile so that no open can claim the slot, already marked free, before its
    // old file is closed. The callback must therefore not open or close files through the manager.
    std::lock_guard guard(Manager().lock);
    slot->status = RtFileStatusFree;
    if (slot->Owner()->closeFile)
        slot->Owner()->closeFile(slot);
    return 0;
}

RwBool ServiceExists(const char* name) {
    RtFileSystem* fileSystem = name ? RtFSManagerGetFileSystemFromFileName(name) : nullptr;
    if (!fileSystem || !fileSystem->exists)
        return 0;
    return fileSystem->exists(fileSystem, name) ? 1 : 0;
}

// Filled by position, so the order must follow the fields of RwFileSystemService.
constexpr RwFileSystemService Service = {ServiceOpen,  ServiceRead,  ServiceWrite,  ServiceSeek,
                                         ServiceIsEOF, ServiceClose, ServiceExists, ServiceBytesLeft};

}  // namespace

// Forgets any earlier list without freeing it, so an open manager has to be closed first. The
// error callback is cleared as well and must be set after this call.
RwBool RtFSManagerOpen(int32_t maximum) {
    SManager& manager = Manager();
    manager.list = nullptr;
    manager.count = 0;
    manager.defaultFileSystem = nullptr;
    manager.errorCallBack = nullptr;
    manager.maximum = maximum;
    manager.open = true;
    RwSetFileSystemService(&Service);
    return 1;
}

void RtFSManagerClose() {
    SManager& manager = Manager();
    if (!manager.open)
        return;
    // Removed first, so the core stops calling in before the records are torn down.
    RwSetFileSystemService(nullptr);
    for (RtFileSystem* fileSystem = manager.list; fileSystem;) {
        RtFileSystem* next = fileSystem->next;
        if (fileSystem->close)
            fileSystem->close(fileSystem);
        RwFree(fileSystem->deviceName);
        // The hook receives the name stored inside the record, so it has to run before the record
        // is freed.
        if (fileSystem->unregisterHook)
            fileSystem->unregisterHook(fileSystem->name);
        RwFree(fileSystem);
        fileSystem = next;
    }
    manager.list = nullptr;
    manager.defaultFileSystem = nullptr;
    manager.open = false;
    manager.count = 0;
}

void RtFSManagerSetErrorCallBack(RtFSManagerErrorCallBack callback) {
    Manager().errorCallBack = callback;
}

// The getFile callback must already be set, as the loop below uses it to reach the slots.
int32_t FileSystemInit(RtFileSystem* fileSystem, int32_t maxFiles, const char* name, const char* deviceName) {
    if (!fileSystem || !name || !HasRoom(Manager()))
        return RtFSStatusNoRoom;
    if (RtFSManagerGetFileSystemFromName(name)) {
        Report(RtFSStatusExists);
        return RtFSStatusNameTaken;
    }
    // A null device name skips this check because it would match whatever is registered. For the
    // same reason, a registered record without a device name makes each named device answer 7
    // here.
    if (deviceName && RtFSManagerGetFileSystemFromDeviceName(deviceName))
        return RtFSStatusExists;
    std::snprintf(fileSystem->name, sizeof fileSystem->name, "%s", name);
    fileSystem->maxFiles = maxFiles;
    // Cleared before the loop copies it to the slots; a file system that works asynchronously has
    // to set it after this function.
    fileSystem->asynchronous = 0;
    for (int32_t i = 0; i < maxFiles; ++i) {
        if (RtFile* file = fileSystem->getFile(fileSystem, uint32_t(i))) {
            file->status = RtFileStatusFree;
            file->asynchronous = fileSystem->asynchronous;
            file->fileSystem = fileSystem;
        }
    }
    fileSystem->deviceName = CopyDeviceName(deviceName);
    fileSystem->registerHook = nullptr;
    fileSystem->unregisterHook = nullptr;
    fileSystem->state = 2;
    return RtFSStatusSuccess;
}

RwBool RtFSManagerRegister(RtFileSystem* fileSystem) {
    SManager& manager = Manager();
    if (!fileSystem || !HasRoom(manager)) {
        Report(RtFSStatusTooManyFileSystems);
        return 0;
    }
    // Compares the stored name, cut to 31 characters: two longer names that differ only after that
    // both pass FileSystemInit, but the second is refused here.
    if (RtFSManagerGetFileSystemFromName(fileSystem->name))
        return 0;
    if (fileSystem->registerHook)
        fileSystem->registerHook(fileSystem->name);
    // Once linked, the record belongs to the manager; after a refusal it is still the caller's.
    fileSystem->next = manager.list;
    manager.list = fileSystem;
    ++manager.count;
    return 1;
}

// The record need not be registered, but an empty list hides the default, and closing frees only
// listed records.
void RtFSManagerSetDefaultFileSystem(RtFileSystem* fileSystem) {
    Manager().defaultFileSystem = fileSystem;
}

// A miss is reported too, so checking that a new name is unused also reaches the error callback.
RtFileSystem* RtFSManagerGetFileSystemFromName(const char* name) {
    for (RtFileSystem* fileSystem = Manager().list; fileSystem && name; fileSystem = fileSystem->next)
        if (std::strcmp(fileSystem->name, name) == 0)
            return fileSystem;
    Report(RtFSStatusNoSuchFileSystem);
    return nullptr;
}

// A newer record without a device name matches first and hides older ones from prefix lookups.
RtFileSystem* RtFSManagerGetFileSystemFromDeviceName(const char* device) {
    for (RtFileSystem* fileSystem = Manager().list; fileSystem; fileSystem = fileSystem->next)
        if (SameIgnoringCase(fileSystem->deviceName, device))
            return fileSystem;
    return nullptr;
}

RtFileSystem* RtFSManagerGetFileSystemFromFileName(const char* name) {
    SManager& manager = Manager();
    if (!manager.list) {
        Report(RtFSStatusNoSuchFileSystem);
        return nullptr;
    }
    // For "a:b:c" this tries "a:" and then "a:b:".
    for (const char* colon = std::strchr(name, ':'); colon; colon = std::strchr(colon + 1, ':')) {
        const size_t length = size_t(colon - name) + 1;
        // A prefix that does not fit the device buffer names no device; later colons are further out.
        if (length >= size_t(RtFSDeviceNameSize))
            break;
        char device[RtFSDeviceNameSize];
        std::memcpy(device, name, length);
        device[length] = 0;
        if (RtFileSystem* fileSystem = RtFSManagerGetFileSystemFromDeviceName(device))
            return fileSystem;
    }
    if (!manager.defaultFileSystem)
        Report(RtFSStatusNoSuchFileSystem);
    return manager.defaultFileSystem;
}

// Letters may come in any order and their flags are combined: "w+" gives 0x7, "a+" gives 0xB, and
// a text with none of r, w or a gives 0.
uint32_t RtFSManagerAccessFlags(const char* mode) {
    const bool plus = std::strchr(mode, '+') != nullptr;
    uint32_t flags = 0;
    if (std::strchr(mode, 'r'))
        flags |= plus ? 0xB : RtFileAccessRead;
    if (std::strchr(mode, 'w'))
        flags |= 0x6 | (plus ? RtFileAccessRead : 0);
    if (std::strchr(mode, 'a'))
        flags |= 0xA | (plus ? RtFileAccessRead : 0) | (std::strchr(mode, 'b') ? RtFileAccessCreate : 0);
    return flags;
}

// Reads a whole block, then seeks back over what lies beyond the line, so the file must support
// seeking. From "ab\r\ncd" it reads 6 bytes, drops the carriage return to leave 5, ends the text
// after the line feed and seeks back 2.
char* FSManagerReadLine(char* buffer, uint32_t size, RtFile* file) {
    if (!buffer || !file || size < 2)
        return nullptr;
    uint32_t got = FSManagerRead(buffer, 1, size - 1, file);
    if (got == 0)
        return nullptr;
    for (uint32_t i = 0; i < got; ++i) {
        if (buffer[i] == '\r' && i + 1 < got && buffer[i + 1] == '\n') {
            std::memmove(buffer + i, buffer + i + 1, got - i - 1);
            // The dropped byte lies before the line feed, so counting it would seek back one byte
            // too far.
            --got;
        }
        if (buffer[i] == '\n') {
            buffer[i + 1] = 0;
            const uint32_t beyond = got - (i + 1);
            if (beyond > 0)
                FSManagerSeek(file, -int64_t(beyond), 1);
            MarkRepositioning(file);
            return buffer;
        }
    }
    // No line feed within the block: the text is the last line or a piece of a longer one, which
    // the next call continues.
    buffer[got] = 0;
    return buffer;
}
