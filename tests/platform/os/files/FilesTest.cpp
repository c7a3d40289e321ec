#include "platform/os/files/File.h"
#include "platform/os/files/OpenMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

TEST(Files, ResolvesPathsWithoutCase) {
    QNTest::TempDir dir;
    dir.WriteFile("Data/Config/Logic.xml", "x");
    std::string root = dir.Path().string();
    EXPECT_EQ(Files::ResolvePath((root + "\\data\\CONFIG\\logic.XML").c_str()),
              root + "/Data/Config/Logic.xml");
    // A missing last component is kept as written, so it can be created.
    EXPECT_EQ(Files::ResolvePath((root + "/DATA/config/New.txt").c_str()), root + "/Data/Config/New.txt");
}

TEST(Files, ExactNameWinsOverOtherCase) {
    QNTest::TempDir dir;
    dir.WriteFile("a/File.txt", "1");
    dir.WriteFile("a/file.txt", "2");
    std::string root = dir.Path().string();
    EXPECT_EQ(Files::ResolvePath((root + "/a/file.txt").c_str()), root + "/a/file.txt");
    EXPECT_EQ(Files::ResolvePath((root + "/A/FILE.TXT").c_str()), root + "/a/File.txt");
}

TEST(Files, InfoAndListing) {
    QNTest::TempDir dir;
    dir.WriteFile("Sub/One.txt", "12345");
    std::string root = dir.Path().string();
    Files::EntryInfo info;
    ASSERT_TRUE(Files::GetInfo((root + "/sub/one.txt").c_str(), info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(info.isFolder);
    EXPECT_GT(info.lastWriteTime, 116444736000000000ull);  // after 1970
    ASSERT_TRUE(Files::GetInfo((root + "/SUB").c_str(), info));
    EXPECT_TRUE(info.isFolder);
    EXPECT_FALSE(Files::GetInfo((root + "/nothing").c_str(), info));

    std::vector<Files::FolderEntry> entries;
    ASSERT_TRUE(Files::ListFolder(root.c_str(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Sub");
    EXPECT_TRUE(entries[0].isFolder);
}

// A named pipe without a writer made the open wait for ever (a pipe named like
// a packed map in the user's map folder held the program at its start).
TEST(Files, ANamedPipeIsRefusedAtOnce) {
    QNTest::TempDir dir;
    const std::string pipe = dir.Path().string() + "/Pipe.q7x";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Read and write first: that open never waited, so a failure stops here.
    using namespace Files::OpenMode;
    for (uint32_t mode : {Read | Write | OpenExisting, ReadExisting}) {
        int error = 0;
        ASSERT_EQ(Files::Open(pipe.c_str(), mode, error), Files::InvalidHandle);
        EXPECT_NE(error, 0);
    }
}

TEST(Files, WindowsFileTime) {
    EXPECT_EQ(Files::FileTimeFromUnix(0, 0), 116444736000000000ull);
    EXPECT_EQ(Files::FileTimeFromUnix(1, 500), 116444736010000005ull);
    EXPECT_EQ(Files::FileTimeFromUnix(-20000000000LL, 0), 0u);
}

}  // namespace
