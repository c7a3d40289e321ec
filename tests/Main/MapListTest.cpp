/*
 * Checks how map lists are built from a data folder, how maps are then found, mounted, started and
 * offered to Lua scripts. The fixture writes a small tree of folders, archives and broken files
 * into a temporary folder and mounts it in the process-wide file-system manager. Tests then call
 * BuildAll with an add-on number and compare names, GUIDs and folders with that tree. The
 * file-system manager, the log and the fake logic's load hook are shared by the process, so
 * setting them up and putting them back belongs to each test. Files count only if they are written
 * before BuildAll runs.
 */
#include "GameModeFakes.h"

#include "Main/GameModes/SinglePlayerMode.h"
#include "Main/Maps/MapList.h"
#include "Main/Framework/Main.h"
#include "Main/Maps/PackedMapMount.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "Main/Services/NullFrameworkParts.h"
#include "NullServices.h"
#include "Main/Services/FrameworkParts.h"
#include "Main/UserFolders.h"
#include "core/BinarySerializer.h"
#include "core/ErrorReport.h"
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"
#include "tools/qna/QnaWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using GK3VTools::CMapData;
using GK3VTools::CMapList;

// With no keys there is no Key element at all, which makes a map of the base game. With {1} the
// text holds a single <Key>1</Key>, which ties the map to add-on 1.
std::string InfoXml(const std::string& guid, const std::vector<uint32_t>& keys = {}) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root>\n<Name>Test</Name>\n<SizeX>128</SizeX>\n"
                      "<MPFlag>true</MPFlag>\n";
    for (uint32_t key : keys)
        xml += "<Key>" + std::to_string(key) + "</Key>\n";
    return xml + "<GUID><Data>" + guid + "</Data></GUID>\n</root>\n";
}

// The campaign has exactly one map and names no successor for it, which is why a lookup later
// expects nextMapId to be -1.
std::string CampaignXml(const std::string& name, const std::string& map) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root>\n<Desc>3</Desc>\n<Map><ID>1</ID><Name>" + map +
           "</Name></Map>\n<Name>" + name + "</Name>\n</root>\n";
}

// Packs path and content pairs in memory and hands the bytes back as a string, because WriteFile
// takes one. Building the string from a range keeps zero bytes, so binary data survives.
std::string Archive(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<QnaTool::SInputEntry> entries;
    for (const auto& [path, data] : files) {
        QnaTool::SInputEntry entry;
        entry.path = path;
        entry.data = data;
        entries.push_back(entry);
    }
    const std::vector<uint8_t> bytes = QnaTool::BuildArchive(entries, QnaTool::SPackOptions());
    return std::string(bytes.begin(), bytes.end());
}

// A data folder with maps of every kind, mounted into a fresh file-system manager.
class MapLists : public ::testing::Test {
protected:
    // Writes the whole tree first, then mounts it, then opens the log. What a test sees later
    // depends on this order: the log must be open before BuildAll so that its complaints can be
    // read back.
    MapLists() {
        // Several files below are meant to fail when read; their error reports are unwanted here,
        // as the log text is what gets checked.
        QN::SetErrorReportsSuppressed(true);
        Write("maps/singleplayer/Alpha/Info.xml", InfoXml("guid-alpha"));
        // Shares its name with the folder Alpha but carries another GUID, so a lookup that picks
        // the wrong one of the two shows up as "guid-packed-alpha".
        Write("maps/singleplayer/Alpha.q7x", Archive({{"maps/externalmap/info.xml", InfoXml("guid-packed-alpha")}}));
        Write("maps/singleplayer/Keyed/Info.xml", InfoXml("guid-keyed", {1}));
        // A map folder without Info.xml must be logged and left out.
        Write("maps/singleplayer/NoInfo/MapData.xml", "<root/>");
        Write("maps/singleplayer/Broken/Info.xml", "<root><Name>never closed");
        Write("maps/multiplayer/Arena/Info.xml", InfoXml("guid-arena"));
        Write("maps/multiplayer/Expansion/Info.xml", InfoXml("guid-expansion", {1}));
        // Key 2 is active in neither add-on row of the tests, so the development list stays empty
        // until a test adds maps of its own.
        Write("maps/development/Other2/Info.xml", InfoXml("guid-other", {2}));
        Write("maps/user/Damaged.q7x", "QNA but nothing more");
        // The third entry lies outside maps/externalmap and has the same path as the game's own
        // script below. It shows whether a mounted map can replace files beyond its own folder.
        Write("maps/user/Packed.q7x", Archive({{"maps/externalmap/info.xml", InfoXml("guid-packed")},
                                               {"maps/externalmap/mapdata.xml", "<root/>"},
                                               {"script/xglobalscript.lua", "-- from the map"}}));
        // Neither a map folder nor an archive: it is passed over without a line in the log.
        Write("maps/user/readme.txt", "not a map");
        Write("script/xglobalscript.lua", "-- the game's own");
        // The folder is called First but the campaign calls itself Saga, and so does the one in
        // Second. Expected results can thus tell folder names from campaign names, and they cover
        // two campaigns with one name.
        Write("maps/campaign/First/CampaignInfo.xml", CampaignXml("Saga", "Chapter1"));
        Write("maps/campaign/First/Chapter1/Info.xml", InfoXml("guid-chapter1"));
        Write("maps/campaign/Second/CampaignInfo.xml", CampaignXml("Saga", "Chapter9"));
        Write("maps/campaign/Second/Chapter9/Info.xml", InfoXml("guid-chapter9"));
        // The campaign file itself has no key; only its map Bonus does. The campaign therefore
        // appears or vanishes with its single map.
        Write("maps/campaign/AddOnOnly/CampaignInfo.xml", CampaignXml("Extra", "Bonus"));
        Write("maps/campaign/AddOnOnly/Bonus/Info.xml", InfoXml("guid-bonus", {1}));
        // A campaign's name becomes the last part of its map folder, so ".." would lead out of
        // Maps\Campaign. Such a campaign must be refused, although its map is readable.
        Write("maps/campaign/Escape/CampaignInfo.xml", CampaignXml("..", "Lost"));
        Write("maps/campaign/Escape/Lost/Info.xml", InfoXml("guid-lost"));
        // This campaign folder has no CampaignInfo.xml, so its map must not turn up in any
        // campaign.
        Write("maps/campaign/NoInfo/Stray/Info.xml", InfoXml("guid-stray"));

        // Drops an instance an earlier test may have left, so that the temporary folder is the
        // only thing mounted.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        // Lets paths such as "data/maps/externalmap/info.xml" find the same file as those without
        // the leading "data".
        files->EnableDataPrefixStripping();
        files->AddDirectory(m_root.Path().string().c_str(), false, {});
        m_logPath = m_root.Path() / "test.log";
        QN::InitLog(m_logPath.string().c_str(), 0);
    }
    // Runs before m_root is destroyed, so the log file and the mounted folder are released before
    // the temporary folder goes away.
    ~MapLists() override {
        QN::CloseLogFile();
        QN::CFileSystemMgr::DestroyInstance();
    }

    void Write(const std::string& path, const std::string& data) { m_root.WriteFile(path, data); }
    // Closes the log so that everything written is on disk before it is read. Call it after the
    // last step whose messages matter, since later ones no longer reach the file.
    std::string LogText() {
        QN::CloseLogFile();
        return QNTest::ReadFile(m_logPath);
    }
    // Marks archives with a suffix so that one comparison checks both name and kind. A folder
    // Alpha gives "alpha", while Packed.q7x gives "packed packed".
    static std::vector<std::string> Names(const GK3VTools::CMapEntries& list) {
        std::vector<std::string> names;
        for (const auto& entry : list)
            names.push_back(entry.name + (entry.packed ? " packed" : ""));
        return names;
    }
    // Answers "<missing>" for a file that cannot be opened, which keeps it apart from an empty
    // file.
    static std::string Read(const char* path) {
        std::unique_ptr<QN::IStream> stream = QN::CFileSystemMgr::Instance()->OpenFile(path, 0x10113);
        if (!stream)
            return "<missing>";
        std::string text(stream->GetSize(), '\0');
        // Cuts the text to the number of bytes actually read, in case that is less than the
        // stream's size.
        text.resize(stream->Read(text.data(), static_cast<uint32_t>(text.size())));
        return text;
    }

    QNTest::TempDir m_root;
    std::filesystem::path m_logPath;
};

TEST_F(MapLists, KeysDecideWhatIsListed) {
    // Add-on 0 has no active key, so keyed maps drop out. With add-on 1 the single-player list
    // wants an exact match: "keyed" with {1} stays and both alphas go. The multiplayer list only
    // wants a map's keys to be active, so keyless "arena" stays beside "expansion". Extra joins
    // the campaigns once its map Bonus passes.
    const struct {
        int addOn;
        std::vector<std::string> single;
        std::vector<std::string> multi;
        std::vector<std::string> campaigns;
    } rows[] = {
        {0, {"alpha", "alpha packed"}, {"arena"}, {"Saga", "Saga"}},
        {1, {"keyed"}, {"arena", "expansion"}, {"Extra", "Saga", "Saga"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.addOn);
        CMapList lists;
        lists.BuildAll(row.addOn);
        EXPECT_EQ(Names(lists.GetList(0)), row.single);
        EXPECT_EQ(Names(lists.GetList(2)), row.multi);
        EXPECT_TRUE(lists.GetList(1).empty());  // keyed to an add-on never active here
        std::vector<std::string> campaigns;
        for (const auto& campaign : lists.GetCampaigns())
            campaigns.push_back(campaign.name);
        EXPECT_EQ(campaigns, row.campaigns);
    }
}

TEST_F(MapLists, UnreadableMapsAndUnusableCampaignNamesAreLoggedAndLeftOut) {
    CMapList lists;
    lists.BuildAll(0);
    // The file-system manager lists names in lower case.
    EXPECT_EQ(Names(lists.GetList(3)), std::vector<std::string>{"packed packed"});
    const std::string log = LogText();
    for (const char* expected : {"maps\\singleplayer\\noinfo\\Info.xml\" cannot be read",
                                 "maps\\singleplayer\\broken\\Info.xml\" cannot be read",
                                 "packed map \"maps\\user\\damaged.q7x\" is damaged",
                                 "the campaign in \"escape\" has no usable name"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
    }
    // A file of no map kind is no error and must not be reported as one.
    EXPECT_EQ(log.find("readme"), std::string::npos);
}

TEST_F(MapLists, NamesAreFoundWithoutCaseAndTheFirstEntryWins) {
    CMapList lists;
    lists.BuildAll(0);
    // Index 0 is the folder, index 1 the archive of the same name; the first match is returned.
    EXPECT_EQ(CMapList::FindMap(lists.GetList(0), "ALPHA"), 0);
    // The whole name must match; a leading part of it is not enough.
    EXPECT_EQ(CMapList::FindMap(lists.GetList(0), "alph"), -1);
    const struct {
        const char* name;
        bool found;
        int type;
        const char* campaign;
        const char* guid;
        const char* folder;
    } rows[] = {
        {"alpha", true, 0, "", "guid-alpha", "maps\\singleplayer"},
        {"ARENA", true, 2, "", "guid-arena", "maps\\multiplayer"},
        {"packed", true, 3, "", "guid-packed", "maps\\user"},
        {"chapter9", true, -1, "Saga", "", "Maps\\Campaign\\Saga"},
        {"Chapter1", true, -1, "Saga", "", "Maps\\Campaign\\Saga"},
        {"Nowhere", false, -1, "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMapData map;
        // Only the name is given. FindMapAnywhere fills in type, campaign and GUID from the list
        // where it finds the map. Campaign maps get type -1 and the campaign's name, but no GUID.
        map.mapName = row.name;
        ASSERT_EQ(lists.FindMapAnywhere(map), row.found);
        EXPECT_EQ(map.mapType, row.type);
        EXPECT_EQ(map.campaignName, row.campaign);
        EXPECT_EQ(map.guid, row.guid);
        std::string folder;
        // Uses the map as the lookup left it. For "Nowhere" that is type -1 without a campaign,
        // which leads to no folder, and the text stays empty.
        EXPECT_EQ(lists.GetMapFolder(map, folder), row.found);
        EXPECT_EQ(folder, row.folder);
    }
    // Of two campaigns named "Saga" the first loaded answers.
    const GK3VTools::CCampaignInfo* saga = lists.FindCampaign("Saga");
    ASSERT_NE(saga, nullptr);
    EXPECT_EQ(saga->desc, 3);
    ASSERT_EQ(saga->maps.size(), 1u);
    EXPECT_EQ(saga->maps[0].name, "Chapter1");
    EXPECT_EQ(saga->maps[0].nextMapId, -1);
    // Campaign names are compared with case, unlike map names.
    EXPECT_EQ(lists.FindCampaign("saga"), nullptr);
    CMapData chapter9;
    chapter9.mapName = "Chapter9";
    chapter9.campaignName = "Saga";
    EXPECT_EQ(lists.GetListForType(chapter9), &saga->mapList);
    // FindEntry searches only the list that GetListForType picks, here the first Saga with
    // Chapter1. FindMapAnywhere found the same map above because it goes on to the other
    // campaigns.
    EXPECT_EQ(lists.FindEntry(chapter9), nullptr);  // lies in the second "Saga"
}

TEST_F(MapLists, UnknownCampaignHasNoListNoFolderAndGuidsComeFromTheList) {
    CMapList lists;
    lists.BuildAll(0);
    CMapData map;
    map.mapName = "Chapter1";
    map.campaignName = "Unknown";
    // A value set beforehand shows that a failed lookup leaves the caller's string alone.
    std::string folder = "kept";
    EXPECT_EQ(lists.GetListForType(map), nullptr);
    EXPECT_FALSE(lists.GetMapFolder(map, folder));
    EXPECT_EQ(folder, "kept");
    // A type outside the known lists gives no list either.
    map.mapType = 7;
    EXPECT_EQ(lists.GetListForType(map), nullptr);

    map.mapType = 0;
    map.mapName = "ALPHA";
    // A GUID already present is replaced by the one in the list. A name missing from the list
    // changes nothing, so the second call below keeps "guid-alpha".
    map.guid = "stale";
    lists.UpdateGUIDFromList(map);
    EXPECT_EQ(map.guid, "guid-alpha");
    map.mapName = "Missing";
    lists.UpdateGUIDFromList(map);
    EXPECT_EQ(map.guid, "guid-alpha");
}

TEST_F(MapLists, FrameworkPartsFindResolveAndListMaps) {
    GK3VTools::CUserFolders folders;
    Framework::CFrameworkParts parts(folders);
    parts.BuildMapLists();  // no add-on was mounted
    ASSERT_NE(parts.GetMapLists(), nullptr);
    CMapData map;
    ASSERT_TRUE(parts.FindMap("CHAPTER1", map));
    EXPECT_EQ(parts.ResolveMapFolder(map), "Maps\\Campaign\\Saga");
    EXPECT_FALSE(parts.FindMap("Nowhere", map));
    map.mapType = 5;
    EXPECT_EQ(parts.ResolveMapFolder(map), "");
    // The folder and the archive both appear, under the same name and with nothing to tell them
    // apart.
    EXPECT_EQ(parts.ListMaps("Maps\\SinglePlayer"), (std::vector<std::string>{"alpha", "alpha"}));
    EXPECT_EQ(parts.ListMaps("maps\\campaign\\saga"), std::vector<std::string>{"chapter1"});
    // Only a folder that belongs to a list has maps; its parent does not gather them from below.
    EXPECT_TRUE(parts.ListMaps("maps").empty());
}

TEST(MapKeys, ExactAndSubsetMatching) {
    // An exact match wants the same keys in the same number: {1, 1} fails against {1}. Otherwise
    // it is enough that each key of the map is active: {1} passes against {1, 2}, and a map
    // without keys passes against anything.
    const struct {
        std::vector<uint32_t> map;
        std::vector<uint32_t> active;
        bool exact;
        bool passes;
    } rows[] = {
        {{}, {}, true, true},   {{}, {1}, true, false}, {{}, {1}, false, true},    {{1}, {1}, true, true},
        {{1}, {}, false, false}, {{2}, {1}, false, false}, {{1, 1}, {1}, true, false}, {{1}, {1, 2}, false, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CMapList::KeysPass(row.map, row.active, row.exact), row.passes);
}

TEST(MapData, IdentityRoundTripsThroughItsFieldTable) {
    CMapData map;
    map.mapName = "Greenvale";
    map.mapType = 3;
    map.campaignName = "None";
    map.guid = "0123-abcd";
    std::unique_ptr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
        QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
    QN::CMemoryStream stream;
    serializer->SerializeStruct(&stream, &map, CMapData::GetFieldTable(), 0);
    // Writing leaves the position at the end, so reading has to start over from the front.
    stream.SetPosition(0);
    CMapData read;
    ASSERT_TRUE(serializer->DeserializeStruct(&stream, &read, CMapData::GetFieldTable()));
    EXPECT_EQ(read.mapName, map.mapName);
    EXPECT_EQ(read.mapType, 3);
    EXPECT_EQ(read.campaignName, map.campaignName);
    EXPECT_EQ(read.guid, map.guid);
}

TEST_F(MapLists, PackedMountAnswersOnlyItsMapFolderAndLeavesAgain) {
    CMapList lists;
    lists.BuildAll(0);
    // The damaged archive was left out, so the first entry of the user list is the good one.
    const GK3VTools::CMapEntry& packed = lists.GetList(3)[0];
    {
        GK3VTools::CPackedMapMount mount;
        ASSERT_TRUE(mount.Mount(packed.archivePath));
        EXPECT_EQ(Read("Maps\\ExternalMap\\MapData.xml"), "<root/>");
        EXPECT_EQ(Read("data/maps/externalmap/info.xml").substr(0, 5), "<?xml");
        EXPECT_EQ(Read("Data\\Script\\XGlobalScript.lua"), "-- the game's own");
        // Stepping up with ".." must not leave the map folder, even though the archive and the
        // game both hold a script at the resulting path.
        EXPECT_EQ(Read("Maps\\ExternalMap\\..\\..\\Script\\XGlobalScript.lua"), "<missing>");
        QN::FileNameSet names;
        QN::CFileSystemMgr::Instance()->FindFiles(names, "Maps\\ExternalMap", 0);
        // The map's info and map data; the archive's script is not counted because it lies outside
        // the folder.
        EXPECT_EQ(names.size(), 2u);
    }
    // The mount ended with its scope, and its files went with it.
    EXPECT_EQ(Read("Maps\\ExternalMap\\MapData.xml"), "<missing>");
    GK3VTools::CPackedMapMount broken;
    EXPECT_FALSE(broken.Mount((m_root.Path() / "maps/user/Damaged.q7x").string()));
    EXPECT_FALSE(broken.IsMounted());
}

// What the file system shows while the logic loads the map.
std::string g_seenAtLoad;

// Runs inside the logic's load call. The look has to be taken then, since a packed map's files are
// gone again once Start has returned.
void LookAtLoad(const char*) {
    std::unique_ptr<QN::IStream> stream =
        QN::CFileSystemMgr::Instance()->OpenFile("Maps\\ExternalMap\\MapData.xml", 0x10113);
    g_seenAtLoad = stream ? "packed map" : "nothing";
}

TEST_F(MapLists, SinglePlayerStartChecksTheMapAndMountsAPackedOne) {
    using namespace GameModeTest;
    CMapList lists;
    lists.BuildAll(0);
    // The hook is static and outlives this test, so it is cleared at the end; otherwise later
    // users of the fake logic would call it too.
    CFakeGameLogic::s_onLoadMap = &LookAtLoad;
    // An empty GUID is not checked, while one that differs from the list stops the start before
    // the logic loads anything. Arena exists, but in the multiplayer list, so asking for it as
    // type 0 fails. A packed map is loaded from Maps\ExternalMap and not from the folder its
    // archive lies in.
    const struct {
        const char* name;
        int type;
        const char* guid;
        bool starts;
        const char* loads;  // the path the logic loads, or "" when it is not reached
        const char* seen;
    } rows[] = {
        {"ALPHA", 0, "", true, "logic.load maps\\singleplayer\\ALPHA", "nothing"},
        {"Alpha", 0, "guid-alpha", true, "logic.load maps\\singleplayer\\Alpha", "nothing"},
        {"Alpha", 0, "guid-other", false, "", ""},
        {"Packed", 3, "guid-packed", true, "logic.load Maps\\ExternalMap", "packed map"},
        {"Nowhere", 0, "", false, "", ""},
        {"Arena", 0, "", false, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The call log is shared between rows; without this, a load from an earlier row could
        // count for the current one.
        Calls().clear();
        g_seenAtLoad.clear();
        CFakeWorld world;
        Framework::CStartOptions options;
        options.startMap.mapName = row.name;
        options.startMap.mapType = row.type;
        options.startMap.guid = row.guid;
        Framework::CGameStartRecord record;
        record.options = &options;
        record.mapLists = &lists;
        record.mapFolder = CMapList::GetTypeFolder(row.type);
        {
            Framework::CSinglePlayerMode mode(&world.callbacks, world.Services(), CFakeGameLogic::Factory());
            EXPECT_EQ(mode.Start(record), row.starts);
            const CallLog& calls = Calls();
            const bool loaded = std::find(calls.begin(), calls.end(), std::string(row.loads)) != calls.end();
            EXPECT_EQ(loaded, row.loads[0] != '\0');
            EXPECT_EQ(g_seenAtLoad, row.seen);
            // The map's files are there only while it starts.
            EXPECT_EQ(Read("Maps\\ExternalMap\\MapData.xml"), "<missing>");
        }
    }
    CFakeGameLogic::s_onLoadMap = nullptr;
}

// Map lists as the framework's parts hand them out.
class ListParts : public Framework::CNullFrameworkParts {
public:
    const GK3VTools::CMapList* GetMapLists() override { return lists; }
    const GK3VTools::CMapList* lists = nullptr;
};

// A script state with the framework's tables, over a framework whose parts hand out the lists.
class ScriptedLists {
public:
    // Members are built in the order they are declared, not in the order written here. ServicesOf
    // uses nulls and parts, so both must stay declared above main.
    explicit ScriptedLists(const GK3VTools::CMapList& lists) : main([] { return true; }, ServicesOf(lists)) {
        Framework::RegisterFrameworkScriptTables(state, false);
    }
    // The state is closed in the body, while main and parts, which its functions reach, still
    // exist.
    ~ScriptedLists() { EScr::CloseLuaState(state); }

    Framework::CNullServices nulls;
    ListParts parts;
    Framework::CMain main;
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, false);

private:
    // Takes the null services for everything except the parts, which are replaced by the ones that
    // hand out the lists.
    Framework::CMainServices ServicesOf(const GK3VTools::CMapList& lists) {
        parts.lists = &lists;
        Framework::CMainServices services = nulls.Services();
        services.parts = &parts;
        return services;
    }
};

TEST_F(MapLists, ScriptMapFunctionsReadTheSelectedList) {
    CMapList lists;
    lists.BuildAll(0);
    const GK3VTools::CMapEntries& singlePlayer = lists.GetList(0);
    // The checks below read the first two names and would index past the end of a shorter list.
    ASSERT_GE(singlePlayer.size(), 2u);
    EXPECT_EQ(Framework::SelectMapList(&lists, 0, nullptr), &singlePlayer);
    // Type -1 means that the campaign's name chooses the list; without a known name there is none.
    EXPECT_EQ(Framework::SelectMapList(&lists, -1, "Saga"), &lists.FindCampaign("Saga")->mapList);
    EXPECT_EQ(Framework::SelectMapList(&lists, -1, "Nope"), nullptr);
    EXPECT_EQ(Framework::SelectMapList(&lists, -1, nullptr), nullptr);
    EXPECT_EQ(Framework::SelectMapList(&lists, 4, ""), nullptr);
    EXPECT_EQ(Framework::SelectMapList(nullptr, 0, ""), nullptr);

    ScriptedLists scripted(lists);
    EScr::CLuaState* state = scripted.state;
    const std::string size = std::to_string(singlePlayer.size());
    const std::string first = "'" + singlePlayer[0].name + "'";
    const std::string second = "'" + singlePlayer[1].name + "'";
    const GK3VTools::CMapEntries& saga = lists.FindCampaign("Saga")->mapList;
    ASSERT_FALSE(saga.empty());
    // GetMapNames takes a start, a count, a type and a campaign, and returns the number of names
    // followed by the names, so select('#') is one more than that number. GetIndexOfMapName gives
    // -1 for a name missing from a list, but 0 if there is no list. Both single-player entries are
    // called "alpha", so searching for the second answers 0, the index of the first; the expected
    // value therefore comes from FindMap.
    const std::string checks[] = {
        // Past the end, a bad start, no count or no list: 0 alone.
        "assert(select('#', Framework.GetMapNames(" + size + ", 5, 0, '')) == 1)",
        "assert(Framework.GetMapNames(" + size + ", 5, 0, '') == 0)",
        "assert(select('#', Framework.GetMapNames(-1, 5, 0, '')) == 1)",
        "assert(select('#', Framework.GetMapNames(0, 0, 0, '')) == 1)",
        "assert(select('#', Framework.GetMapNames(0, 5, 7, '')) == 1)",
        "assert(select('#', Framework.GetMapNames(0, 5, -1, 'Nope')) == 1)",
        "local n, a, b = Framework.GetMapNames(0, 2, 0, '') assert(n == 2 and a == " + first + " and b == " +
            second + ")",
        "local n, a = Framework.GetMapNames(1, 1, 0, '') assert(n == 1 and a == " + second + ")",
        "assert(select('#', Framework.GetMapNames(0, 1000, 0, '')) == " + size + " + 1)",
        "local n, a = Framework.GetMapNames(0, 5, -1, 'Saga') assert(n == " + std::to_string(saga.size()) +
            " and a == '" + saga[0].name + "')",
        "assert(Framework.GetIndexOfMapName(string.upper(" + second + "), 0, '') == " +
            std::to_string(CMapList::FindMap(singlePlayer, singlePlayer[1].name)) + ")",
        "assert(Framework.GetIndexOfMapName('Nowhere', 0, '') == -1)",
        "assert(Framework.GetIndexOfMapName('Nowhere', 9, '') == 0)",
        "assert(Framework.GetNumberOfMaps(0, '') == " + size + ")",
        "assert(Framework.GetNumberOfMaps(-1, 'Saga') == " + std::to_string(saga.size()) + ")",
        "assert(Framework.GetNumberOfMaps(-1, 'Nope') == 0)",
    };
    for (const std::string& check : checks) {
        EXPECT_TRUE(EScr::DoString(state, check.c_str())) << check;
    }
    // Takes the lists away while the script state lives on: the functions ask the parts again at
    // each call and must cope with null.
    scripted.parts.lists = nullptr;
    EXPECT_TRUE(EScr::DoString(state, "assert(Framework.GetIndexOfMapName('Nowhere', 0, '') == 0)"));
    EXPECT_TRUE(EScr::DoString(state, "assert(Framework.GetNumberOfMaps(0, '') == 0)"));
}

TEST_F(MapLists, ManyMapNamesAreAnsweredInsideACoroutine) {
    // A coroutine's stack starts with room for about 45 values; 301 results
    // written past it overwrote the strings allocated beside it.
    for (int i = 0; i < 300; ++i)
        Write("maps/development/Dev" + std::to_string(1000 + i) + "/Info.xml", InfoXml("guid-dev"));
    CMapList lists;
    lists.BuildAll(0);
    // Type 1 is the development list. Other2 is keyed to add-on 2 and stays out, which leaves
    // exactly the 300 new maps.
    ASSERT_EQ(lists.GetList(1).size(), 300u);
    ScriptedLists scripted(lists);
    EScr::CLuaState* state = scripted.state;
    // The request for 1000 names is cut to the 300 there are, so the table holds 301 values: the
    // count at index 1, "dev1000" at 2 and "dev1299" at 301. The guard strings, 661 to 700
    // characters long, are made after the coroutine but before it runs, so that they may lie next
    // to its stack. Comparing them afterwards and collecting garbage would reveal a write past the
    // stack's end.
    EXPECT_TRUE(EScr::DoString(state,
                               "local co = coroutine.create(function() return {Framework.GetMapNames(0, 1000, 1, '')} end)\n"
                               "local guards = {}\n"
                               "for i = 1, 40 do guards[i] = string.rep('g', 660 + i) end\n"
                               "local ok, names = coroutine.resume(co)\n"
                               "assert(ok and names[1] == 300 and names[2] == 'dev1000' and names[301] == 'dev1299')\n"
                               "for i = 1, 40 do assert(guards[i] == string.rep('g', 660 + i)) end\n"
                               "collectgarbage('collect')"));
}

}  // namespace
