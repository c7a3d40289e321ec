/*
 * Runs the archive tool's functions on real folders: a tree is packed, listed and extracted, then
 * compared file by file with the original. MakeTree writes the input and Tree turns a folder into
 * a map that can be compared directly. Most tests call PackFolder, BuildArchive, ListArchive and
 * ExtractArchive in this process; the last one starts the built program through RunQna and judges
 * it by its exit code and output folder.
 */
#include "support/TempDir.h"
#include "tools/qna/QnaReader.h"
#include "tools/qna/QnaWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>

// Declared by hand for posix_spawn, which hands this process's environment on to the tool.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every file below a folder by its path relative to it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // The map sorts by path, so the order in which the file system lists items doesn't matter.
    // Folders get a marker in place of bytes, which makes a lost empty folder show up as a
    // difference.
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(root))
        files[fs::relative(item.path(), root).generic_string()]
            = item.is_directory() ? "<folder>" : QNTest::ReadFile(item.path());
    return files;
}

void MakeTree(const QNTest::TempDir& dir) {
    std::string big;
    // The numbers repeat after 1000 steps, so this file is worth packing.
    for (int i = 0; i < 5000; ++i)
        big += std::to_string(i * 7919 % 1000) + ",";
    dir.WriteFile("in/data/config/logic.xml", big);
    dir.WriteFile("in/data/empty.txt", "");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    dir.WriteFile("in/data/bin/raw.bin", std::string("\x00\x01\x02\xff\xfe", 5));
    fs::create_directories(dir.Path() / "in/data/emptyfolder");
}

// The tool beside this test binary in the build tree (tests/core/test_core).
std::string ToolPath() {
    std::error_code error;
    // Three steps up from tests/core/test_core lead to the root of the build tree, so this depends
    // on where the test binary is placed.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path().parent_path() / "tools/qna/qna").string();
}

int RunQna(const std::vector<std::string>& args) {
    std::string tool = ToolPath();
    std::vector<char*> argv{tool.data()};
    // The argument array needs writable strings that stay in place until the spawn, so it points
    // into these copies and not into the const input.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for a failed start or an end by signal. It can't be mistaken for an exit code,
    // which is never negative.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QnaTool, PackAndExtractRoundTripByteForByte) {
    QNTest::TempDir dir;
    MakeTree(dir);
    for (QnaTool::Packing packing : {QnaTool::Packing::Auto, QnaTool::Packing::StoreAll, QnaTool::Packing::PackAll}) {
        QnaTool::SPackOptions options;
        options.packing = packing;
        // The run that packs everything also protects the directory, so both kinds of archive make
        // the round trip.
        options.protect = packing == QnaTool::Packing::PackAll;
        QnaTool::PackFolder(dir.Path() / "in", dir.Path() / "a.qna", options);
        // Removes the previous round's output; its files would otherwise hide any that this round
        // fails to extract.
        fs::remove_all(dir.Path() / "out");
        QnaTool::ExtractArchive(dir.Path() / "a.qna", dir.Path() / "out", QN::Qna::DefaultKey);
        EXPECT_EQ(Tree(dir.Path() / "out"), Tree(dir.Path() / "in"));
    }
}

TEST(QnaTool, ListNamesEveryEntry) {
    QNTest::TempDir dir;
    MakeTree(dir);
    QnaTool::PackFolder(dir.Path() / "in", dir.Path() / "a.qna", {});
    std::vector<std::string> paths;
    for (const auto& entry : QnaTool::ListArchive(dir.Path() / "a.qna", QN::Qna::DefaultKey))
        paths.push_back(entry.path);
    // Each folder comes before its contents and siblings are sorted by name. The empty folder has
    // an entry of its own.
    EXPECT_EQ(paths, (std::vector<std::string>{"data", "data\\bin", "data\\bin\\raw.bin", "data\\config",
                                               "data\\config\\logic.xml", "data\\empty.txt", "data\\emptyfolder"}));
}

// A link below the folder is packed under its own name with what it points to.
TEST(QnaTool, LinksArePackedUnderTheirOwnNames) {
    QNTest::TempDir dir;
    dir.WriteFile("outside/secret.txt", "s");
    fs::create_directories(dir.Path() / "outside/folder");
    dir.WriteFile("in/deep/er/plain.txt", "p");
    fs::create_symlink(dir.Path() / "outside/secret.txt", dir.Path() / "in/deep/er/file link.txt");
    fs::create_directory_symlink(dir.Path() / "outside/folder", dir.Path() / "in/folder link");
    QnaTool::PackFolder(dir.Path() / "in", dir.Path() / "a.qna", {});
    std::vector<std::string> paths;
    for (const auto& entry : QnaTool::ListArchive(dir.Path() / "a.qna", QN::Qna::DefaultKey))
        paths.push_back(entry.path);
    // The file link keeps its name and isn't listed as "secret.txt". The folder link becomes an
    // ordinary folder, here without children because its target is empty.
    EXPECT_EQ(paths, (std::vector<std::string>{"deep", "deep\\er", "deep\\er\\file link.txt", "deep\\er\\plain.txt",
                                               "folder link"}));
    QnaTool::ExtractArchive(dir.Path() / "a.qna", dir.Path() / "out", QN::Qna::DefaultKey);
    EXPECT_EQ(QNTest::ReadFile(dir.Path() / "out/deep/er/file link.txt"), "s");
}

// Sounds are streamed through the archive's file handle, which reaches only
// stored files: by default they are stored even when packing would save space.
TEST(QnaTool, SoundFilesAreStoredUnlessPackingIsAsked) {
    // 20000 equal bytes would shrink to almost nothing, so a file that stays stored does so
    // because of its extension. "hello.WAV" shows that case is ignored, and "wav.xml" that only
    // the ending counts.
    const std::string repetitive(20000, 'a');
    const std::vector<QnaTool::SInputEntry> entries = {{"speech\\hello.WAV", false, repetitive, 0},
                                                       {"music\\theme.ogg", false, repetitive, 0},
                                                       {"config\\wav.xml", false, repetitive, 0}};
    const auto packedOf = [&entries](QnaTool::Packing packing) {
        QNTest::TempDir dir;
        QnaTool::SPackOptions options;
        options.packing = packing;
        const std::vector<uint8_t> bytes = QnaTool::BuildArchive(entries, options);
        std::ofstream(dir.Path() / "a.qna", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The keys are the archive's lower case paths, hence "hello.wav" in the expected maps.
        std::map<std::string, bool> packed;
        for (const auto& entry : QnaTool::ListArchive(dir.Path() / "a.qna", QN::Qna::DefaultKey))
            if (!entry.isFolder)
                packed[entry.path] = entry.packed;
        return packed;
    };
    EXPECT_EQ(packedOf(QnaTool::Packing::Auto),
              (std::map<std::string, bool>{
                  {"config\\wav.xml", true}, {"music\\theme.ogg", false}, {"speech\\hello.wav", false}}));
    EXPECT_EQ(packedOf(QnaTool::Packing::PackAll),
              (std::map<std::string, bool>{
                  {"config\\wav.xml", true}, {"music\\theme.ogg", true}, {"speech\\hello.wav", true}}));
}

TEST(QnaTool, RefusesCaseCollisions) {
    // Lookups ignore case, so both names would lead to the same entry; the writer throws instead
    // of dropping one.
    EXPECT_THROW(QnaTool::BuildArchive({{"A.txt", false, "1", 0}, {"a.TXT", false, "2", 0}}, {}),
                 std::runtime_error);
}

TEST(QnaTool, ExtractStaysInsideTheFolder) {
    QNTest::TempDir dir;
    // A path that starts by going up, one that goes up further than it went down, and one with a
    // drive prefix. The writer accepts all three, so it is the extraction that has to refuse them.
    for (const char* evil : {"..\\evil.txt", "a\\..\\..\\evil.txt", "c:x.txt"}) {
        std::vector<uint8_t> bytes = QnaTool::BuildArchive({{evil, false, "x", 0}}, {});
        std::ofstream(dir.Path() / "evil.qna", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The target lies two levels down so that a file written one or two levels above it would
        // still land in the temporary folder, where the checks below look for it.
        EXPECT_THROW(QnaTool::ExtractArchive(dir.Path() / "evil.qna", dir.Path() / "out/deeper", QN::Qna::DefaultKey),
                     std::runtime_error) << evil;
        EXPECT_FALSE(fs::exists(dir.Path() / "evil.txt"));
        EXPECT_FALSE(fs::exists(dir.Path() / "out/evil.txt"));
    }
}

TEST(QnaTool, CommandLineRoundTrip) {
    if (!fs::exists(ToolPath()))
        GTEST_SKIP() << "qna not built";
    QNTest::TempDir dir;
    MakeTree(dir);
    std::string in = (dir.Path() / "in").string(), archive = (dir.Path() / "a.qna").string();
    std::string out = (dir.Path() / "out").string();
    // Later steps need this archive, so a failure ends the test here. Giving a key must also
    // protect the directory, or the listing without that key would succeed.
    ASSERT_EQ(RunQna({"pack", "--key", "00112233445566778899aabbccddeeff", in, archive}), 0);
    EXPECT_NE(RunQna({"list", archive}), 0);  // the default key does not fit
    // The same key in upper case: hex digits are accepted in either case.
    EXPECT_EQ(RunQna({"list", "--key", "00112233445566778899AABBCCDDEEFF", archive}), 0);
    ASSERT_EQ(RunQna({"extract", "--key", "00112233445566778899aabbccddeeff", archive, out}), 0);
    EXPECT_EQ(Tree(out), Tree(in));
    // An unknown command has its own exit code, 2.
    EXPECT_EQ(RunQna({"unknown"}), 2);
}

}  // namespace
