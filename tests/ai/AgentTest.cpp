/*
 * Tests the three kinds of village agents alone, then their saved blocks, then the village queues
 * that run them. Each fixture builds on the one before: a world with three tower levels, helpers
 * that save, load and patch bytes, and a player with a village. Time moves only when a test sets
 * the turn or ticks the world, and ten turns make one second. An agent's Step answers true for a
 * site candidate in the search, and for "still at work" in upgrades and research.
 */
#include "ai/AgentResearch.h"
#include "ai/AgentSearch.h"
#include "ai/AgentUpgrade.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The villages' agents: the spiral search for a building site, upgrades to a
// level and random research, with their blocks.
namespace {

constexpr uint32_t Category = 7;

// 32 x 32 cells with a closed border, which leaves the cells 1 to 30 open in both directions.
std::vector<std::string> Map() {
    std::vector<std::string> rows(32, "#" + std::string(30, '.') + "#");
    rows.front() = std::string(32, '#');
    rows.back() = std::string(32, '#');
    return rows;
}

float Distance(const GAI::CVector& a, const GAI::CVector& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Sets up the category table, then the world, the AI manager and the tower types, and tears down
// in the opposite order: the manager goes while the world still stands, and the table is
// unpublished after the world is gone.
class Agents : public testing::Test {
protected:
    void SetUp() override {
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        GGL::PublishEntityCategoryIDs(m_categories.get());
        m_world = std::make_unique<LogicTest::CAsciiWorld>(Map());
        GAI::CManager::GetInstance().Create();
        // "PB_Tower1" -> "PB_Tower2" -> "PB_Tower3": levels 0, 1 and 2 of one category.
        for (int level = 2; level >= 0; --level) {
            auto props = EntitiesTest::TestBuildingProps();
            auto behavior = std::make_unique<EGL::CGLEBehaviorProps>();
            behavior->behaviorClass = GGL::CBuildingBehavior::ClassId;
            props->AddBehaviorProps(std::move(behavior));
            props->upgrade.category = Category;
            // The loop runs from the top level down because each level stores the type id of the
            // next one. Level 2 gets 0, for no further upgrade; level 1 gets m_tower[2] and level
            // 0 gets m_tower[1], both already registered.
            props->upgrade.type = level < 2 ? m_tower[level + 1] : 0;
            const std::string name = "PB_Tower" + std::to_string(level + 1);
            m_tower[level] = m_world->AddType(name.c_str(), std::move(props));
        }
        EGL::ResolveStaticIDs();
        // Links the category to its lowest building; the levels above are reached from there
        // through each type's upgrade.type.
        GGL::CLogicProperties::SBuildingUpgradeCategory record;
        record.category = Category;
        record.firstBuilding = m_tower[0];
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the upgrade record.
        ASSERT_NE(GGL::GetLogicProperties(), nullptr);
        GGL::GetLogicProperties()->buildingUpgrades.push_back(record);
    }
    void TearDown() override {
        GAI::CManager::FreeInstance();
        m_world.reset();
        GGL::PublishEntityCategoryIDs(nullptr);
    }

    void SetTurn(uint32_t turn) { m_world->Engine().GetGameTime().currentTurn = turn; }
    // Takes cells and creates at world points, 100 units to a cell: cell 5 becomes 500.
    uint32_t Build(int level, float cellX, float cellY, int player = 1) {
        return m_world->Create(m_tower[level], {cellX * 100.0f, cellY * 100.0f}, player);
    }
    GGL::CBuilding& Building(uint32_t id) { return *GGL::CBuilding::FromEntity(m_world->Entity(id)); }
    // A seed whose next draw gives the fraction (in thousandths).
    uint32_t SeedDrawing(uint32_t thousandths) {
        EGL::CGLEGameLogic& engine = m_world->Engine();
        // Tries seeds from 1 upward without an end, so the wanted value must lie in 0 to 999. Each
        // draw moves the engine's seed on, so the caller has to set the returned seed again before
        // the step that is to draw it.
        for (uint32_t seed = 1;; ++seed) {
            engine.SetRandomSeed(seed);
            if ((engine.RandomDraw() >> 16) % 1000 == thousandths)
                return seed;
        }
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;
    uint32_t m_tower[3] = {};
};

TEST_F(Agents, SearchWaitsForItsDelayThenGivesOneCandidatePerTurn) {
    GAI::CAgentSearch search;
    // A delay of 30 seconds is 300 turns. The clock starts at the first Step, on turn 10, and not
    // at Init, so the first candidate is due on turn 10 + 300 = 310.
    search.Init(m_tower[0], {16.0f, 16.0f}, 0, 30.0f);
    SetTurn(10);
    EXPECT_FALSE(search.Step());  // the delay counts from here
    for (uint32_t turn = 11; turn < 310; ++turn) {
        SetTurn(turn);
        ASSERT_FALSE(search.Step()) << turn;
    }
    SetTurn(310);
    ASSERT_TRUE(search.Step());
    // The first candidate lies at angle 0 on a ring of 4 cells: 16 + 4 = 20, with y unchanged.
    EXPECT_EQ(search.GetCursor().x, 20.0f);
    EXPECT_EQ(search.GetCursor().y, 16.0f);
    // A second Step within the turn finds the timer not due.
    EXPECT_FALSE(search.Step());
    SetTurn(311);
    ASSERT_TRUE(search.Step());
    // Counter-clockwise by a tenth of a circle.
    EXPECT_NEAR(search.GetCursor().x, 16.0f + 4.0f * std::cos(0.2f * 3.14159265f), 1e-4f);
    // 0.2 times pi is 36 degrees, one of the ten steps of the first ring.
    EXPECT_NEAR(search.GetCursor().y, 16.0f + 4.0f * std::sin(0.2f * 3.14159265f), 1e-4f);
}

TEST_F(Agents, RingsGrowByFiveCellsAndPassesRestartNearTheCentre) {
    GAI::CAgentSearch search;
    const GAI::CVector centre{16.0f, 16.0f};
    search.Init(m_tower[0], centre, 0, 0.0f);
    // The limit is looked at when a ring is finished: after the ring at 9 cells the one at 14
    // still follows, as 9 is below 12, and the pass ends only after that.
    search.SetRadiusLimit(12);
    uint32_t turn = 1;
    // Gives each Step a turn of its own, since a second one in the same turn would answer false.
    // With a delay of 0 the very first Step already gives a candidate.
    auto step = [&] {
        SetTurn(turn++);
        return search.Step();
    };
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(step());
        EXPECT_NEAR(Distance(search.GetCursor(), centre), 4.0f, 1e-4f) << i;
    }
    ASSERT_TRUE(step());  // the eleventh starts the second ring
    // Each new ring adds 5 candidates and 5 cells: 10 at radius 4, 15 at radius 9, 20 at radius
    // 14.
    EXPECT_EQ(search.GetPerRing(), 15.0f);
    EXPECT_NEAR(Distance(search.GetCursor(), centre), 9.0f, 1e-4f);
    for (int i = 12; i <= 27; ++i)
        ASSERT_TRUE(step());
    EXPECT_EQ(search.GetPerRing(), 20.0f);
    EXPECT_NEAR(Distance(search.GetCursor(), centre), 14.0f, 1e-4f);
    for (int i = 28; i <= 47; ++i)
        ASSERT_TRUE(step());
    EXPECT_EQ(search.GetPasses(), 0);
    // The ring at 14 cells lies past the limit: the next pass starts at centre + (-10, -10).
    ASSERT_TRUE(step());
    EXPECT_EQ(search.GetPasses(), 1);
    // A new pass does not go back to 10 per ring: the count grows on from 20 to 25. The distance
    // is the length of (-10, -10), the square root of 200, about 14.1.
    EXPECT_EQ(search.GetPerRing(), 25.0f);
    EXPECT_NEAR(Distance(search.GetCursor(), centre), std::sqrt(200.0f), 1e-4f);

    // A new centre starts the spiral afresh at radius 4 and angle 0, so the next candidate is (5 +
    // 4, 6).
    search.SetCenter({5.0f, 6.0f});
    ASSERT_TRUE(step());
    EXPECT_EQ(search.GetCursor().x, 9.0f);
    EXPECT_EQ(search.GetCursor().y, 6.0f);
    search.Cancel();
    EXPECT_FALSE(search.IsValid());
}

TEST_F(Agents, UpgradeEndsAtItsLevelOrWithoutABuildingNearby) {
    const uint32_t atTwo = Build(2, 5.0f, 5.0f);
    const uint32_t atZero = Build(0, 20.0f, 20.0f);
    struct Case {
        const char* name;
        uint32_t type;
        GAI::CVector position;
        int32_t levels;
        bool answer;
        uint32_t building;
    };
    // In all cases the agent ends at its first Step; the building id tells why. An id of 0 means
    // that nothing was found: a distance of 3 cells is too far, 2 cells is near enough. An id that
    // is set means that the building already has the level asked for. The last case shows that the
    // type one level up is also accepted, so an agent looking for m_tower[1] takes the level 2
    // tower.
    const Case cases[] = {
        {"level 2 asked of a level-2 building", m_tower[2], {5.0f, 5.0f}, 2, false, atTwo},
        {"a building 3 cells away", m_tower[0], {23.0f, 20.0f}, 2, false, 0},
        {"a building 2 cells away", m_tower[0], {22.0f, 20.0f}, 0, false, atZero},
        {"no building of the type or the next", m_tower[1], {15.0f, 5.0f}, 2, false, 0},
        {"only the next type stands there", m_tower[1], {5.0f, 5.0f}, 2, false, atTwo},
    };
    for (const Case& c : cases) {
        // A new agent for each case, so that no building id is carried over from the one before.
        GAI::CAgentUpgrade agent;
        agent.Init(1, c.type, c.position, c.levels);
        EXPECT_EQ(agent.Step(), c.answer) << c.name;
        EXPECT_EQ(agent.GetBuildingId(), c.building) << c.name;
        EXPECT_FALSE(Building(atZero).isBeingUpgraded) << c.name;
    }
    GAI::CAgentUpgrade agent;
    // The same type and cell as the level 0 tower, but asked for player 2, while Build made it for
    // player 1.
    agent.Init(2, m_tower[0], {20.0f, 20.0f}, 1);
    EXPECT_FALSE(agent.Step()) << "another player's building";
}

TEST_F(Agents, UpgradeWaitsForItsBuildingAndFollowsItToTheNextType) {
    const uint32_t tower = Build(0, 10.0f, 10.0f);
    GAI::CAgentUpgrade agent;
    agent.Init(1, m_tower[0], {10.0f, 10.0f}, 2);
    // A half-built tower cannot be upgraded yet: the agent answers true to stay alive, but gives
    // no order. Once the progress is 1 the next Step starts the upgrade.
    Building(tower).SetConstructionProgress(0.5f);
    EXPECT_TRUE(agent.Step());
    EXPECT_FALSE(Building(tower).isBeingUpgraded);
    Building(tower).SetConstructionProgress(1.0f);
    EXPECT_TRUE(agent.Step());
    EXPECT_TRUE(Building(tower).isBeingUpgraded);
    EXPECT_TRUE(agent.Step());  // waits while being upgraded

    // The upgrade replaced the building by the next level.
    m_world->Entity(tower)->Kill(false);
    // The test plays the end of the upgrade by hand: the old tower is killed and the next type is
    // created at the same cell. The agent finds it by position, takes over its type and id and, as
    // level 1 is below the 2 asked for, orders the next upgrade in the same Step.
    const uint32_t next = Build(1, 10.0f, 10.0f);
    EXPECT_TRUE(agent.Step());
    EXPECT_EQ(agent.GetType(), m_tower[1]);
    EXPECT_EQ(agent.GetBuildingId(), next);
    EXPECT_TRUE(Building(next).isBeingUpgraded);
    m_world->Entity(next)->Kill(false);
    Build(2, 10.0f, 10.0f);
    EXPECT_FALSE(agent.Step());  // level 2 reached
    EXPECT_EQ(agent.GetType(), m_tower[2]);
}

TEST_F(Agents, ResearchActsWhenTheDrawIsAtMostItsProbability) {
    const uint32_t tower = Build(0, 10.0f, 10.0f);
    EGL::CGLEGameLogic& engine = m_world->Engine();
    // Both seeds are looked up before any agent steps, because the lookup itself changes the
    // engine's seed.
    const uint32_t zero = SeedDrawing(0);
    const uint32_t oneThousandth = SeedDrawing(1);

    GAI::CAgentResearch never;
    // Even probability 0 can act: a draw of 0.001 is above it and the agent waits, but a draw of
    // exactly 0 is at most 0 and the upgrade is tried.
    never.Init(1, GAI::CAgentResearch::KindUpgrade, m_tower[0], 0, 0.0f);
    engine.SetRandomSeed(oneThousandth);
    EXPECT_TRUE(never.Step());
    EXPECT_FALSE(Building(tower).isBeingUpgraded);
    never.Init(1, GAI::CAgentResearch::KindUpgrade, m_tower[0], 0, 0.0f);
    SetTurn(30);
    engine.SetRandomSeed(zero);
    EXPECT_FALSE(never.Step());  // acted: the upgrade was tried
    EXPECT_TRUE(Building(tower).isBeingUpgraded);
}

TEST_F(Agents, ResearchWithProbabilityOneDrawsEveryThreeSeconds) {
    GAI::CAgentResearch agent;
    // No building of the type: each attempt leaves the agent waiting.
    agent.Init(1, GAI::CAgentResearch::KindUpgrade, m_tower[2], 0, 1.0f);
    EGL::CGLEGameLogic& engine = m_world->Engine();
    // A draw shows as a changed seed. The timer runs 3 seconds, 30 turns, so within 70 turns the
    // draws fall on 1, 31 and 61; a fourth would come on turn 91.
    std::vector<uint32_t> drawn;
    for (uint32_t turn = 1; turn <= 70; ++turn) {
        SetTurn(turn);
        const uint32_t before = engine.GetRandomSeed();
        EXPECT_TRUE(agent.Step());
        if (engine.GetRandomSeed() != before)
            drawn.push_back(turn);
    }
    EXPECT_EQ(drawn, (std::vector<uint32_t>{1, 31, 61}));
    EXPECT_TRUE(agent.IsValid());
    agent.Cancel();
    EXPECT_FALSE(agent.IsValid());
    // Cancel also clears the value, not just the validity.
    EXPECT_EQ(agent.GetValue1(), 0u);
}

// The agents' blocks: what goes out comes back, damaged values fail the load.
class AgentBlocks : public Agents {
protected:
    // Writes the agent as one chunk of a binary stream. The inner braces release the writer before
    // the buffer is read.
    static std::vector<uint8_t> Saved(const GAI::CAgent& agent) {
        QN::CMemoryStream stream;
        {
            QN::TReleasePtr<QN::IFormatter> writer(
                QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
            writer->BeginChunk();
            agent.Save(*writer);
            writer->EndChunk();
        }
        return {stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()};
    }
    // The load's error message; "" when it loaded.
    static std::string Load(GAI::CAgent& agent, const std::vector<uint8_t>& bytes) {
        QN::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing left the position at the end; the reader has to begin at the first byte.
        stream.SetPosition(0);
        QN::TReleasePtr<QN::IFormatter> reader(QN::IFormatter::CreateFromStream(&stream));
        try {
            agent.Load(*reader);
        } catch (const QN::CException& e) {
            char message[512] = {};
            e.GetMessage(message, sizeof message);
            // An exception without text still gives a non-empty answer, so it cannot pass for a
            // successful load.
            return message[0] ? message : "failed";
        }
        return "";
    }
    // Replaces a four-byte value found by its bit pattern, at any offset and not only at aligned
    // ones. Exactly one match is expected, so the values a test saves must differ from everything
    // else in the block, such as 1234567 for the radius limit. More or fewer matches fail the test
    // but still return the bytes.
    template <typename T>
    static std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, T from, T to) {
        static_assert(sizeof(T) == 4);
        size_t found = 0;
        for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
            if (std::memcmp(bytes.data() + at, &from, 4) == 0) {
                std::memcpy(bytes.data() + at, &to, 4);
                ++found;
            }
        }
        EXPECT_EQ(found, 1u) << "the patched value must stand once";
        return bytes;
    }
};

TEST_F(AgentBlocks, EveryFieldComesBackAndTheBytesRepeat) {
    SetTurn(7);
    GAI::CAgentSearch search;
    search.Init(m_tower[1], {11.5f, 12.5f}, 2, 7.25f);
    search.SetRadiusLimit(1234567);
    // Both Steps fall on turn 7, within the delay of 7.25 seconds, so the block is saved with the
    // delay already running.
    search.Step();
    search.Step();
    GAI::CAgentSearch searchCopy;
    ASSERT_EQ(Load(searchCopy, Saved(search)), "");
    // Comparing the bytes also covers the fields that have no getter; the getters below show that
    // the values are right and not merely equal.
    EXPECT_EQ(Saved(searchCopy), Saved(search));
    EXPECT_EQ(searchCopy.GetRadiusLimit(), 1234567);
    EXPECT_EQ(searchCopy.GetUpgradeLevels(), 2);
    EXPECT_EQ(searchCopy.GetCentre().y, 12.5f);

    GAI::CAgentResearch research;
    research.Init(3, GAI::CAgentResearch::KindResearch, 44, 55, 0.25f);
    research.Step();
    GAI::CAgentResearch researchCopy;
    ASSERT_EQ(Load(researchCopy, Saved(research)), "");
    EXPECT_EQ(Saved(researchCopy), Saved(research));
    EXPECT_EQ(researchCopy.GetValue2(), 55u);

    GAI::CAgentUpgrade upgrade;
    upgrade.Init(4, m_tower[0], {3.0f, 9.0f}, 2);
    GAI::CAgentUpgrade upgradeCopy;
    ASSERT_EQ(Load(upgradeCopy, Saved(upgrade)), "");
    EXPECT_EQ(Saved(upgradeCopy), Saved(upgrade));
    EXPECT_EQ(upgradeCopy.GetLevels(), 2);

    // A copy carries every field.
    GAI::CAgentSearch copied = search;
    // Saving the copy gives the same bytes, so a field left out of copying would show here.
    EXPECT_EQ(Saved(copied), Saved(search));
}

TEST_F(AgentBlocks, ValuesNoSaveCanHoldFailTheLoad) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GAI::CAgentSearch search;
    search.Init(m_tower[1], {11.5f, 12.5f}, 2, 7.25f);
    search.SetRadiusLimit(1234567);
    const std::vector<uint8_t> searchBytes = Saved(search);
    GAI::CAgentResearch research;
    research.Init(3, GAI::CAgentResearch::KindResearch, 44, 55, 0.25f);
    const std::vector<uint8_t> researchBytes = Saved(research);
    GAI::CAgentUpgrade upgrade;
    // The position uses 3.5 and 9.5, so that the patched 9.5 is found only once in the block.
    upgrade.Init(4, m_tower[0], {3.5f, 9.5f}, 2);
    const std::vector<uint8_t> upgradeBytes = Saved(upgrade);

    GAI::CAgentSearch s;
    GAI::CAgentResearch r;
    GAI::CAgentUpgrade u;
    struct Case {
        const char* name;
        GAI::CAgent& agent;
        std::vector<uint8_t> bytes;
    };
    // The searched values come from Init: 15.5 is the cursor's x, the centre 11.5 plus the first
    // radius 4; 10 is the count of the first ring; 7.25 is still the plain delay, as no Step has
    // run. In the research block 2 is the kind and 3.0 the timer's interval in seconds. The agents
    // are held by reference, so one search agent takes several failed loads in a row and must
    // still load a good block afterwards.
    const Case cases[] = {
        {"cursor not a number", s, Patched(searchBytes, 15.5f, nan)},
        {"centre infinite", s, Patched(searchBytes, 11.5f, inf)},
        {"cell beyond any map", s, Patched(searchBytes, 11.5f, 3.0e30f)},
        {"9 per ring", s, Patched(searchBytes, 10.0f, 9.0f)},
        {"per ring not a number", s, Patched(searchBytes, 10.0f, nan)},
        {"start time infinite", s, Patched(searchBytes, 7.25f, -inf)},
        {"timer interval not a number", s, Patched(searchBytes, 0.0125f, nan)},
        {"negative radius limit", s, Patched(searchBytes, 1234567, -1)},
        {"research kind 3", r, Patched(researchBytes, 2u, 3u)},
        {"probability not a number", r, Patched(researchBytes, 0.25f, nan)},
        {"research timer infinite", r, Patched(researchBytes, 3.0f, inf)},
        {"upgrade position infinite", u, Patched(upgradeBytes, 9.5f, inf)},
        {"cut short", s, std::vector<uint8_t>(searchBytes.begin(), searchBytes.end() - 6)},
    };
    for (const Case& c : cases)
        EXPECT_NE(Load(c.agent, c.bytes), "") << c.name;
    // The limits themselves load.
    EXPECT_EQ(Load(s, Patched(searchBytes, 1234567, 0)), "");
    // Kind 0 is accepted by the load, though the agent is then not valid.
    EXPECT_EQ(Load(r, Patched(researchBytes, 2u, 0u)), "");
    EXPECT_FALSE(r.IsValid());
}

// The village's queues of agents.
class VillageQueues : public AgentBlocks {
protected:
    // The base goes first, because creating the player needs the manager it sets up.
    void SetUp() override {
        AgentBlocks::SetUp();
        m_player = GAI::CManager::GetInstance().CreatePlayer({1, {5.0f, 5.0f}});
    }
    GAI::CVillageComponentExpansion& Expansion() { return m_player->GetVillage().GetExpansion(); }
    std::vector<uint8_t> SavedExpansion() {
        QN::CMemoryStream stream;
        {
            QN::TReleasePtr<QN::IFormatter> writer(
                QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
            writer->BeginChunk();
            Expansion().Save(*writer);
            writer->EndChunk();
        }
        return {stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()};
    }
    // Loads into the live village of m_player and not into a copy, so the tests can see what a
    // failed load leaves behind.
    std::string LoadExpansion(const std::vector<uint8_t>& bytes) {
        QN::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream.SetPosition(0);
        QN::TReleasePtr<QN::IFormatter> reader(QN::IFormatter::CreateFromStream(&stream));
        try {
            Expansion().Load(*reader);
        } catch (const QN::CException& e) {
            return "failed";
        }
        return "";
    }

    GAI::CPlayer* m_player = nullptr;
};

TEST_F(VillageQueues, ResearchOfKindOneGoesAfterItsFirstAttemptAndUpgradesStopAtTheFirstEnd) {
    const uint32_t tower = Build(0, 10.0f, 10.0f);
    // With probability 1 both research agents act on their first turn. The first finds the level 0
    // tower, orders its upgrade and is removed; the second has no level 2 tower to work on and
    // stays.
    Expansion().AddResearch(GAI::CAgentResearch::KindUpgrade, m_tower[0], 0, 1.0f);
    Expansion().AddResearch(GAI::CAgentResearch::KindUpgrade, m_tower[2], 0, 1.0f);
    Expansion().AddUpgrade(m_tower[1], {20.0f, 20.0f}, 1);  // nothing there: ends at once
    // This order has nothing to upgrade either, but the update stops at the first agent that ends,
    // so it goes only on turn 2.
    Expansion().AddUpgrade(m_tower[1], {25.0f, 25.0f}, 1);
    SetTurn(1);
    Expansion().Update();
    EXPECT_TRUE(Building(tower).isBeingUpgraded);
    ASSERT_EQ(Expansion().GetResearch().size(), 1u);
    EXPECT_EQ(Expansion().GetResearch().front().GetValue1(), m_tower[2]);
    EXPECT_EQ(Expansion().GetUpgrades().size(), 1u) << "one upgrade agent ends per turn";
    SetTurn(2);
    Expansion().Update();
    EXPECT_TRUE(Expansion().GetUpgrades().empty());
    EXPECT_EQ(Expansion().GetResearch().size(), 1u) << "no building of that type: it waits";
}

TEST_F(VillageQueues, ARequestNearTheLastSiteWaitsForThePendingSiteAndSurvivesALoad) {
    Expansion().SetRadiusLimit(77);
    // An x of -1 asks for a place near the last site instead of a fixed cell; the value stays in
    // the centre until that site is known.
    Expansion().AddConstruction(m_tower[0], {-1.0f, 0.0f}, 0);
    EXPECT_TRUE(Expansion().HasConstructions());
    // A saved village whose site stands: the request waits for it.
    const uint32_t site = Build(0, 12.0f, 12.0f);
    std::vector<uint8_t> bytes = SavedExpansion();
    // The pending site stands right before the radius limit.
    const float limit = 77.0f;
    // Searches from the end for the limit, which the village saves as a float, and writes the
    // site's id into the four bytes before it. This gives a village with a pending site without
    // running a whole construction.
    for (size_t at = bytes.size() - 4; at >= 4; --at) {
        if (std::memcmp(bytes.data() + at, &limit, 4) == 0) {
            std::memcpy(bytes.data() + at - 4, &site, 4);
            break;
        }
    }
    ASSERT_EQ(LoadExpansion(bytes), "");
    EXPECT_EQ(Expansion().GetPendingSite(), site);
    SetTurn(1);
    Expansion().Update();
    // The centre is still the marker -1: the request has not begun while the pending site stands.
    EXPECT_EQ(Expansion().GetConstructions().front().GetCentre().x, -1.0f);
    m_world->Entity(site)->Kill(false);
    Expansion().Update();
    EXPECT_EQ(Expansion().GetPendingSite(), 0u);
    // The first turn takes the last site's cell as the centre, the search starts later.
    EXPECT_EQ(Expansion().GetConstructions().front().GetCentre().x, 0.0f);
    // Only the site's id was patched in, so the last site's cell is still (0, 0) and the cursor
    // stands at 0 + 4 = 4.
    EXPECT_EQ(Expansion().GetConstructions().front().GetCursor().x, 4.0f);
    Expansion().ClearQueues();
    EXPECT_FALSE(Expansion().HasConstructions());
}

TEST_F(VillageQueues, TheQueuesRoundTripAndDamagedCountsFailTheLoad) {
    Expansion().SetRadiusLimit(12);
    Expansion().AddConstruction(m_tower[0], {3.0f, 4.0f}, 2);
    Expansion().AddConstruction(m_tower[1], {-1.0f, 4.0f}, 0);
    Expansion().AddUpgrade(m_tower[0], {7.0f, 8.0f}, 2);
    Expansion().AddResearch(GAI::CAgentResearch::KindResearch, 41, 7, 0.5f);
    const std::vector<uint8_t> saved = SavedExpansion();
    ASSERT_EQ(LoadExpansion(saved), "");
    EXPECT_EQ(SavedExpansion(), saved);
    // Still two after loading over the same two: a load replaces the queues and does not add to
    // them.
    EXPECT_EQ(Expansion().GetConstructions().size(), 2u);
    EXPECT_EQ(Expansion().GetConstructions().front().GetRadiusLimit(), 12);

    // 12.0 as a float stands once in the block, for the village's own limit. The search agents
    // keep their limit as an integer, whose bytes differ, so they do not match.
    EXPECT_NE(LoadExpansion(Patched(saved, 12.0f, -1.0f)), "") << "negative radius limit";
    EXPECT_NE(LoadExpansion(Patched(saved, 12.0f, std::numeric_limits<float>::infinity())), "");
    // Counts beyond the agents present: the reads run out and fail, nothing is reserved.
    std::vector<uint8_t> many = saved;
    // Takes the first word equal to 2, at any offset, as the construction count and raises it to
    // 2147483647, far more agents than the block holds.
    for (size_t at = 0; at + 4 <= many.size(); ++at) {
        uint32_t word = 0;
        std::memcpy(&word, many.data() + at, 4);
        if (word == 2u) {  // the construction count comes first
            const uint32_t huge = 0x7FFFFFFF;
            std::memcpy(many.data() + at, &huge, 4);
            break;
        }
    }
    EXPECT_NE(LoadExpansion(many), "");
    // A failed load leaves the queues as they were.
    EXPECT_EQ(SavedExpansion(), saved);
}

TEST_F(VillageQueues, AiBinRoundTripsByteForByteWithVillages) {
    GAI::CVillageComponentSerf& serfs = m_player->GetVillage().GetSerf();
    serfs.SetSerfLimit(5);
    serfs.SetResourceFocus(9);
    serfs.EnableConstructing(false);
    // One step on from the first resource kind, which the check for step 1 after the load relies
    // on.
    serfs.NextResourceKind();
    Expansion().SetRadiusLimit(20);
    Expansion().AddConstruction(m_tower[0], {6.0f, 9.0f}, 2);
    Expansion().AddConstruction(m_tower[1], {-1.0f, 0.0f}, 0);
    Expansion().AddUpgrade(m_tower[2], {4.0f, 4.0f}, 1);
    Expansion().AddResearch(GAI::CAgentResearch::KindUpgrade, m_tower[0], 0, 0.25f);
    Expansion().AddResearch(GAI::CAgentResearch::KindResearch, 12, 3, 1.0f);
    GAI::CManager& manager = GAI::CManager::GetInstance();
    QN::CMemoryStream first;
    manager.Save(first);
    first.SetPosition(0);
    // Changes the live state between saving and loading; otherwise the checks would pass even if
    // Load did nothing. The references to the serf component are used again afterwards, so the
    // load must fill the existing player and not replace it.
    Expansion().ClearQueues();
    serfs.SetSerfLimit(0);
    manager.Load(first);
    EXPECT_EQ(serfs.GetSerfLimit(), 5);
    EXPECT_FALSE(serfs.IsConstructing());
    EXPECT_EQ(serfs.GetResourceStep(), 1);
    EXPECT_EQ(Expansion().GetConstructions().size(), 2u);
    EXPECT_EQ(Expansion().GetResearch().size(), 2u);
    QN::CMemoryStream second;
    manager.Save(second);
    // The size is asserted first, as the comparison below reads that many bytes from both buffers.
    ASSERT_EQ(second.GetSize(), first.GetSize());
    EXPECT_EQ(std::memcmp(second.GetBuffer(), first.GetBuffer(), first.GetSize()), 0);
}

TEST_F(VillageQueues, ADestroyedBuildingIsQueuedAgainAtItsCellAndLevel) {
    const uint32_t tower = Build(1, 12.0f, 14.0f);
    const uint32_t aimed = Build(0, 20.0f, 14.0f);
    // Half-built, so the upgrade agent takes hold of the building and waits instead of ordering
    // the upgrade at once.
    Building(aimed).SetConstructionProgress(0.5f);
    Expansion().AddUpgrade(m_tower[0], {20.0f, 14.0f}, 2);
    SetTurn(1);
    Expansion().Update();  // the upgrade agent finds its building and waits
    ASSERT_EQ(Expansion().GetUpgrades().size(), 1u);
    m_world->Entity(tower)->Kill(false);
    // The world needs a tick after the kill before the village's queue is checked.
    m_world->Ticks(1);
    ASSERT_EQ(Expansion().GetConstructions().size(), 1u);
    EXPECT_EQ(Expansion().GetConstructions().back().GetType(), m_tower[1]);
    EXPECT_EQ(Expansion().GetConstructions().back().GetCentre().x, 12.0f);
    EXPECT_EQ(Expansion().GetConstructions().back().GetCentre().y, 14.0f);
    EXPECT_EQ(Expansion().GetConstructions().back().GetUpgradeLevels(), 1) << "its former level";
    m_world->Entity(aimed)->Kill(false);
    m_world->Ticks(1);
    ASSERT_EQ(Expansion().GetConstructions().size(), 2u);
    // The lost building stood at level 0, but the order pending for it aimed at 2, and that goal
    // is kept for the rebuild.
    EXPECT_EQ(Expansion().GetConstructions().back().GetUpgradeLevels(), 2) << "the level its upgrade order aimed at";

    // Rebuilding off when the building came: nothing is queued.
    m_player->GetRebuild().SetOn(false);
    // Whether a building is rebuilt is settled when it is created: this one comes while rebuilding
    // is off, so turning it on before the kill changes nothing and the queue stays at two.
    const uint32_t unarmed = Build(0, 25.0f, 25.0f);
    m_player->GetRebuild().SetOn(true);
    m_world->Entity(unarmed)->Kill(false);
    m_world->Ticks(1);
    EXPECT_EQ(Expansion().GetConstructions().size(), 2u);
}

// What goes when the game ends was not destroyed in play: neither the world's
// end nor the manager's own queues anything, or draws a delay for it.
TEST_F(VillageQueues, TheGamesEndBuildsNothingAgain) {
    Build(1, 12.0f, 14.0f);
    Build(0, 20.0f, 14.0f, 2);
    // An unchanged seed shows that no random delay was drawn, which would happen if the end of the
    // manager queued a rebuild.
    const uint32_t seed = m_world->Engine().GetRandomSeed();
    GAI::CManager::GetInstance().Destroy();
    EXPECT_EQ(m_world->Engine().GetRandomSeed(), seed);

    // The second half swaps the order: the world ends while the manager lives. The earlier player
    // went with the old manager, so m_player is set anew before it is used.
    GAI::CManager::GetInstance().Create();
    m_player = GAI::CManager::GetInstance().CreatePlayer({1, {5.0f, 5.0f}});
    Build(1, 12.0f, 20.0f);
    // The world is already gone when TearDown resets it again, which does nothing on an empty
    // pointer. The queue can still be read because it belongs to the player and not to the world.
    m_world.reset();
    EXPECT_FALSE(Expansion().HasConstructions());
}

}  // namespace
