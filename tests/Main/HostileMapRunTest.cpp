// Malformed user maps in "base\shr\maps\user" started with "-MAP:": the load
// fails with the log line naming the map data, nothing crashes, the game
// goes back to the menu and ends normally at "-AUTOSHUTDOWN:".
#include "Main/GameProcess.h"
#include "Main/Maps/MapInfo.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// Opens the root element but does not close it: a case that wants well-formed XML has to add the
// closing tag itself.
const char* const Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
const char* const Props = "<MapProps classname=\"EGL::CMapProps\"><NumberOfPlayer>1</NumberOfPlayer></MapProps>\n";

// Builds Info.xml from a real CMapInfo through its own field table, so that the map's description
// is well formed and only the map data is at fault.
std::string InfoXml(const std::string& name) {
    GK3VTools::CMapInfo info;
    info.name = name;
    info.sizeX = 128;
    info.sizeY = 128;
    info.guid = "hostile-" + name;
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::IXmlSerializer> writer(QN::CXmlSerializer::Create(false));
    writer->SerializeStruct(&stream, &info, GK3VTools::CMapInfo::GetFieldTable(), "root");
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

// A user map folder in the game tree, removed again at the end.
class CUserMap {
public:
    // The root two levels above the executable is the same path the test hands to Start. Each
    // stream is a temporary that closes at the end of its statement, so the files are complete
    // before the game runs.
    CUserMap(const std::string& name, const std::string& mapData)
        : m_folder(CGameProcess::Executable().parent_path().parent_path() / "base" / "shr" / "maps" / "user" / name) {
        fs::create_directories(m_folder);
        std::ofstream(m_folder / "Info.xml", std::ios::binary) << InfoXml(name);
        std::ofstream(m_folder / "MapData.xml", std::ios::binary) << mapData;
        std::ofstream(m_folder / "MapScript.lua", std::ios::binary) << "hostile = 1\n";
    }
    // The error code overload reports a failed removal without throwing, which matters in a
    // destructor.
    ~CUserMap() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

private:
    fs::path m_folder;
};

std::string Lower(std::string text) {
    // tolower is undefined for negative values, so a char above 0x7F has to pass through unsigned
    // char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct HostileMapCase {
    const char* name;
    std::string mapData;
    const char* logged;  // besides the failed load
};

class HostileMapRun : public testing::TestWithParam<HostileMapCase> {};

TEST_P(HostileMapRun, FailsToLoadNamingTheFileAndEndsNormally) {
    // The process id keeps test processes running at the same time out of each other's folders.
    // The map is declared before the game object and so is destroyed after it.
    const std::string name = std::string(GetParam().name) + std::to_string(getpid());
    CUserMap map(name, GetParam().mapData);
    QNTest::TempDir home;
    CGameProcess game(home.Path());
    game.SetArgs({"-MAP:" + name, "-AUTOSHUTDOWN:3"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    EXPECT_EQ(game.Wait(120.0), 0) << game.Stderr();

    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    std::string log;
    std::error_code error;
    // With a missing folder the loop body does not run and the log stays empty, which the
    // assertion on the failed load then reports.
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", error))
        log = QNTest::ReadFile(entry.path());
    // Map names are listed in lower case.
    const std::string file = Lower("maps\\user\\" + name + "\\MapData.xml");
    const size_t failed = log.find("The map could not be loaded: The map data ");
    ASSERT_NE(failed, std::string::npos) << log;
    // The search starts at the failure message, so an earlier mention of the path does not count.
    // Lower keeps the length, which makes the offset valid in the lowered copy too.
    EXPECT_NE(Lower(log).find(file, failed), std::string::npos) << log;
    EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    // is_empty sets the error when the folder does not exist, and the right side of the "or" then
    // accepts that as no dump.
    EXPECT_TRUE(fs::is_empty(user / "Temp" / "MiniDump", error) || error) << "no crash dump";
}

// The first case breaks off inside an open Entity element. The second is well-formed XML whose one
// entity is only a number, 7, that no other element defines. The case name serves as test name and
// as start of the folder name, so it has to stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Maps, HostileMapRun,
    testing::Values(
        HostileMapCase{"CutShort",
                       std::string(Head) + Props +
                           "<Entities>\n<Entity classname=\"EGL::CGLEEntityCreator\"><Type>XD_Tree</Type>",
                       "no element found"},
        HostileMapCase{"EntityByAMissingNumber",
                       std::string(Head) + Props + "<Entities>\n<Entity QNUniqueID=\"00000007\" />\n</Entities>\n</root>\n",
                       "gives an entity by number"}),
    [](const testing::TestParamInfo<HostileMapCase>& info) { return std::string(info.param.name); });

}  // namespace
