/*
 * Tests a tree of named options that is read and written by backslash-separated paths, stored in a
 * binary file and merged back from it. The first tests use the lists, the file functions and the
 * serializer directly, some with stored bytes changed by hand or at random to see that bad input
 * is refused. The later ones reach the same tree through the framework parts, the main object and
 * Lua scripts, with an environment variable moving the documents folder into a temporary one.
 */
#include <gtest/gtest.h>

#include "Main/Services/FrameworkScriptTables.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

#include <filesystem>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include <string>

#include "Main/Framework/Main.h"
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/Services/FrameworkParts.h"
#include "NullServices.h"
#include "Main/UserFolders.h"
#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/MemoryStream.h"
#include "support/TempDir.h"

namespace QNTest {
namespace {

// Saved files carry class identifiers (the damaged-file test finds the list's in the bytes), so a
// changed identifier would keep earlier files from being read.
TEST(GDB, ClassesAreRegisteredByName) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    EXPECT_EQ(factory->GetIdentifierByName("GDB::CValue"), 0x93BCC6F3u);
    EXPECT_EQ(factory->GetIdentifierByName("GDB::CString"), 0xAA9646F3u);
    EXPECT_EQ(factory->GetIdentifierByName("GDB::CList"), 0x5070AAC3u);
    EXPECT_NE(factory->GetMemberDescription(GDB::CList::ClassId), nullptr);
}

TEST(GDB, SettingAPathCreatesTheListsOnTheWay) {
    GDB::CList root;
    root.SetValueByPath("Config\\Sound\\MusicVolume", 0.5f);
    GDB::CList* config = root.GetList("Config");
    ASSERT_NE(config, nullptr);
    GDB::CList* sound = config->GetList("Sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetEntry("MusicVolume")->GetClassIdentifier(), GDB::CValue::ClassId);
    EXPECT_EQ(root.GetValueByPath("Config\\Sound\\MusicVolume"), 0.5f);
}

// The second set must find the existing entry; adding another would give a size of 2, and a lookup
// could still answer 512.
TEST(GDB, SettingTwiceKeepsOneEntryWithTheLastValue) {
    GDB::CList root;
    root.SetValueByPath("Config\\Display\\ShadowMapSize", 512.0f);
    root.SetValueByPath("Config\\Display\\ShadowMapSize", 1024.0f);
    const GDB::CList* display = root.GetList("Config")->GetList("Display");
    EXPECT_EQ(display->GetEntries().size(), 1u);
    EXPECT_EQ(root.GetValueByPath("Config\\Display\\ShadowMapSize"), 1024.0f);
}

TEST(GDB, ExistsByPath) {
    GDB::CList root;
    root.SetStringByPath("Config\\Display\\Resolution", "1024x768x32");
    struct Case {
        const char* path;
        bool exists;
    };
    const Case cases[] = {
        {"Config\\Display\\Resolution", true},
        {"Config\\Display", true},  // a list is an entry too
        {"Config", true},
        {"Config\\Display\\Missing", false},
        {"Config\\Missing\\Resolution", false},
        {"config\\Display\\Resolution", false},  // names are compared byte-wise
        {"", false},
        {"\\Config", false},  // an empty first name
    };
    for (const Case& test : cases) {
        EXPECT_EQ(root.ExistsByPath(test.path), test.exists) << test.path;
    }
    EXPECT_EQ(root.GetStringByPath("Config\\Display\\Resolution"), "1024x768x32");
}

// 16777217 is 2^24 + 1, which a 32-bit float cannot hold. It rounds to 16777216, here already in
// the literal, so whole numbers above 2^24 can change when kept as options.
TEST(GDB, ValuesAreSinglePrecision) {
    GDB::CList root;
    root.SetValueByPath("Big", 16777217.0f);
    EXPECT_EQ(root.GetValueByPath("Big"), 16777216.0f);
}

// A wrong kind or a missing name reads as 0 or the empty string, without an error. A caller that
// must tell a stored 0 from a missing entry needs ExistsByPath.
TEST(GDB, MissingOrOtherEntriesAnswerDefaultsAndSettersReplace) {
    GDB::CList root;
    root.SetStringByPath("A\\Text", "x");
    EXPECT_EQ(root.GetValueByPath("A\\Text"), 0.0f);
    EXPECT_EQ(root.GetStringByPath("A\\Missing"), "");
    EXPECT_EQ(root.GetValueByPath("Missing\\Value"), 0.0f);
    root.SetValueByPath("A\\Text", 2.0f);  // replaces the text by a value
    EXPECT_EQ(root.GetValueByPath("A\\Text"), 2.0f);
    root.SetValueByPath("A\\Text\\Deeper", 3.0f);  // a value where a list is needed becomes a list
    EXPECT_EQ(root.GetValueByPath("A\\Text\\Deeper"), 3.0f);
}

// Builds the sample that ExpectOptions checks, so the two must change together. The list without
// entries is there because it has to survive storing too.
void FillOptions(GDB::CList& root) {
    root.SetStringByPath("Config\\Display\\Resolution", "800x600x32");
    root.SetValueByPath("Config\\Display\\ShadowMapSize", 1024.0f);
    root.SetValueByPath("Config\\Sound\\MusicVolume", 0.75f);
    root.SetStringByPath("Script\\LastMap", "Maps\\Ashgrove");
    root.AddList("Empty");
}

void ExpectOptions(const GDB::CList& root) {
    EXPECT_EQ(root.GetStringByPath("Config\\Display\\Resolution"), "800x600x32");
    EXPECT_EQ(root.GetValueByPath("Config\\Display\\ShadowMapSize"), 1024.0f);
    EXPECT_EQ(root.GetValueByPath("Config\\Sound\\MusicVolume"), 0.75f);
    EXPECT_EQ(root.GetStringByPath("Script\\LastMap"), "Maps\\Ashgrove");
    // Ends the helper before the next line would use a null pointer. An ASSERT returns from this
    // function alone, so the calling test runs on.
    ASSERT_NE(root.GetList("Empty"), nullptr);
    EXPECT_TRUE(root.GetList("Empty")->GetEntries().empty());
}

TEST(GDB, FileRoundTrips) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GDB::CList written;
    FillOptions(written);
    ASSERT_TRUE(GDB::SaveFile(written, path.c_str()));

    GDB::CList read;
    ASSERT_TRUE(GDB::LoadFile(read, path.c_str()));
    ExpectOptions(read);
}

// A save writes to the path with .tmp added and replaces the real file only once that has worked,
// so a failure on the way leaves the old bytes in place.
TEST(GDB, AFailedSaveKeepsTheFileSavedBefore) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GDB::CList written;
    FillOptions(written);
    ASSERT_TRUE(GDB::SaveFile(written, path.c_str()));
    const std::string before = ReadFile(path);

    // A folder where the save writes first makes the new save fail.
    std::filesystem::create_directory(path + ".tmp");
    GDB::CList other;
    other.SetValueByPath("Other", 2.0f);
    EXPECT_FALSE(GDB::SaveFile(other, path.c_str()));
    EXPECT_EQ(ReadFile(path), before);

    // With the folder gone the same save goes through, which shows that the folder was what
    // stopped it.
    std::filesystem::remove(path + ".tmp");
    ASSERT_TRUE(GDB::SaveFile(other, path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    GDB::CList read;
    ASSERT_TRUE(GDB::LoadFile(read, path.c_str()));
    EXPECT_EQ(read.GetValue("Other"), 2.0f);
}

TEST(GDB, FileHoldsTheStoredLayout) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GDB::CList root;
    root.SetValueByPath("V", 1.0f);
    ASSERT_TRUE(GDB::SaveFile(root, path.c_str()));
    // The literals below need their lengths, because a string built from a plain pointer would end
    // at the first zero byte. Together they are 18 + 22 + 18 + 20 + 4 = 82 bytes.
    const std::string bytes = ReadFile(path);
    // The root type's member table: "Data" kind 3 at 0 of 16 bytes with a sub-table, its
    // "ListData" kind 3 at 4 of 12 bytes with a list, the element's "Name" at 0 of 28 bytes and
    // "Object" kind 6 at 28 of 4; the nested tables end in FF FF.
    const std::string rootTable = std::string("Data\0\x03\0\0\0\0\x10\0\0\0\0\x01\0\0", 18) +
                                  std::string("ListData\0\x03\x04\0\0\0\x0C\0\0\0\x01\x01\0\0", 22) +
                                  std::string("Name\0\x02\0\0\0\0\x1C\0\0\0\0\0\0\0", 18) +
                                  std::string("Object\0\x06\x1C\0\0\0\x04\0\0\0\0\0\0\0", 20) +
                                  std::string("\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xFF\xFF\0\0\0\0\0\0", 8));
    EXPECT_EQ(bytes.substr(8, rootTable.size()), rootTable);
    // Searched for, not expected at a fixed place. By the pattern above, Value has kind 2 and lies
    // at 4 with 4 bytes; the 14 bytes compared leave off the last zero of the size.
    EXPECT_NE(bytes.find(std::string("Value\0\x02\x04\0\0\0\x04\0\0\0", 14)), std::string::npos);
}

// A file that is not there counts as success and changes nothing, while an empty file is a
// failure, as the first case of the damaged-file test shows.
TEST(GDB, MissingFileLeavesTheOptions) {
    TempDir dir;
    GDB::CList root;
    root.SetValueByPath("Kept", 1.0f);
    EXPECT_TRUE(GDB::LoadFile(root, (dir.Path() / "GDB.bin").string().c_str()));
    EXPECT_EQ(root.GetValueByPath("Kept"), 1.0f);
}

// Loading merges: a name the options already hold keeps its entry, and the file only adds absent
// names. So 0.25 stands against the file's 0.75, and Added survives although the file lacks it.
TEST(GDB, LoadingAgainKeepsWhatWasSetSince) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GDB::CList written;
    FillOptions(written);
    ASSERT_TRUE(GDB::SaveFile(written, path.c_str()));

    GDB::CList root;
    ASSERT_TRUE(GDB::LoadFile(root, path.c_str()));
    root.SetValueByPath("Config\\Sound\\MusicVolume", 0.25f);  // set, not saved
    root.SetValueByPath("Config\\Sound\\Added", 1.0f);
    ASSERT_TRUE(GDB::LoadFile(root, path.c_str()));
    EXPECT_EQ(root.GetValueByPath("Config\\Sound\\MusicVolume"), 0.25f);
    EXPECT_TRUE(root.ExistsByPath("Config\\Sound\\Added"));
    EXPECT_EQ(root.GetStringByPath("Script\\LastMap"), "Maps\\Ashgrove");

    // Names the options do not hold yet come from the file.
    GDB::CList partial;
    partial.SetValueByPath("Config\\Sound\\MusicVolume", 0.5f);
    ASSERT_TRUE(GDB::LoadFile(partial, path.c_str()));
    EXPECT_EQ(partial.GetValueByPath("Config\\Sound\\MusicVolume"), 0.5f);
    // The merge compares the names directly under the root and does not descend. partial already
    // has Config, so the file's whole Config is passed over, Display included, whereas Script is
    // absent and comes in.
    EXPECT_FALSE(partial.ExistsByPath("Config\\Display\\Resolution"));
    EXPECT_EQ(partial.GetStringByPath("Script\\LastMap"), "Maps\\Ashgrove");
}

TEST(GDB, DamagedFileFailsAndTheOptionsStay) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GDB::CList written;
    FillOptions(written);
    ASSERT_TRUE(GDB::SaveFile(written, path.c_str()));
    const std::string bytes = ReadFile(path);

    std::vector<std::string> damaged;
    // The cuts leave nothing, one byte, one byte more than the eight leading ones, half the file,
    // and all but the last byte.
    for (size_t length : {size_t(0), size_t(1), size_t(9), bytes.size() / 2, bytes.size() - 1}) {
        damaged.push_back(bytes.substr(0, length));
    }
    std::string badClass = bytes;
    const uint32_t listId = GDB::CList::ClassId;
    // Looks for the identifier as it lies in memory, which works while the file uses the machine's
    // byte order. Changing one byte in place keeps the length, so the refusal comes from the class
    // and not from missing data.
    const size_t at = badClass.find(std::string(reinterpret_cast<const char*>(&listId), 4));
    ASSERT_NE(at, std::string::npos);
    badClass[at] = 0x55;
    damaged.push_back(badClass);

    for (const std::string& content : damaged) {
        const auto file = dir.WriteFile("Damaged.bin", content);
        GDB::CList root;
        // After the refused load this must still be 0.25, and LastMap, which only the file has,
        // must be absent. A load that merged before it had read everything would leave LastMap
        // behind.
        root.SetValueByPath("Config\\Sound\\MusicVolume", 0.25f);
        EXPECT_FALSE(GDB::LoadFile(root, file.string().c_str())) << content.size();
        EXPECT_EQ(root.GetValueByPath("Config\\Sound\\MusicVolume"), 0.25f);
        EXPECT_FALSE(root.ExistsByPath("Script\\LastMap"));
    }
}

// A few dozen bytes whose stored entry layout has no members ask for 2^24 entries, which carry no bytes.
TEST(GDB, EntriesWithoutStoredBytesAreRefusedAtOnce) {
    // The first FF FF closes the element's table at once, so an element has no members; the next
    // two close the tables around it. The count is 0x00FFFFFF, or 16,777,215, low byte first.
    // Reading such elements uses up no data, so the end of the stream would not stop the loop and
    // the count itself has to be refused.
    const std::string bytes = std::string("\xFF\xFF\0\0\0\0\0\0", 8) +
                              std::string("Data\0\x03\0\0\0\0\x10\0\0\0\0\x01\0\0", 18) +
                              std::string("ListData\0\x03\x04\0\0\0\x0C\0\0\0\x01\x01\0\0", 22) +
                              std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6) + std::string("\0\0", 2) +
                              std::string("\xFF\xFF\xFF\0", 4) + std::string("\xFF\xFD", 2);
    TempDir dir;
    const auto file = dir.WriteFile("GDB.bin", bytes);
    GDB::CList root;
    root.SetValueByPath("Config\\Sound\\MusicVolume", 0.25f);
    EXPECT_FALSE(GDB::LoadFile(root, file.string().c_str()));
    EXPECT_EQ(root.GetValueByPath("Config\\Sound\\MusicVolume"), 0.25f);
}

TEST(GDB, StoredDuplicateNameKeepsTheFirstEntry) {
    // Two entries named "A" cannot be made through the map, so the second is renamed in the bytes.
    GDB::CList root;
    root.SetValueByPath("A", 1.0f);
    root.SetValueByPath("B", 2.0f);
    QN::CMemoryStream stream;
    auto* serializer = QN::CBinarySerializer::Create(0, 2);
    serializer->SerializeStruct(&stream, &root, GDB::CList::GetFileRootTable(), 0);
    std::string bytes(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    // A name is stored as a length that includes the closing zero, then its characters: 2, B, 0.
    // Offset 4 skips the length to reach the letter, and swapping one letter for another keeps the
    // lengths right.
    const size_t at = bytes.find(std::string("\x02\0\0\0B\0", 6));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] = 'A';
    QN::CMemoryStream changed;
    changed.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    changed.SetPosition(0);

    GDB::CList read;
    ASSERT_TRUE(serializer->DeserializeStruct(&changed, &read, GDB::CList::GetFileRootTable()));
    serializer->Release();
    // The first entry wins, so A is 1 and not 2; the second is dropped without failing the read.
    EXPECT_EQ(read.GetEntries().size(), 1u);
    EXPECT_EQ(read.GetValue("A"), 1.0f);
}

// Forty lists inside one another are written and read back in full; the next test goes to 200,
// which is too deep.
TEST(GDB, DeepNestingRoundTrips) {
    GDB::CList root;
    std::string path;
    for (int i = 0; i < 40; ++i) {
        path += "L\\";
    }
    root.SetValueByPath((path + "Leaf").c_str(), 4.0f);
    QN::CMemoryStream stream;
    auto* serializer = QN::CBinarySerializer::Create(0, 2);
    serializer->SerializeStruct(&stream, &root, GDB::CList::GetFileRootTable(), 0);
    stream.SetPosition(0);
    GDB::CList read;
    EXPECT_TRUE(serializer->DeserializeStruct(&stream, &read, GDB::CList::GetFileRootTable()));
    serializer->Release();
    EXPECT_EQ(read.GetValueByPath((path + "Leaf").c_str()), 4.0f);
}

// Saving too deep a tree still succeeds, but the lowest levels are left out, so the leaf under 200
// lists is lost. The file must stay readable and Config, beside the deep branch, must be whole. No
// exact limit is fixed, only that three levels remain.
TEST(GDB, TooDeepListsAreCutAndTheFileStaysReadable) {
    TempDir dir;
    const std::string file = (dir.Path() / "GDB.bin").string();
    GDB::CList root;
    root.SetValueByPath("Config\\Sound\\MusicVolume", 0.5f);
    std::string path;
    for (int i = 0; i < 200; ++i) {
        path += "L\\";
    }
    root.SetValueByPath((path + "Leaf").c_str(), 4.0f);
    ASSERT_TRUE(GDB::SaveFile(root, file.c_str()));

    GDB::CList read;
    ASSERT_TRUE(GDB::LoadFile(read, file.c_str()));
    EXPECT_EQ(read.GetValueByPath("Config\\Sound\\MusicVolume"), 0.5f);
    EXPECT_TRUE(read.ExistsByPath("L\\L\\L"));
    EXPECT_FALSE(read.ExistsByPath((path + "Leaf").c_str()));
}

}  // namespace
}  // namespace QNTest

namespace QNTest {
namespace {

// A bounded, deterministic fuzz loop: mutated option files are read or refused, never crash.
TEST(GDBFuzz, MutatedFilesAreReadOrRefused) {
    GDB::CList written;
    written.SetStringByPath("Config\\Display\\Resolution", "800x600x32");
    written.SetValueByPath("Config\\Sound\\MusicVolume", 0.75f);
    written.SetValueByPath("Config\\Sound\\Deep\\Er\\Value", 1.0f);
    written.AddList("Empty");
    QN::CMemoryStream seedStream;
    auto* serializer = QN::CBinarySerializer::Create(0, 2);
    serializer->SerializeStruct(&seedStream, &written, GDB::CList::GetFileRootTable(), 0);
    const std::vector<uint8_t> seed(seedStream.GetBuffer(), seedStream.GetBuffer() + seedStream.GetSize());

    // The fixed seed gives the same mutations on each run, so a failing round can be repeated.
    std::mt19937 random(0x6DB);
    uint32_t refused = 0;
    const char* factor = std::getenv("QN_FUZZ_ROUNDS");  // a multiplier for longer runs
    // An unset, zero, negative or non-numeric variable gives the factor 1 and so 10,000 rounds; a
    // 3 gives 30,000.
    const uint32_t rounds = 10000 * static_cast<uint32_t>(factor && std::atoi(factor) > 0 ? std::atoi(factor) : 1);
    for (uint32_t round = 0; round < rounds; ++round) {
        std::vector<uint8_t> bytes = seed;
        const uint32_t steps = 1 + random() % 3;
        // One to three mutations are stacked. The loop stops once the bytes are gone, because the
        // next line would otherwise take a remainder by zero.
        for (uint32_t step = 0; step < steps && !bytes.empty(); ++step) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<uint8_t>(random());
                break;
            case 1:
                bytes.erase(bytes.begin() + static_cast<long>(at));
                break;
            case 2:
                bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
                break;
            default:
                bytes.resize(at);
                break;
            }
        }
        QN::CMemoryStream stream;
        // An empty vector may have a null data pointer, so it is not passed on; the round then
        // reads from an empty stream.
        if (!bytes.empty()) {
            stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        stream.SetPosition(0);
        // Made anew in each round, so the destructor also runs over whatever a refused read has
        // left in the list.
        GDB::CList read;
        if (!serializer->DeserializeStruct(&stream, &read, GDB::CList::GetFileRootTable())) {
            ++refused;
        }
    }
    serializer->Release();
    // Not each file has to be refused, since a mutation may hit a stored value and leave the rest
    // well formed. If half or fewer were, the mutations would hardly reach the reader's checks.
    EXPECT_GT(refused, rounds / 2);
}

}  // namespace
}  // namespace QNTest


namespace QNTest {
namespace {

// Integer options share the tree with the values set by path, as Huge shows: it is set through
// GetOptions and read with ReadOptionInt. A missing key is reported by false.
TEST(GDBFrameworkParts, OptionsLoadSaveAndIntegerKeys) {
    TempDir dir;
    const std::string path = (dir.Path() / "GDB.bin").string();
    GK3VTools::CUserFolders folders;
    {
        Framework::CFrameworkParts parts(folders);
        int32_t value = 5;
        EXPECT_FALSE(parts.ReadOptionInt("Config\\Display\\TextureResolution", value));
        parts.WriteOptionInt("Config\\Display\\TextureResolution", 2);
        parts.GetOptions().SetValueByPath("Config\\Display\\Huge", 3e30f);
        parts.SaveOptions(path.c_str());
    }
    Framework::CFrameworkParts parts(folders);
    parts.LoadOptions(path.c_str());
    int32_t value = 0;
    ASSERT_TRUE(parts.ReadOptionInt("Config\\Display\\TextureResolution", value));
    EXPECT_EQ(value, 2);
    // value is still 2 here, so the 0 comes from the call. 3e30 is far outside int32_t, and
    // converting such a float directly is undefined in C++; the read answers 0 and still reports
    // the key as present.
    ASSERT_TRUE(parts.ReadOptionInt("Config\\Display\\Huge", value));
    EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace QNTest

namespace QNTest {
namespace {

// Sets an environment variable for one test and restores it after.
class EnvGuard {
public:
    // Copies the old value before replacing it, because the pointer from getenv may become invalid
    // with the next setenv.
    EnvGuard(const char* name, const std::string& value) : m_name(name) {
        if (const char* previous = std::getenv(name)) {
            m_previous = previous;
            // Tells a variable set to an empty text from one that was not set, which the
            // destructor has to remove again.
            m_had = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (m_had) {
            setenv(m_name, m_previous.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Not copied, so the name must outlive the guard; the tests pass literals.
    const char* m_name;
    std::string m_previous;
    bool m_had = false;
};

// The variable is set before the user folders are set up, so that Docs/Sub/Data lies in the
// temporary folder instead of the real documents folder.
TEST(GDBFrameworkMain, OptionsAreReadFromAndWrittenToTheUserDataFolder) {
    TempDir home;
    EnvGuard documents("XDG_DOCUMENTS_DIR", (home.Path() / "Docs").string());
    GK3VTools::CUserFolders folders;
    folders.SetupUserFolders("Sub");
    const std::string file = (home.Path() / "Docs" / "Sub" / "Data" / "GDB.bin").string();
    GDB::CList stored;
    stored.SetValueByPath("Config\\Display\\TextureResolution", 3.0f);
    ASSERT_TRUE(GDB::SaveFile(stored, file.c_str()));

    Framework::CNullServices nulls;
    Framework::CFrameworkParts parts(folders);
    Framework::CMainServices services = nulls.Services();
    services.parts = &parts;
    {
        Framework::CMain main([] { return true; }, services);
        main.LoadOptions();
        int32_t value = 0;
        ASSERT_TRUE(parts.ReadOptionInt("Config\\Display\\TextureResolution", value));
        EXPECT_EQ(value, 3);
        // Adds a second option to the loaded one; the file must hold both afterwards, so a save
        // writes the whole tree and not just the change.
        parts.WriteOptionInt("Config\\Display\\ShadowMapSize", 1024);
        main.SaveOptions();
    }
    GDB::CList reread;
    ASSERT_TRUE(GDB::LoadFile(reread, file.c_str()));
    EXPECT_EQ(reread.GetValueByPath("Config\\Display\\TextureResolution"), 3.0f);
    EXPECT_EQ(reread.GetValueByPath("Config\\Display\\ShadowMapSize"), 1024.0f);
}

}  // namespace
}  // namespace QNTest

namespace QNTest {
namespace {

// Counts the saves of the options database.
class CountingParts : public Framework::CFrameworkParts {
public:
    using CFrameworkParts::CFrameworkParts;
    // Counts and then really saves, because the test below reads the file as well as the counter.
    void SaveOptions(const char* path) override {
        ++saves;
        CFrameworkParts::SaveOptions(path);
    }
    int saves = 0;
};

// The rows share one Lua state and one options tree, so later rows read what earlier ones set and
// their order matters. The functions ending in NoSave change only the options in memory; the plain
// setters save at once.
TEST(GDBScriptTable, ScriptsReadWriteAndSaveTheOptions) {
    TempDir home;
    EnvGuard documents("XDG_DOCUMENTS_DIR", (home.Path() / "Docs").string());
    GK3VTools::CUserFolders folders;
    folders.SetupUserFolders("Sub");
    const std::string file = (home.Path() / "Docs" / "Sub" / "Data" / "GDB.bin").string();
    Framework::CNullServices nulls;
    CountingParts parts(folders);
    Framework::CMainServices services = nulls.Services();
    services.parts = &parts;
    // The script tables are not handed the parts. CMain is the only object here that gets them, so
    // it has to exist while the scripts run.
    Framework::CMain main([] { return true; }, services);
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, false);
    Framework::RegisterFrameworkScriptTables(state, false);
    // Backslashes are escaped for C++ and for Lua: four in the source are two in the script and
    // one in the path. The float nearest to 0.1 is about 1.5e-9 away from the double, so it is
    // unequal but well within 1e-6. The last row shows that calls without arguments raise no error
    // and save nothing.
    const struct {
        const char* script;
        int saves;
    } rows[] = {
        {"GDB.SetValueNoSave('Config\\\\A', 1.5) GDB.SetValueNoSave('Config\\\\B', 2) GDB.Save()", 1},
        {"GDB.SetValue('Config\\\\C', 0.1)", 1},
        {"GDB.SetStringNoSave('Config\\\\Name', 'Ada')", 0},
        {"GDB.SetString('Config\\\\Other', 'x')", 1},
        {"assert(GDB.GetValue('Config\\\\A') == 1.5 and GDB.GetValue('Config\\\\Missing') == 0)", 0},
        {"assert(GDB.GetString('Config\\\\Name') == 'Ada' and GDB.GetString('Missing') == '')", 0},
        {"assert(GDB.IsKeyValid('Config\\\\B') and not GDB.IsKeyValid('Config\\\\Missing'))", 0},
        // A value is stored as a 32-bit float.
        {"assert(GDB.GetValue('Config\\\\C') ~= 0.1 and math.abs(GDB.GetValue('Config\\\\C') - 0.1) < 1e-6)", 0},
        {"GDB.SetValue() GDB.GetValue() GDB.IsKeyValid()", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        parts.saves = 0;
        EXPECT_TRUE(EScr::DoString(state, row.script));
        EXPECT_EQ(parts.saves, row.saves);
    }
    GDB::CList reread;
    ASSERT_TRUE(GDB::LoadFile(reread, file.c_str()));
    EXPECT_EQ(reread.GetValueByPath("Config\\A"), 1.5f);
    EXPECT_EQ(reread.GetValueByPath("Config\\B"), 2.0f);
    // Set without saving, yet in the file, because the SetString row after it saved the whole
    // tree.
    EXPECT_EQ(reread.GetStringByPath("Config\\Name"), "Ada");
    EScr::CloseLuaState(state);
}

}  // namespace
}  // namespace QNTest
