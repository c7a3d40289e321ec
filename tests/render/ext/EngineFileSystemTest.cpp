/*
 * Checks that files opened through the FSManager calls reach the core file-system manager and that
 * its failures come back as return values. The fixture mounts a temporary directory and a fake
 * mount in the core manager, starts the engine core, and registers the tested file system as the
 * default, so a bare name in a test travels from FSManager through a slot to a mount. The fake
 * streams throw at chosen points, and the tests then look at the answer and at the state of the
 * slot. Some tests call the QNRw functions on a slot directly, without the manager.
 */
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/MemoryStream.h"
#include "render/core/RwEngine.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/fs/RtFSManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Streams of the fake mount: a memory stream that can throw on reading (a
// damaged archive) or take only `room` bytes of a write (a full disk).
class CFakeStream : public QN::CMemoryStream {
public:
    CFakeStream(bool throwOnRead, uint32_t room) : m_throwOnRead(throwOnRead), m_room(room) {}
    uint32_t Read(void* buffer, uint32_t count) override {
        if (m_throwOnRead)
            throw QN::CFileException(QN::CFileException::KindInvalid, "damaged.bin");
        return CMemoryStream::Read(buffer, count);
    }
    void Write(const void* buffer, uint32_t count) override {
        // Room left before the limit, taken before the write moves the position. With a limit of
        // 5, "abc" leaves the position at 3, so "defg" finds room for 2.
        const uint32_t room = m_room - GetPosition();
        // The part that fits is stored before the throw, so the stream's position still tells how
        // much arrived.
        CMemoryStream::Write(buffer, count < room ? count : room);
        if (count > room)
            throw QN::CFileException(QN::CFileException::KindSystem, "full.bin");
    }

private:
    bool m_throwOnRead;
    uint32_t m_room;
};

// A mount that records the open modes it is asked with. "broken.bin" throws
// at open, "damaged.bin" at reading, "full.bin" takes five bytes.
class CFakeMount : public QN::IFileSystem {
public:
    // Keeps a reference to the fixture's vector. The fixture destroys `modes` before `files`,
    // which owns the mount, so a destructor here must not use it.
    explicit CFakeMount(std::vector<uint32_t>& modes) : m_modes(modes) {}
    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char*, uint32_t, char*) override { out = {}; }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t mode) override {
        const std::string name = path;
        if (name == "broken.bin")
            throw QN::CFileException(QN::CFileException::KindInvalid, path);
        // Null means that this mount lacks the file, which leaves names such as "texts\\lines.txt"
        // to the directory mount.
        if (name != "damaged.bin" && name != "full.bin" && name != "mode.bin")
            return nullptr;
        // Reached only by names that open, so the last entry belongs to the latest successful open
        // in this mount.
        m_modes.push_back(mode);
        return std::make_unique<CFakeStream>(name == "damaged.bin", name == "full.bin" ? 5 : 1000);
    }
    bool GetFileHandle(const char*, Files::Handle&, uint32_t&) override { return false; }

private:
    std::vector<uint32_t>& m_modes;
};

// Builds the whole path from the manager to the mounts for each test. The mounts come first, then
// the engine core, then the manager, and only then the file system that is registered with it.
class EngineFileSystem : public testing::Test {
protected:
    EngineFileSystem() {
        // Each byte is the digit of its own offset, so the text read shows the position it was
        // read from.
        dir.WriteFile("data/texts/lines.txt", "0123456789");
        std::filesystem::create_directories(dir.Path() / "data/folder");
        files.AddDirectory((dir.Path() / "data").c_str(), false, {});
        files.AddFileSystem(std::make_unique<CFakeMount>(modes), true);
        RwEngineInit(nullptr, 0, 0);
        RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
        fileSystem = QNRw::CreateEngineFileSystem();
        RtFSManagerRegister(fileSystem);
        RtFSManagerSetDefaultFileSystem(fileSystem);
    }
    // Undoes the start in reverse. The body runs before the members are destroyed, so the mounts
    // still exist while the manager closes.
    ~EngineFileSystem() override {
        RtFSManagerClose();
        RwEngineTerm();
    }

    RtFile* Slot(uint32_t index) { return QNRw::FSGetFile(fileSystem, index); }

    QNTest::TempDir dir;
    QN::CFileSystemMgr files;
    std::vector<uint32_t> modes;
    RtFileSystem* fileSystem = nullptr;
};

TEST_F(EngineFileSystem, IsNamedQnWithAnEmptyDeviceAndThirtyTwoSlots) {
    ASSERT_NE(fileSystem, nullptr);
    EXPECT_STREQ(fileSystem->name, "qn");
    ASSERT_NE(fileSystem->deviceName, nullptr);
    EXPECT_STREQ(fileSystem->deviceName, "");
    EXPECT_EQ(fileSystem->maxFiles, 32);
    EXPECT_NE(Slot(31), nullptr);
    // Indexes run from 0 to 31; one past the end answers null instead of a slot.
    EXPECT_EQ(Slot(32), nullptr);
    EXPECT_EQ(Slot(31)->Owner(), fileSystem);
    // The fixture has already created the file system, and a second creation while that one exists
    // gives null.
    EXPECT_EQ(QNRw::CreateEngineFileSystem(), nullptr);
}

TEST_F(EngineFileSystem, AccessFlagsBecomeCoreOpenModes) {
    const std::pair<const char*, uint32_t> rows[] = {{"rb", 0x10113}, {"wb", 0x10121}, {"ab", 0x10120}};
    for (const auto& [mode, coreMode] : rows) {
        RtFSFile* file = FSManagerFileOpen("mode.bin", mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_EQ(modes.back(), coreMode) << mode;
        // Closing in each round gives the slot back before the next mode is tried.
        FSManagerFileClose(file);
    }
}

TEST_F(EngineFileSystem, ReadsSeeksFromEitherEndAndTellsTheEnd) {
    // The file on disk is "texts/lines.txt"; the backslash and the capitals check that the lookup
    // accepts both spellings.
    RtFSFile* file = FSManagerFileOpen("texts\\LINES.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(static_cast<RtFile*>(file)->status, RtFileStatusOpenIdle);
    EXPECT_EQ(static_cast<RtFile*>(file)->result, RtFileResultSuccess);
    char bytes[4] = {};
    EXPECT_EQ(FSManagerRead(bytes, 1, 2, file), 2u);
    EXPECT_EQ(std::string(bytes, 2), "01");
    // Three back from the end of ten bytes is offset 7, so the next read can deliver "789" and no
    // more, although four bytes are asked for.
    EXPECT_EQ(FSManagerSeek(file, -3, 2), 0);  // origin 3 for the file system: from the end
    EXPECT_EQ(FSManagerRead(bytes, 1, 4, file), 3u);
    EXPECT_EQ(std::string(bytes, 3), "789");
    EXPECT_TRUE(FSManagerFileIsEOF(file));
    // Seeking back from the end must also clear the end-of-file answer.
    EXPECT_EQ(FSManagerSeek(file, 4, 0), 0);
    EXPECT_FALSE(FSManagerFileIsEOF(file));
    EXPECT_EQ(FSManagerRead(bytes, 1, 1, file), 1u);
    EXPECT_EQ(bytes[0], '4');
    EXPECT_EQ(FSManagerFileClose(file), 0);
    // The slot belongs to the file system, not to the open file, so its status can still be read
    // after the close.
    EXPECT_EQ(static_cast<RtFile*>(file)->status, RtFileStatusFree);
}

TEST_F(EngineFileSystem, TellsTheBytesLeftAfterThePosition) {
    RtFSFile* file = FSManagerFileOpen("texts\\lines.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FSManagerBytesLeft(file), 10u);
    char bytes[4] = {};
    EXPECT_EQ(FSManagerRead(bytes, 1, 4, file), 4u);
    EXPECT_EQ(FSManagerBytesLeft(file), 6u);
    EXPECT_EQ(FSManagerSeek(file, 0, 2), 0);
    EXPECT_EQ(FSManagerBytesLeft(file), 0u);
    FSManagerFileClose(file);
    // The first open took slot 0, which is closed by now; a closed slot has no bytes left rather
    // than the old count.
    EXPECT_EQ(QNRw::FSBytesLeft(Slot(0)), 0u);
}

TEST_F(EngineFileSystem, ANameNoMountHasFailsAndLeavesTheSlotFree) {
    EXPECT_EQ(FSManagerFileOpen("texts\\missing.txt", "rb"), nullptr);
    EXPECT_EQ(Slot(0)->status, RtFileStatusFree);
    EXPECT_EQ(Slot(0)->result, RtFileResultFailure);
    // Called directly, the open reports the miss as 3, where the manager answers null.
    EXPECT_EQ(QNRw::FSOpen(fileSystem, Slot(0), "texts\\missing.txt", RtFileAccessRead), 3);
}

TEST_F(EngineFileSystem, ACoreExceptionAtOpenFailsTheOpenAndFreesTheSlot) {
    EXPECT_EQ(FSManagerFileOpen("broken.bin", "rb"), nullptr);
    EXPECT_EQ(Slot(0)->status, RtFileStatusFree);
    EXPECT_EQ(Slot(0)->result, RtFileResultFailure);
    // Getting slot 0 again proves that the failed open did not keep it.
    EXPECT_EQ(FSManagerFileOpen("texts\\lines.txt", "rb"), Slot(0));
    FSManagerFileClose(Slot(0));
}

TEST_F(EngineFileSystem, ACoreExceptionWhileReadingReadsNothingAndTheFileStillCloses) {
    RtFSFile* file = FSManagerFileOpen("damaged.bin", "rb");
    ASSERT_NE(file, nullptr);
    char byte;
    EXPECT_EQ(FSManagerRead(&byte, 1, 1, file), 0u);
    EXPECT_EQ(FSManagerFileClose(file), 0);
    EXPECT_EQ(Slot(0)->status, RtFileStatusFree);
}

// The stream's exception must not reach the caller: the count falls short instead. The limit of 5
// splits into 3, then 2 of 4, then 0 of 1.
TEST_F(EngineFileSystem, AShortWriteAnswersTheBytesWritten) {
    RtFSFile* file = FSManagerFileOpen("full.bin", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FSManagerWrite("abc", 1, 3, file), 3u);
    EXPECT_EQ(FSManagerWrite("defg", 1, 4, file), 2u);
    EXPECT_EQ(FSManagerWrite("h", 1, 1, file), 0u);
    FSManagerFileClose(file);
}

TEST_F(EngineFileSystem, ExistsAnswersForFilesOnly) {
    EXPECT_TRUE(FSManagerFileExists("texts\\lines.txt"));
    // The folder does exist in the mounted directory, so this checks the kind of entry and not
    // just its presence.
    EXPECT_FALSE(FSManagerFileExists("folder"));
    EXPECT_FALSE(FSManagerFileExists("texts\\none.txt"));
}

TEST_F(EngineFileSystem, ASlotThatIsNotOpenReadsWritesAndSeeksNothing) {
    char byte = 0;
    EXPECT_EQ(QNRw::FSRead(Slot(3), &byte, 1), 0u);
    EXPECT_EQ(QNRw::FSWrite(Slot(3), &byte, 1), 0u);
    EXPECT_EQ(QNRw::FSSeek(Slot(3), 1, 1), 0u);
    // An unopened slot counts as being at its end, so a loop that reads until the end stops at
    // once.
    EXPECT_TRUE(QNRw::FSEof(Slot(3)));
}

}  // namespace
