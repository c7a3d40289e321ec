/*
 * Tests the manager of the computer players: how players and entity records come and go with the
 * entities of the logic, what a turn does for a player, and how all of it is saved and loaded.
 * Buildings get their records simply by being created, while plain units are given theirs by an
 * explicit call. The fixture publishes the categories, then makes the world, then the manager, and
 * takes them down the other way round. A second fixture adds a small fixed game and helpers that
 * change single words of a saved stream.
 */
#include "ai/EntityDynamic.h"
#include "ai/EntityStatic.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The computer-player manager, its players and entity records on a small world.
namespace {

// Open ground inside a closed border. At 100 units to the cell the positions used below stay
// within it, for example x 2800 at cell 28.
const std::vector<std::string> Map = {
    "################################",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "################################",
};

// Copies the contents, so the bytes stay usable after the stream is gone.
std::vector<uint8_t> Bytes(const QN::CMemoryStream& stream) {
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

class ComputerPlayers : public ::testing::Test {
protected:
    // The categories are published before the first type is added, because wall and bridge types
    // carry category ids. The manager comes last and has to exist before any building is created.
    void SetUp() override {
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        GGL::PublishEntityCategoryIDs(m_categories.get());
        m_world = std::make_unique<LogicTest::CAsciiWorld>(Map);
        Manager().Create();
    }
    // The manager goes first, while the entities of its records still exist. The published
    // category pointer is cleared while m_categories still owns the table, which is released only
    // with the fixture.
    void TearDown() override {
        GAI::CManager::FreeInstance();
        m_world.reset();
        GGL::PublishEntityCategoryIDs(nullptr);
    }

    // Fetched anew at each use, because several tests free the instance and go on with a new one.
    // A reference kept across FreeInstance would dangle.
    static GAI::CManager& Manager() { return GAI::CManager::GetInstance(); }

    // Adds a building type under the given name. The name matters, since the kinds are found
    // through type names such as PB_Farm1; a category is added only when one is passed.
    uint32_t BuildingType(const char* name, const GGL::CStaticCategoryID* category = nullptr) {
        auto props = EntitiesTest::TestBuildingProps();
        // The building behaviour is attached by its class id. With it, an entity of this type gets
        // its record as soon as it is created, so Build needs no further call.
        auto behavior = std::make_unique<EGL::CGLEBehaviorProps>();
        behavior->behaviorClass = GGL::CBuildingBehavior::ClassId;
        props->AddBehaviorProps(std::move(behavior));
        if (category)
            props->categories.push_back(category->GetID());
        const uint32_t type = m_world->AddType(name, std::move(props));
        // Has to come after AddType: the name has an id only from then on, and a kind resolved
        // earlier would not know the new type.
        EGL::ResolveStaticIDs();  // the kinds' named types
        return type;
    }
    uint32_t Build(uint32_t type, float x, float y, int player) {
        return m_world->Create(type, {x, y}, player);
    }
    // Searches by the current entity id, which a rename can change, and gives null when there is
    // no match. The manager keeps ownership, so the pointer is good only until the record is
    // removed.
    GAI::CEntityStatic* StaticRecord(uint32_t id) {
        for (const auto& record : Manager().GetStaticRecords()) {
            if (record->GetEntityId() == id)
                return record.get();
        }
        return nullptr;
    }
    void Kill(uint32_t id) {
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        // A failed assertion leaves only this helper. The calling test carries on.
        ASSERT_NE(entity, nullptr);
        entity->Kill(false);
    }

    // Declared before the world and therefore destroyed after it.
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;
};

TEST_F(ComputerPlayers, APlayerIsMadeAtItsFirstBuildingsCellAndReused) {
    const uint32_t farm = BuildingType("PB_Farm1");
    const uint32_t first = Build(farm, 1000.0f, 560.0f, 2);
    // The second building joins the same player and does not move its anchor, as the checks below
    // show.
    Build(farm, 2000.0f, 1000.0f, 2);
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    GAI::CPlayer* player = Manager().FindPlayer(2);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetAnchor().GetPosition().x, 10.0f);
    // The position is rounded to the nearest cell and not cut off: 560 units are 5.6 cells and
    // give 6.
    EXPECT_EQ(player->GetAnchor().GetPosition().y, 6.0f);
    EXPECT_EQ(Manager().GetStaticRecords().size(), 2u);
    EXPECT_EQ(Manager().FindEntityRecord(first), StaticRecord(first));
    EXPECT_EQ(player->GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Statics).size(), 2u);
}

TEST_F(ComputerPlayers, OnlyAKindEightRecordMovesTheAnchor) {
    const uint32_t farm = BuildingType("PB_Farm1");
    const uint32_t pit = BuildingType("XD_StonePit1");
    Build(farm, 1000.0f, 1000.0f, 3);
    Build(farm, 2000.0f, 500.0f, 3);
    GAI::CPlayer* player = Manager().FindPlayer(3);
    ASSERT_NE(player, nullptr);
    // Two farms stand there by now, and the anchor is still at the first one's cell.
    EXPECT_EQ(player->GetAnchor().GetPosition().x, 10.0f);
    Build(pit, 2500.0f, 1200.0f, 3);
    // The pit moves the anchor although the player already had one: 2500 and 1200 units give cell
    // 25, 12.
    EXPECT_EQ(player->GetAnchor().GetPosition().x, 25.0f);
    EXPECT_EQ(player->GetAnchor().GetPosition().y, 12.0f);
}

TEST_F(ComputerPlayers, WallsAndBridgesGetNoRecord) {
    const uint32_t wall = Build(BuildingType("PB_WallA", &GGL::CategoryWall), 1000.0f, 1000.0f, 1);
    const uint32_t bridge = Build(BuildingType("PB_BridgeA", &GGL::CategoryBridge), 2000.0f, 1000.0f, 1);
    const uint32_t farm = Build(BuildingType("PB_Farm1"), 2000.0f, 500.0f, 1);
    EXPECT_EQ(Manager().FindEntityRecord(wall), nullptr);
    EXPECT_EQ(Manager().FindEntityRecord(bridge), nullptr);
    EXPECT_NE(Manager().FindEntityRecord(farm), nullptr);
    // Only the farm is counted. The wall and the bridge left no entry that a search by id would
    // merely fail to show.
    EXPECT_EQ(Manager().GetStaticRecords().size(), 1u);
}

TEST_F(ComputerPlayers, ARenamedRecordNoLongerAnswersToItsOldIdAndGoesWithItsEntity) {
    const uint32_t type = BuildingType("PB_Farm1");
    const uint32_t old = Build(type, 1000.0f, 1000.0f, 1);
    const uint32_t replacement = Build(type, 2000.0f, 1000.0f, 1);
    GAI::CEntity* record = Manager().FindEntityRecord(old);
    // The record of the old entity takes over the new id. The replacement already had a record of
    // its own from Build, so two records carry the same id from here on.
    GGL::PostEntityCreatedEvent(old, replacement);  // what an upgrade posts
    EXPECT_EQ(Manager().FindEntityRecord(old), nullptr);
    EXPECT_EQ(record->GetEntityId(), replacement);
    // The initial id survives the rename and is what still tells the two records apart.
    EXPECT_EQ(record->GetInitialEntityId(), old);
    // The old entity's death removes its own record, not the replacement's.
    Kill(old);
    // The current ids are equal, so the death has to be matched on the initial id. The record that
    // began with the old id goes, and the one left began with the replacement's.
    EXPECT_EQ(Manager().GetStaticRecords().size(), 1u);
    EXPECT_NE(Manager().FindEntityRecord(replacement), nullptr);
    EXPECT_EQ(Manager().GetStaticRecords()[0]->GetInitialEntityId(), replacement);
}

TEST_F(ComputerPlayers, EveryKindCounterReturnsAfterItsBuildingGoesPlayerZeroIncluded) {
    const char* names[] = {"PB_Barracks1", "PB_Stable1", "PB_Archery1", "PB_Foundry1", "PB_Farm1",
                           "PB_Residence1", "PB_Tower1", "PB_VillageCenter1", "PB_ClayMine1", "PB_Other"};
    std::vector<uint32_t> types;
    for (const char* name : names)
        types.push_back(BuildingType(name));
    for (int player : {0, 1}) {
        // This barracks is built before the counters are noted and is never killed. It makes the
        // player, and it is why the barracks list holds 2 entries during the test and 1 at the
        // end.
        Build(types[0], 500.0f, 500.0f, player);  // keeps the player in being
        GAI::CPlayer* ai = Manager().FindPlayer(static_cast<uint32_t>(player));
        ASSERT_NE(ai, nullptr);
        std::vector<uint32_t> before;
        // Forty covers more than the kinds in use. Comparing them all also catches a counter that
        // was raised under one kind and lowered under another.
        for (int32_t kind = 0; kind < 40; ++kind)
            before.push_back(ai->GetKindCount().Get(kind));
        std::vector<uint32_t> built;
        for (size_t i = 0; i < types.size(); ++i)
            built.push_back(Build(types[i], 1000.0f + 200.0f * static_cast<float>(i), 1000.0f, player));
        // Kind 13 is the barracks kind. Only player 1 is checked for the rise itself; for player 0
        // the test asks that the counters come back to where they were.
        if (player == 1) {
            EXPECT_EQ(ai->GetKindCount().Get(13), before[13] + 1);
        }
        EXPECT_EQ(ai->GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Barracks).size(), 2u);
        for (uint32_t id : built)
            Kill(id);
        for (int32_t kind = 0; kind < 40; ++kind)
            EXPECT_EQ(ai->GetKindCount().Get(kind), before[kind]) << "player " << player << " kind " << kind;
        EXPECT_EQ(ai->GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Barracks).size(), 1u);
    }
}

TEST_F(ComputerPlayers, TheRefresherAddsItsAmountBelowTheTargetOnlyForAnEnabledPlayer) {
    const uint32_t farm = BuildingType("PB_Farm1");
    // One farm each is enough to make players 0, 1 and 2.
    for (int player : {0, 1, 2})
        Build(farm, 1000.0f + 500.0f * static_cast<float>(player), 1000.0f, player);
    struct SCase {
        uint32_t player;
        bool enabled;
        int32_t target;
        float expected;
    };
    // The amount starts at 480 and the refresh adds 50. For player 1 that is below the target of
    // 500, so the whole amount is added and the result is 530, not cut back to 500. The expected
    // value of player 0 is not read.
    const SCase cases[] = {
        {1, true, 500, 530.0f},   // below the target: one refresh, beyond the target
        {2, true, -1, 480.0f},    // target off
        {0, true, 500, 0.0f},     // player 0 is never steered (and has no status)
    };
    for (const SCase& c : cases) {
        GAI::CPlayer* player = Manager().FindPlayer(c.player);
        ASSERT_NE(player, nullptr);
        player->SetAiEnabled(c.enabled);
        player->GetResources().SetTarget(0, c.target);
        player->GetResources().SetRefreshAmount(0, 50);
        GAI::CPlayerComponentResources::SetAmount(c.player, 0, 480);
        // The anchor has to lie on open ground, because its sector is compared with 0 further
        // down.
        player->SetAnchor({5.0f, 12.0f});  // open ground
    }
    // One turn gives a single refresh. At 530 the target is passed, so later turns would add
    // nothing.
    m_world->Ticks(1);
    for (const SCase& c : cases) {
        if (c.player == 0)
            continue;
        EXPECT_EQ(m_world->Player(static_cast<int>(c.player)).resources.GetAmount(1, true), c.expected)
            << "player " << c.player;
    }
    // Only a steered player looks at the land under its anchor.
    EXPECT_NE(Manager().FindPlayer(1)->GetAnchorSector(), 0u);
    // Player 0 was enabled too, so its sector of 0 shows that the flag alone does not make it a
    // steered player.
    EXPECT_EQ(Manager().FindPlayer(0)->GetAnchorSector(), 0u);
    // A player the scripts never enabled keeps its goods.
    Manager().FindPlayer(2)->SetAiEnabled(false);
    // The target is above the 480 in stock, so over the 40 turns only the cleared flag keeps the
    // amount from growing.
    Manager().FindPlayer(2)->GetResources().SetTarget(0, 500);
    m_world->Ticks(40);
    EXPECT_EQ(m_world->Player(2).resources.GetAmount(1, true), 480.0f);
}

TEST_F(ComputerPlayers, BalanceComparesTroops) {
    // The players are made directly and own no entities, so their troop counts are just what the
    // test sets.
    const GAI::CPlayer::SCreation a{5, {}}, b{6, {}}, c{7, {}};
    GAI::CPlayer* strong = Manager().CreatePlayer(a);
    GAI::CPlayer* weak = Manager().CreatePlayer(b);
    GAI::CPlayer* none = Manager().CreatePlayer(c);
    strong->GetStrength().SetTroopCount(10.0f);
    weak->GetStrength().SetTroopCount(5.0f);
    // The difference is divided by the larger count: (10 - 5) / 10 = 0.5, and -0.5 seen from the
    // other side.
    EXPECT_FLOAT_EQ(strong->GetBalance(*weak), 0.5f);
    EXPECT_FLOAT_EQ(weak->GetBalance(*strong), -0.5f);
    // A player without troops gets 0 even against 10, where the same division would give -1. This
    // also covers 0 against 0, which must not divide by zero.
    EXPECT_EQ(none->GetBalance(*strong), 0.0f);
    EXPECT_EQ(none->GetBalance(*none), 0.0f);
}

TEST_F(ComputerPlayers, AiFlagReachesTheAttraction) {
    Build(BuildingType("PB_Farm1"), 1000.0f, 1000.0f, 4);
    GAI::CPlayer* player = Manager().FindPlayer(4);
    player->SetAiEnabled(true);
    EXPECT_TRUE(player->IsAiEnabled());
    player->SetAiEnabled(false);
    EXPECT_FALSE(player->IsAiEnabled());
}

TEST_F(ComputerPlayers, UnitsGetDynamicRecordsThatFollowTheirCellEachTurn) {
    const uint32_t unitType = m_world->UnitType(0, 0.0f);
    const uint32_t unit = m_world->Create(unitType, {1230.0f, 870.0f}, 2);
    // Units without a serf or leader behaviour are made known the way the behaviours do.
    GAI::CEntityDynamic* record = Manager().CreateDynamicEntityRecord(unit, 2);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->IsSerf());
    EXPECT_EQ(Manager().FindDynamicEntityRecord(unit), record);
    // A unit that is no serf is entered in the Leaders list, even if it leads nobody.
    EXPECT_EQ(Manager().FindPlayer(2)->GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Leaders).size(), 1u);
    // The record is gone after this call and its pointer must not be used again. Its entry in the
    // player's list has to go with it.
    Manager().RemoveEntityRecord(record);
    EXPECT_EQ(Manager().FindEntityRecord(unit), nullptr);
    EXPECT_TRUE(Manager().FindPlayer(2)->GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Leaders).empty());
    // The call accepts a player as well, so it must look for the object among the records before
    // it removes anything. The player stays, although its last record is gone.
    Manager().RemoveEntityRecord(Manager().FindPlayer(2));  // not a record: ignored
    EXPECT_EQ(Manager().GetPlayers().size(), 1u);
}

TEST_F(ComputerPlayers, EndingAGameWithRecordsAliveIsCleanAndAFreshManagerStartsEmpty) {
    Build(BuildingType("PB_Farm1"), 1000.0f, 1000.0f, 1);
    const uint32_t unit = m_world->Create(m_world->UnitType(0, 0.0f), {2000.0f, 1000.0f}, 1);
    Manager().CreateDynamicEntityRecord(unit, 1);
    // The game ends while a static and a dynamic record still exist, and the lists must be gone
    // afterwards.
    Manager().Destroy();
    EXPECT_FALSE(Manager().HasLists());
    // The next Manager() call makes a new instance. Create has not run on it, so it has no lists,
    // and the lookups must cope with that.
    GAI::CManager::FreeInstance();
    EXPECT_FALSE(Manager().HasLists());
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_EQ(Manager().FindPlayer(1), nullptr);
    // Entities that outlive the game no longer reach a manager.
    Kill(unit);
}

// Starts from a saved game that has something of each sort: two players, two static records and
// one dynamic record.
class ComputerPlayersFile : public ComputerPlayers {
protected:
    void SetUp() override {
        ComputerPlayers::SetUp();
        const uint32_t farm = BuildingType("PB_Farm1");
        Build(farm, 1000.0f, 1000.0f, 1);
        Build(farm, 2000.0f, 1000.0f, 2);
        m_unit = m_world->Create(m_world->UnitType(0, 0.0f), {1500.0f, 500.0f}, 1);
        Manager().CreateDynamicEntityRecord(m_unit, 1);
        // Values set on purpose, so that a load which skips them leaves a visible difference.
        Manager().FindPlayer(1)->GetResources().SetTarget(3, 77);
        Manager().FindPlayer(1)->GetRebuild().SetDelay(2.0f, 5.0f);
        m_world->Ticks(3);
    }
    std::vector<uint8_t> Saved() {
        QN::CMemoryStream stream;
        Manager().Save(stream);
        return Bytes(stream);
    }
    // The load's error message; empty when it loaded.
    std::string LoadError(const std::vector<uint8_t>& bytes) {
        QN::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing leaves the position at the end, so without this the load would find nothing to
        // read.
        stream.SetPosition(0);
        try {
            Manager().Load(stream);
        } catch (const QN::CException& e) {
            char message[512] = {};
            e.GetMessage(message, sizeof message);
            // An empty string means success to the callers, so an exception without a message is
            // given a text of its own.
            return message[0] ? message : "failed";
        }
        return "";
    }
    // Copied with memcpy because a word may start at an odd offset. The caller has to make sure
    // that four bytes are left.
    static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    static void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    // The offset of the first occurrence of the word at or after `from`.
    static size_t Find(const std::vector<uint8_t>& bytes, uint32_t word, size_t from = 0) {
        // Goes forward byte by byte, as a tag need not be aligned. Adding 4 on the left side keeps
        // the test right for streams shorter than a word, where size() - 4 would wrap round.
        for (size_t at = from; at + 4 <= bytes.size(); ++at) {
            if (Word(bytes, at) == word)
                return at;
        }
        return std::string::npos;
    }

    uint32_t m_unit = 0;
};

TEST_F(ComputerPlayersFile, SaveLoadSaveGivesTheSameBytesAndBlockLengthsMatch) {
    const std::vector<uint8_t> first = Saved();
    // The load goes into the running game with its records in place, and saving again must not
    // change a byte.
    ASSERT_EQ(LoadError(first), "");
    EXPECT_EQ(Saved(), first);
    EXPECT_EQ(Word(first, 0), 0x191A370Du);
    // The second word counts the bytes after the first two words, hence the size less 8.
    EXPECT_EQ(Word(first, 4), first.size() - 8);
    // Each manager block: its length reaches its end marker.
    for (uint32_t id : {0x3B01AB4Eu, 0x95B1D14Eu, 0x736B914Eu, 0xB5D5D51Eu}) {
        const size_t at = Find(first, id);
        ASSERT_NE(at, std::string::npos);
        const uint32_t length = Word(first, at + 4);
        // A block is its id, its length and then the body, which ends with the inverted id. The
        // length includes that marker: a block at 100 with length 20 has its marker at 100 + 8 +
        // 20 - 4 = 124.
        EXPECT_EQ(Word(first, at + 8 + length - 4), ~id) << std::hex << id;
    }
}

TEST_F(ComputerPlayersFile, LoadingIntoAFreshGameRestoresThePlayers) {
    const std::vector<uint8_t> saved = Saved();
    // The world and its entities stay while players and records are dropped, so the players
    // checked below can only come from the file.
    GAI::CManager::FreeInstance();
    Manager().Create();
    ASSERT_EQ(LoadError(saved), "");
    ASSERT_EQ(Manager().GetPlayers().size(), 2u);
    EXPECT_EQ(Manager().FindPlayer(1)->GetResources().GetTarget(3), 77);
    EXPECT_EQ(Manager().FindPlayer(1)->GetAnchor().GetPosition().x, 10.0f);
}

// Loading makes the records again in the order the entities are read, which
// need not be the order they were made in: the lists are updated in their
// order, so the load puts them back into the saved order.
TEST_F(ComputerPlayersFile, LoadingKeepsTheSavedOrderOfPlayersAndRecords) {
    const uint32_t second = m_world->Create(m_world->UnitType(0, 0.0f), {2500.0f, 500.0f}, 2);
    Manager().CreateDynamicEntityRecord(second, 2);
    // A generic lambda, since the static and the dynamic list hold different record classes.
    const auto ids = [](const auto& records) {
        std::vector<uint32_t> out;
        for (const auto& record : records)
            out.push_back(record->GetEntityId());
        return out;
    };
    const std::vector<uint32_t> statics = ids(Manager().GetStaticRecords());
    const std::vector<uint32_t> dynamics = ids(Manager().GetDynamicRecords());
    // Two entries in each list are the least that can show a changed order.
    ASSERT_EQ(statics.size(), 2u);
    ASSERT_EQ(dynamics, (std::vector<uint32_t>{m_unit, second}));
    const std::vector<uint8_t> saved = Saved();

    GAI::CManager::FreeInstance();
    Manager().Create();
    // Player 2's records first, each list the other way round.
    Manager().CreateDynamicEntityRecord(second, 2);
    // The calls run against the saved order in both lists, and player 2 is made before player 1.
    Manager().CreateDynamicEntityRecord(m_unit, 1);
    Manager().CreateStaticEntityRecord(statics[1], 2);
    Manager().CreateStaticEntityRecord(statics[0], 1);
    // Confirms that the starting order really is reversed. Otherwise the checks after the load
    // would pass without any sorting.
    ASSERT_EQ(Manager().GetPlayers().front()->GetPlayerId(), 2u);
    ASSERT_EQ(LoadError(saved), "");
    ASSERT_EQ(Manager().GetPlayers().size(), 2u);
    EXPECT_EQ(Manager().GetPlayers()[0]->GetPlayerId(), 1u);
    EXPECT_EQ(Manager().GetPlayers()[1]->GetPlayerId(), 2u);
    EXPECT_EQ(ids(Manager().GetStaticRecords()), statics);
    EXPECT_EQ(ids(Manager().GetDynamicRecords()), dynamics);
    // Equal bytes also cover the order of whatever the lists above do not show.
    EXPECT_EQ(Saved(), saved);
}

TEST_F(ComputerPlayersFile, DamagedFilesFailWithAMessage) {
    const std::vector<uint8_t> good = Saved();
    std::vector<uint8_t> version = good;
    // Offset 16 is 8 for the stream header plus 8 for the block's id and length, which puts the
    // version in the third word of a block.
    SetWord(version, 16, 2);  // "GAIMain" header after the 8-byte stream header
    EXPECT_NE(LoadError(version).find("Invalid version (block name: GAIMain, stream:"), std::string::npos);

    std::vector<uint8_t> player = good;
    // Offset 36 passes the stream header, two block headers of 12 bytes each and one more word.
    SetWord(player, 8 + 12 + 12 + 4, 9);  // the first player id
    EXPECT_NE(LoadError(player).find("player id 9"), std::string::npos);

    // Every case starts from a new copy of the good bytes, so each load meets one fault only.
    std::vector<uint8_t> army = good;
    const size_t armyTag = Find(army, 0x52AFE4DEu);
    ASSERT_NE(armyTag, std::string::npos);
    // The index comes right after the tag's 12-byte header. The load has to check it before using
    // it to pick an army.
    SetWord(army, armyTag + 12, 12);
    EXPECT_NE(LoadError(army).find("army index 12"), std::string::npos);

    std::vector<uint8_t> nan = good;
    // The value written below, 0x7FC00000, is a float that is not a number. It would slip through
    // a plain range check, since every ordered comparison with it is false.
    const size_t deployment = Find(nan, 0x30A3E16Eu);
    ASSERT_NE(deployment, std::string::npos);
    // The anchor's first vector block: its x after the vector's own header.
    SetWord(nan, deployment + 12 + 12, 0x7FC00000u);
    EXPECT_NE(LoadError(nan).find("finite"), std::string::npos);

    // Where the load stops depends on the length of the file, so only some message is asked for
    // and not its text.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    EXPECT_NE(LoadError(cut), "");

    EXPECT_NE(LoadError({}), "");
}

TEST_F(ComputerPlayersFile, ASavedEntityWithoutARecordIsSkipped) {
    const std::vector<uint8_t> saved = Saved();
    // The entity itself still lives, but its record is gone. The load must step over the saved
    // data, succeed, and not make the record again.
    Manager().RemoveEntityRecord(Manager().FindDynamicEntityRecord(m_unit));
    EXPECT_EQ(LoadError(saved), "");
    EXPECT_EQ(Manager().FindEntityRecord(m_unit), nullptr);
}

TEST_F(ComputerPlayersFile, FilesInFoldersFailVisibly) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qn_ai_manager_test";
    // The folder's name is fixed, so leftovers of an earlier run that broke off are cleared first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Manager().Save(folder.string().c_str());
    // The caller names only the folder; the file name ai.bin is added by the save.
    EXPECT_TRUE(std::filesystem::exists(folder / "ai.bin"));
    EXPECT_NO_THROW(Manager().Load(folder.string().c_str()));
    // This path is never created. Loading from it and saving to it both throw, so a save does not
    // make the folder by itself.
    const std::string missing = (folder / "missing").string();
    EXPECT_THROW(Manager().Load(missing.c_str()), QN::CFileException);
    EXPECT_THROW(Manager().Save(missing.c_str()), QN::CFileException);
    std::filesystem::remove_all(folder);
}

}  // namespace
