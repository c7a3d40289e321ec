/*
 * Tests for CFileStream on real files in a temporary folder: opening with different mode values,
 * reading, writing, seeking, resizing, and the answers of a stream that was never opened. A failed
 * open either throws CFileException or returns false, depending on the mode. Where written content
 * is checked, the stream is closed first and the file is read back separately.
 */
#include "core/Exception.h"
#include "core/FileStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string MessageOf(const QN::CException& e) {
    char text[1024] = "";
    e.GetMessage(text, sizeof text);
    return text;
}

TEST(FileStream, MissingFileThrowsNotFound) {
    QNTest::TempDir dir;
    std::string path = (dir.Path() / "missing.txt").string();
    QN::CFileStream stream;
    try {
        stream.Open(path.c_str(), 0x113);
        FAIL() << "no exception";
    } catch (const QN::CFileException& e) {
        EXPECT_EQ(e.GetKind(), QN::CFileException::KindNotFound);
        EXPECT_EQ(MessageOf(e), "File \"" + path + "\" not found!");
    }
    // This is the mode from above plus the bit 0x10000, which turns the exception into a false
    // return.
    EXPECT_FALSE(stream.Open(path.c_str(), 0x10113));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_THROW(stream.Open(path.c_str(), QN::OpenMode::Default), QN::CFileException);
}

TEST(FileStream, SilentBitStillCreates) {
    QNTest::TempDir dir;
    std::string path = (dir.Path() / "new.txt").string();
    QN::CFileStream stream;
    // The bit silences failures but does not stop the rest of the mode from creating the file.
    EXPECT_TRUE(stream.Open(path.c_str(), 0x10121));
    stream.Write("abc", 3);
    stream.Close();
    EXPECT_EQ(QNTest::ReadFile(path), "abc");
}

TEST(FileStream, WritesReadsSeeksAndResizes) {
    QNTest::TempDir dir;
    std::string path = (dir.Path() / "data.bin").string();
    QN::CFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0x131));
    EXPECT_STREQ(stream.GetName(), path.c_str());
    stream.Write("0123456789", 10);
    EXPECT_EQ(stream.GetSize(), 10u);
    EXPECT_EQ(stream.GetPosition(), 10u);
    // Origin 2 counts from the end: 10 - 3 = 7. That leaves three bytes, so the next read returns
    // 3 although 8 were asked for.
    EXPECT_EQ(stream.Seek(-3, 2), 7u);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 3u);
    EXPECT_STREQ(buffer, "789");
    EXPECT_EQ(stream.Read(buffer, 8), 0u);
    EXPECT_EQ(stream.Seek(2, 9), 2u);  // unknown origin counts as begin
    // Resizing also moves the position, from 2 to the new end at 4.
    stream.SetSize(4);
    EXPECT_EQ(stream.GetSize(), 4u);
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_NE(stream.GetFileTime(), 0u);
    // A target before the beginning throws and is not clamped to 0.
    EXPECT_THROW(stream.Seek(-100, 0), QN::CFileException);
    stream.Close();
    EXPECT_EQ(QNTest::ReadFile(path), "0123");
}

TEST(FileStream, CreationModes) {
    QNTest::TempDir dir;
    std::string path = dir.WriteFile("x.txt", "old contents").string();
    QN::CFileStream stream;
    EXPECT_THROW(stream.Open(path.c_str(), 0x122), QN::CFileException);  // create only a new file
    ASSERT_TRUE(stream.Open(path.c_str(), 0x120));                      // open or create keeps it
    EXPECT_EQ(stream.GetSize(), 12u);
    ASSERT_TRUE(stream.Open(path.c_str(), 0x125));                      // truncate existing
    EXPECT_EQ(stream.GetSize(), 0u);
    std::string other = (dir.Path() / "y.txt").string();
    // Truncating needs an existing file, so the mode that worked on x.txt fails here.
    EXPECT_THROW(stream.Open(other.c_str(), 0x125), QN::CFileException);
}

TEST(FileStream, ClosedStreamAnswersZero) {
    QN::CFileStream stream;
    char buffer[4];
    EXPECT_EQ(stream.GetName(), nullptr);
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetFileTime(), 0u);
    EXPECT_EQ(stream.Read(buffer, 4), 0u);
    EXPECT_EQ(stream.Seek(1, 0), 0u);
    // These two calls return nothing to compare; the test passes if they come back without
    // throwing.
    stream.Write("a", 1);
    stream.SetSize(3);
}

TEST(FileStream, DataPathsIgnoreCaseAndSeparators) {
    QNTest::TempDir dir;
    dir.WriteFile("Data/Config/Logic.xml", "<x/>");
    std::string path = (dir.Path()).string() + "\\DATA\\config\\LOGIC.XML";
    QN::CFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0x113));
    EXPECT_EQ(stream.GetSize(), 4u);
}

TEST(FileStream, FolderCannotBeOpened) {
    QNTest::TempDir dir;
    QN::CFileStream stream;
    EXPECT_THROW(stream.Open(dir.Path().string().c_str(), 0x113), QN::CFileException);
}

}  // namespace
