// A user map of 800 x 800 cells whose terrain the terrain tool's writer makes
// at test time: the game starts it headless, the display says once that it
// shows 768 x 768 cells of it, and the run ends cleanly at its turn.
#include "Main/GameProcess.h"
#include "Main/Maps/MapInfo.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "support/TempDir.h"
#include "tools/terrain/TerrainDescription.h"
#include "tools/terrain/TerrainWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// Cells along each side, 32 more than the 768 the display shows. The terrain text below says 801,
// one more than the cells in each direction.
constexpr uint32_t Cells = 800;

// Writes the map's info through its own field table into memory. The string is built with the
// stream's size, so the buffer needs no terminating zero.
std::string InfoXml(const std::string& name) {
    GK3VTools::CMapInfo info;
    info.name = name;
    info.sizeX = Cells;
    info.sizeY = Cells;
    info.guid = "large-" + name;
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::IXmlSerializer> writer(QN::CXmlSerializer::Create(false));
    writer->SerializeStruct(&stream, &info, GK3VTools::CMapInfo::GetFieldTable(), "root");
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

// The map in the game tree's user maps for the test's time.
class CLargeMap {
public:
    // The game tree's root is two levels above the executable's path, and the test passes the same
    // root to Start. Each temporary ofstream closes at the end of its statement, so the files are
    // complete when the constructor returns.
    explicit CLargeMap(const std::string& name)
        : m_folder(CGameProcess::Executable().parent_path().parent_path() / "base" / "shr" / "maps" / "user" / name) {
        fs::create_directories(m_folder);
        std::ofstream(m_folder / "Info.xml", std::ios::binary) << InfoXml(name);
        std::ofstream(m_folder / "MapData.xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
               "<MapProps classname=\"EGL::CMapProps\"><NumberOfPlayer>1</NumberOfPlayer></MapProps>\n"
               "<Entities>\n"
               "<Entity classname=\"EGL::CGLEEntityCreator\"><Type>XD_Tree</Type><Position><X>79000</X>"
               "<Y>79000</Y></Position><PlayerID>0</PlayerID></Entity>\n"
               "</Entities>\n</root>\n";
        std::ofstream(m_folder / "MapScript.lua", std::ios::binary) << "large = 1\n";
    }
    // Also runs when an ASSERT leaves the test early. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~CLargeMap() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    const fs::path& Folder() const { return m_folder; }

private:
    fs::path m_folder;
};

// Counts matches that do not overlap, so "aa" is found twice in "aaaa". The part must not be
// empty, since the search moves on by its length.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(LargeMapRun, TheDisplayShowsItUpTo768CellsAndSaysSoOnce) {
    // The process id keeps test runs at the same time out of each other's map folder.
    const std::string name = "Large" + std::to_string(getpid());
    CLargeMap map(name);
    QNTools::CTerrainDescription terrain;
    std::string error;
    ASSERT_TRUE(QNTools::ParseTerrainDescription(
        "size 801 801\nheight 2000\nwave 40 64\nhill 790 790 20 900\nwater 700 20 780 100 2100 1\n", "", terrain,
        error))
        << error;
    ASSERT_TRUE(QNTools::WriteTerrainFiles(terrain, map.Folder().string(), error)) << error;

    QNTest::TempDir home;
    CGameProcess game(home.Path());
    // Ends at turn 20 however loaded the machine; the shutdown is only a cap.
    game.SetEnv("QN_QUIT_AFTER_TURNS", "20");
    game.SetArgs({"-MAP:" + name, "-TICKRATE:50", "-AUTOSHUTDOWN:240"});
    ASSERT_TRUE(game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
    EXPECT_EQ(game.Wait(300.0), 0) << game.Stderr();

    const fs::path user = home.Path() / "docs" / "THE DORVAINS - Ashgrove";
    std::string log;
    std::error_code ignored;
    // Keeps the text of the last file listed. If the folder is missing the loop does not run and
    // the log stays empty, which the count of 1 below then reports.
    for (const auto& entry : fs::directory_iterator(user / "Temp" / "Logs" / "Game", ignored))
        log = QNTest::ReadFile(entry.path());
    EXPECT_EQ(log.find("The map could not be loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be started"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "The map has 800 x 800 cells; the display shows it up to 768 x 768."), 1u) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
    EXPECT_EQ(game.Stderr().find("Sanitizer"), std::string::npos) << game.Stderr();
    // is_empty returns false and sets the error code when the folder does not exist, so the
    // right-hand side lets a missing folder pass too. It has to stay second, as it reads what the
    // call has just set.
    EXPECT_TRUE(fs::is_empty(user / "Temp" / "MiniDump", ignored) || ignored) << "no crash dump";
}

}  // namespace
