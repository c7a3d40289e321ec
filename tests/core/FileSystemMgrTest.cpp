/*
 * Tests for the file system manager, which looks up a relative path in its mounted folders and
 * archives in order and takes the first match. The tests create folders and archives in a TempDir,
 * mount them on the fixture's manager and mostly read through ReadThrough, which turns the outcome
 * into a string. They also cover the cache archive, prefix rules, absolute paths and paths that
 * would climb out of a mounted folder. The last test uses CFileStreamEx, which is never handed the
 * manager yet finds files in its mounts.
 */
#include "StreamBytes.h"
#include "core/DirectoryFileSystem.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/FileSystemMgr.h"
#include "support/TempDir.h"
#include "tools/qna/QnaWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The silent mode gives a null stream for a missing file where other modes throw. It becomes
// "<missing>" here, so found and missing files can be compared the same way.
std::string ReadThrough(QN::IFileSystem& fs, const char* path) {
    std::unique_ptr<QN::IStream> stream = fs.OpenFile(path, QN::OpenMode::ReadExistingSilent);
    return stream ? QNTest::ReadAll(*stream) : "<missing>";
}

std::string MessageOf(const QN::CException& e) {
    char text[1024] = "";
    e.GetMessage(text, sizeof text);
    return text;
}

void WriteArchive(const std::filesystem::path& path, std::vector<QnaTool::SInputEntry> entries) {
    std::vector<uint8_t> bytes = QnaTool::BuildArchive(std::move(entries), {});
    // The output stream is a temporary that closes at the end of this statement, so the archive is
    // complete on disk before a test mounts it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Returns the time in the form archive entries take, so a test can give an entry the same time as
// a file or one that is off by 1.
uint64_t TimeOf(const std::filesystem::path& path) {
    Files::EntryInfo info;
    Files::GetInfo(path.c_str(), info);
    return info.lastWriteTime;
}

class FileSystemMgrTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the manager goes away before the folder its
    // mounts point into.
    QNTest::TempDir dir;
    QN::CFileSystemMgr mgr;

    std::string Folder(const char* name) const { return (dir.Path() / name).string(); }
};

TEST_F(FileSystemMgrTest, RegistersItself) {
    EXPECT_EQ(QN::CFileSystemMgr::Instance(), &mgr);
    // CreateInstance returns the manager that is already registered and does not make a second
    // one.
    EXPECT_EQ(QN::CFileSystemMgr::CreateInstance(), &mgr);
}

TEST_F(FileSystemMgrTest, MissingFileThrowsOrAnswersNull) {
    dir.WriteFile("a/x.txt", "x");
    mgr.AddDirectory(Folder("a").c_str(), false, {});
    try {
        mgr.OpenFile("config\\missing.xml", 0x113);
        FAIL() << "no exception";
    } catch (const QN::CFileException& e) {
        EXPECT_EQ(e.GetKind(), QN::CFileException::KindNotFound);
        // The message repeats the path as it was asked for, backslash included, and not a path on
        // disk.
        EXPECT_EQ(MessageOf(e), "File \"config\\missing.xml\" not found!");
    }
    EXPECT_EQ(mgr.OpenFile("config\\missing.xml", 0x10113), nullptr);

    // With nothing mounted at all, a missing file is still reported by an exception.
    QN::CFileSystemMgr empty;
    EXPECT_THROW(empty.OpenFile("x.txt", QN::OpenMode::Default), QN::CFileException);
}

TEST_F(FileSystemMgrTest, EarlierMountWinsAndFrontArchiveWinsOverAll) {
    dir.WriteFile("first/Config/A.xml", "first");
    dir.WriteFile("second/config/a.xml", "second");
    dir.WriteFile("second/config/b.xml", "only second");
    mgr.AddDirectory(Folder("first").c_str(), false, {});
    mgr.AddDirectory(Folder("second").c_str(), false, {});
    // Both folders hold this file, spelled with different case; the one mounted first answers.
    EXPECT_EQ(ReadThrough(mgr, "config\\a.xml"), "first");
    EXPECT_EQ(ReadThrough(mgr, "CONFIG/B.XML"), "only second");

    WriteArchive(dir.Path() / "front.qna", {{"config/a.xml", false, "archive", 0}});
    // The flag true puts the archive in front of the folders mounted before it. RemoveFirst then
    // takes away just the archive, which brings the first folder's copy back.
    mgr.AddArchive((dir.Path() / "front.qna").c_str(), true);
    EXPECT_EQ(ReadThrough(mgr, "Config\\A.xml"), "archive");
    mgr.RemoveFirst();
    EXPECT_EQ(ReadThrough(mgr, "Config\\A.xml"), "first");
    mgr.RemoveAll();
    EXPECT_EQ(ReadThrough(mgr, "Config\\A.xml"), "<missing>");
}

TEST_F(FileSystemMgrTest, DataPrefixStripping) {
    dir.WriteFile("root/config/x.xml", "x");
    mgr.AddDirectory(Folder("root").c_str(), false, {});
    EXPECT_EQ(ReadThrough(mgr, "Data\\Config\\x.xml"), "<missing>");
    mgr.EnableDataPrefixStripping();
    // The prefix is matched more strictly than the rest of a path: Data and data are removed,
    // while DATA and dAta stay in place and lead to no file. A path without the prefix works as
    // before.
    const struct {
        const char* path;
        bool found;
    } cases[] = {
        {"Data\\Config\\x.xml", true}, {"data/config/x.xml", true}, {"config\\x.xml", true},
        {"DATA\\config\\x.xml", false}, {"dAta\\config\\x.xml", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadThrough(mgr, c.path) == "x", c.found) << c.path;
}

TEST_F(FileSystemMgrTest, CacheCopyCountsOnlyWhileItMatches) {
    // "folder" and "cached" are both 6 bytes long, so the sizes can match while the text still
    // tells which copy was read.
    auto same = dir.WriteFile("root/same.txt", "folder");
    auto other = dir.WriteFile("root/other.txt", "folder");
    auto older = dir.WriteFile("root/older.txt", "folder");
    // The folder files must exist by now, because their times are copied into the entries. The
    // entry other.txt has the right time but 14 bytes against 6; older.txt has the right size but
    // a time that is 1 too low.
    WriteArchive(dir.Path() / "cache.qna", {{"same.txt", false, "cached", TimeOf(same)},
                                            {"other.txt", false, "cached, longer", TimeOf(other)},
                                            {"older.txt", false, "cached", TimeOf(older) - 1},
                                            {"cacheonly.txt", false, "cache only", 0}});
    mgr.AddDirectory(Folder("root").c_str(), false, {});
    mgr.SetCacheArchive((dir.Path() / "cache.qna").c_str());
    EXPECT_EQ(ReadThrough(mgr, "same.txt"), "cached");   // same size and time
    EXPECT_EQ(ReadThrough(mgr, "other.txt"), "folder");  // size differs
    EXPECT_EQ(ReadThrough(mgr, "older.txt"), "folder");  // time differs
    // There is no folder file to compare with, so the cache copy is used even though its time is
    // 0.
    EXPECT_EQ(ReadThrough(mgr, "cacheonly.txt"), "cache only");
}

TEST_F(FileSystemMgrTest, FindFilesMergesMounts) {
    dir.WriteFile("one/maps/a.xml", "");
    dir.WriteFile("one/maps/Sub/x", "");
    dir.WriteFile("two/maps/A.xml", "");
    dir.WriteFile("two/maps/b.xml", "");
    mgr.AddDirectory(Folder("one").c_str(), false, {});
    mgr.AddDirectory(Folder("two").c_str(), false, {});
    QN::FileNameSet names;
    mgr.FindFiles(names, "maps", 0);
    // The two spellings of a.xml merge into one name, and names are expected in lower case. The
    // search does not descend: the file x inside Sub is not listed.
    EXPECT_EQ(names, (QN::FileNameSet{"a.xml", "b.xml", "sub"}));
    names.clear();
    mgr.FindFiles(names, "maps", QN::IFileSystem::FindNoFolders);
    EXPECT_EQ(names, (QN::FileNameSet{"a.xml", "b.xml"}));
    names.clear();
    mgr.FindFiles(names, "maps", QN::IFileSystem::FindNoFiles);
    EXPECT_EQ(names, (QN::FileNameSet{"sub"}));
}

TEST_F(FileSystemMgrTest, PrefixFilterOfFolderMount) {
    dir.WriteFile("user/Music/a.mp3", "music");
    dir.WriteFile("user/maps/b.xml", "map");
    dir.WriteFile("user/maps/user/c.xml", "user map");
    mgr.AddDirectory(Folder("user").c_str(), false, {"maps\\user", "music"});
    EXPECT_EQ(ReadThrough(mgr, "Music\\a.mp3"), "music");
    EXPECT_EQ(ReadThrough(mgr, "maps\\b.xml"), "<missing>");
    EXPECT_EQ(ReadThrough(mgr, "MAPS\\USER\\c.xml"), "user map");
    QN::FileNameSet names;
    mgr.FindFiles(names, "maps\\user", 0);
    EXPECT_EQ(names, (QN::FileNameSet{"c.xml"}));
    names.clear();
    // Opening ignores the case of the prefix, as MAPS\USER shows, but this search finds nothing
    // once maps is spelled with a capital.
    mgr.FindFiles(names, "Maps\\user", 0);
    EXPECT_TRUE(names.empty());
}

TEST_F(FileSystemMgrTest, AbsolutePathsBypassMounts) {
    auto file = dir.WriteFile("outside.txt", "direct");
    // Nothing is mounted yet, so the text can only come from the path itself.
    EXPECT_EQ(ReadThrough(mgr, file.c_str()), "direct");
    QN::SFileInfo info;
    mgr.GetFileInfo(info, file.c_str(), 0, nullptr);
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.size, 6u);
    // A mount that would answer the same text as a relative path is never asked.
    dir.WriteFile("root/D:/x.txt", "mounted");
    mgr.AddDirectory(Folder("root").c_str(), false, {});
    EXPECT_EQ(ReadThrough(mgr, "D:\\x.txt"), "<missing>");
    EXPECT_FALSE(QN::IFileSystem::Exists(mgr, "D:\\x.txt"));
    // A small drive letter with a forward slash counts as absolute too.
    EXPECT_EQ(ReadThrough(mgr, "d:/x.txt"), "<missing>");
}

TEST_F(FileSystemMgrTest, RelativePathsStayInsideTheFolder) {
    dir.WriteFile("secret.txt", "secret");
    dir.WriteFile("root/sub/x.txt", "x");
    mgr.AddDirectory(Folder("root").c_str(), false, {});
    // The same folder is mounted again as open-only, since such a mount also answers GetFileHandle
    // and GetRealPath. Both kinds of mount have to refuse the paths below.
    mgr.AddDirectory(Folder("root").c_str(), true, {});
    // The file secret.txt lies right beside root, so the first two paths would reach it if their
    // ".." parts were followed.
    for (const char* path : {"..\\secret.txt", "sub/../../secret.txt", "sub\\..\\x.txt", ".."}) {
        EXPECT_EQ(ReadThrough(mgr, path), "<missing>") << path;
        EXPECT_FALSE(QN::IFileSystem::Exists(mgr, path)) << path;
        Files::Handle handle;
        uint32_t size;
        EXPECT_FALSE(mgr.GetFileHandle(path, handle, size)) << path;
        char real[QN::RealPathSize];
        EXPECT_FALSE(mgr.GetRealPath(real, path)) << path;
    }
    // An overlong name simply counts as missing.
    std::string longPath(600, 'a');
    EXPECT_EQ(ReadThrough(mgr, longPath.c_str()), "<missing>");
}

TEST_F(FileSystemMgrTest, ExistsRealPathAndHandles) {
    dir.WriteFile("root/sub/x.txt", "12345");
    mgr.AddDirectory(Folder("root").c_str(), false, {});
    EXPECT_TRUE(QN::IFileSystem::Exists(mgr, "SUB\\X.TXT"));
    // The flag leaves files out, so an existing file counts as absent; ExistsNoFolders does the
    // same for folders.
    EXPECT_FALSE(QN::IFileSystem::Exists(mgr, "sub\\x.txt", QN::IFileSystem::ExistsNoFiles));
    EXPECT_TRUE(QN::IFileSystem::Exists(mgr, "sub"));
    EXPECT_FALSE(QN::IFileSystem::Exists(mgr, "sub", QN::IFileSystem::ExistsNoFolders));

    char real[QN::RealPathSize];
    ASSERT_TRUE(mgr.GetRealPath(real, "sub\\x.txt"));
    EXPECT_EQ(Files::ResolvePath(real), (dir.Path() / "root/sub/x.txt").string());

    Files::Handle handle;
    uint32_t size = 0;
    ASSERT_TRUE(mgr.GetFileHandle("sub/x.txt", handle, size));
    EXPECT_EQ(size, 5u);
    // The handle belongs to the caller once GetFileHandle succeeds, so the test has to close it.
    Files::Close(handle);

    QN::CMemoryStream memory;
    EXPECT_TRUE(QN::IFileSystem::LoadToMemory(mgr, memory, "sub\\x.txt"));
    EXPECT_EQ(memory.GetSize(), 5u);
    // The mode is passed on to the open, so a silent mode gives false here for the missing file.
    EXPECT_FALSE(QN::IFileSystem::LoadToMemory(mgr, memory, "nothing", QN::OpenMode::ReadExistingSilent));
}

TEST_F(FileSystemMgrTest, OpenOnlyFolderHandsOutHandlesOnly) {
    dir.WriteFile("videos/intro.bik", "video");
    // The flag true makes the mount open-only. Streams, listings and file information pass it by,
    // while GetRealPath and GetFileHandle still find its files, whatever the case of the name.
    mgr.AddDirectory(Folder("videos").c_str(), true, {});
    EXPECT_EQ(ReadThrough(mgr, "intro.bik"), "<missing>");
    QN::FileNameSet names;
    mgr.FindFiles(names, "", 0);
    EXPECT_TRUE(names.empty());
    QN::SFileInfo info;
    mgr.GetFileInfo(info, "intro.bik", 0, nullptr);
    EXPECT_FALSE(info.exists);
    char real[QN::RealPathSize];
    EXPECT_TRUE(mgr.GetRealPath(real, "INTRO.BIK"));
    Files::Handle handle;
    uint32_t size = 0;
    ASSERT_TRUE(mgr.GetFileHandle("intro.bik", handle, size));
    EXPECT_EQ(size, 5u);
    Files::Close(handle);
}

TEST_F(FileSystemMgrTest, FileStreamExForwards) {
    dir.WriteFile("root/a.txt", "hello");
    WriteArchive(dir.Path() / "a.qna", {{"stored.bin", false, "xyz", 0}});
    mgr.AddDirectory(Folder("root").c_str(), false, {});
    mgr.AddArchive((dir.Path() / "a.qna").c_str(), false);

    // Before any Open, the queries answer false, null or zero, and the calls that would change a
    // file just return.
    QN::CFileStreamEx closed;
    EXPECT_FALSE(closed.CanRead());
    EXPECT_FALSE(closed.CanWrite());
    EXPECT_EQ(closed.GetName(), nullptr);
    EXPECT_EQ(closed.GetSize(), 0u);
    EXPECT_EQ(closed.GetFileTime(), 0u);
    EXPECT_EQ(closed.GetPosition(), 0u);
    EXPECT_EQ(closed.Seek(5, 0), 0u);
    char byte;
    EXPECT_EQ(closed.Read(&byte, 1), 0u);
    closed.Write("x", 1);
    closed.SetSize(4);
    closed.SetPosition(2);

    QN::CFileStreamEx stream;
    ASSERT_TRUE(stream.Open("A.TXT", QN::OpenMode::Default));
    EXPECT_EQ(QNTest::ReadAll(stream), "hello");
    // The same stream is opened again without a Close, now on a file inside an archive, which
    // cannot be written.
    ASSERT_TRUE(stream.Open("stored.bin", 3, 0x10, 0x100));
    EXPECT_FALSE(stream.CanWrite());
    EXPECT_EQ(QNTest::ReadAll(stream), "xyz");
    EXPECT_FALSE(stream.Open("none", 0x10113));
    // The failed Open also leaves the stream closed, although it held the archive file until then.
    EXPECT_FALSE(stream.IsOpen());
}

}  // namespace
