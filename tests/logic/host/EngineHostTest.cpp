/*
 * Runs the engine host on the mounted data archive: it reads the type data, plays the Greenvale
 * map, and checks that a run can be repeated and continued from a save. Start creates a script
 * state and a host, Run advances turn by turn and collects a checksum for each, and End tears both
 * down. One host may exist at a time, so a test that compares runs calls End before it calls Start
 * again. Equal checksum lists are the measure for two runs being the same.
 */
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "core/IDManager.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/AnimSet.h"
#include "logic/engine/BehaviorAnimation.h"
#include "logic/engine/EngineIDManagers.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GLEBehaviorMultiSubAnims.h"
#include "logic/engine/ParticleEffectBehaviors.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/Players.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/host/EngineHost.h"
#include "logic/host/HostTypeData.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GGL::CEngineHost;

// The game tree's data archive mounted as the game mounts it, and a script
// state for the host; the log goes to a temporary folder.
class EngineHost : public testing::Test {
protected:
    void SetUp() override {
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
    }

    // The host and the script state go first, while the file system and the log they were started
    // with still exist.
    void TearDown() override {
        End();
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    // One script state serves both script roles of the host. Both pointers are kept in the
    // fixture, so TearDown releases them even after a failed ASSERT. Call End before a second
    // Start, or the first pair is lost and Create returns null.
    CEngineHost* Start() {
        m_script = EScr::CreateLuaState(nullptr, false);
        GGL::SGameLogicInitData init;
        init.callbackScriptState = m_script;
        init.secondScriptState = m_script;
        m_host = CEngineHost::Create(init);
        return m_host;
    }

    // Releases the host before the script state it was given. Clearing the pointers makes a second
    // call do nothing, which lets a test call End itself although TearDown does so again.
    void End() {
        if (m_host)
            m_host->Release();
        m_host = nullptr;
        if (m_script)
            EScr::CloseLuaState(m_script);
        m_script = nullptr;
    }

    // Records the checksum after each turn and not just the last one, so two runs that drift apart
    // and meet again still compare as different.
    std::vector<uint32_t> Run(int turns) {
        std::vector<uint32_t> checksums;
        for (int i = 0; i < turns; ++i) {
            m_host->Tick();
            uint32_t checksum = 0;
            m_host->GetSyncChecksum(&checksum);
            checksums.push_back(checksum);
        }
        return checksums;
    }

    // Closes the log so that its text is complete on disk, reads it, and lets later messages go to
    // a second file. It reads only the first file, so a second call would not contain anything
    // logged after the first.
    std::string LogText() {
        QN::CloseLogFile();
        std::ifstream file(m_dir.Path() / "test.log");
        std::ostringstream text;
        text << file.rdbuf();
        QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
        return text.str();
    }

    QNTest::TempDir m_dir;
    EScr::CLuaState* m_script = nullptr;
    CEngineHost* m_host = nullptr;
};

TEST_F(EngineHost, ReadsTheSampleTypes) {
    // The type data is usable on its own; no host or script state is started here.
    GGL::CHostTypeData data;
    EXPECT_NE(data.EntityTypes().GetIDByName("PU_Walker"), 0u);
    EXPECT_NE(data.Entities().GetProps(data.EntityTypes().GetIDByName("PU_Walker")), nullptr);
    EXPECT_EQ(data.Entities().GetProps(data.EntityTypes().GetIDByName("PU_Walker"))->GetBehaviorProps().size(), 1u);
    const uint32_t cliff = data.TerrainTypes().GetIDByName("Cliff");
    EXPECT_EQ(cliff, 5u);
    EXPECT_EQ(data.TerrainTypeBytes()[cliff].blocksWalking, 1);
    EXPECT_EQ(data.TerrainTypeBytes()[1].blocksWalking, 0);
    EXPECT_EQ(data.WaterTypeBytes()[data.WaterTypes().GetIDByName("Lake")], 1);
    EXPECT_EQ(data.WaterTypeBytes()[data.WaterTypes().GetIDByName("Sea")], 0);
    const EGL::CGLEGameLogicParams params = data.Params();
    // The parameter is untyped, so this cast has to name the very type the type data stores there.
    const auto& animations = *static_cast<const EGL::CGLEAnimPropsVector*>(params.animationProps);
    const uint32_t walk = EGL::GetIDTable(EGL::EIDTable::Animations)->GetIDByName("PU_Walker_Walk");
    const uint32_t look = EGL::GetIDTable(EGL::EIDTable::Animations)->GetIDByName("PU_Walker_Look");
    // The table is indexed by animation ID; the larger of the two must lie inside it before either
    // is used.
    ASSERT_GT(animations.size(), std::max(walk, look));
    EXPECT_EQ(animations[0], nullptr);
    EXPECT_EQ(animations[walk]->length, 8);
    EXPECT_TRUE(animations[walk]->movement);
    EXPECT_EQ(animations[look]->length, 15);
    EXPECT_FALSE(animations[look]->movement);
    EXPECT_EQ(params.animSetIds->GetIDByName("AS_Walker"), 1u);
}

TEST_F(EngineHost, GreenvaleRunsThreeHundredTurns) {
    ASSERT_NE(Start(), nullptr);
    // While the first host lives, a second one is refused with null.
    EXPECT_EQ(CEngineHost::Create(GGL::SGameLogicInitData()), nullptr);
    ASSERT_TRUE(m_host->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EGL::CGLEGameLogic& world = m_host->GetWorld();
    EXPECT_EQ(world.GetLandscape()->GetTerrainHiRes().GetSizeX(), 129u);
    EXPECT_EQ(world.GetEntityManager().GetNumberOfItems(), 46);
    EXPECT_TRUE(world.GetPlayers()->IsPlayerPresent(8));
    // Counts the entities of every kind at the start, 46 of them, not just the walkers.
    const int32_t walkers = world.GetEntityManager().GetNumberOfItems();
    // 300 turns are 30 seconds of game time at ten turns a second.
    Run(300);
    EXPECT_EQ(m_host->GetTurn(), 300);
    // The script's every-second trigger ran 30 times and sent, made and removed walkers.
    lua_getglobal(m_script, "Seconds");
    EXPECT_EQ(lua_tonumber(m_script, -1), 31.0);
    // Takes the value off again, so that the script's stack is as deep as before the query.
    lua_pop(m_script, 1);
    lua_getglobal(m_script, "Walkers");
    const int listed = static_cast<int>(lua_objlen(m_script, -1));
    lua_pop(m_script, 1);
    // Sixteen of the 46 entities at the start are walkers, so 30 others remain and the script's
    // list accounts for the rest. A walker made or removed without the list being updated would
    // break the sum.
    EXPECT_EQ(world.GetEntityManager().GetNumberOfItems(), walkers - 16 + listed);
    // Without this, a script that did nothing would pass the check above, since 46 - 16 + 16 is
    // again 46.
    EXPECT_NE(listed, 16);
    const std::string log = LogText();
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading map Maps\\SinglePlayer\\Greenvale."), std::string::npos);
    EXPECT_NE(log.find("Finished loading map Maps\\SinglePlayer\\Greenvale."), std::string::npos);
}

// Returns the entity's first behaviour that is a T. The result is null both for an ID without an
// entity and for an entity without such a behaviour.
template <class T>
T* Find(uint32_t id) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i) {
        if (auto* behavior = dynamic_cast<T*>(entity->GetBehavior(i)))
            return behavior;
    }
    return nullptr;
}

TEST_F(EngineHost, GreenvalesBeaconsAndWatchmenAnimate) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_host->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EGL::CGLEGameLogic& world = m_host->GetWorld();
    const EGL::CGLEAnimSet* walkerSet = world.GetAnimSetMgr().GetAnimSet(1);
    ASSERT_NE(walkerSet, nullptr);
    EXPECT_EQ(walkerSet->GetCategoryCount(), 3u);
    const uint32_t beacons[] = {world.GetEntityManager().GetEntityIDByName("Beacon1"),
                                world.GetEntityManager().GetEntityIDByName("Beacon2")};
    const uint32_t watchman = world.GetEntityManager().GetEntityIDByName("Watchman1");
    // Checked once here because the loop below uses the pointer without asking again.
    ASSERT_NE(Find<EGL::CBehaviorAnimation>(watchman), nullptr);
    std::vector<uint32_t> watchmanStarts;
    for (int second = 1; second <= 10; ++second) {
        Run(10);
        // Switched every other second: Beacon1 glows from second 4 of every four.
        const uint32_t phase = static_cast<uint32_t>(second + 1) % 4;
        // Seconds 3 and 7 give phase 0, where Beacon1 reads 2 and Beacon2 reads 0; seconds 1, 5
        // and 9 give phase 2 with the two swapped. The seconds between are not checked.
        if (phase == 0 || phase == 2) {
            EXPECT_EQ(Find<EGL::CParticleEffectSwitchBehavior>(beacons[0])->GetOnOffBits(), phase == 0 ? 2u : 0u);
            EXPECT_EQ(Find<EGL::CParticleEffectSwitchBehavior>(beacons[1])->GetOnOffBits(), phase == 0 ? 0u : 2u);
        }
        // A new start turn means that another animation has begun. It is sampled once a second, so
        // starts in between can go unnoticed, and the check below asks for a minimum only.
        const uint32_t start = Find<EGL::CBehaviorAnimation>(watchman)->GetStartTurn();
        if (watchmanStarts.empty() || watchmanStarts.back() != start)
            watchmanStarts.push_back(start);
    }
    EXPECT_GE(watchmanStarts.size(), 3u);
    // Both beacons must have their dust effect and their flicker running in slot 0, whichever of
    // them is glowing at the end.
    for (uint32_t beacon : beacons) {
        const auto& record = Find<EGL::CParticleEffectAttachmentBehavior>(beacon)->GetState().attachedEffect[0];
        EXPECT_EQ(record.effectType, EGL::GetIDTable(EGL::EIDTable::EffectTypes)->GetIDByName("FX_Dust"));
        EXPECT_EQ(record.duration, 15);
        EXPECT_GT(record.startTurn, 0u);
        const auto& flicker = Find<EGL::GLEBehaviorMultiSubAnims>(beacon)->GetState().animationSlot[0];
        EXPECT_TRUE(flicker.active);
        EXPECT_TRUE(flicker.isLooped);
        EXPECT_EQ(flicker.startTurn, 0u);  // set again each cycle, the loop keeps its start
    }
    const std::string log = LogText();
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
}

// The animation state of Greenvale's beacons and watchmen, as words.
std::vector<uint32_t> AnimationState(EGL::CGLEGameLogic& world) {
    std::vector<uint32_t> words;
    // The fixed order of the names makes the words of two runs line up. All four entities must
    // exist and have an animation behaviour, because the pointers are used unchecked.
    for (const char* name : {"Beacon1", "Beacon2", "Watchman1", "Watchman2"}) {
        const uint32_t id = world.GetEntityManager().GetEntityIDByName(name);
        const auto* animation = Find<EGL::CBehaviorAnimation>(id);
        words.insert(words.end(), {animation->GetAnimation(), animation->GetStartTurn(), animation->GetEndTurn(),
                                   EGL::GetEntityByID(id)->GetTaskState() == 0 ? 0u : 1u});
        // Words are added only for behaviours the entity has, so beacons and watchmen contribute
        // different numbers of them.
        if (const auto* attachment = Find<EGL::CParticleEffectAttachmentBehavior>(id))
            words.push_back(attachment->GetState().attachedEffect[0].startTurn);
        if (const auto* particles = Find<EGL::CParticleEffectSwitchBehavior>(id))
            words.push_back(particles->GetOnOffBits());
    }
    return words;
}

TEST_F(EngineHost, GreenvaleAnimatesAlikeTwiceAndAcrossASave) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_host->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    Run(80);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    // Saves in the middle of the run and plays on; the following 120 turns of this same host are
    // the reference for both comparisons.
    m_host->Save(save.string().c_str());
    const std::vector<uint32_t> straight = Run(120);
    const std::vector<uint32_t> state = AnimationState(m_host->GetWorld());
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_host->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    // This run does not save at turn 80. Equal checksums therefore show both that the map plays
    // alike twice and that saving did not disturb the first run.
    Run(80);
    EXPECT_EQ(Run(120), straight);
    EXPECT_EQ(AnimationState(m_host->GetWorld()), state);
    End();

    ASSERT_NE(Start(), nullptr);
    // No LoadMap here: the save alone has to bring back the world, the script's state and the
    // animations at turn 80.
    ASSERT_TRUE(m_host->Load(save.string().c_str()));
    EXPECT_EQ(Run(120), straight);
    EXPECT_EQ(AnimationState(m_host->GetWorld()), state);
}

TEST_F(EngineHost, ASavedGreenvaleGoesOnAsTheOneNeverSaved) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_host->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    Run(100);
    const std::filesystem::path save = m_dir.Path() / "Save";
    std::filesystem::create_directories(save);
    m_host->Save(save.string().c_str());
    // The reference is the host that saved and simply went on for another 200 turns.
    const std::vector<uint32_t> straight = Run(200);
    End();

    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_host->Load(save.string().c_str()));
    // The turn counter is part of the save and does not start again at 0.
    EXPECT_EQ(m_host->GetTurn(), 100);
    EXPECT_EQ(Run(200), straight);
}

// An unknown map is reported by the return value. The host stays in place, and TearDown releases
// it as usual.
TEST_F(EngineHost, AMapThatCannotBeReadIsRefused) {
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(m_host->LoadMap("Maps\\SinglePlayer\\Nowhere"));
}

}  // namespace
