/*
 * Tests the file system manager against files kept as strings in g_files. Register makes a record
 * whose function pointers lead to the callbacks below, initialises it and hands it to the manager;
 * opens, reads and seeks made through the manager then arrive at those callbacks, which also log
 * hook calls and seek origins in globals. The fixture starts the engine before the manager,
 * refills the globals for each test, and closes the manager before the engine ends, because the
 * file system records are blocks of engine memory.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwMemory.h"
#include "render/world/fs/RtFSManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A file system over in-memory files, one per name, in a record allocated
// with the engine's memory functions as the manager expects.
struct MemoryFile : RtFile {
    // Points at the value inside g_files; a std::map keeps its values in place when other names
    // are added, so an open file survives the creation of another. Null once closed.
    std::string* contents;
    uint32_t position;
};

// The record comes first, so its address is also that of the block: GetFile casts it back to reach
// the files, and freeing the record pointer frees them too. The 32 has to agree with the count
// given to FileSystemInit and with the bound in GetFile.
struct MemoryFileSystem {
    RtFileSystem record;
    MemoryFile files[32];
};

std::map<std::string, std::string> g_files;
std::vector<std::string> g_hooks;
std::vector<int32_t> g_statuses;
std::vector<int32_t> g_seekOrigins;

RtFile* GetFile(RtFileSystem* fileSystem, uint32_t index) {
    auto* block = reinterpret_cast<MemoryFileSystem*>(fileSystem);
    return index < 32 ? &block->files[index] : nullptr;
}

int32_t Open(RtFileSystem*, RtFile* file, const char* name, uint32_t access) {
    // A name may carry a device; the text after the last colon is the key, so "C:text" opens
    // "text".
    const char* colon = std::strrchr(name, ':');
    const std::string key = colon ? colon + 1 : name;
    // Checked before g_files[key] below, which would add an empty file under a missing name.
    if (!(access & RtFileAccessCreate) && !g_files.count(key))
        return 3;
    auto* memory = static_cast<MemoryFile*>(file);
    memory->contents = &g_files[key];
    // Creating without the keep flag empties an existing file; with it the old contents stay.
    if ((access & RtFileAccessCreate) && !(access & RtFileAccessKeep))
        memory->contents->clear();
    memory->position = 0;
    // Set on success alone: after a refused open the slot still reads as free and can be handed
    // out again.
    file->status = RtFileStatusOpenIdle;
    return 1;
}

int32_t CloseFile(RtFile* file) {
    static_cast<MemoryFile*>(file)->contents = nullptr;
    return 1;
}

uint32_t Read(RtFile* file, void* buffer, uint32_t bytes) {
    auto* memory = static_cast<MemoryFile*>(file);
    const uint32_t left = uint32_t(memory->contents->size()) - memory->position;
    // A request beyond the end is cut short: 15 bytes asked at the start of the 12-byte "data"
    // copy 12.
    const uint32_t count = bytes < left ? bytes : left;
    std::memcpy(buffer, memory->contents->data() + memory->position, count);
    memory->position += count;
    return count;
}

uint32_t Write(RtFile* file, const void* buffer, uint32_t bytes) {
    auto* memory = static_cast<MemoryFile*>(file);
    // Writes go to the end of the contents and leave the position as it was.
    memory->contents->append(static_cast<const char*>(buffer), bytes);
    return bytes;
}

uint32_t Seek(RtFile* file, int64_t offset, int32_t origin) {
    // Logged as received, so that a test can see which number the manager passed on and whether a
    // refused seek got this far.
    g_seekOrigins.push_back(origin);
    auto* memory = static_cast<MemoryFile*>(file);
    // Origin 1 counts from the start, 2 from the position, and other values from the end.
    const int64_t base = origin == 1 ? 0 : origin == 2 ? memory->position : int64_t(memory->contents->size());
    memory->position = uint32_t(base + offset);
    return memory->position;
}

RwBool Eof(RtFile* file) {
    auto* memory = static_cast<MemoryFile*>(file);
    return memory->position >= memory->contents->size();
}

RwBool Exists(RtFileSystem*, const char* name) {
    const char* colon = std::strrchr(name, ':');
    // count looks a name up without adding it, as operator[] would.
    return g_files.count(colon ? colon + 1 : name) ? 1 : 0;
}

void CloseFileSystem(RtFileSystem* fileSystem) {
    g_hooks.push_back(std::string("close ") + fileSystem->name);
}

void Unregister(const char* name) {
    g_hooks.push_back(std::string("unregister ") + name);
}

RtFileSystem* MakeFileSystem() {
    auto* block = static_cast<MemoryFileSystem*>(RwMalloc(sizeof(MemoryFileSystem), 0));
    // Leaves unregisterHook null until a test sets one, and deviceName and each file's contents
    // null until something fills them.
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    RtFileSystem& record = block->record;
    record.getFile = GetFile;
    record.close = CloseFileSystem;
    record.open = Open;
    record.closeFile = CloseFile;
    record.read = Read;
    record.write = Write;
    record.seek = Seek;
    record.eof = Eof;
    record.exists = Exists;
    return &record;
}

// A file system made, initialised and registered; null when one step failed (then freed).
RtFileSystem* Register(const char* name, const char* device) {
    RtFileSystem* fileSystem = MakeFileSystem();
    if (FileSystemInit(fileSystem, 32, name, device) != RtFSStatusSuccess || !RtFSManagerRegister(fileSystem)) {
        // The device name is a block of its own and goes first, while the record that points to it
        // can still be read.
        RwFree(fileSystem->deviceName);
        RwFree(fileSystem);
        return nullptr;
    }
    return fileSystem;
}

class FSManager : public testing::Test {
protected:
    FSManager() {
        RwEngineInit(nullptr, 0, 0);
        RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
        RtFSManagerSetErrorCallBack([](int32_t status) { g_statuses.push_back(status); });
        g_files = {{"text", "abc\r\nrest"}, {"lone", "a\rb\nc"}, {"data", "0123456789AB"}};
        g_hooks.clear();
        g_statuses.clear();
        g_seekOrigins.clear();
    }
    ~FSManager() override {
        RtFSManagerClose();
        RwEngineTerm();
    }
};

TEST_F(FSManager, ANameWithoutADeviceGoesToTheDefaultFileSystem) {
    // With neither a device nor a default there is nothing to answer with, so the lookup gives
    // null.
    EXPECT_EQ(RtFSManagerGetFileSystemFromFileName("x"), nullptr);
    RtFileSystem* fallback = Register("main", "");
    RtFSManagerSetDefaultFileSystem(fallback);
    EXPECT_EQ(RtFSManagerGetFileSystemFromFileName("graphics\\x.dds"), fallback);
}

struct DeviceCase {
    const char* label;
    std::string fileName;
    bool driveRegistered;
    const char* servedBy;  // the name of the file system that serves the file
};

class DeviceLookup : public FSManager, public testing::WithParamInterface<DeviceCase> {};

// The default serves every row whose prefix matches no registered device. "FarColon" has a
// registered "C:" right before the last name part, but after 4000 other characters, so matching
// just the end of the prefix would wrongly choose "drive".
TEST_P(DeviceLookup, TheTextUpToAColonNamesTheDeviceInAnyCase) {
    const DeviceCase& row = GetParam();
    RtFSManagerSetDefaultFileSystem(Register("main", ""));
    if (row.driveRegistered)
        Register("drive", "C:");
    // 98 letters, the colon and the terminator fill the 100 characters exactly.
    Register("long", (std::string(98, 'L') + ":").c_str());
    RtFileSystem* served = RtFSManagerGetFileSystemFromFileName(row.fileName.c_str());
    ASSERT_NE(served, nullptr);
    EXPECT_STREQ(served->name, row.servedBy);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceLookup,
    testing::Values(DeviceCase{"UpperCase", "C:x", true, "drive"}, DeviceCase{"LowerCase", "c:x", true, "drive"},
                    DeviceCase{"Unregistered", "C:x", false, "main"}, DeviceCase{"OtherDrive", "D:x", true, "main"},
                    DeviceCase{"NoColon", "x", true, "main"}, DeviceCase{"SecondColon", "dir:C:x", true, "main"},
                    // 99 characters with the colon fit the 100-character device buffer ...
                    DeviceCase{"LongestPrefix", std::string(98, 'L') + ":x", true, "long"},
                    // ... 100 do not: such a prefix names no device.
                    DeviceCase{"PrefixTooLong", std::string(99, 'L') + ":x", true, "main"},
                    DeviceCase{"FarColon", std::string(4000, 'x') + "C:x", true, "main"}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.label); });

TEST_F(FSManager, AccessFlagsComeFromTheLettersOfTheMode) {
    // "a" and "ab" differ by 0x4, while "b" alone gives nothing; "r+" and "a+" give the same
    // flags.
    const std::pair<const char*, uint32_t> rows[] = {{"rb", 0x1}, {"wb", 0x6}, {"ab", 0xE}, {"r+", 0xB},
                                                     {"w+", 0x7}, {"a", 0xA},  {"a+", 0xB}, {"b", 0x0}};
    for (const auto& [mode, flags] : rows)
        EXPECT_EQ(RtFSManagerAccessFlags(mode), flags) << mode;
}

TEST_F(FSManager, ReadLineDropsTheCarriageReturnAndGoesOnAfterTheLineFeed) {
    RtFSManagerSetDefaultFileSystem(Register("main", ""));
    auto* file = static_cast<RtFile*>(FSManagerFileOpen("text", "rb"));
    ASSERT_NE(file, nullptr);
    char buffer[64];
    // "text" holds "abc\r\nrest". The first line loses its carriage return but keeps the line
    // feed; the second ends with the file and so has none; a third call finds nothing left and
    // answers null.
    ASSERT_NE(FSManagerReadLine(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, "abc\n");
    ASSERT_NE(FSManagerReadLine(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, "rest");
    EXPECT_EQ(FSManagerReadLine(buffer, sizeof buffer, file), nullptr);
    EXPECT_TRUE(FSManagerFileIsEOF(file));
    FSManagerFileClose(file);
}

TEST_F(FSManager, ReadLineKeepsALoneCarriageReturnAndStopsAtTheBuffer) {
    RtFSManagerSetDefaultFileSystem(Register("main", ""));
    auto* file = static_cast<RtFile*>(FSManagerFileOpen("lone", "rb"));
    ASSERT_NE(file, nullptr);
    char buffer[64];
    // One byte has room for the terminator only. The refusal consumes nothing: the next call still
    // begins at "a".
    EXPECT_EQ(FSManagerReadLine(buffer, 1, file), nullptr);
    // Three bytes take two characters and the terminator, so the line is split after the carriage
    // return and the next call goes on at "b".
    ASSERT_NE(FSManagerReadLine(buffer, 3, file), nullptr);
    EXPECT_STREQ(buffer, "a\r");
    ASSERT_NE(FSManagerReadLine(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, "b\n");
    FSManagerFileClose(file);
}

TEST_F(FSManager, TheOpenAfterTheLastFreeSlotFailsUntilAFileIsClosed) {
    RtFSManagerSetDefaultFileSystem(Register("main", ""));
    std::vector<RtFSFile*> files;
    for (int i = 0; i < 32; ++i)
        files.push_back(FSManagerFileOpen("data", "rb"));
    for (RtFSFile* file : files)
        ASSERT_NE(file, nullptr);
    // All 32 slots are in use, so this open fails and the reason arrives through the error
    // callback.
    EXPECT_EQ(FSManagerFileOpen("data", "rb"), nullptr);
    EXPECT_EQ(g_statuses.back(), RtFSStatusNoFreeSlot);
    FSManagerFileClose(files[7]);
    RtFSFile* again = FSManagerFileOpen("data", "rb");
    // The freed slot is given out again at the same address, so the loop below closes the reopened
    // file along with the other 31.
    EXPECT_EQ(again, files[7]);
    for (RtFSFile* file : files)
        FSManagerFileClose(file);
}

TEST_F(FSManager, AFailedOpenLeavesTheSlotFree) {
    RtFileSystem* fileSystem = Register("main", "");
    RtFSManagerSetDefaultFileSystem(fileSystem);
    EXPECT_EQ(FSManagerFileOpen("missing", "rb"), nullptr);
    EXPECT_EQ(fileSystem->getFile(fileSystem, 0)->status, RtFileStatusFree);
    RtFSFile* file = FSManagerFileOpen("data", "rb");
    EXPECT_EQ(file, fileSystem->getFile(fileSystem, 0));
    EXPECT_EQ(file->openState, RtFileOpened);
    FSManagerFileClose(file);
}

TEST_F(FSManager, WithoutAFileSystemNothingOpensOrExists) {
    EXPECT_EQ(FSManagerFileOpen("data", "rb"), nullptr);
    EXPECT_EQ(g_statuses.back(), RtFSStatusNoFileSystem);
    EXPECT_FALSE(FSManagerFileExists("data"));
    Register("main", "");
    EXPECT_FALSE(FSManagerFileExists("data"));  // registered, but not the default
}

TEST_F(FSManager, ReadsAndWritesCountWholeItemsAndItemSizeZeroAnswersZero) {
    RtFSManagerSetDefaultFileSystem(Register("main", ""));
    RtFSFile* file = FSManagerFileOpen("data", "rb");
    char buffer[16] = {};
    // Item size zero moves no data: the next read still finds all 12 bytes.
    EXPECT_EQ(FSManagerRead(buffer, 0, 3, file), 0u);
    EXPECT_EQ(FSManagerRead(buffer, 5, 3, file), 2u);  // 12 bytes: two whole items of five
    EXPECT_EQ(FSManagerWrite(buffer, 0, 3, file), 0u);
    FSManagerFileClose(file);
    RtFSFile* written = FSManagerFileOpen("new", "wb");
    EXPECT_EQ(FSManagerWrite("abcdef", 3, 2, written), 2u);
    FSManagerFileClose(written);
    EXPECT_EQ(g_files["new"], "abcdef");
}

TEST_F(FSManager, SeekTakesOriginsZeroToTwoAndPassesThemOnPlusOne) {
    RtFSManagerSetDefaultFileSystem(Register("main", ""));
    RtFSFile* file = FSManagerFileOpen("data", "rb");
    // The position goes to 2, then 4, then 12 - 2 = 10, from where the read below gets "AB".
    EXPECT_EQ(FSManagerSeek(file, 2, 0), 0);
    EXPECT_EQ(FSManagerSeek(file, 2, 1), 0);
    EXPECT_EQ(FSManagerSeek(file, -2, 2), 0);
    EXPECT_EQ(FSManagerSeek(file, 0, 3), -1);
    EXPECT_EQ(FSManagerSeek(file, 0, -1), -1);
    // Three entries for five calls: origins 3 and -1 were refused before reaching the callback.
    EXPECT_EQ(g_seekOrigins, (std::vector<int32_t>{1, 2, 3}));
    char last[2];
    EXPECT_EQ(FSManagerRead(last, 1, 2, file), 2u);
    EXPECT_EQ(std::string(last, 2), "AB");
    FSManagerFileClose(file);
}

TEST_F(FSManager, InitRefusesTakenNamesAndDevicesAndAFullManager) {
    ASSERT_NE(Register("main", "C:"), nullptr);
    RtFileSystem* other = MakeFileSystem();
    // A taken name is returned as one status but reported to the callback as another.
    EXPECT_EQ(FileSystemInit(other, 32, "main", "D:"), RtFSStatusNameTaken);
    EXPECT_EQ(g_statuses.back(), RtFSStatusExists);
    EXPECT_EQ(FileSystemInit(other, 32, "other", "c:"), RtFSStatusExists);
    RwFree(other);

    RtFSManagerClose();
    RtFSManagerOpen(1);
    RtFSManagerSetErrorCallBack([](int32_t status) { g_statuses.push_back(status); });
    ASSERT_NE(Register("first", "A:"), nullptr);
    RtFileSystem* second = MakeFileSystem();
    // Initialising already answers that the manager, opened for one file system, is full;
    // registering regardless is refused as well and reports its own status.
    EXPECT_EQ(FileSystemInit(second, 32, "second", "B:"), RtFSStatusNoRoom);
    EXPECT_FALSE(RtFSManagerRegister(second));
    EXPECT_EQ(g_statuses.back(), RtFSStatusTooManyFileSystems);
    RwFree(second);
}

TEST_F(FSManager, LookupsByNameAreCaseSensitiveAndByDeviceAreNot) {
    RtFileSystem* fileSystem = Register("Main", "Net:");
    EXPECT_EQ(RtFSManagerGetFileSystemFromName("Main"), fileSystem);
    EXPECT_EQ(RtFSManagerGetFileSystemFromName("main"), nullptr);
    EXPECT_EQ(RtFSManagerGetFileSystemFromDeviceName("NET:"), fileSystem);
    // The colon belongs to the device name, so "net" without it finds nothing.
    EXPECT_EQ(RtFSManagerGetFileSystemFromDeviceName("net"), nullptr);
}

TEST_F(FSManager, CloseRunsEachFileSystemsCloseAndUnregisterNewestFirst) {
    RtFileSystem* first = Register("first", "A:");
    RtFileSystem* second = Register("second", "B:");
    first->unregisterHook = Unregister;
    second->unregisterHook = Unregister;
    // The fixture's destructor closes the manager once more, so closing it twice has to work.
    RtFSManagerClose();
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"close second", "unregister second", "close first",
                                                 "unregister first"}));
    // Closed, the manager no longer serves the engine core.
    EXPECT_EQ(FSManagerFileOpen("data", "rb"), nullptr);
}

}  // namespace
