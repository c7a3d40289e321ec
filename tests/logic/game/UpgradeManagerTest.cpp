/*
 * Checks how an upgrade manager walks chains of entity types, charges for each step and brings
 * existing entities along. A small subclass supplies the upgrade records from a table and notes
 * calls to its hooks, so no game data is needed. The fixture builds three categories for player 3
 * with 100 gold: a chain, a type without a record, and one using real workers. Upgrades are then
 * made either at once or as jobs that gather progress, and the gold left over shows what was
 * charged.
 */
#include "PlayerWorld.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/game/UpgradeManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

// Upgrade records from a table; notes the entities it is asked to upgrade.
class CTableUpgradeManager : public GGL::CUpgradeManager {
public:
    explicit CTableUpgradeManager(int32_t player) : CUpgradeManager(player) {}
    uint32_t GetClassIdentifier() const override { return 0; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    // A type missing from the table answers false and leaves info untouched, which the manager
    // takes as having no upgrade.
    bool GetUpgradeInfo(uint32_t type, GGL::SUpgradeInfo& info) const override {
        auto it = records.find(type);
        if (it == records.end())
            return false;
        info = it->second;
        return true;
    }
    // Only notes the id; the entity keeps its type, so tests judge the calls and not the result in
    // the world.
    void UpgradeEntity(EGL::CGLEEntity& entity) override { upgraded.push_back(entity.GetID()); }
    void OnJobStarted(uint32_t category) override { started.push_back(category); }

    // The cost belongs to the step away from "from". A type linked to itself ends its chain, so
    // the cost of such a link is not charged.
    void Link(uint32_t from, uint32_t to, float gold) {
        GGL::SUpgradeInfo& record = records[from];
        record.type = to;
        record.cost.Set(1, gold);
    }

    std::map<uint32_t, GGL::SUpgradeInfo> records;
    std::vector<uint32_t> upgraded;
    std::vector<uint32_t> started;
};

constexpr uint32_t Chain = 4;    // 10 -> 11 -> 12 -> 12
constexpr uint32_t Stuck = 7;    // 20, no record
constexpr uint32_t Workers = 2;  // PU_Worker -> PU_Other -> PU_Other

class UpgradeManager : public QNTest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        m_manager.Link(10, 11, 5.0f);
        m_manager.Link(11, 12, 7.0f);
        m_manager.Link(12, 12, 9.0f);
        m_manager.Link(m_workerType, m_otherType, 3.0f);
        m_manager.Link(m_otherType, m_otherType, 0.0f);
        // Added as 4, 7, 2, out of ascending order, so that a test can see the manager sort them.
        m_manager.AddCategory(Chain, 10);
        m_manager.AddCategory(Stuck, 20);
        m_manager.AddCategory(Workers, m_workerType);
        m_goods.Set(1, 100.0f);
        // The manager gets a pointer to m_goods, so payments show up directly in this record.
        m_manager.SetOwnerResources(&m_goods);
    }

    uint32_t m_workerType = 1;  // the world's first two types
    uint32_t m_otherType = 2;
    CTableUpgradeManager m_manager{3};
    GGL::CResourceRecord m_goods;
};

TEST_F(UpgradeManager, ChainsAreOrderedAndEndAtASelfNamingType) {
    // Workers (2) was added last but comes first, as categories are kept in ascending order.
    EXPECT_EQ(m_manager.categoryData.front().category, Workers);
    std::vector<uint32_t> types;
    m_manager.GetTypesInCategory(Chain, types);
    EXPECT_EQ(types, (std::vector<uint32_t>{10, 11, 12}));
    types.clear();
    m_manager.GetTypesInCategory(Stuck, types);
    EXPECT_EQ(types, (std::vector<uint32_t>{20}));
    EXPECT_EQ(m_manager.GetCategoryOfType(11), Chain);
    EXPECT_EQ(m_manager.GetCategoryOfType(20), Stuck);
    // 0 means "not found" for both lookups, so it cannot serve as a real type or category id.
    EXPECT_EQ(m_manager.GetCategoryOfType(99), 0u);
    EXPECT_EQ(m_manager.GetTypeOfCategory(99), 0u);
    EXPECT_FALSE(m_manager.CanUpgrade(99));
}

TEST_F(UpgradeManager, LevelsStepAlongTheChainUntilItEnds) {
    // Level: type of the category, whether one more step is possible.
    const struct {
        uint32_t type;
        bool can;
    } rows[] = {{10, true}, {11, true}, {12, false}};
    // The loop asks for three upgrades although only two steps exist; the last one must change
    // neither level nor gold.
    for (const auto& row : rows) {
        EXPECT_EQ(m_manager.GetTypeOfCategory(Chain), row.type);
        EXPECT_EQ(m_manager.CanUpgrade(Chain), row.can);
        m_manager.UpgradeCategory(Chain);
    }
    EXPECT_EQ(m_manager.GetCurrentLevel(Chain), 2);
    EXPECT_EQ(m_goods.Get(1), 88.0f);  // 5 + 7 paid; the last step did nothing
}

TEST_F(UpgradeManager, CategoryWithoutUpgradeTypeDoesNothing) {
    EXPECT_FALSE(m_manager.CanUpgrade(Stuck));
    m_manager.UpgradeCategory(Stuck);
    EXPECT_EQ(m_manager.GetCurrentLevel(Stuck), 0);
    EXPECT_EQ(m_goods.Get(1), 100.0f);
}

TEST_F(UpgradeManager, UpgradeWithoutJobRaisesTheLevelAndUpgradesExistingEntities) {
    const uint32_t a = CreateWorker(3, 1.0f);
    const uint32_t b = CreateWorker(3, 1.0f);
    CreateWorker(4, 1.0f);  // another player's
    m_manager.UpgradeCategory(Workers);
    EXPECT_EQ(m_manager.GetTypeOfCategory(Workers), m_otherType);
    // Both workers of player 3 are upgraded in the order they were created; the worker of player 4
    // is left out.
    EXPECT_EQ(m_manager.upgraded, (std::vector<uint32_t>{a, b}));
    EXPECT_EQ(m_goods.Get(1), 97.0f);
    // An immediate upgrade leaves no job entry behind.
    EXPECT_TRUE(m_manager.jobData.empty());
}

TEST_F(UpgradeManager, JobsArePaidOnceAndCompleteAtFullProgress) {
    const uint32_t a = CreateWorker(3, 1.0f);
    m_manager.StartUpgradeJob(Workers);
    // The second start finds the job already running, so the hook is called once and the 3 gold
    // are paid once: 100 - 3 = 97.
    m_manager.StartUpgradeJob(Workers);
    EXPECT_EQ(m_manager.started, (std::vector<uint32_t>{Workers}));
    EXPECT_EQ(m_goods.Get(1), 97.0f);
    EXPECT_TRUE(m_manager.AddProgress(Workers, 0.5f));
    EXPECT_EQ(m_manager.GetCurrentLevel(Workers), 0);
    // 0.5 + 0.5 reaches 1, which raises the level and upgrades the existing worker in the same
    // call.
    EXPECT_TRUE(m_manager.AddProgress(Workers, 0.5f));
    EXPECT_EQ(m_manager.GetCurrentLevel(Workers), 1);
    EXPECT_EQ(m_manager.upgraded, (std::vector<uint32_t>{a}));
    EXPECT_LT(m_manager.GetJobProgress(Workers), 0.0f);  // done: the next upgrade can start
    // No job is running for Chain, so progress is refused rather than starting one.
    EXPECT_FALSE(m_manager.AddProgress(Chain, 1.0f));

    // A running job finished by the command is not paid twice.
    m_manager.StartUpgradeJob(Chain);
    // The first Chain step costs 5, charged at the start: 97 - 5 = 92.
    EXPECT_EQ(m_goods.Get(1), 92.0f);
    m_manager.UpgradeCategory(Chain);
    EXPECT_EQ(m_goods.Get(1), 92.0f);
    EXPECT_EQ(m_manager.GetCurrentLevel(Chain), 1);
    EXPECT_LT(m_manager.GetJobProgress(Chain), 0.0f);
}

TEST_F(UpgradeManager, DamagedSaveIsSortedAndKeepsTheFirstOfRepeatedCategories) {
    // A second entry for Chain, placed after the valid one, and an entry for category 1 at the
    // end, where it breaks the ascending order.
    m_manager.categoryData.push_back({Chain, {5, 99}});
    m_manager.categoryData.push_back({1, {0, 10}});
    m_manager.AfterLoad();
    // Three categories from set-up plus two pushed make five; dropping the repeated Chain leaves
    // 1, 2, 4 and 7, so Chain sits at index 2.
    ASSERT_EQ(m_manager.categoryData.size(), 4u);
    EXPECT_EQ(m_manager.categoryData[0].category, 1u);
    EXPECT_EQ(m_manager.GetCurrentLevel(Chain), 0);
    // Levels beyond the chain answer no type.
    m_manager.categoryData[2].info.currentLevel = 1000000;
    // The walk stops at the type that names itself, so even a level of 1000000 reads as the last
    // type, 12, with no further step possible.
    EXPECT_EQ(m_manager.GetTypeOfCategory(Chain), 12u);
    EXPECT_FALSE(m_manager.CanUpgrade(Chain));
}

}  // namespace
