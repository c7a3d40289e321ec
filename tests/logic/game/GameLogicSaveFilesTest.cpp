/*
 * Checks that a save part is replaced in two steps: the bytes go to a ".tmp" file beside the
 * target, which then takes the target's place. Failures must leave the older file readable.
 */
#include "logic/game/GameLogicSaveFiles.h"

#include "core/Exception.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using GGL::CSavePartFile;

void Fill(CSavePartFile& file, const std::string& bytes) {
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(SavePartFile, ReplacesTheFileThroughATemporaryOne) {
    QNTest::TempDir dir;
    dir.WriteFile("GGL.bin", "old");
    CSavePartFile file(dir.Path().c_str(), "GGL.bin");
    EXPECT_EQ(std::string(file.GetName()), dir.Path().string() + "\\GGL.bin");
    Fill(file, "new bytes");
    file.WriteTemporary();
    // Between the two steps both files exist, and the target still has its old content.
    EXPECT_EQ(QNTest::ReadFile(dir.Path() / "GGL.bin"), "old");
    EXPECT_EQ(QNTest::ReadFile(dir.Path() / "GGL.bin.tmp"), "new bytes");
    file.ReplaceWithTemporary();
    EXPECT_EQ(QNTest::ReadFile(dir.Path() / "GGL.bin"), "new bytes");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "GGL.bin.tmp"));

    CSavePartFile read(dir.Path().c_str(), "ggl.BIN");  // the files layer ignores case
    ASSERT_TRUE(read.Fetch());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetBuffer()), read.GetSize()), "new bytes");
    // Fetch leaves the position at the start, ready for reading.
    EXPECT_EQ(read.GetPosition(), 0u);
}

TEST(SavePartFile, AFailedWriteKeepsTheOlderFile) {
    QNTest::TempDir dir;
    dir.WriteFile("GGL.bin", "old");
    std::filesystem::create_directory(dir.Path() / "GGL.bin.tmp");  // the temporary file cannot be made
    CSavePartFile file(dir.Path().c_str(), "GGL.bin");
    Fill(file, "new");
    EXPECT_THROW(file.WriteTemporary(), QN::CFileException);
    EXPECT_EQ(QNTest::ReadFile(dir.Path() / "GGL.bin"), "old");
    // The folder does not exist and is not created on demand, so both steps throw.
    CSavePartFile missing((dir.Path() / "nowhere").c_str(), "GGL.bin");
    EXPECT_THROW(missing.WriteTemporary(), QN::CFileException);
    EXPECT_THROW(missing.ReplaceWithTemporary(), QN::CFileException);
}

TEST(SavePartFile, MissingFileAndOverlongPathAreRefused) {
    QNTest::TempDir dir;
    CSavePartFile file(dir.Path().c_str(), "GGL.bin");
    // A missing file is an ordinary result, reported as false, whereas an overlong path already
    // throws in the constructor.
    EXPECT_FALSE(file.Fetch());
    const std::string longFolder(600, 'a');
    EXPECT_THROW(CSavePartFile(longFolder.c_str(), "GGL.bin"), QN::CFileException);
}

}  // namespace
