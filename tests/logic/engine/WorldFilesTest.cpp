/*
 * Runs whole worlds from map folders and save folders, and checks that a saved game continues
 * exactly as the unsaved one and that bad files are refused by name. The fixture writes a map of
 * terrain, XML and Lua, and Start and End make and release one world with its script state.
 * Loading a save takes three steps in order: Start, Load, AfterLoad. Walker orders and the
 * script's numbers are drawn from the world's random generator, so state lost in a save shows up
 * as differing fingerprints in later turns.
 */
#include "EngineDataSupport.h"
#include "LiveWorldSupport.h"
#include "SavedWalkerSupport.h"

#include "core/Crc32.h"
#include "core/Exception.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityManager.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/Players.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/interfaces/EngineEvents.h"
#include "script/LuaState.h"
#include "support/TempDir.h"
#include "tools/terrain/TerrainDescription.h"
#include "tools/terrain/TerrainWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace EngineTest {

namespace {

using EGL::C2DVector;
using EGL::CGLEGameLogic;

const char* const Terrain =
    "size 129 129\n"
    "height 2000\n"
    "hill 40 40 18 2500\n"
    "water 80 80 120 120 2600 1\n";

// Every second a random number is drawn and kept; an index loop, never pairs.
const char* const Script =
    "draws = {}\n"
    "seconds = 0\n"
    "function Second()\n"
    "  seconds = seconds + 1\n"
    "  draws[seconds] = Logic.GetRandom(1000)\n"
    "  local sum = 0\n"
    "  for i = 1, seconds do sum = sum + draws[i] end\n"
    "  total = sum\n"
    "end\n"
    "Trigger.RequestTrigger(0x20005, nil, 'Second', 1)\n";

// The content depends on the index alone, so equal counts give equal maps. Entities stand in rows
// of 8. Number 10 is a walker, since 10 % 3 is 1, at X = 1000 + 2 * 900 = 2800 and Y = 1200 + 1100
// = 2300, for player 1 + 10 % 4 = 3.
std::string EntitiesXml(int count) {
    std::string xml;
    for (int i = 0; i < count; ++i) {
        // Two of three are walkers, so a map of 36 has 24 of them; the ambient ones belong to
        // player 0.
        const bool walker = i % 3 != 2;
        xml += "<Entity classname=\"EGL::CGLEEntityCreator\"><Type>";
        xml += walker ? "PU_Walker" : "XS_Ambient";
        xml += "</Type><Position><X>" + std::to_string(1000 + (i % 8) * 900) + "</X><Y>" +
               std::to_string(1200 + (i / 8) * 1100) + "</Y></Position><PlayerID>" +
               std::to_string(walker ? 1 + i % 4 : 0) + "</PlayerID></Entity>\n";
    }
    return xml;
}

// The object's XML without its root element, to be put into another element.
std::string Inner(QN::IObject& object) {
    const std::string xml = WriteXml(object);
    // Looks for the root after the XML declaration, if there is one, because the declaration also
    // starts with an angle bracket.
    const size_t rootStart = xml.find('<', xml.find("?>") == std::string::npos ? 0 : xml.find("?>") + 2);
    const size_t start = xml.find('>', rootStart) + 1;
    // The last closing tag is the root's. The root must therefore be written with separate opening
    // and closing tags.
    const size_t end = xml.rfind("</");
    return xml.substr(start, end - start);
}

// Each test starts from a written map but no world. It can call Start and End several times to
// move on to a fresh world with a fresh script state.
class WorldFiles : public testing::Test {
protected:
    void SetUp() override {
        // The walker type has to be known before Start, which takes the world's parameters from
        // this data.
        m_walker = m_data.EntityTypes().AddID("PU_Walker", 0);
        m_data.Props().SetProps(m_walker, WalkerProps(400.0f, 6.3f));
        m_map = m_dir.Path() / "Greenfield";
        WriteMap(m_map, true);
    }

    // Also covers a test that stops early at a failed assertion. After a test that has already
    // called End, it runs a second time with both pointers null.
    void TearDown() override { End(); }

    void WriteMap(const std::filesystem::path& folder, bool withTerrainFile, const std::string& terrains = "",
                  bool splitTerrainFile = false) {
        // The terrain text is parsed and written by the terrain tools; without that file the
        // terrain has to come from the XML passed in terrains.
        std::filesystem::create_directories(folder);
        if (withTerrainFile) {
            QNTools::CTerrainDescription description;
            std::string error;
            const std::string text = std::string(Terrain) + (splitTerrainFile ? "layout split\n" : "");
            // A failed assertion here returns from WriteMap only; the calling test carries on with
            // an incomplete folder, but is marked as failed.
            ASSERT_TRUE(QNTools::ParseTerrainDescription(text, "", description, error)) << error;
            ASSERT_TRUE(QNTools::WriteTerrainFiles(description, folder.string(), error)) << error;
        }
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a world reads it.
        std::ofstream(folder / "MapData.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
               "<MapProps classname=\"EGL::CMapProps\"><NumberOfPlayer>4</NumberOfPlayer></MapProps>\n"
               "<Entities>\n"
            << EntitiesXml(36) << "</Entities>\n" << terrains << "</root>\n";
        std::ofstream(folder / "MapScript.lua") << Script;
    }

    // Leaves the world empty: the caller follows with either LoadMap or Load. The script state is
    // made first because the world receives it in its parameters.
    void Start() {
        m_script = EScr::CreateLuaState(nullptr, false);
        EGL::CGLEGameLogicParams params = m_data.Params();
        params.logicScriptState = m_script;
        m_world = CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
        m_world->GetTaskListMgr().LoadAll();
    }

    // What the game logic does after the world's Load.
    void AfterLoad() {
        m_world->GetEntityManager().AttachAllBehaviors();
        EGL::GetEffectManager()->NotifyLoadedAll();
    }

    void End() {
        // The world goes before the script state it was given. Release is called without a check,
        // so it must accept null, while the script state is tested first.
        EGL::IGLEGameLogic::Release(m_world);
        m_world = nullptr;
        if (m_script)
            EScr::CloseLuaState(m_script);
        m_script = nullptr;
    }

    // One turn; every seventh a walker picked by a draw is sent to a drawn point.
    void Turn() {
        // Reads the turn before Tick advances it, so orders are given when 3, 10, 17 and so on
        // turns have passed. The rule depends on the saved turn number, and thus holds across a
        // load.
        if (m_world->GetCurrentTurn() % 7 == 3) {
            std::vector<EGL::CGLEEntity*> walkers;
            EGL::CGLEEntityManager& store = m_world->GetEntityManager();
            // Slots are numbered from 1 and the highest is included. Going in slot order keeps the
            // list equal before and after a load, so the same draw picks the same walker.
            for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
                EGL::CGLEEntity* entity = store.GetSlot(s).item;
                if (entity && entity->GetType() == m_walker)
                    walkers.push_back(entity);
            }
            if (!walkers.empty()) {
                EGL::CGLEEntity* walker = walkers[m_world->RandomDraw() % walkers.size()];
                // Values in braces are evaluated from left to right, so X is always drawn before
                // Y. As plain function arguments their order would be open, and runs could differ
                // between compilers.
                EGL::CEventPosition move(EGL::EventId::MoveToPosition,
                                         {m_world->RandomRange(500.0f, 12000.0f), m_world->RandomRange(500.0f, 12000.0f)});
                walker->DispatchEvent(move);
            }
        }
        m_world->Tick(nullptr);
    }

    // The world's checksum joined with every entity's position and the script's total.
    uint32_t Fingerprint() {
        uint32_t checksum = 0;
        m_world->ComputeChecksum(checksum);
        uint32_t crc = checksum;
        EGL::CGLEEntityManager& store = m_world->GetEntityManager();
        for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
            if (const EGL::CGLEEntity* entity = store.GetSlot(s).item) {
                const C2DVector p = entity->GetPosition();
                // Hashes the raw bytes of the position, so even a difference in the last bit of a
                // coordinate changes the result.
                QN::CRC32Update(crc, &p, sizeof(p));
            }
        }
        // Brings the script's random draws into the print, which would otherwise cover the world's
        // checksum and the positions only.
        const double total = ScriptNumber(m_script, "total");
        QN::CRC32Update(crc, &total, sizeof(total));
        return crc;
    }

    // The bounds only set how many turns are run, both included, and don't move the world to a
    // turn: Run(101, 300) gives 200 prints and relies on 100 turns having passed.
    std::vector<uint32_t> Run(int from, int to) {
        std::vector<uint32_t> prints;
        for (int turn = from; turn <= to; ++turn) {
            Turn();
            prints.push_back(Fingerprint());
        }
        return prints;
    }

    CEngineTestData m_data;
    QNTest::TempDir m_dir;
    std::filesystem::path m_map;
    uint32_t m_walker = 0;
    // Made by Start and closed by End; the world only borrows it.
    EScr::CLuaState* m_script = nullptr;
    CGLEGameLogic* m_world = nullptr;
};

TEST_F(WorldFiles, ALoadedGameGoesOnAsTheOneNeverSaved) {
    Start();
    m_world->LoadMap(m_map.string().c_str());
    Run(1, 100);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(m_world->Save(save.string().c_str()));
    // The same world plays on after its save, which gives the prints to compare with. It must end
    // before the loaded one starts, as the fixture holds one world.
    const std::vector<uint32_t> straight = Run(101, 300);
    End();

    Start();
    {
        CLogCapture log;
        const bool ok = m_world->Load(save.string().c_str());
        ASSERT_TRUE(ok) << log.Text();
    }
    AfterLoad();
    EXPECT_EQ(m_world->GetCurrentTurn(), 100u);
    // The trigger fires on turn 1 and then on each tenth turn: 1 + 10 = 11 times by turn 100, and
    // 1 + 30 = 31 times by turn 300.
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), 11.0);
    const std::vector<uint32_t> loaded = Run(101, 300);
    EXPECT_EQ(loaded, straight);
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), 31.0);
}

TEST_F(WorldFiles, SavingRightAfterALoadRepeatsThePartsAndKeepsIdsAndCounters) {
    Start();
    m_world->LoadMap(m_map.string().c_str());
    Run(1, 40);
    // A gap in the slots and a raised serial.
    EGL::CGLEEntityManager& store = m_world->GetEntityManager();
    store.GetSlot(5).item->Kill(false);
    // Turns run between the kill and the save, so the store is saved after the world has carried
    // on without that entity.
    Run(41, 45);
    const std::filesystem::path first = m_dir.Path() / "First";
    const std::filesystem::path second = m_dir.Path() / "Second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    ASSERT_TRUE(m_world->Save(first.string().c_str()));
    std::vector<uint32_t> ids;
    // Starts at slot 0 and puts 0 for an empty slot, so that an index in the list is also the slot
    // number when compared below.
    for (int32_t s = 0; s <= store.GetHighestUsedSlot(); ++s)
        ids.push_back(store.GetSlot(s).item ? store.GetSlot(s).item->GetID() : 0);
    // Copied into locals because the store reference is no longer valid after End.
    const int32_t highest = store.GetHighestUsedSlot();
    const int32_t freeSlot = store.GetFreeSlot();
    const int32_t count = store.GetNumberOfItems();
    const double seconds = ScriptNumber(m_script, "seconds");
    const double total = ScriptNumber(m_script, "total");
    End();

    Start();
    ASSERT_TRUE(m_world->Load(first.string().c_str()));
    AfterLoad();
    EGL::CGLEEntityManager& loaded = m_world->GetEntityManager();
    EXPECT_EQ(loaded.GetHighestUsedSlot(), highest);
    EXPECT_EQ(loaded.GetFreeSlot(), freeSlot);
    EXPECT_EQ(loaded.GetNumberOfItems(), count);
    for (int32_t s = 0; s <= highest; ++s)
        EXPECT_EQ(loaded.GetSlot(s).item ? loaded.GetSlot(s).item->GetID() : 0, ids[static_cast<size_t>(s)]) << s;
    // Saved without a turn in between; a tick would change counters and random state, and the
    // files could not match byte for byte.
    ASSERT_TRUE(m_world->Save(second.string().c_str()));
    for (const char* part : {"MapProps.bin", "EntityItemMgr.bin", "EffectItemMgr.bin", "RegionArray.bin",
                             "GameInfo.bin", "Landscape.bin", "MapVertexColors.bin", "Random.bin",
                             "TriggerSystem.bin", "EGLPlayerManager.bin"})
        EXPECT_EQ(QNTest::ReadFile(second / part), QNTest::ReadFile(first / part)) << part;
    // The script globals by content (a table's order of keys may differ between states).
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), seconds);
    EXPECT_EQ(ScriptNumber(m_script, "total"), total);
    // Guards the two comparisons above: a global the script never set reads as -1, and two missing
    // values would also be equal.
    EXPECT_GT(seconds, 0.0);
}

TEST_F(WorldFiles, AMissingTruncatedOrDamagedPartIsRefusedNamingTheFile) {
    Start();
    m_world->LoadMap(m_map.string().c_str());
    Run(1, 20);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(m_world->Save(save.string().c_str()));
    End();
    struct Case {
        const char* part;
        int damage;  // 0 missing, 1 truncated, 2 bytes flipped
    };
    // One kind of damage for each part, so a failure points to the reading of a single file.
    const Case cases[] = {{"LuaState.bin", 0},         {"MapProps.bin", 1},   {"GameInfo.bin", 2},
                          {"Random.bin", 0},           {"Landscape.bin", 1},  {"EntityItemMgr.bin", 1},
                          {"EffectItemMgr.bin", 0},    {"EGLPlayerManager.bin", 1}, {"RegionArray.bin", 1},
                          {"TriggerSystem.bin", 0}};
    for (const Case& c : cases) {
        // Each case damages its own copy, so the other parts are intact and the refusal can be put
        // down to the one file.
        const std::filesystem::path copy = m_dir.Path() / (std::string("Copy") + c.part);
        std::filesystem::copy(save, copy);
        const std::filesystem::path part = copy / c.part;
        // Read into memory before the damage, because opening with trunc empties the file before
        // anything is written. Truncation then keeps the first half, and flipping keeps the
        // length.
        std::string bytes = QNTest::ReadFile(part);
        if (c.damage == 0)
            std::filesystem::remove(part);
        else if (c.damage == 1)
            std::ofstream(part, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
        else
            std::ofstream(part, std::ios::binary | std::ios::trunc) << std::string(bytes.size(), '\xEE');
        // Set up before the world starts and read after it has ended, so it covers the whole
        // failed load.
        CLogCapture log;
        Start();
        EXPECT_FALSE(m_world->Load(copy.string().c_str())) << c.part;
        End();
        EXPECT_NE(log.Text().find(c.part), std::string::npos) << c.part;
    }
}

TEST_F(WorldFiles, ASaveIntoAFolderThatCannotBeWrittenAnswersFalse) {
    Start();
    m_world->LoadMap(m_map.string().c_str());
    // Neither folder exists, and Save is expected to report that rather than create the path or
    // throw.
    EXPECT_FALSE(m_world->Save((m_dir.Path() / "Nowhere" / "Deeper").string().c_str()));
}

TEST_F(WorldFiles, TheMapBringsItsEntitiesPlayersAndScript) {
    Start();
    m_world->LoadMap(m_map.string().c_str());
    EXPECT_EQ(m_world->GetEntityManager().GetNumberOfItems(), 36);
    EXPECT_EQ(m_world->GetLandscape()->GetTerrainHiRes().GetSizeX(), 129u);
    // The map data asks for 4 players, numbered from 1, so 4 is the last one present.
    EXPECT_TRUE(m_world->GetPlayers()->IsPlayerPresent(4));
    EXPECT_FALSE(m_world->GetPlayers()->IsPlayerPresent(5));
    Run(1, 20);
    // Turns 1, 10 and 20.
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), 3.0);
}

TEST_F(WorldFiles, AfterALoadAtTurn1234TheNextSecondComesAt1240) {
    Start();
    m_world->LoadMap(m_map.string().c_str());
    // Stops between two firings, at 1230 and 1240. A trigger that counted ten turns afresh from
    // the load would fire at 1244 instead.
    Run(1, 1234);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(m_world->Save(save.string().c_str()));
    End();
    Start();
    ASSERT_TRUE(m_world->Load(save.string().c_str()));
    AfterLoad();
    const double before = ScriptNumber(m_script, "seconds");
    // Five turns that must pass without a firing; the single turn 1240 then adds exactly one.
    Run(1235, 1239);
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), before);
    Run(1240, 1240);
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), before + 1.0);
}

TEST_F(WorldFiles, TerrainsComeFromTheMapDataOrBothFromTheTerrainFile) {
    EGL::CGLETerrainHiRes hiRes(33, 33);
    EGL::CGLETerrainLowRes lowRes(9, 9);
    // Inner strips the root that the writer chose, so the content can sit under the element name
    // and class the map data needs.
    const std::string hiXml = "<TerrainHiRes classname=\"EGL::CGLETerrainHiRes\">" + Inner(hiRes) + "</TerrainHiRes>\n";
    const std::string loXml =
        "<TerrainLowRes classname=\"EGL::CGLETerrainLowRes\">" + Inner(lowRes) + "</TerrainLowRes>\n";
    // Grids that are not whole blocks are enlarged: 30 nodes to 33, 8 cells to 9.
    EGL::CGLETerrainHiRes smallHiRes(30, 30);
    EGL::CGLETerrainLowRes smallLowRes(8, 8);
    const std::string smallXml =
        "<TerrainHiRes classname=\"EGL::CGLETerrainHiRes\">" + Inner(smallHiRes) + "</TerrainHiRes>\n" +
        "<TerrainLowRes classname=\"EGL::CGLETerrainLowRes\">" + Inner(smallLowRes) + "</TerrainLowRes>\n";
    // The size is compared only in cases that load, so the refused ones leave it at 0.
    struct Case {
        const char* name;
        bool terrainFile;
        std::string terrains;
        bool loads;
        bool split = false;
        uint32_t sizeX = 0;
    };
    // The two single-terrain cases do have a terrain file and still fail: one terrain in the map
    // data is not completed from the file. The terrains come as a pair from one source.
    const Case cases[] = {
        {"Both", false, hiXml + loXml, true, false, 33},
        {"BothEnlarged", false, smallXml, true, false, 33},
        {"HiResOnly", true, hiXml, false},
        {"LowResOnly", true, loXml, false},
        {"Neither", false, "", false},
        {"FileOnly", true, "", true, false, 129},
        {"SplitFileOnly", true, "", true, true, 129},
    };
    for (const Case& c : cases) {
        const std::filesystem::path folder = m_dir.Path() / c.name;
        WriteMap(folder, c.terrainFile, c.terrains, c.split);
        Start();
        bool threw = false;
        std::string message;
        // Caught by hand instead of with EXPECT_THROW, since loading and refused cases share the
        // loop and the message is needed afterwards.
        try {
            m_world->LoadMap(folder.string().c_str());
        } catch (const QN::CException& e) {
            threw = true;
            char text[256] = {};
            e.GetMessage(text, sizeof(text));
            message = text;
        }
        EXPECT_EQ(threw, !c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(m_world->GetLandscape()->GetTerrainHiRes().GetSizeX(), c.sizeX) << c.name;
        }
        if (!c.loads) {
            EXPECT_NE(message.find("Unable to load terrain data!"), std::string::npos) << c.name;
        }
        // Also releases a world whose LoadMap threw, so the next case begins with a new one.
        End();
    }
}

TEST_F(WorldFiles, AMapGivenByItsXmlRunsTheLuaBesideIt) {
    std::filesystem::rename(m_map / "MapData.xml", m_map / "Other.xml");
    // Has the same base name as the renamed XML. MapScript.lua stays in the folder, so the map
    // could still run the wrong script.
    std::ofstream(m_map / "Other.lua") << "besideXml = 1\n";
    Start();
    m_world->LoadMap((m_map / "Other.xml").string().c_str());
    EXPECT_EQ(ScriptNumber(m_script, "besideXml"), 1.0);
    // A missing global reads as -1, so MapScript.lua, which sets seconds to 0, did not run.
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), -1.0);
    End();
    std::filesystem::rename(m_map / "Other.xml", m_map / "MapData.xml");
    Start();
    m_world->LoadMap(m_map.string().c_str());
    // Start made a new script state, so the global from the first map is gone. Now seconds is 0,
    // because the folder's script ran but no turn has passed.
    EXPECT_EQ(ScriptNumber(m_script, "besideXml"), -1.0);
    EXPECT_EQ(ScriptNumber(m_script, "seconds"), 0.0);
}

// Hostile map data: each case fails with the file named, frees what it made
// once (the sanitizers check), and a fresh world loads the good map after it.
TEST_F(WorldFiles, AMalformedMapDataFailsNamingTheFile) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    const std::string props = "<MapProps classname=\"EGL::CMapProps\"><NumberOfPlayer>4</NumberOfPlayer></MapProps>\n";
    // The sound document that two cases cut short. Searching from its middle for a position finds
    // one inside an entity, so that cut leaves the entity open.
    const std::string whole = head + props + "<Entities>\n" + EntitiesXml(12) + "</Entities>\n</root>\n";
    const std::string creator = "<Type>PU_Walker</Type><Position><X>1500</X><Y>1500</Y></Position>";
    struct Case {
        const char* name;
        std::string xml;
        bool loads;
        int entities = 0;
        bool xmlError = false;  // logged by the reader with the file and line
    };
    // A reference by number in the entity list fails even when the file defines that object
    // further down. An entity entry of another class is passed over, so only the two real entities
    // count.
    const Case cases[] = {
        {"UnclosedEntity", head + "<Entities><Entity classname=\"EGL::CGLEEntityCreator\">", false, 0, true},
        {"CutBeforeTheRootEnds", whole.substr(0, whole.rfind("</root>")), false, 0, true},
        {"CutInsideAnEntity", whole.substr(0, whole.find("<Position>", whole.size() / 2)), false, 0, true},
        {"EntityByAMissingNumber",
         head + props + "<Entities>\n" + EntitiesXml(3) + "<Entity QNUniqueID=\"00000007\" />\n</Entities>\n</root>\n",
         false},
        {"EntityByANumberOfTheFile",
         head + props + "<Entities>\n<Entity QNUniqueID=\"00000001\" />\n</Entities>\n" +
             "<QNObject classname=\"EGL::CGLEEntityCreator\" QNUniqueID=\"00000001\">" + creator + "</QNObject>\n</root>\n",
         false},
        {"EntityOfAnotherClass",
         head + props + "<Entities>\n<Entity classname=\"EGL::CMapProps\"><NumberOfPlayer>2</NumberOfPlayer></Entity>\n" +
             EntitiesXml(2) + "</Entities>\n</root>\n",
         true, 2},
        // A pointer to a record that is not there is null: the default map properties.
        {"MapPropsByAMissingNumber",
         head + "<MapProps QNUniqueID=\"00000005\" />\n<Entities>\n" + EntitiesXml(2) + "</Entities>\n</root>\n", true,
         2},
    };
    for (const Case& c : cases) {
        const std::filesystem::path folder = m_dir.Path() / c.name;
        WriteMap(folder, true);
        // Replaces just the XML that WriteMap wrote. Terrain and script remain good, so a failure
        // must come from the map data.
        std::ofstream(folder / "MapData.xml", std::ios::binary | std::ios::trunc) << c.xml;
        CLogCapture log;
        Start();
        std::string message;
        try {
            m_world->LoadMap(folder.string().c_str());
        } catch (const QN::CException& e) {
            char text[512] = {};
            e.GetMessage(text, sizeof(text));
            message = text;
        }
        // A loading case must leave the message empty, which also shows that no exception of this
        // type was caught.
        if (c.loads) {
            EXPECT_EQ(message, "") << c.name;
            EXPECT_EQ(m_world->GetEntityManager().GetNumberOfItems(), c.entities) << c.name;
        } else {
            EXPECT_NE(message.find("MapData.xml"), std::string::npos) << c.name << ": " << message;
        }
        End();
        if (c.xmlError) {
            const std::string text = log.Text();
            EXPECT_NE(text.find("XML error in \""), std::string::npos) << c.name << ": " << text;
            // The logged path is expected with a backslash before the file name, whatever
            // separator std::filesystem uses. The case name is the folder's name, which ties the
            // entry to this case.
            EXPECT_NE(text.find(std::string(c.name) + "\\MapData.xml\", line "), std::string::npos) << c.name << ": " << text;
        }
    }
    // Runs in the same process after the failed loads, so state they left behind would show here.
    Start();
    m_world->LoadMap(m_map.string().c_str());
    EXPECT_EQ(m_world->GetEntityManager().GetNumberOfItems(), 36);
}

TEST_F(WorldFiles, AMissingMapDataIsAFileError) {
    Start();
    // The folder was never made. The exact exception type is asked for, so another kind of load
    // error would not pass.
    EXPECT_THROW(m_world->LoadMap((m_dir.Path() / "Absent").string().c_str()), QN::CFileException);
}

}  // namespace

}  // namespace EngineTest
