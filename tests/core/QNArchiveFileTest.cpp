/*
 * Builds archives in memory with the packing tool's writer, saves them to a temporary folder and
 * reads them back through CQNArchiveFile, either directly or by way of CFileSystemMgr. Most tests
 * share the entries of SampleEntries and compare what they read with a fresh copy of them. Damage
 * is done in two ways: by changing bytes of a finished archive, or by taking it apart with
 * Disassemble, editing the directory or hash table and packing it again with Assemble, so that the
 * edit gets past the block's own checks. A damaged archive is refused at opening with exception
 * kind 3, while a damaged file inside an opened archive fails alone with kind 0.
 */
#include "StreamBytes.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/QNArchiveFile.h"
#include "core/QNArchiveFileStream.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/XmlSerializer.h"
#include "support/TempDir.h"
#include "tools/qna/QnaReader.h"
#include "tools/qna/QnaWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets in an archive from our writer: version at 16, protection at 20,
// the directory block's magic at 48.
constexpr size_t VersionOffset = 16;
constexpr size_t ProtectionOffset = 20;
constexpr size_t DirectoryBlockOffset = 48;

// The repeated text packs well and the random bytes don't, so default packing yields one packed
// and one stored file. The fixed seed gives the same noise on each call, which lets tests call
// this again for the expected data. "Data" and "Data/Music" aren't listed; the writer adds such
// parent folders itself.
std::vector<QnaTool::SInputEntry> SampleEntries() {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "<Entity Type=\"PU_Serf\" Speed=\"350\"/>\n";
    std::string noise;
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i)
        noise += char(random());
    return {{"Data/Config/Logic.xml", false, text, 1234},
            {"Data/Music/Noise.bin", false, noise, 5678},
            {"Data/Empty.txt", false, "", 0},
            {"Data/Config/Sub", true, "", 0}};
}

class ArchiveTest : public ::testing::Test {
protected:
    QNTest::TempDir dir;

    // Calls without a name overwrite the same a.qna. An archive opened earlier in a test shouldn't
    // be read once the next one has been written.
    std::string Write(const Bytes& bytes, const char* name = "a.qna") {
        auto path = dir.Path() / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before anyone opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }

    // An exception from opening passes through to the caller, which OpenKind relies on.
    std::unique_ptr<QN::CQNArchiveFile> Open(const Bytes& bytes) {
        auto archive = QN::CQNArchiveFile::Create();
        archive->Open(Write(bytes).c_str());
        return archive;
    }

    // The kind of the exception that opening throws, -1 when none.
    int OpenKind(const Bytes& bytes) {
        try {
            Open(bytes);
        } catch (const QN::CFileException& e) {
            return int(e.GetKind());
        }
        return -1;
    }
};

TEST_F(ArchiveTest, PackedFolderReadsBackThroughTheManager) {
    // Folders are skipped, so the empty "Data/Config/Sub" isn't in the tree. That leaves six
    // entries: three files and the folders data, data\config and data\music.
    for (const auto& entry : SampleEntries())
        if (!entry.isFolder)
            dir.WriteFile("tree/" + entry.path, entry.data);
    QnaTool::PackFolder(dir.Path() / "tree", dir.Path() / "data.qna", {});

    auto listed = QnaTool::ListArchive(dir.Path() / "data.qna", QN::Qna::DefaultKey);
    ASSERT_EQ(listed.size(), 6u);
    // Entries come parent first and sorted by name, which puts logic.xml at index 2 and noise.bin
    // at index 5.
    EXPECT_EQ(listed[2].path, "data\\config\\logic.xml");
    EXPECT_TRUE(listed[2].packed);
    EXPECT_FALSE(listed[5].packed);  // random bytes are stored

    QN::CFileSystemMgr mgr;
    mgr.AddArchive((dir.Path() / "data.qna").c_str(), false);
    auto entries = SampleEntries();
    for (const char* path : {"DATA/Config/LOGIC.XML", "data\\music\\noise.bin", "Data\\Empty.txt"}) {
        std::unique_ptr<QN::IStream> stream = mgr.OpenFile(path, QN::OpenMode::Default);
        ASSERT_NE(stream, nullptr) << path;
        // The character after "data" and its separator tells the paths apart: 'C' for the config
        // file, 'm' for the music, and 'E' for the file that is empty.
        std::string expected = path[5] == 'C' ? entries[0].data : path[5] == 'm' ? entries[1].data : "";
        EXPECT_EQ(QNTest::ReadAll(*stream), expected) << path;
    }
}

TEST_F(ArchiveTest, LookupIgnoresCaseSeparatorAndTrailingSlash) {
    auto archive = Open(QnaTool::BuildArchive(SampleEntries(), {}));
    QN::SFileInfo info;
    // One trailing separator of either kind is dropped before the lookup.
    for (const char* path : {"Data/Config/", "data\\config", "DATA\\CONFIG\\"}) {
        archive->GetFileInfo(info, path, 0, nullptr);
        EXPECT_TRUE(info.exists && info.isFolder) << path;
    }
    archive->GetFileInfo(info, "data/music/noise.bin", 0, nullptr);
    EXPECT_TRUE(info.exists);
    EXPECT_FALSE(info.isFolder);
    EXPECT_EQ(info.size, 2000u);
    EXPECT_EQ(info.lastWriteTime, 5678u);
    // None of these may match: a second trailing separator, a leading one and a mere prefix of a
    // name all count as different paths, and the root has no entry.
    for (const char* path : {"", "/", "data\\config\\\\", "data\\conf", "\\data\\config"}) {
        archive->GetFileInfo(info, path, 0, nullptr);
        EXPECT_FALSE(info.exists) << path;
    }
    QN::FileNameSet names;
    // Only direct children come back, as bare lower case names, with folders among them.
    archive->FindFiles(names, "Data", 0);
    EXPECT_EQ(names, (QN::FileNameSet{"config", "empty.txt", "music"}));
    names.clear();
    // "data\config" also holds the folder "sub", which the flag leaves out.
    archive->FindFiles(names, "data\\config", QN::IFileSystem::FindNoFolders);
    EXPECT_EQ(names, (QN::FileNameSet{"logic.xml"}));
    names.clear();
    // An empty path lists nothing; it doesn't stand for the root.
    archive->FindFiles(names, "", 0);
    EXPECT_TRUE(names.empty());
}

TEST_F(ArchiveTest, LongestPathFoundWithTrailingSeparator) {
    const std::string longest(QN::Qna::MaxPathLength, 'a');
    auto archive = Open(QnaTool::BuildArchive({{longest, false, "x", 0}}, {}));
    QN::SFileInfo info;
    // A separator at the end may take the path one character over MaxPathLength, because it is
    // dropped and doesn't count. An extra letter or a second separator does count, and the lookup
    // fails.
    for (const std::string& path : {longest, longest + "\\", longest + "/"}) {
        archive->GetFileInfo(info, path.c_str(), 0, nullptr);
        EXPECT_TRUE(info.exists) << path.size();
    }
    for (const std::string& path : {longest + "a", longest + "\\\\"}) {
        archive->GetFileInfo(info, path.c_str(), 0, nullptr);
        EXPECT_FALSE(info.exists) << path.size();
    }
}

TEST_F(ArchiveTest, StoredFileStream) {
    auto archive = Open(QnaTool::BuildArchive(SampleEntries(), {}));
    std::unique_ptr<QN::IStream> stream = archive->OpenFile("data/music/noise.bin", 0x113);
    ASSERT_NE(stream, nullptr);
    // A stored file is read straight from the archive by this stream class, whereas a packed one
    // is unpacked into a memory stream.
    auto* stored = dynamic_cast<QN::CQNArchiveFileStream*>(stream.get());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetStreamId(), 0x0ED841ADu);
    EXPECT_FALSE(stream->CanWrite());
    EXPECT_STREQ(stream->GetName(), "data/music/noise.bin");
    EXPECT_EQ(stream->GetFileTime(), 5678u);
    // Seeking beyond the end stops at the size, 2000, and a read there returns 0 bytes without an
    // error.
    EXPECT_EQ(stream->Seek(5000, 0), 2000u);
    char buffer[16];
    EXPECT_EQ(stream->Read(buffer, 16), 0u);
    // Origin 2 counts from the end: 2000 - 10 = 1990, so a read of 16 bytes gets just the last 10.
    EXPECT_EQ(stream->Seek(-10, 2), 1990u);
    EXPECT_EQ(stream->Read(buffer, 16), 10u);
    EXPECT_EQ(std::string(buffer, 10), SampleEntries()[1].data.substr(1990));
    EXPECT_THROW(stream->Write("x", 1), QN::CFileException);
    EXPECT_THROW(stream->SetSize(3), QN::CFileException);

    // Two streams on one archive read in turn.
    auto logic = archive->OpenFile("data/config/logic.xml", 0x113);
    auto other = archive->OpenFile("data/music/noise.bin", 0x113);
    // The rewind comes before the other stream's read on purpose: that read must not move this
    // stream, which still has to deliver the file from its first byte.
    stream->SetPosition(0);
    EXPECT_EQ(other->Read(buffer, 4), 4u);
    EXPECT_EQ(QNTest::ReadAll(*stream), SampleEntries()[1].data);
}

TEST_F(ArchiveTest, OpenModesAndMissingFiles) {
    auto archive = Open(QnaTool::BuildArchive(SampleEntries(), {}));
    // The first three modes are refused although the file exists. For a missing path 0x113 throws,
    // while the same mode with 0x10000 added returns null. A folder is treated like a missing file
    // in both modes.
    const struct {
        const char* path;
        uint32_t mode;
        bool throws;
    } cases[] = {
        {"data/music/noise.bin", 0x121, true},  {"data/music/noise.bin", 0x133, true},
        {"data/music/noise.bin", 0x111, true},  {"missing", 0x10113, false},
        {"missing", 0x113, true},               {"data/config", 0x10113, false},
        {"data/config", 0x113, true},
    };
    for (const auto& c : cases) {
        if (c.throws) {
            try {
                archive->OpenFile(c.path, c.mode);
                ADD_FAILURE() << c.path << " " << c.mode;
            } catch (const QN::CFileException& e) {
                EXPECT_EQ(e.GetKind(), 0u);
                char text[256];
                e.GetMessage(text, sizeof text);
                // The file name in the message is empty, so callers can't learn from it which path
                // failed.
                EXPECT_STREQ(text, "A file error occurred (\"\")!");
            }
        } else {
            EXPECT_EQ(archive->OpenFile(c.path, c.mode), nullptr) << c.path;
        }
    }
}

TEST_F(ArchiveTest, PackedEmptyFileOpensEmpty) {
    QnaTool::SPackOptions options;
    // Forces even the random bytes and the empty file into packed blocks, which the default
    // wouldn't do for the noise.
    options.packing = QnaTool::Packing::PackAll;
    auto archive = Open(QnaTool::BuildArchive(SampleEntries(), options));
    auto stream = archive->OpenFile("data/empty.txt", 0x113);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 0u);
    EXPECT_TRUE(stream->CanWrite());  // an ordinary memory stream
    auto noise = archive->OpenFile("data/music/noise.bin", 0x113);
    EXPECT_EQ(QNTest::ReadAll(*noise), SampleEntries()[1].data);
    Files::Handle handle;
    uint32_t size;
    // A handle reads the archive's raw bytes, which for a packed file aren't its contents, so none
    // is given.
    EXPECT_FALSE(archive->GetFileHandle("data/music/noise.bin", handle, size));
}

TEST_F(ArchiveTest, HandleOfStoredFile) {
    auto archive = Open(QnaTool::BuildArchive(SampleEntries(), {}));
    Files::Handle handle;
    uint32_t size = 0;
    // The handle comes back positioned at the file's first byte, so the caller can read at once,
    // but must not read past size, where other archive data may follow. The caller also has to
    // close it.
    ASSERT_TRUE(archive->GetFileHandle("DATA/MUSIC/NOISE.BIN", handle, size));
    EXPECT_EQ(size, 2000u);
    std::string bytes(size, '\0');
    uint32_t done = 0;
    EXPECT_EQ(Files::Read(handle, bytes.data(), size, done), 0);
    Files::Close(handle);
    EXPECT_EQ(bytes, SampleEntries()[1].data);
    EXPECT_FALSE(archive->GetFileHandle("data/config", handle, size));
    // On failure the handle is overwritten, so the closed one from above doesn't linger in the
    // variable.
    EXPECT_EQ(handle, Files::InvalidHandle);
}

TEST_F(ArchiveTest, ProtectedDirectory) {
    QnaTool::SPackOptions options;
    options.protect = true;
    Bytes bytes = QnaTool::BuildArchive(SampleEntries(), options);
    // No key is set here: the archive class starts out with the same default key that the writer's
    // options use.
    auto archive = Open(bytes);
    auto stream = archive->OpenFile("data/config/logic.xml", 0x113);
    EXPECT_EQ(QNTest::ReadAll(*stream), SampleEntries()[0].data);

    auto wrongKey = QN::CQNArchiveFile::Create();
    // The key has to be set before Open, which deciphers the directory. With a wrong key the
    // directory doesn't make sense and opening fails.
    wrongKey->SetProtectionKey({1, 2, 3, 4});
    EXPECT_THROW(wrongKey->Open(Write(bytes).c_str()), QN::CFileException);
}

TEST_F(ArchiveTest, HeaderMismatchIsInvalid) {
    const Bytes good = QnaTool::BuildArchive(SampleEntries(), {});
    EXPECT_EQ(OpenKind(good), -1);
    // Each case changes one byte of a good archive. Versions just below and above the current one
    // are both refused, and the last two cases reach into the directory block, whose header takes
    // up 20 bytes.
    const struct {
        size_t offset;
        uint8_t value;
    } cases[] = {
        {VersionOffset, 2}, {VersionOffset, 4}, {ProtectionOffset, 2}, {0, 'X'}, {8, 'X'}, {24, 'X'},
        {DirectoryBlockOffset, 0}, {DirectoryBlockOffset + 20, 0x55},  // magic, packed bytes
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        bad[c.offset] = c.value;
        EXPECT_EQ(OpenKind(bad), 3) << c.offset;
    }
    Bytes badVersion = good;
    badVersion[VersionOffset] = 2;
    std::string path = Write(badVersion, "old.qna");
    // Checks the text for kind 3, which unlike the kind 0 message names the archive's path.
    try {
        QN::CQNArchiveFile::Create()->Open(path.c_str());
        ADD_FAILURE() << "no exception";
    } catch (const QN::CFileException& e) {
        char text[1100];
        e.GetMessage(text, sizeof text);
        EXPECT_EQ(text, "File \"" + path + "\" is invalid!");
    }
    Bytes protectedFlags = good;
    protectedFlags[ProtectionOffset + 1] = 0x12;  // only the low 4 bits count
    EXPECT_EQ(OpenKind(protectedFlags), -1);
    // The cuts leave an empty file, part of the header, and a directory block that ends 10 bytes
    // into its packed data.
    for (size_t cut : {size_t(0), size_t(20), DirectoryBlockOffset + 30}) {
        Bytes truncated(good.begin(), good.begin() + cut);
        EXPECT_EQ(OpenKind(truncated), 3) << cut;
    }
    // Cut inside the file data: the archive opens, the cut-off file fails alone.
    auto archive = Open(Bytes(good.begin(), good.end() - 10));
    EXPECT_THROW(archive->OpenFile("data/music/noise.bin", 0x113), QN::CFileException);
    EXPECT_NE(archive->OpenFile("data/empty.txt", 0x113), nullptr);
    EXPECT_EQ(OpenKind({}), 3);
    archive = QN::CQNArchiveFile::Create();
    EXPECT_THROW(archive->Open((dir.Path() / "none.qna").c_str()), QN::CFileException);
}

// An archive with the given directory, hash table and trailing data, laid out
// as our writer does.
Bytes Assemble(const std::string& directory, const Bytes& table, const Bytes& data = {}) {
    // The empty archive only lends its header: everything from the directory block on is cut off
    // and replaced. Packing the directory anew gives it a matching checksum, so an edited
    // directory reaches the code that walks it.
    Bytes out = QnaTool::BuildArchive({}, {});
    out.resize(DirectoryBlockOffset);
    Bytes block = QnaTool::MakePackedBlock(directory);
    out.insert(out.end(), block.begin(), block.end());
    uint8_t tag[8];
    // The table follows the directory block directly, led by eight bytes: a tag and the table's
    // size in bytes.
    QN::Qna::WriteU32(tag, QN::Qna::TagHashTable);
    QN::Qna::WriteU32(tag + 4, uint32_t(table.size()));
    out.insert(out.end(), tag, tag + 8);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The unpacked directory and the hash table of an archive.
std::pair<std::string, Bytes> Disassemble(const Bytes& archive) {
    QN::CMemoryStream stream;
    stream.Write(archive.data(), uint32_t(archive.size()));
    stream.SetPosition(DirectoryBlockOffset);
    QN::CMemoryStream directory;
    // Must leave the stream right behind the block, because the next eight bytes are taken as the
    // hash table's tag and size.
    EXPECT_TRUE(QN::Qna::ReadPackedBlock(stream, nullptr, directory));
    uint8_t tag[8];
    stream.Read(tag, 8);
    Bytes table(QN::Qna::ReadU32(tag + 4));
    stream.Read(table.data(), uint32_t(table.size()));
    return {QNTest::StreamText(directory), table};
}

TEST_F(ArchiveTest, DamagedPackedFileFailsAlone) {
    QnaTool::SPackOptions options;
    options.packing = QnaTool::Packing::PackAll;
    const Bytes good = QnaTool::BuildArchive(SampleEntries(), options);
    // The good archive is opened once just to learn where the file's block starts. The lambda
    // closes it again before the cases below write over the same a.qna.
    auto listed = [&] {
        auto archive = Open(good);
        QN::CQNArchiveFile::SEntry entry;
        EXPECT_TRUE(archive->FindEntry("data/config/logic.xml", entry));
        return entry.dataOffset;
    }();
    const size_t block = listed;
    // The offsets follow the block's header: block size at 4, packed size at 8, unpacked size at
    // 12, checksum at 16, packed data from 20. The text is 300 lines of 37 characters, 11100
    // bytes, so 20000 is too large and 5 too small.
    const struct {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"magic", block, 0},
        {"checksum", block + 16, 0x12345678},
        {"packed byte", block + 22, 0},
        {"unpacked size too large", block + 12, 20000},
        {"unpacked size too small", block + 12, 5},
        {"block size beyond file", block + 4, 0x7FFFFFFF},
        {"block size below header", block + 4, 4},
        {"packed size beyond block", block + 8, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        QN::Qna::WriteU32(bad.data() + c.offset, c.value);
        auto archive = Open(bad);
        try {
            archive->OpenFile("data/config/logic.xml", 0x113);
            ADD_FAILURE() << c.what;
        } catch (const QN::CFileException& e) {
            EXPECT_EQ(e.GetKind(), 0u) << c.what;
        }
        // The same damaged archive must still deliver its other files.
        EXPECT_NE(archive->OpenFile("data/music/noise.bin", 0x113), nullptr) << c.what;
    }
    // Ends the archive 10 bytes into the block's packed data, although its header promises more.
    Bytes truncated(good.begin(), good.begin() + block + 30);
    auto archive = Open(truncated);
    EXPECT_THROW(archive->OpenFile("data/config/logic.xml", 0x113), QN::CFileException);
}

TEST_F(ArchiveTest, FullHashTableEndsAfterSlotCount) {
    auto [directory, table] = Disassemble(QnaTool::BuildArchive(SampleEntries(), {}));
    // A slot has eight bytes, and a zero in its second half marks it as free. Filling the free
    // ones leaves a search for an unknown path nothing to stop at, so it has to give up after as
    // many steps as there are slots. The path that exists must still be found among the bogus
    // slots.
    for (size_t slot = 4; slot < table.size(); slot += 8)
        if (QN::Qna::ReadU32(table.data() + slot) == 0)
            QN::Qna::WriteU32(table.data() + slot, 0xDEADBEEF);
    auto archive = Open(Assemble(directory, table));
    QN::SFileInfo info;
    archive->GetFileInfo(info, "no\\such\\path", 0, nullptr);
    EXPECT_FALSE(info.exists);
    archive->GetFileInfo(info, "data\\config\\logic.xml", 0, nullptr);
    EXPECT_TRUE(info.exists);
}

TEST_F(ArchiveTest, CyclicLinksEndTheListing) {
    auto [directory, table] = Disassemble(QnaTool::BuildArchive(SampleEntries(), {}));
    QN::CQNArchiveFile::SEntry config;
    auto archive = Open(Assemble(directory, table));
    ASSERT_TRUE(archive->FindEntry("data\\config", config));
    // Links count from four bytes into the unpacked directory, and an entry keeps its sibling link
    // at offset 20, which gives the 4 + child + 20 below.
    uint32_t child = uint32_t(config.firstChild);
    // Point the first child's sibling link back at itself.
    QN::Qna::WriteU32(reinterpret_cast<uint8_t*>(directory.data()) + 4 + child + 20, child);
    archive = Open(Assemble(directory, table));
    QN::FileNameSet names;
    archive->FindFiles(names, "data\\config", 0);
    // The listing must return instead of circling, and "data\config" loses its second child
    // because nothing links to it any more.
    EXPECT_EQ(names.size(), 1u);
}

TEST_F(ArchiveTest, FuzzedDirectoryNeverCrashes) {
    auto [directory, table] = Disassemble(QnaTool::BuildArchive(SampleEntries(), {}));
    // Filler behind the hash table, so that some of the altered data offsets still point into the
    // file and get read.
    Bytes data(4096, 0x5A);
    // The fixed seed repeats the same 400 rounds on each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    const char* paths[] = {"data", "data\\config", "data\\config\\logic.xml", "data\\music\\noise.bin",
                           "data\\empty.txt", "data\\music", "x"};
    for (int round = 0; round < 400; ++round) {
        std::string badDirectory = directory;
        Bytes badTable = table;
        // One to eight bytes are changed, about a quarter of them in the hash table and the rest
        // in the directory.
        int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            if (random() % 4 == 0)
                badTable[random() % badTable.size()] = uint8_t(random());
            else
                badDirectory[random() % badDirectory.size()] = char(random());
        }
        // Every fiftieth round, starting with round 0, also cuts the directory short, possibly to
        // nothing.
        if (round % 50 == 0)
            badDirectory.resize(random() % badDirectory.size());
        std::unique_ptr<QN::CQNArchiveFile> archive;
        try {
            archive = Open(Assemble(badDirectory, badTable, data));
        } catch (const QN::CFileException& e) {
            // Refusing the archive is a valid outcome, but only with the kind for an invalid
            // archive; the round then ends.
            EXPECT_EQ(e.GetKind(), 3u);
            continue;
        }
        for (const char* path : paths) {
            QN::FileNameSet names;
            archive->FindFiles(names, path, 0);
            QN::SFileInfo info;
            archive->GetFileInfo(info, path, 0, nullptr);
            try {
                // This mode returns null for a path that is no longer found, so an exception here
                // comes from a file whose entry or data is damaged.
                if (auto stream = archive->OpenFile(path, 0x10113))
                    QNTest::ReadAll(*stream);
            } catch (const QN::CFileException& e) {
                EXPECT_EQ(e.GetKind(), 0u);
            }
            Files::Handle handle;
            uint32_t size;
            if (archive->GetFileHandle(path, handle, size))
                Files::Close(handle);
        }
        // Walks the entries with a callback that does nothing: what matters is that the walk ends
        // and stays within the directory.
        archive->ForEachEntry([](const QN::CQNArchiveFile::SEntry&) {});
    }
}

// A malformed XML file in an archive is logged with its path and line,
// whether the archive packed it or stored it.
class ArchivedXmlErrors : public ::testing::TestWithParam<QnaTool::Packing> {};

TEST_P(ArchivedXmlErrors, NameTheFileAndLine) {
    QNTest::TempDir dir;
    // The element opened as C is closed as B on the fifth line, which is the line the log has to
    // name.
    const std::string logic = "<?xml version=\"1.0\"?>\n<root>\n  <A>1</A>\n  <B>2</B>\n  <C>3</B>\n</root>\n";
    QnaTool::SPackOptions options;
    options.packing = GetParam();
    const std::vector<uint8_t> bytes = QnaTool::BuildArchive({{"Data/Config/Logic.xml", false, logic, 0}}, options);
    std::ofstream(dir.Path() / "patch.qna", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (const auto& entry : QnaTool::ListArchive(dir.Path() / "patch.qna", QN::Qna::DefaultKey)) {
        if (entry.path == "data\\config\\logic.xml") {
            // Makes sure that the archive really holds the file in the form this run is meant to
            // test; otherwise both runs could take the same path.
            ASSERT_EQ(entry.packed, GetParam() == QnaTool::Packing::PackAll);
        }
    }

    // The manager is one shared instance. Dropping what an earlier test may have left makes
    // patch.qna the only archive in the new one.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddArchive((dir.Path() / "patch.qna").c_str(), false);
    const std::string logPath = (dir.Path() / "log.txt").string();
    QN::InitLog(logPath.c_str(), 0);
    {
        // The inner block ends the stream and the reader before the log is closed and the manager
        // they depend on is destroyed.
        QN::CFileStreamEx file;
        ASSERT_TRUE(file.Open("Data\\Config\\Logic.xml", QN::OpenMode::ReadExisting));
        static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
        int data = 0;
        QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
        EXPECT_FALSE(reader->DeserializeStruct(&file, &data, table));
    }
    // Closed before the file is read back, so that the whole log has been written.
    QN::CloseLogFile();
    QN::CFileSystemMgr::DestroyInstance();
    std::stringstream log;
    log << std::ifstream(logPath).rdbuf();
    // The name appears as it was passed to Open, not in the archive's lower case form.
    EXPECT_NE(log.str().find("XML error in \"Data\\Config\\Logic.xml\", line 5"), std::string::npos) << log.str();
}

INSTANTIATE_TEST_SUITE_P(PackedAndStored, ArchivedXmlErrors,
                         ::testing::Values(QnaTool::Packing::PackAll, QnaTool::Packing::StoreAll));

}  // namespace
