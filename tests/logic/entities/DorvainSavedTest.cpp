/*
 * Runs units with a fixed plan of waits and blessings, records their values turn by turn and
 * compares the records of two runs. One test saves after nine turns, goes on in the same world,
 * then loads the save and repeats the same turns. Another starts twice from the same seed, and the
 * last checks that links survive a load. The services and the type properties stay in the fixture
 * while the world is exchanged, so they are not restored from the save.
 */
#include "DorvainTestSupport.h"

#include "core/IDManager.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>

// Person units saved mid-run and loaded into a fresh world go on as the
// straight run; the profile is not saved and is built anew.
namespace EntitiesTest {
namespace {

class DorvainSaved : public DorvainWorld {
protected:
    void SetUp() override {
        DorvainWorld::SetUp();
        m_types = QN::CIDManagerEx::Create();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
        // Armour doubled through the profile, which a loaded unit builds anew.
        m_services.technologies.resize(2);
        m_services.technologies[1].modifiers[GGL::STechnology::Armor] = {2.0f, "*"};
        m_services.researched.insert({1, 1});
    }
    void TearDown() override {
        DorvainWorld::TearDown();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        m_types->Release();
    }
    uint32_t NamedType(const char* name) {
        const uint32_t type = DorvainType([](GGL::CGLDorvainProps& p) {
            p.headSet = 1;
            p.armorAmount = 2;
            p.modifyArmor.technologies = {1};
        });
        m_types->AddID(name, type);
        return type;
    }
    bool LoadInto(const std::filesystem::path& folder) {
        // The old world is gone from here on, even if loading fails, and references into it are
        // dead. Units keep their IDs, so callers go on with the same ID lists.
        EGL::IGLEGameLogic::Release(m_world);
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.logicScriptState = m_script;
        m_world = EGL::CGLEGameLogic::Create(params);
        const bool ok = m_world->Load(folder.string().c_str());
        if (ok)
            m_world->GetEntityManager().AttachAllBehaviors();
        return ok;
    }
    // Per turn: each unit's wait, bless turns, head, armour and task state, and the checksum.
    std::vector<int64_t> Run(const std::vector<uint32_t>& units, int from, int to) {
        // The commands depend only on the turn number and the list of units. Running 0 to 9 and
        // then 9 to 30 therefore gives the same commands as one run from 0 to 30.
        std::vector<int64_t> trace;
        for (int turn = from; turn < to; ++turn) {
            if (turn % 4 == 0) {
                EGL::CGLETaskArgsThousandths wait;
                wait.taskType = 7;
                // With six units, turn 8 gives unit 2 a wait of 550, and turn 7 blesses unit 3 for
                // ten turns. Both are still running when the save is made after turn 8, so the
                // save has to carry half-finished values.
                wait.thousandths = 150 + 50 * turn;
                Dorvain(units[static_cast<size_t>(turn) % units.size()]).ExecuteTask(wait);
            }
            if (turn % 7 == 0) {
                QN::CEvent bless(GGL::WorkerEvents::Bless);
                Dorvain(units[static_cast<size_t>(turn * 3) % units.size()]).DispatchEvent(bless);
            }
            m_world->Tick(nullptr);
            for (uint32_t id : units) {
                GGL::CDorvain& unit = Dorvain(id);
                trace.push_back(unit.GetTimeToWait());
                trace.push_back(unit.GetBlessTurns());
                trace.push_back(unit.GetHeadIndex());
                trace.push_back(unit.GetHeadModel());
                trace.push_back(unit.GetTaskState());
                trace.push_back(GGL::DorvainEvent::AskInt(&unit, GGL::BattleEvents::Armor));
            }
            // The checksum covers the world beyond the values recorded above.
            uint32_t checksum = 0;
            m_world->ComputeChecksum(checksum);
            trace.push_back(checksum);
        }
        return trace;
    }

    QN::CIDManagerEx* m_types = nullptr;
};

TEST_F(DorvainSaved, LoadedMidwayGoesOnAsTheStraightRun) {
    const uint32_t type = NamedType("PU_Peasant");
    std::vector<uint32_t> units;
    for (int i = 0; i < 6; ++i)
        units.push_back(CreateUnit(type, {500.0f + 300.0f * static_cast<float>(i), 800.0f}, -1));
    Run(units, 0, 9);
    QNTest::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.string().c_str()));
    const std::vector<int64_t> straight = Run(units, 9, 30);
    ASSERT_TRUE(LoadInto(folder));
    EXPECT_EQ(GGL::DorvainEvent::AskInt(&Dorvain(units[0]), GGL::BattleEvents::Armor), 4);
    EXPECT_EQ(Run(units, 9, 30), straight);
}

TEST_F(DorvainSaved, SameCommandsTwiceGiveTheSameTrace) {
    const uint32_t type = NamedType("PU_Peasant");
    std::vector<int64_t> traces[2];
    for (int run = 0; run < 2; ++run) {
        // The second run needs a new world, so the fixture is taken down and set up by hand; the
        // framework's own TearDown then ends this second setup. The new type table is empty, so
        // the name is added again.
        if (run == 1) {
            TearDown();
            SetUp();
            NamedType("PU_Peasant");
        }
        // The seed must be set before the units are created, because head index -1 draws a random
        // head.
        m_world->SetRandomSeed(99);
        std::vector<uint32_t> units;
        for (int i = 0; i < 4; ++i)
            units.push_back(CreateUnit(type, {500.0f + 300.0f * static_cast<float>(i), 800.0f}, -1));
        traces[run] = Run(units, 0, 20);
    }
    EXPECT_EQ(traces[0], traces[1]);
}

// Links read from a save reach the aura count as links made in the game do.
TEST_F(DorvainSaved, LoadedAuraLinksAreCounted) {
    const uint32_t type = NamedType("PU_Peasant");
    const uint32_t unit = CreateUnit(type, {500, 800}, -1);
    const uint32_t hero = CreateUnit(type, {800, 800}, -1);
    EGL::AttachEntity(&Dorvain(hero).GetAttachable(), GGL::ATTACHMENT_HERO_AFFECTED.GetFixedID(), unit, 0, 0);
    Ticks(1);
    ASSERT_EQ(Dorvain(unit).GetNumberOfAuras(), 1u);
    QNTest::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.string().c_str()));
    ASSERT_TRUE(LoadInto(folder));
    // The number of auras is renewed by a tick, so one turn passes here as it did before the save.
    Ticks(1);
    EXPECT_EQ(Dorvain(unit).GetNumberOfAuras(), 1u);
}

}  // namespace
}  // namespace EntitiesTest
