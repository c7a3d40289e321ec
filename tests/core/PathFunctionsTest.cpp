/*
 * Runs tables of short paths through the functions that add separators, normalize, split and check
 * paths. Slash, backslash and a drive colon all end the directory part, so the tables mix them.
 * The functions that write into a buffer get its size and must stay within it. The last test
 * decides which paths may be used inside the data folder.
 */
#include "core/PathFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// "data" with its backslash and terminator needs 6 bytes; with a size of 5 it stays as it is and
// is not cut. Paths that are empty or already end in a separator or colon get nothing added.
TEST(PathFunctions, PathAddBackslash) {
    struct Case {
        const char* path;
        size_t size;
        const char* expected;
    };
    const Case cases[] = {
        {"data", 16, "data\\"}, {"data", 6, "data\\"}, {"data", 5, "data"},   {"c:", 16, "c:"},
        {"a\\", 16, "a\\"},     {"a/", 16, "a/"},      {"", 16, ""},
    };
    for (const Case& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.path);
        QN::PathAddBackslash(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.path << " size " << c.size;
    }
}

TEST(PathFunctions, NormalizePathLowersAndUsesBackslashes) {
    char path[] = "Data/Maps\\A.XML";
    QN::NormalizePath(path);
    EXPECT_STREQ(path, "data\\maps\\a.xml");
}

// The extension starts at the last dot after the last separator, so the dot in "dir.x\name" does
// not count. A leading dot does: ".hidden" is both name and extension.
TEST(PathFunctions, SplitPathFindsNameAndExtension) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"dir.x\\name", "name", ""},     {"dir/file.tar.gz", "file.tar.gz", ".gz"},
        {"c:file.txt", "file.txt", ".txt"}, {"file", "file", ""},
        {".hidden", ".hidden", ".hidden"}, {"a\\b\\", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const char* name = nullptr;
        const char* extension = nullptr;
        QN::SplitPath(c.path, &name, &extension);
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
        // Without an extension the pointer goes to the terminator of the path itself, not to some
        // other empty text, so callers can do pointer arithmetic with it.
        EXPECT_EQ(*extension == '\0', extension == c.path + std::strlen(c.path)) << c.path;
    }
    const char* name = nullptr;
    // A null output is allowed for a part the caller does not want.
    QN::SplitPath("a\\b.c", &name, nullptr);
    EXPECT_STREQ(name, "b.c");
}

// The directory keeps its final separator or colon, so directory and name can be joined directly.
// The file name loses just its last extension: "c:x.y.z" gives "x.y".
TEST(PathFunctions, DirectoryAndFileName) {
    struct Case {
        const char* path;
        const char* directory;
        const char* fileName;
    };
    const Case cases[] = {
        {"data\\maps\\a.xml", "data\\maps\\", "a"}, {"c:x.y.z", "c:", "x.y"},
        {"name", "", "name"},                      {"dir.x/name", "dir.x/", "name"},
        {"dir\\", "dir\\", ""},
    };
    for (const Case& c : cases) {
        char buffer[32];
        QN::GetPathDirectory(buffer, sizeof buffer, c.path);
        EXPECT_STREQ(buffer, c.directory) << c.path;
        QN::GetPathFileName(buffer, sizeof buffer, c.path);
        EXPECT_STREQ(buffer, c.fileName) << c.path;
    }
    // Three characters and the terminator fit, so the directory is cut to "abc".
    char small[4];
    QN::GetPathDirectory(small, sizeof small, "abcdef\\x");
    EXPECT_STREQ(small, "abc");
}

// Two dots are refused only as a whole path part: "a/..b/c.." passes, while "a/.." fails even
// though it would not leave the data. A leading separator, a colon anywhere, empty text and null
// are refused as well.
TEST(PathFunctions, RelativeDataPathsStayWithinTheData) {
    const struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"Data\\Text\\en\\Tip.txt", true}, {"tip.txt", true},      {"a/..b/c..", true},
        {"..\\x", false},                   {"a\\..\\..\\x", false}, {"a/..", false},
        {"\\etc\\passwd", false},          {"/etc/passwd", false},  {"C:\\x.txt", false},
        {"data:x", false},                   {"", false},             {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QN::IsRelativeDataPath(c.path), c.inside) << (c.path ? c.path : "null");
}

}  // namespace
