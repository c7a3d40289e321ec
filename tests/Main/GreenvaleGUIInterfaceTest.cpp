/*
 * Puts a large table of GUI queries to a running Greenvale game and checks that asking leaves no
 * trace in it. The test plays 60 turns, saves, and builds one sample of arguments for each id from
 * SampleIds. Each table entry is then called with all the samples, after which the checksum, the
 * random seed and a new save are compared with those taken before. Finally the game plays on for
 * 60 turns, and a second game without the queries has to give the same checksums. All samples come
 * from one generator with a fixed seed, so a failure can be repeated.
 */
#include "GreenvaleGame.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/CGLGUIInterface.h"
#include "logic/interfaces/GLOPEInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using QNTest::GreenvaleGame;

using SavedFiles = std::map<std::string, std::string>;

// Maps each file's path, relative to the folder, to its whole content. Relative keys let saves in
// two different folders be compared name by name.
SavedFiles ReadFolder(const std::filesystem::path& folder) {
    SavedFiles files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Folders themselves are not recorded, so an empty subfolder makes no difference to a
        // comparison.
        if (!entry.is_regular_file())
            continue;
        // Binary mode keeps the bytes as they are; text mode on Windows would turn CR LF into LF
        // and could hide a difference.
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Ids of the world's entities, then ids that name nothing.
std::vector<uint32_t> SampleIds(std::mt19937& random) {
    // Fixed edge values come first: zero, one, the largest unsigned and signed 32-bit numbers, and
    // the two numbers on either side of the 16-bit limit.
    std::vector<uint32_t> ids{0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 65535u, 65536u};
    EGL::CGLEEntityManager* store = EGL::GetEntityManager();
    // Slots are counted from 1 and the highest used one is included. With no entity manager the
    // loop ends at once and only the other ids are returned.
    for (int32_t slot = 1; store && slot <= store->GetHighestUsedSlot(); ++slot) {
        // A slot inside the used range can be empty, so the item is checked before its id is read.
        if (const EGL::CGLEEntity* entity = store->GetSlot(slot).item)
            ids.push_back(entity->GetID());
    }
    for (int i = 0; i < 40; ++i)
        ids.push_back(static_cast<uint32_t>(random()));
    return ids;
}

// Picks 0 to 5 return one of the six special values and picks 6 and 7 a position in the range
// below, so about three of four coordinates are extreme. Pick 4, for example, gives NaN and pick 5
// infinity.
float SamplePosition(std::mt19937& random) {
    static const float special[] = {0.0f, -100.0f, 1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity()};
    const uint32_t pick = random() % 8;
    if (pick < 6)
        return special[pick];
    // The range starts below zero, so ordinary looking numbers can have a negative coordinate too.
    return std::uniform_real_distribution<float>(-500.0f, 7000.0f)(random);
}

// One sample of the arguments.
struct SSample {
    // The entity that most queries ask about; it is also written into the info records before they
    // are filled.
    uint32_t id = 0;
    // A second entity, handed as the first argument to GetSnipeTarget, GetShurikenTarget,
    // CanSerfExtractAt and CanSerfWorkOn.
    uint32_t other = 0;
    // Runs from -2 to 9 in the test, so negative player numbers are asked for as well.
    int32_t player = 0;
    float x = 0.0f;
    float y = 0.0f;
    // One number serves as entity type, category, technology or task list, as the query needs.
    // CanSerfExtractAt reduces it to 0 to 19, so 47 becomes 7.
    uint32_t type = 0;
};

// One row of the table below: the name appears in failure messages, and the call drops the query's
// result because only its effect on the game is tested. `call` is a plain function pointer, so a
// row's lambda can capture nothing and must take all it needs from `gui` and the sample.
struct SOperation {
    const char* name;
    void (*call)(GGL::IGLGUIInterface& gui, const SSample& s);
};

// Every operation of the interface (ToggleDebugMode twice, so that the flag ends as it was).
const SOperation Operations[] = {
    {"CanPlaceEntityType", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanPlaceEntityType(s.type, s.x, s.y, 0.0f); }},
    {"IsEntityTypeBlocked", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsEntityTypeBlocked(s.type, s.x, s.y, 1.5f); }},
    {"HasBuildOnTypes", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.HasBuildOnTypes(s.type); }},
    {"FindBuildingPosition", [](GGL::IGLGUIInterface& gui, const SSample& s) { float outX = 1.0f; float outY = 2.0f; gui.FindBuildingPosition(s.type, s.x, s.y, outX, outY, -1.0f); gui.FindBuildingPosition(s.type, s.x, s.y, outX, outY, 500.0f); }},
    {"IsBuildOnEntity", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsBuildOnEntity(s.type, s.id); }},
    {"CanPlayerPlaceBuilding", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanPlayerPlaceBuilding(s.player, s.type, s.x, s.y, 0.0f); }},
    {"GetTypeOfBuildingUpgradeCategory", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetTypeOfBuildingUpgradeCategory(s.player, s.type); }},
    {"IsWallType", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsWallType(s.type); }},
    {"IsPositionInWorld", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsPositionInWorld(s.x, s.y); }},
    {"IsPositionBlocked", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsPositionBlocked(s.x, s.y); }},
    {"GetResourceTypeOfEntity", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetResourceTypeOfEntity(s.id); }},
    {"GetMerchantInfo", [](GGL::IGLGUIInterface& gui, const SSample& s) { GGL::SGUIMerchantInfo merchant; merchant.buildingId = s.id; gui.GetMerchantInfo(merchant); }},
    {"GetResourceInfo", [](GGL::IGLGUIInterface& gui, const SSample& s) { GGL::SGUIResourceInfo resource; resource.entityId = s.id; gui.GetResourceInfo(resource); }},
    {"GetMotivationInfo", [](GGL::IGLGUIInterface& gui, const SSample& s) { GGL::SGUIMotivationInfo motivation; motivation.entityId = s.id; gui.GetMotivationInfo(motivation); }},
    {"GetRefinerInfo", [](GGL::IGLGUIInterface& gui, const SSample& s) { GGL::SGUIRefinerInfo refiner; refiner.entityId = s.id; gui.GetRefinerInfo(refiner); }},
    {"GetEntityInfo", [](GGL::IGLGUIInterface& gui, const SSample& s) { GGL::SGUIEntityInfo info; info.entityId = s.id; gui.GetEntityInfo(s.player, info); }},
    {"GetWorkersOfWorkplace", [](GGL::IGLGUIInterface& gui, const SSample& s) { std::vector<uint32_t> ids; gui.GetWorkersOfWorkplace(s.id, ids); }},
    {"GetWorkersOfResidence", [](GGL::IGLGUIInterface& gui, const SSample& s) { std::vector<uint32_t> ids; gui.GetWorkersOfResidence(s.id, ids); }},
    {"GetWorkersOfFarm", [](GGL::IGLGUIInterface& gui, const SSample& s) { std::vector<uint32_t> ids; gui.GetWorkersOfFarm(s.id, ids); }},
    {"GetEntityType", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetEntityType(s.id); }},
    {"GetResourceAmount", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetResourceAmount(s.id); }},
    {"IsEntityOfPlayer", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsEntityOfPlayer(s.id, s.player); }},
    {"IsWorker", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsWorker(s.id); }},
    {"IsDorvain", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsDorvain(s.id); }},
    {"IsSoldier", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsSoldier(s.id); }},
    {"GetBuildingBase", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetBuildingBase(s.id); }},
    {"GetLeaderOfSoldier", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetLeaderOfSoldier(s.id); }},
    {"IsLeader", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsLeader(s.id); }},
    {"IsHero", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsHero(s.id); }},
    {"HasScriptInformation", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.HasScriptInformation(s.id); }},
    {"IsSerf", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsSerf(s.id); }},
    {"IsEntityInCategory", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsEntityInCategory(s.id, s.type); }},
    {"IsBuilding", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsBuilding(s.id); }},
    {"IsConstructionSite", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsConstructionSite(s.id); }},
    {"CanBuildingBeSold", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanBuildingBeSold(s.id, s.player); }},
    {"CanBuildingBeUpgraded", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanBuildingBeUpgraded(s.id, s.player); }},
    {"IsConvertibleBy", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsConvertibleBy(s.id, s.player); }},
    {"IsAnimal", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsAnimal(s.id); }},
    {"IsMerchantOpenFor", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsMerchantOpenFor(s.id, s.player); }},
    {"GetMerchantBuilding", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetMerchantBuilding(s.id); }},
    {"GetAttackTarget", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetAttackTarget(s.id, s.player); }},
    {"GetSnipeTarget", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetSnipeTarget(s.other, s.id, s.player); }},
    {"GetShurikenTarget", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetShurikenTarget(s.other, s.id, s.player); }},
    {"IsEntityAliveAndNotHostile", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsEntityAliveAndNotHostile(s.id, s.player); }},
    {"GetHealth", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetHealth(s.id); }},
    {"GetMaxHealth", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetMaxHealth(s.id); }},
    {"GetPlayer", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetPlayer(s.id); }},
    {"GetBuildingOfEntity", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetBuildingOfEntity(s.id); }},
    {"FindEntityOfUpgradeCategoryAt", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.FindEntityOfUpgradeCategoryAt(s.x, s.y, s.type, s.player); }},
    {"CanSerfExtractAt", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanSerfExtractAt(s.other, static_cast<int32_t>(s.type % 20), s.x, s.y); }},
    {"CanSerfWorkOn", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanSerfWorkOn(s.other, s.id); }},
    {"GetEntity", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetEntity(s.id); }},
    {"IsBarracksOfPlayer", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsBarracksOfPlayer(s.id, s.player); }},
    {"GetBuildingDamageClass", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetBuildingDamageClass(s.id); }},
    {"SnapToGrid", [](GGL::IGLGUIInterface& gui, const SSample& s) { float outX = 1.0f; float outY = 2.0f; gui.SnapToGrid(s.x, s.y, outX, outY); }},
    {"GetSoldiersOfLeader", [](GGL::IGLGUIInterface& gui, const SSample& s) { std::vector<uint32_t> ids; gui.GetSoldiersOfLeader(s.id, ids); }},
    {"ToggleDebugMode", [](GGL::IGLGUIInterface& gui, const SSample&) { gui.ToggleDebugMode(); gui.ToggleDebugMode(); }},
    {"IsDebugMode", [](GGL::IGLGUIInterface& gui, const SSample&) { gui.IsDebugMode(); }},
    {"IsBuildingType", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsBuildingType(s.type); }},
    {"GetPlayerTributes", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetPlayerTributes(s.player); }},
    {"GetPlayerQuests", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetPlayerQuests(s.player); }},
    {"GetPlayerDiplomacy", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetPlayerDiplomacy(s.player); }},
    {"GetPlayerStatus", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetPlayerStatus(s.player); }},
    {"GetResourceTypeOfEntity2", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetResourceTypeOfEntity2(s.id); }},
    {"IsSnowWeather", [](GGL::IGLGUIInterface& gui, const SSample&) { gui.IsSnowWeather(); }},
    {"GetSyncChecksum", [](GGL::IGLGUIInterface& gui, const SSample&) { gui.GetSyncChecksum(); }},
    {"IsFreePlacementBuildingType", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsFreePlacementBuildingType(s.type); }},
    {"GetSector", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetSector(s.id); }},
    {"GetSectorAt", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetSectorAt({s.x, s.y}); }},
    {"CanBuildingWork", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanBuildingWork(s.id, s.player); }},
    {"IsTechnologyUsedForStatistics", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsTechnologyUsedForStatistics(s.type); }},
    {"GetFreePositionNear", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetFreePositionNear({s.x, s.y}, s.id); }},
    {"IsPositionExplored", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsPositionExplored(s.player, {s.x, s.y}); }},
    {"GetTaskListID", [](GGL::IGLGUIInterface& gui, const SSample&) { gui.GetTaskListID("TL_SERF_IDLE"); }},
    {"GetTaskListName", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.GetTaskListName(s.type); }},
    {"IsThief", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsThief(s.id); }},
    {"DoesThiefCarryGoods", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.DoesThiefCarryGoods(s.id); }},
    {"CanGoodsBeStolenFrom", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanGoodsBeStolenFrom(s.id); }},
    {"CanSecureStolenGoodsAt", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.CanSecureStolenGoodsAt(s.id); }},
    {"IsBridge", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsBridge(s.id); }},
    {"IsBridgeFreeOfKegs", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsBridgeFreeOfKegs(s.id); }},
    {"IsArmedKeg", [](GGL::IGLGUIInterface& gui, const SSample& s) { gui.IsArmedKeg(s.id); }},
};

// Advances the game and returns the checksum after each turn, so entry 0 belongs to the first turn
// played here and not to turn 0 of the game.
std::vector<uint32_t> RunTurns(GGL::CGLGameLogic& logic, int turns) {
    std::vector<uint32_t> checksums;
    for (int turn = 0; turn < turns; ++turn) {
        logic.Tick();
        uint32_t checksum = 0;
        logic.GetSyncChecksum(&checksum);
        checksums.push_back(checksum);
    }
    return checksums;
}

// Every operation with the world's entities and with ids, players, types and
// positions that name nothing leaves the checksum, the random seed and every
// saved byte as they were, and the game goes on as it would have without them.
TEST_F(GreenvaleGame, GuiInterfaceChangesNothingInARunningWorld) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    // Lets the world get going before it is asked. The second game below must play the same 60
    // turns to reach the same point.
    RunTurns(*m_logic, 60);
    const std::filesystem::path before = m_dir.Path() / "Before";
    std::filesystem::create_directories(before);
    ASSERT_TRUE(SaveGame(before.string().c_str()));
    const SavedFiles saved = ReadFolder(before);
    // The comparison further down walks over these files, so an empty save would leave it nothing
    // to compare.
    ASSERT_FALSE(saved.empty());
    uint32_t checksum = 0;
    m_logic->GetSyncChecksum(&checksum);
    // Compared on its own because a query that drew a random number would change what the game
    // draws afterwards.
    const uint32_t seed = m_logic->GetEngine().GetRandomSeed();

    GGL::CGLGUIInterface* gui = m_logic->GetGUIInterface();
    ASSERT_NE(gui, nullptr);
    // Kept for the check after the loop, as ToggleDebugMode is among the operations called.
    const bool debugMode = gui->IsDebugMode();
    // SampleIds and the loop below draw from this one generator in turn. One draw more or less in
    // either changes all the samples after it.
    std::mt19937 random(1234);
    const std::vector<uint32_t> ids = SampleIds(random);
    // 6 fixed and 40 random ids make 46, so more than 60 means that at least 15 ids came from
    // entities in the world.
    ASSERT_GT(ids.size(), 60u);
    std::vector<SSample> samples;
    for (size_t i = 0; i < ids.size(); ++i) {
        SSample sample;
        sample.id = ids[i];
        // Drawn from the same list, so it can name a real entity, name nothing, or be the same as
        // `id`.
        sample.other = ids[random() % ids.size()];
        // The remainder 0 to 11 becomes a player from -2 to 9. The cast comes before the
        // subtraction, so that 0 gives -2 and not a huge unsigned number.
        sample.player = static_cast<int32_t>(random() % 12) - 2;
        sample.x = SamplePosition(random);
        sample.y = SamplePosition(random);
        // Samples 0, 3, 6 and so on take an arbitrary 32-bit number; the others stay within 0 to
        // 119, where real types are more likely to be hit.
        sample.type = i % 3 == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(random() % 120);
        samples.push_back(sample);
    }
    int round = 0;
    // The state is checked after each operation and not once at the end, so a failure names the
    // operation that caused it.
    for (const SOperation& operation : Operations) {
        for (const SSample& sample : samples)
            operation.call(*gui, sample);
        uint32_t checksumAfter = 0;
        m_logic->GetSyncChecksum(&checksumAfter);
        EXPECT_EQ(checksumAfter, checksum) << operation.name;
        EXPECT_EQ(m_logic->GetEngine().GetRandomSeed(), seed) << operation.name;
        // Each operation saves into a new folder, After0, After1 and so on, so no file of an
        // earlier save can be taken for one of this save.
        const std::filesystem::path after = m_dir.Path() / ("After" + std::to_string(round++));
        std::filesystem::create_directories(after);
        ASSERT_TRUE(SaveGame(after.string().c_str()));
        const SavedFiles savedAfter = ReadFolder(after);
        // Equal counts, together with each old name being found below, mean that both saves have
        // exactly the same file names. An added file fails here and a renamed one in the loop.
        ASSERT_EQ(saved.size(), savedAfter.size()) << operation.name;
        for (const auto& [name, bytes] : saved) {
            ASSERT_EQ(savedAfter.count(name), 1u) << name;
            // Compared inside EXPECT_TRUE so that a failure prints the operation and the file name
            // instead of the binary content of both files. The count check above makes sure that
            // `at` finds the name.
            EXPECT_TRUE(savedAfter.at(name) == bytes) << operation.name << " changed " << name;
        }
        // The folder goes as soon as it is compared; otherwise a full save for each operation
        // would pile up on the disk.
        std::filesystem::remove_all(after);
    }
    EXPECT_EQ(gui->IsDebugMode(), debugMode);
    // The 60 turns after the queries. A change that neither the checksum nor the save shows could
    // still alter how the game goes on, and would come out here.
    const std::vector<uint32_t> asked = RunTurns(*m_logic, 60);
    // The first game has to be left before Start makes a second one in the same fixture members.
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    RunTurns(*m_logic, 60);
    // The first 60 turns repeat the warm-up, so these are the 60 turns that `asked` holds, played
    // without a query before them.
    EXPECT_EQ(RunTurns(*m_logic, 60), asked);
}

// The game logic hands out both interfaces while it lives.
TEST_F(GreenvaleGame, GameLogicHandsOutItsInterfaces) {
    ASSERT_NE(Start(), nullptr);
    // No map is loaded here: both interfaces are there as soon as the game logic is made.
    EXPECT_NE(m_logic->GetGUIInterface(), nullptr);
    EXPECT_NE(m_logic->GetOPEInterface(), nullptr);
}

}  // namespace
