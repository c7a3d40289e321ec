#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "core/BinarySerializer.h"
#include "core/FileStream.h"
#include "core/Formatter.h"
#include "core/StreamOpenMode.h"
#include "support/Paths.h"
#include "support/TempDir.h"

extern char** environ;

namespace QNTest {
namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs the inspection tool of this build on a file and keeps what it prints.
ToolRun RunInspector(const TempDir& dir, const std::string& file, const std::vector<std::string>& options = {}) {
    const std::string tool = (BuildDir() / "tools" / "qninspect" / "qninspect").string();
    const std::string outputPath = (dir.Path() / "output.txt").string();
    std::vector<std::string> args{tool};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = ReadFile(outputPath);
    return run;
}

void FillOptions(GDB::CList& root) {
    root.SetStringByPath("Config\\Display\\Resolution", "800x600x32");
    root.SetValueByPath("Config\\Sound\\MusicVolume", 0.75f);
}

TEST(QnInspectTool, PrintsTheOptionsDatabase) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GDB::CList root;
    FillOptions(root);
    ASSERT_TRUE(GDB::SaveFile(root, path.c_str()));

    const ToolRun run = RunInspector(dir, path);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* expected :
         {"object stream segment at 0", "type 0: the root (class id 0)", "ListData: kind 3, offset 4, size 12, container",
          "GDB::CList (0x5070AAC3)", "GDB::CString (0xAA9646F3)", "Name = \"Resolution\"", "String = \"800x600x32\"",
          "Name = \"MusicVolume\"", "Value = 1061158912 (float 0.75)", "end of segment"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

TEST(QnInspectTool, PrintsBlocksAroundASegment) {
    TempDir dir;
    const std::string path = (dir.Path() / "Part.bin").string();
    {
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::WriteNew);
        QN::IFormatter* formatter = QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId);
        const QN::CBlockDesc outer(0x3B01AB4E, 1, "GAIMain");
        const QN::CBlockDesc inner(0x3B01AB4F, 2, "GAIMainPlayers");
        formatter->BeginChunk();
        formatter->WriteBlockBegin(outer);
        formatter->WriteUInt32(8);
        formatter->WriteBlockBegin(inner);
        GDB::CList root;
        FillOptions(root);
        QN::IBinarySerializer* serializer = QN::CBinarySerializer::Create(0, 2);
        serializer->SerializeStruct(&stream, &root, GDB::CList::GetFileRootTable(), 0);
        serializer->Release();
        formatter->WriteBlockEnd(inner);
        formatter->WriteBlockEnd(outer);
        formatter->EndChunk();
        formatter->Release();
    }
    const ToolRun run = RunInspector(dir, path);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* expected : {"chunk 0x191A370D", "block 0x3B01AB4E, version 1", "  data, 4 bytes: 08 00 00 00",
                                 "    block 0x3B01AB4F, version 2", "      object stream segment at 36",
                                 "String = \"800x600x32\""}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

TEST(QnInspectTool, DamagedFileAndBadArguments) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GDB::CList root;
    FillOptions(root);
    ASSERT_TRUE(GDB::SaveFile(root, path.c_str()));
    const std::string bytes = ReadFile(path);
    const std::string cut = dir.WriteFile("Cut.bin", bytes.substr(0, bytes.size() - 5)).string();

    const ToolRun damaged = RunInspector(dir, cut);
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.output.find("damaged at"), std::string::npos) << damaged.output;
    EXPECT_EQ(RunInspector(dir, (dir.Path() / "Missing.bin").string()).exitCode, 2);
    EXPECT_EQ(RunInspector(dir, path, {"--mode", "7"}).exitCode, 2);
}

}  // namespace
}  // namespace QNTest
