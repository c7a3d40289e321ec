// The game logic on the sample map Greenvale, made as the game modes make it:
// the game's environment (type databases, display, animation props) first,
// then GGL::CGLGameLogic from its records.
#include "GreenvaleGame.h"
#include "Main/GameModes/GameEnvironment.h"
#include "Main/GameModes/GameScriptHost.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/AnimSet.h"
#include "logic/engine/BehaviorAnimation.h"
#include "logic/engine/EntitiesSound.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GLEBehaviorMultiSubAnims.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/ParticleEffectBehaviors.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/Players.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GGL::CGLGameLogic;

class GreenvaleGameLogic : public QNTest::GreenvaleGame {
protected:
    // Entry i is the checksum after the (i + 1)th turn played by this call. Two runs can be
    // compared as whole lists, and the first entry that differs tells the turn where they parted.
    std::vector<uint32_t> Run(int turns) {
        std::vector<uint32_t> checksums;
        for (int i = 0; i < turns; ++i) {
            m_logic->Tick();
            uint32_t checksum = 0;
            m_logic->GetSyncChecksum(&checksum);
            checksums.push_back(checksum);
        }
        return checksums;
    }

    // Closes the log so that everything written is in the file, reads it, and opens test2.log for
    // what follows. A second call in the same test reads test.log again and so misses the later
    // messages; call it after the last step whose messages matter.
    std::string LogText() {
        QN::CloseLogFile();
        std::ifstream file(m_dir.Path() / "test.log");
        std::ostringstream text;
        text << file.rdbuf();
        QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
        return text.str();
    }
};

TEST_F(GreenvaleGameLogic, TheEnvironmentReadsTheSampleTypes) {
    // Made directly and without Start, so the type data is tested without a game logic or a map.
    Framework::CGameEnvironment environment;
    GGlue::CEntitiesPropsMgr& entities = *environment.GetProps().GetEntities();
    const uint32_t walker = entities.GetTypeIDManager()->GetIDByName("PU_Walker");
    // An unknown name gives 0, so this stops the test before the id is used to fetch properties.
    ASSERT_NE(walker, 0u);
    ASSERT_NE(entities.GetEntityProps(walker), nullptr);
    EXPECT_EQ(entities.GetEntityProps(walker)->GetBehaviorProps().size(), 3u);  // movement, evasion, dying

    GGL::SGameLogicInitData init;
    environment.FillGameLogicInitData(init);
    // The record hands over the terrain properties as an array indexed by terrain type id, which
    // is why the id of "Cliff" is looked up first.
    const auto* terrain = static_cast<const EGL::CTerrainTypeLogicProps*>(init.terrainTypeProps);
    const uint32_t cliff = GGlue::GetGlueIDTable(GGlue::EGlueIDTable::TerrainTypes)->GetIDByName("Cliff");
    EXPECT_EQ(cliff, 5u);
    EXPECT_EQ(terrain[cliff].blocksWalking, 1);
    EXPECT_EQ(terrain[1].blocksWalking, 0);
    const QN::IIDManager* water = GGlue::GetGlueIDTable(GGlue::EGlueIDTable::WaterTypes);
    EXPECT_EQ(init.waterTypeProps[water->GetIDByName("Lake")], 1);
    EXPECT_EQ(init.waterTypeProps[water->GetIDByName("Sea")], 0);
    // GreenvalesBeaconsAndWatchmenAnimate relies on this id when it asks for animation set 1.
    EXPECT_EQ(init.animSetIds->GetIDByName("AS_Walker"), 1u);

    // The display answers the animation file's lengths; the names say which follow the movement.
    const auto& animations = *static_cast<const EGL::CGLEAnimPropsVector*>(init.animationProps);
    const QN::IIDManager* names = EGL::GetIDTable(EGL::EIDTable::Animations);
    struct Row {
        const char* name;
        int32_t length;
        bool movement;
    };
    // Two animations that follow the movement and two that do not, with different lengths, so a
    // fixed answer for either field would fail.
    for (const Row& row : {Row{"PU_Traveller_Walk", 8, true}, Row{"PU_Traveller_Look", 15, false},
                           Row{"XD_Beacon_Embers", 30, false}, Row{"PU_Serf_Run", 10, true}}) {
        const uint32_t id = names->GetIDByName(row.name);
        ASSERT_GT(id, 0u) << row.name;
        // The id is used as an index below, so it has to be inside the list.
        ASSERT_LT(id, animations.size()) << row.name;
        EXPECT_EQ(animations[id]->length, row.length) << row.name;
        EXPECT_EQ(animations[id]->movement, row.movement) << row.name;
    }
    // Id 0 names no animation, so its place in the list stays empty.
    EXPECT_EQ(animations[0], nullptr);
}

TEST_F(GreenvaleGameLogic, LeavingTheGameUnpublishesItsTypes) {
    ASSERT_NE(Start(), nullptr);
    EXPECT_NE(EGL::GetIDTable(EGL::EIDTable::EntityTypes), nullptr);
    EXPECT_NE(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), nullptr);
    EXPECT_EQ(GGL::GetGameLogic(), m_logic);
    // Called in the middle of the test to look at what is left afterwards. Each table that is
    // checked must be withdrawn, or code running between two games would still find the old types.
    End();
    EXPECT_EQ(GGL::GetGameLogic(), nullptr);
    for (EGL::EIDTable table : {EGL::EIDTable::EntityTypes, EGL::EIDTable::Animations, EGL::EIDTable::TaskLists,
                                EGL::EIDTable::EffectTypes, EGL::EIDTable::AmbientSounds})
        EXPECT_EQ(EGL::GetIDTable(table), nullptr) << static_cast<int>(table);
    // A second game is entered the same way.
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
}

// Both players' workers: the village centres attract new ones.
int32_t CountWorkers() {
    // Needs a running game, because the type table is published only while one is entered.
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    int32_t count = 0;
    for (int player = 1; player <= 2; ++player)
        for (const char* type : {"PU_Farmer", "PU_Sage", "PU_Scholar", "PU_Trader"}) {
            // The iterator stands before its first entity, so Next is called ahead of each count.
            // Each pair of player and type takes an iterator of its own: 2 players with 4 types
            // make 8 passes.
            EGL::CPlayerEntityIterator it(player, types->GetIDByName(type));
            while (it.Next())
                ++count;
        }
    return count;
}

TEST_F(GreenvaleGameLogic, GreenvaleRunsThreeHundredTurns) {
    ASSERT_NE(Start(), nullptr);
    GGL::SGameLogicInitData none;
    // An empty record gives null instead of a game logic. The game already running must not suffer
    // from the attempt, as the rest of the test plays it.
    EXPECT_EQ(CGLGameLogic::Create(none), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EGL::CGLEGameLogic& world = m_logic->GetEngine();
    EXPECT_EQ(world.GetLandscape()->GetTerrainHiRes().GetSizeX(), 129u);
    // The map's 90 entities, the ranger hero its script adds, and the scout with its hawk.
    EXPECT_EQ(world.GetEntityManager().GetNumberOfItems(), 93);
    EXPECT_TRUE(world.GetPlayers()->IsPlayerPresent(2));
    EXPECT_FALSE(world.GetPlayers()->IsPlayerPresent(3));
    EXPECT_NE(m_logic->GetPlayerManager().GetPlayer(2), nullptr);
    // Each player has a village of the sample types.
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    for (int player = 1; player <= 2; ++player) {
        const std::string name = "HQ" + std::to_string(player);
        // The map names the headquarters HQ1 and HQ2. The name gives an id and the id the entity,
        // and an unknown name shows up as null in the check below.
        const EGL::CGLEEntity* headquarters =
            EGL::GetEntityByID(world.GetEntityManager().GetEntityIDByName(name.c_str()));
        ASSERT_NE(headquarters, nullptr) << name;
        EXPECT_STREQ(types->GetNameByID(headquarters->GetType()), "PB_Headquarters");
        EXPECT_EQ(headquarters->GetPlayer(), player);
    }
    // In spite of its name this counts all entities except the workers, before the first turn. The
    // limit near the end takes 16 from it and adds the walkers still standing and 1 + 6 + 5 + 4,
    // which is 16 again. With no workers at the start and 10 walkers standing, the limit is 93 -
    // 16 + 10 + 16 = 103.
    const int32_t walkers = world.GetEntityManager().GetNumberOfItems() - CountWorkers();
    // Ten turns make a second, so this is 30 seconds of play.
    Run(300);
    EXPECT_EQ(m_logic->GetTurn(), 300);
    // The script's every-second trigger ran 30 times and sent, made and removed walkers.
    lua_getglobal(m_script, "Seconds");
    EXPECT_EQ(lua_tonumber(m_script, -1), 31.0);
    // Each value pushed on the Lua stack is popped again, as the script state stays in use by the
    // game.
    lua_pop(m_script, 1);
    lua_getglobal(m_script, "Walkers");
    // The list stays on the stack during the loop below and is popped after it.
    const int listed = static_cast<int>(lua_objlen(m_script, -1));
    // The script keeps the walkers that fell in its list; they have left the world.
    int standing = 0;
    std::vector<uint32_t> ids;
    // Lua lists start at 1, so the last index is `listed` itself.
    for (int i = 1; i <= listed; ++i) {
        // At this point the list is on top of the stack, at -1. The call pushes the id above it,
        // and the pop at the end of the round brings the list back to -1 for the next one.
        lua_rawgeti(m_script, -1, i);
        ids.push_back(static_cast<uint32_t>(lua_tonumber(m_script, -1)));
        // An id that no longer finds an entity belongs to a walker that has left the world.
        if (EGL::GetEntityByID(ids.back()))
            ++standing;
        lua_pop(m_script, 1);
    }
    lua_pop(m_script, 1);
    EXPECT_LT(standing, listed) << "some walkers fell";
    // No unit that fell stays in the world: it is dying by its list, or gone (a
    // hero in its coma stays).
    int lying = 0;
    EGL::CGLEEntityManager& store = world.GetEntityManager();
    for (int32_t slot = 1; slot <= store.GetHighestUsedSlot(); ++slot) {
        const EGL::CGLEEntity* entity = store.GetSlot(slot).item;
        // Things without health, whose maximum is 0, are no units that could fall and are left
        // out. Of the rest, those at zero health or below count unless they are in the dying or
        // dead state.
        if (entity && entity->IsRegistered() && entity->GetHealth() <= 0 && entity->GetMaxHealth() > 0 &&
            entity->GetEntityState() != EGL::CGLEEntity::StateDying &&
            entity->GetEntityState() != EGL::CGLEEntity::StateDead)
            ++lying;
    }
    EXPECT_EQ(lying, 0);
    // Beside the walkers standing, the thrower that joins at 20 seconds, the six crops the field
    // plants and the five entities player 2's computer player has bought and built by then, and
    // the leader with three soldiers its map script made; fewer where others of them fell.
    EXPECT_LE(world.GetEntityManager().GetNumberOfItems() - CountWorkers(), walkers - 16 + standing + 1 + 6 + 5 + 4);
    // The script has to have changed its list, as 16 is the number of walkers that the limit above
    // takes off.
    EXPECT_NE(listed, 16);
    char profile[256] = {};
    m_logic->PrintProfile(profile, sizeof profile);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the profile begins with that text.
    EXPECT_EQ(std::string(profile).rfind("[EGL] EnM: ", 0), 0u) << profile;
    EXPECT_NE(std::string(profile).find("[GGL] WH: "), std::string::npos) << profile;
    // Read after all turns are played, so that script errors from the whole run are in the text.
    const std::string log = LogText();
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading map Maps\\SinglePlayer\\Greenvale."), std::string::npos);
    EXPECT_NE(log.find("Finished loading map Maps\\SinglePlayer\\Greenvale."), std::string::npos);
}

template <class T>
T* Find(uint32_t id) {
    // Goes through the entity's behaviours and returns the first that is a T or derived from it.
    // The result is null both when the id finds no entity and when the entity has no such
    // behaviour. The pointer belongs to the entity, so the test below looks it up again after each
    // run of turns instead of keeping it.
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i) {
        if (auto* behavior = dynamic_cast<T*>(entity->GetBehavior(i)))
            return behavior;
    }
    return nullptr;
}

TEST_F(GreenvaleGameLogic, GreenvalesBeaconsAndWatchmenAnimate) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EGL::CGLEGameLogic& world = m_logic->GetEngine();
    // Set 1 is AS_Walker, as the test of the sample types checks.
    const EGL::CGLEAnimSet* walkerSet = world.GetAnimSetMgr().GetAnimSet(1);
    ASSERT_NE(walkerSet, nullptr);
    EXPECT_EQ(walkerSet->GetCategoryCount(), 3u);
    // Names are turned into ids once; the entities are found anew from the ids each second.
    const uint32_t beacons[] = {world.GetEntityManager().GetEntityIDByName("Beacon1"),
                                world.GetEntityManager().GetEntityIDByName("Beacon2")};
    const uint32_t watchman = world.GetEntityManager().GetEntityIDByName("Watchman1");
    ASSERT_NE(Find<EGL::CBehaviorAnimation>(watchman), nullptr);
    std::vector<uint32_t> watchmanStarts;
    for (int second = 1; second <= 10; ++second) {
        Run(10);
        // Switched every other second: Beacon1 glows from second 4 of every four.
        const uint32_t phase = static_cast<uint32_t>(second + 1) % 4;
        // Only odd seconds are checked. At seconds 3 and 7 the phase is 0, and Beacon1 must have
        // the bits 2 and Beacon2 the bits 0; at 1, 5 and 9 the phase is 2 and it is the other way
        // round. The two beacons are thus always expected in opposite states.
        if (phase == 0 || phase == 2) {
            EXPECT_EQ(Find<EGL::CParticleEffectSwitchBehavior>(beacons[0])->GetOnOffBits(), phase == 0 ? 2u : 0u);
            EXPECT_EQ(Find<EGL::CParticleEffectSwitchBehavior>(beacons[1])->GetOnOffBits(), phase == 0 ? 0u : 2u);
        }
        const uint32_t start = Find<EGL::CBehaviorAnimation>(watchman)->GetStartTurn();
        // A start turn is noted only when it differs from the last one, so an animation that runs
        // on through several seconds counts once. Starts seen at 0, 0, 14, 14 and 29 would give
        // three entries.
        if (watchmanStarts.empty() || watchmanStarts.back() != start)
            watchmanStarts.push_back(start);
    }
    // Three different starts mean that the watchman's animation was begun anew at least twice in
    // the ten seconds.
    EXPECT_GE(watchmanStarts.size(), 3u);
    for (uint32_t beacon : beacons) {
        const auto& record = Find<EGL::CParticleEffectAttachmentBehavior>(beacon)->GetState().attachedEffect[0];
        EXPECT_EQ(record.effectType, EGL::GetIDTable(EGL::EIDTable::EffectTypes)->GetIDByName("FX_Dust"));
        EXPECT_EQ(record.duration, 15);
        // The effect was started after the game began, unlike the flicker below, which keeps turn
        // 0.
        EXPECT_GT(record.startTurn, 0u);
        const auto& flicker = Find<EGL::GLEBehaviorMultiSubAnims>(beacon)->GetState().animationSlot[0];
        EXPECT_TRUE(flicker.active);
        EXPECT_TRUE(flicker.isLooped);
        EXPECT_EQ(flicker.startTurn, 0u);  // set again each cycle, the loop keeps its start
    }
    const std::string log = LogText();
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
}

// The animation state of Greenvale's beacons and watchmen, as words (a watchman
// that fell and went is a single 0).
std::vector<uint32_t> AnimationState(EGL::CGLEGameLogic& world) {
    // The words are meant to be compared as a whole list, because their number depends on what
    // each entity has. One with an animation gives four words, and up to two more for an attached
    // effect and a particle switch; one without gives the single 0.
    std::vector<uint32_t> words;
    for (const char* name : {"Beacon1", "Beacon2", "Watchman1", "Watchman2"}) {
        const uint32_t id = world.GetEntityManager().GetEntityIDByName(name);
        const auto* animation = Find<EGL::CBehaviorAnimation>(id);
        if (!animation) {
            words.push_back(0);
            // The four words below read from the entity, which is sure to exist only once its
            // animation behaviour was found.
            continue;
        }
        // The task state is reduced to whether it is 0, so two different states other than 0 count
        // as alike.
        words.insert(words.end(), {animation->GetAnimation(), animation->GetStartTurn(), animation->GetEndTurn(),
                                   EGL::GetEntityByID(id)->GetTaskState() == 0 ? 0u : 1u});
        if (const auto* attachment = Find<EGL::CParticleEffectAttachmentBehavior>(id))
            words.push_back(attachment->GetState().attachedEffect[0].startTurn);
        if (const auto* particles = Find<EGL::CParticleEffectSwitchBehavior>(id))
            words.push_back(particles->GetOnOffBits());
    }
    return words;
}

// Plays turns 81 to 200 three times: straight on after saving, in a new game that does not save,
// and from the save. All three must give the same checksums and end in the same animation state.
TEST_F(GreenvaleGameLogic, GreenvaleAnimatesAlikeTwiceAndAcrossASave) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    Run(80);
    // The folder belongs to the fixture and not to the game, so the save outlives End and can be
    // loaded by the third game.
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    const std::vector<uint32_t> straight = Run(120);
    const std::vector<uint32_t> state = AnimationState(m_logic->GetEngine());
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    Run(80);
    // As this game does not save, equality shows both that the game repeats itself and that saving
    // did not disturb the first one.
    EXPECT_EQ(Run(120), straight);
    EXPECT_EQ(AnimationState(m_logic->GetEngine()), state);
    End();

    ASSERT_NE(Start(), nullptr);
    // Loaded without LoadMap before it, so the save alone has to bring back the world.
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    // The turn number comes from the save too; the next 120 turns are then the same ones as in the
    // first game.
    EXPECT_EQ(m_logic->GetTurn(), 80);
    EXPECT_EQ(Run(120), straight);
    EXPECT_EQ(AnimationState(m_logic->GetEngine()), state);
}

// The forest's ambient sound source: its type by name, range and volume, before and after a save.
TEST_F(GreenvaleGameLogic, GreenvaleKeepsItsAmbientSoundThroughASave) {
    // Lists the ambient sounds of the game that is running when it is called. It captures the
    // fixture and not the logic, so it can be used again after End and Start have replaced
    // m_logic.
    const auto sources = [this] {
        std::vector<std::string> found;
        std::unique_ptr<EGL::IEntitySoundIterator> it =
            m_logic->GetEngine().GetEntitiesSound()->CreateAmbientSoundIterator();
        while (it->Next()) {
            EGL::CEntitySoundInfo info;
            // Without a current source the record keeps its default values and still gives a line,
            // so the lists would differ.
            if (it->Current())
                it->Current()->GetSoundInfo(info);
            // A type id without a name is written as "?", since a string cannot be built from
            // null.
            const char* name = EGL::GetIDTable(EGL::EIDTable::AmbientSounds)->GetNameByID(info.ambientSoundType);
            found.push_back(std::string(name ? name : "?") + " " + std::to_string(info.range) + " " +
                            std::to_string(info.health));
        }
        return found;
    };
    // One source is expected. The range is a float, which std::to_string writes with six decimals;
    // the last number is the record's `health` field.
    const std::vector<std::string> expected = {"AmbientForest 250.000000 90"};
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EXPECT_EQ(sources(), expected);
    // The game is saved some turns after the map was loaded, not in its first state.
    Run(20);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    ASSERT_TRUE(SaveGame(save.string().c_str()));
    End();
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(LoadGame(save.string().c_str()));
    EXPECT_EQ(sources(), expected);
}

TEST_F(GreenvaleGameLogic, AMapThatCannotBeReadIsRefused) {
    ASSERT_NE(Start(), nullptr);
    // A map that is not there gives false and a message in the log. It throws nothing, as an
    // exception would fail the test.
    EXPECT_FALSE(m_logic->LoadMap("Maps\\SinglePlayer\\Nowhere"));
    EXPECT_NE(LogText().find("The map could not be loaded: "), std::string::npos);
}

// A type file that is missing stops entering the game: its path is logged,
// nothing stays published and no game logic is made.
TEST_F(GreenvaleGameLogic, AMissingTypeFileStopsEnteringTheGame) {
    // A list naming a type without a file, in front of the game's data.
    const std::filesystem::path config = m_dir.Path() / "mods" / "config";
    std::filesystem::create_directories(config);
    // The stream is a temporary that ends with this statement, so the file is written and closed
    // before the environment reads it.
    std::ofstream(config / "Entities.xml") << "<root><Entity>XD_Tree</Entity><Entity>PU_Nowhere</Entity></root>";
    // SetUp has already mounted the archive alone. The file system is made anew so that the folder
    // can be added ahead of it, and its Entities.xml is found before the archive's.
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    // The setting belongs to the instance just made, so it has to be switched on again as in
    // SetUp.
    files->EnableDataPrefixStripping();
    files->AddDirectory((m_dir.Path() / "mods").string().c_str(), false, {});
    files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
    // The constructor itself throws. An object whose constructor throws does not get its
    // destructor run, so the tables checked next must be withdrawn in some other way than by the
    // environment's own destructor.
    EXPECT_THROW(Framework::CGameEnvironment(), QN::CFileException);
    for (EGL::EIDTable table : {EGL::EIDTable::EntityTypes, EGL::EIDTable::AmbientSounds})
        EXPECT_EQ(EGL::GetIDTable(table), nullptr) << static_cast<int>(table);

    // The same failure once more, now through a game mode. Start was not called in this test, so
    // m_logic stays null and no game logic of the fixture can be mistaken for one made by the
    // mode.
    Framework::CGameScriptHost scripts;
    Framework::CGameModeServices services;
    services.scripts = &scripts;
    Framework::CSinglePlayerMode mode(nullptr, services, Framework::GameLogicFactory());
    Framework::CStartOptions options;
    options.startMap.mapName = "Greenvale";
    Framework::CGameStartRecord record;
    // The record holds only a pointer, so `options` has to live until Start has returned.
    record.options = &options;
    record.mapFolder = "Maps\\SinglePlayer";
    // Here the failure must come out as false: an exception leaving Start would fail the test.
    EXPECT_FALSE(mode.Start(record));
    EXPECT_EQ(mode.GetGameLogic(), nullptr);
    EXPECT_EQ(GGL::GetGameLogic(), nullptr);
    const std::string log = LogText();
    // The message and the path are looked for separately, so the check does not depend on the text
    // between them.
    EXPECT_NE(log.find("The game's type data could not be read: "), std::string::npos) << log;
    EXPECT_NE(log.find("Entities\\PU_Nowhere.xml"), std::string::npos) << log;
}

}  // namespace
