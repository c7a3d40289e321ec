/*
 * Tests the file inspector on data from the game's own serializers, on bytes built by hand and on
 * files left by short game runs, judging it by exit code and printed text. RunInspector starts the
 * built tool as a child process and collects its standard output; InspectHere and some tests call
 * CInspector directly, which leaves out the command line. Code 0 stands for a file that reads, 1
 * for damage, and the child process also gives 2 for a missing file or a bad option. Expected
 * texts are mostly searched for one by one, so a failure prints the missing text with the whole
 * output.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameRun.h"
#include "Main/GuiReplayWriter.h"
#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/FileStream.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "core/StreamOpenMode.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/qninspect/Inspector.h"

extern char** environ;

namespace QNTest {
namespace {

struct ToolRun {
    // Stays -1 when posix_spawn fails and becomes -1 when a signal ends the tool, so neither case
    // passes for one of the codes 0, 1 and 2 that the tests expect.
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
    // The pointers are taken only once args is complete: growing the vector could move its strings
    // and leave earlier pointers dangling. For the same reason args must stay unchanged until the
    // spawn call is done.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // The argument array has no count, so its end is marked by a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child becomes the output file; its error output is not captured. O_TRUNC
    // matters because several runs in one folder share output.txt, and a shorter output must not
    // keep the tail of an earlier one.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    // The result is 0 on success and an error number otherwise, so pid is meaningful only inside
    // this branch.
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // The child must have ended before the output file is read below, or the text could be
        // incomplete.
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = ReadFile(outputPath);
    return run;
}

// What the inspector makes of a file, read in this process (a run of the
// tool costs a second under the sanitizers).
ToolRun InspectHere(const std::filesystem::path& file) {
    const std::string bytes = ReadFile(file);
    std::ostringstream out;
    QNInspect::CInspector inspector(std::vector<uint8_t>(bytes.begin(), bytes.end()), out, std::nullopt);
    ToolRun run;
    // Maps the result to the tool's codes 0 and 1, so tests check both helpers alike; code 2
    // cannot come from here.
    run.exitCode = inspector.Run() ? 0 : 1;
    run.output = out.str();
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
    // The bits of 0.75f are 0x3F400000, which is 1061158912 as an integer, so the value's line
    // shows both readings of the same four bytes.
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
        // The inner scope ends the stream's life before the tool opens the file.
        QN::CFileStream stream;
        stream.Open(path.c_str(), QN::OpenMode::WriteNew);
        QN::IFormatter* formatter = QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId);
        const QN::CBlockDesc outer(0x3B01AB4E, 1, "GAIMain");
        const QN::CBlockDesc inner(0x3B01AB4F, 2, "GAIMainPlayers");
        formatter->BeginChunk();
        formatter->WriteBlockBegin(outer);
        // These four bytes lie in the outer block ahead of the inner one and are no object stream,
        // so they are expected as a plain dump, low byte first: 08 00 00 00.
        formatter->WriteUInt32(8);
        formatter->WriteBlockBegin(inner);
        GDB::CList root;
        FillOptions(root);
        QN::IBinarySerializer* serializer = QN::CBinarySerializer::Create(0, 2);
        serializer->SerializeStruct(&stream, &root, GDB::CList::GetFileRootTable(), 0);
        serializer->Release();
        // Blocks are closed in the reverse order of their opening, which keeps the inner one
        // nested; the deeper indentation in the expected lines depends on it.
        formatter->WriteBlockEnd(inner);
        formatter->WriteBlockEnd(outer);
        formatter->EndChunk();
        formatter->Release();
    }
    const ToolRun run = RunInspector(dir, path);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The segment starts at 36 because the 4 data bytes and 32 bytes written by the chunk and the
    // two block beginnings come before it.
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
    // Dropping the last 5 bytes leaves the beginning intact, so the reader gets into the segment
    // and runs out of data before its end.
    const std::string cut = dir.WriteFile("Cut.bin", bytes.substr(0, bytes.size() - 5)).string();

    const ToolRun damaged = RunInspector(dir, cut);
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.output.find("damaged at"), std::string::npos) << damaged.output;
    EXPECT_EQ(RunInspector(dir, (dir.Path() / "Missing.bin").string()).exitCode, 2);
    // The file is intact here, so the code 2 can only come from the mode value.
    EXPECT_EQ(RunInspector(dir, path, {"--mode", "7"}).exitCode, 2);
}

// A segment whose objects are keyed (as some saved-game parts are written) is
// found to be so, unless a mode is given.
TEST(QnInspectTool, ReadsKeyedSegmentsUnlessAModeIsGiven) {
    QN::CMemoryStream stream;
    GDB::CList root;
    FillOptions(root);
    QN::IBinarySerializer* serializer = QN::CBinarySerializer::Create(0, 1);
    serializer->SerializeStruct(&stream, &root, GDB::CList::GetFileRootTable(), 0);
    serializer->Release();
    const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    struct Case {
        std::optional<uint32_t> mode;
        bool reads;
    };
    // The same bytes are read four times. Without a mode, and with 1 or 0, they must print as
    // keyed objects; forcing 2 must make Run return false.
    for (const Case& test : {Case{std::nullopt, true}, Case{1u, true}, Case{0u, true}, Case{2u, false}}) {
        std::ostringstream out;
        EXPECT_EQ(QNInspect::CInspector(bytes, out, test.mode).Run(), test.reads) << out.str();
        if (test.reads) {
            for (const char* expected : {"objects keyed", "root object, type 0, key 1", "String = \"800x600x32\""}) {
                EXPECT_NE(out.str().find(expected), std::string::npos) << expected << "\n" << out.str();
            }
        }
    }
}

// An object of every class the program knows, behind a pointer of a root
// structure, reads with each member sized: written inline and keyed.
TEST(QnInspectTool, ReadsAnObjectOfEveryClass) {
    struct SRecord {
        QN::IObject* object = nullptr;
    };
    // The table describes the single pointer at offset 0 of SRecord, so the two must change
    // together.
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::Pointer("Object", 0), QN::CFieldInfo::End()};
    auto* factory = dynamic_cast<QN::CClassFactory*>(QN::GetClassFactory());
    ASSERT_NE(factory, nullptr);
    int made = 0;
    int read = 0;
    for (const auto& [classId, record] : factory->Classes()) {
        // Classes without a field table, or for which the factory returns null, are skipped and
        // not counted in made.
        std::unique_ptr<QN::IObject> object(record.fieldTable ? factory->CreateObject(classId) : nullptr);
        if (!object)
            continue;
        ++made;
        for (const uint32_t mode : {QN::IBinarySerializer::ReferenceInline, QN::IBinarySerializer::ReferenceNumbered}) {
            QN::CMemoryStream stream;
            // The record only borrows the object; the unique_ptr above keeps it alive for both
            // modes and deletes it afterwards.
            const SRecord data{object.get()};
            QN::IBinarySerializer* serializer = QN::CBinarySerializer::Create(0, mode);
            serializer->SerializeStruct(&stream, &data, table, 0);
            serializer->Release();
            std::ostringstream out;
            const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
            EXPECT_TRUE(QNInspect::CInspector(bytes, out, std::nullopt).Run())
                << factory->GetClassName(static_cast<uint32_t>(classId)) << "\n" << out.str();
            // Adds 1 when the class name appears in the output, so a class adds at most 2, one for
            // each mode.
            read += out.str().find(factory->GetClassName(static_cast<uint32_t>(classId))) != std::string::npos;
        }
    }
    // Without this lower bound an empty class registry would pass, since 0 equals 2 * 0 in the
    // next check.
    EXPECT_GT(made, 300);
    EXPECT_EQ(read, 2 * made);
}

// Script globals as the game stores them: fields of a u32 length and their bytes.
class CGlobalsBytes {
public:
    // Returns the object itself so that calls can be chained in the order of the bytes.
    CGlobalsBytes& Field(const std::string& bytes) {
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        m_bytes.append(reinterpret_cast<const char*>(&length), 4);
        m_bytes += bytes;
        return *this;
    }
    // Numbers are fields too and carry their own length: U32(1) adds 8 bytes, a length of 4 and
    // then the value, while Number adds 12.
    CGlobalsBytes& U32(uint32_t value) { return Field(std::string(reinterpret_cast<const char*>(&value), 4)); }
    CGlobalsBytes& Number(double value) { return Field(std::string(reinterpret_cast<const char*>(&value), 8)); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Each kind of value: boolean, number, string, a table with an entry, the same table again, a function.
CGlobalsBytes SampleGlobals() {
    CGlobalsBytes globals;
    // An entry is a type, its value and then its name. Here type 1 is a boolean, its value 1 means
    // true, and the name is "Ready".
    globals.U32(1).U32(1).Field("Ready");
    globals.U32(3).Number(2.5).Field("Speed");
    globals.U32(4).Field("Hero").Field("Name");
    // A table has type 5 and a number counted from 0, followed by its own entries. The inner
    // U32(0) stands where the next entry's type would be and ends the table, and only then comes
    // its name, "Plan".
    globals.U32(5).U32(0).U32(3).Number(7).Field("1").U32(0).Field("Plan");
    // Table number 0 was already given, so this entry refers to the same table; it has no entries
    // but still carries the end mark before its name.
    globals.U32(5).U32(0).U32(0).Field("Same");
    // A function holds its chunk name, line and source text before its name; the source here is 21
    // characters long, as the expected output says.
    globals.U32(6).Field("Map Script").U32(12).Field("return function() end").Field("Start");
    return globals;
}

TEST(QnInspectTool, PrintsScriptGlobals) {
    TempDir dir;
    const ToolRun run = InspectHere(dir.WriteFile("LuaState.bin", SampleGlobals().Bytes()));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The whole text is compared, so order and indentation count as well. The 6 entries are the
    // globals alone; the entry "1" inside the table is not among them.
    EXPECT_EQ(run.output, "script globals, 6 entries\n"
                          "  \"Ready\" = true\n"
                          "  \"Speed\" = 2.5\n"
                          "  \"Name\" = \"Hero\"\n"
                          "  \"Plan\" = table 0\n"
                          "    \"1\" = 7\n"
                          "  \"Same\" = table 0 (again)\n"
                          "  \"Start\" = function of chunk \"Map Script\", line 12, 21 bytes of source\n");
}

TEST(QnInspectTool, DamagedScriptGlobals) {
    const std::string sample = SampleGlobals().Bytes();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one rule. Cutting 3 bytes leaves "Start" with 2 of its 5 characters; a
    // first table numbered 1 skips number 0; and the bytes FF FF 00 00 announce a field of 65535
    // bytes with nothing behind it. That literal needs its explicit length 4, because its zero
    // bytes would otherwise end the string early.
    const Case cases[] = {
        {"cut short", sample.substr(0, sample.size() - 3)},
        {"unknown type", CGlobalsBytes().U32(9).U32(0).Field("X").Bytes()},
        {"table end among the globals", CGlobalsBytes().U32(0).Bytes()},
        {"table before its predecessors", CGlobalsBytes().U32(5).U32(1).U32(0).Field("X").Bytes()},
        {"table without its end", CGlobalsBytes().U32(5).U32(0).U32(1).U32(1).Field("A").Bytes()},
        {"number of 4 bytes", CGlobalsBytes().U32(3).U32(7).Field("X").Bytes()},
        {"field longer than the data", sample + std::string("\xFF\xFF\x00\x00", 4)},
    };
    TempDir dir;
    for (const Case& test : cases) {
        const ToolRun run = InspectHere(dir.WriteFile("LuaState.bin", test.bytes));
        EXPECT_EQ(run.exitCode, 1) << test.what << "\n" << run.output;
        EXPECT_NE(run.output.find("damaged at"), std::string::npos) << test.what << "\n" << run.output;
    }
}

// One short headless game of each sample map, with a save and both kinds of
// replay: the tool reads every file it leaves without damage.
class QnInspectGameFiles : public testing::TestWithParam<const char*> {};

TEST_P(QnInspectGameFiles, ReadsEverySavePartAndReplay) {
    CGameRun game;
    game.RunToTurn({std::string("-MAP:") + GetParam(), "-TICKRATE:50", "-RECORDGUI", "-SAVEAFTERXSECONDS:1,S1",
                    "-AUTOSHUTDOWN:60"},
                   20);
    std::vector<std::filesystem::path> files;
    for (const auto& folder : {game.Save("S1"), game.UserFolder() / "Temp" / "Replays"}) {
        // With an error code a missing folder yields no entries instead of an exception; the file
        // count at the end then reports the loss.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            files.push_back(entry.path());
    }
    std::string printed;
    for (const auto& file : files) {
        const ToolRun run = InspectHere(file);
        EXPECT_EQ(run.exitCode, 0) << file << "\n" << run.output;
        EXPECT_EQ(run.output.find("damaged"), std::string::npos) << file << "\n" << run.output;
        // Putting the file name right before its output lets an expected text such as
        // "LuaState.bin\nscript globals, " tie a form to the file it belongs to.
        printed += file.filename().string() + "\n" + run.output;
    }
    // The parts of each form, with values the game wrote.
    for (const char* expected :
         {"LuaState.bin\nscript globals, ", "MapProps.bin\nobject stream segment at 0, objects keyed",
          "SoundData.bin\n", "Music = \"\"", "AdditionalInfo = \"\"", "Replay.rpl\n", ".grp\n", "GameResX = 1024",
          ".rpl\n", "ECore::CECoreEventInteger"}) {
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
    }
    std::string map = GetParam();
    // The map is expected in capitals, so "Meadow" is looked for as "MEADOW". The lambda takes an
    // unsigned char because toupper is undefined for negative values other than EOF.
    std::transform(map.begin(), map.end(), map.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_NE(printed.find("MapName = \"" + map + "\""), std::string::npos) << printed;
    EXPECT_GE(files.size(), 24u);  // 22 parts, a replay and a GUI replay
}

INSTANTIATE_TEST_SUITE_P(SampleMaps, QnInspectGameFiles, testing::Values("Greenvale", "Meadow"));

// A GUI replay with input in it, recorded by the program's GUI replay system.
TEST(QnInspectTool, ReadsAGuiReplayWithInput) {
    TempDir dir;
    std::vector<SGuiInput> inputs = LeftClick(0.5, 512, 384);
    const std::vector<SGuiInput> typed = TypeText(1.0, "A");
    // The typed text starts at 1.0 and goes behind the click at 0.5, so the joined list stays in
    // rising order.
    inputs.insert(inputs.end(), typed.begin(), typed.end());
    ASSERT_FALSE(WriteGuiReplay(dir.Path(), "Meadow", 0, 800, 600, inputs).empty());
    std::filesystem::path replay;
    // The replay is found by its extension, so the test does not depend on the name the writer
    // chose.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().extension() == ".grp")
            replay = entry.path();
    const ToolRun run = InspectHere(replay);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The map name and the height 600 come from the arguments above, the mouse event from the
    // click and the key event from the typed "A".
    for (const char* expected : {"MapName = \"Meadow\"", "GameResY = 600", "QN::CMouseEvent", "QN::CKeyEvent"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

}  // namespace
}  // namespace QNTest
