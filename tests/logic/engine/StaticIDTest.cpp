/*
 * Checks that static ids declared by name at file scope get their numbers when a world is made,
 * from the name tables and props in force at that moment. Further tests cover the lookups of
 * categories, class ids and type props, which answer for the current world. The fixture holds the
 * test data and one world pointer. A test that releases a world itself must null or replace that
 * pointer, because TearDown releases whatever it holds.
 */
#include "EngineDataSupport.h"
#include "EngineTestSupport.h"

#include "core/IDManager.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using EngineTest::CEngineTestData;

// Declared as code elsewhere declares them; two files may name one type.
const EGL::CStaticEntityTypeID s_serf("PU_Serf");
// Shares its name with the entry above, so resolving must reach both and not stop at the first
// match.
const EGL::CStaticEntityTypeID s_serfAgain("PU_Serf");
const EGL::CStaticEntityTypeID s_tower("PB_Tower1");
// The default test data has no such type, so this resolves to 0 until a test supplies a table that
// names it.
const EGL::CStaticEntityTypeID s_missingType("PU_Dragon");
const EGL::CStaticEffectTypeID s_fire("FX_Fire");
const EGL::CStaticTaskListID s_rest("TL_WORKER_REST");
const EGL::CStaticTaskListID s_missingList("TL_FLY");

class StaticIDTest : public testing::Test {
protected:
    // Also runs for tests that made no world, so Release is then called with null.
    void TearDown() override { EGL::IGLEGameLogic::Release(m_world); }

    // Stores the pointer before returning it, so TearDown still releases the world when an
    // assertion ends the test early.
    EGL::CGLEGameLogic* MakeWorld() {
        m_world = EGL::CGLEGameLogic::Create(m_data.Params());
        return m_world;
    }

    uint32_t Category(const char* name) { return m_data.Categories().GetIDByName(name); }
    uint32_t Type(const char* name) { return m_data.EntityTypes().GetIDByName(name); }

    CEngineTestData m_data;
    EGL::CGLEGameLogic* m_world = nullptr;
};

TEST_F(StaticIDTest, MakingTheWorldResolvesTheStaticIds) {
    ASSERT_NE(MakeWorld(), nullptr);
    EXPECT_EQ(s_serf.GetID(), 1u);
    EXPECT_EQ(s_serfAgain.GetID(), 1u);
    EXPECT_EQ(s_tower.GetID(), 3u);
    EXPECT_EQ(EGL::AmbientSoundEntityType.GetID(), 2u);
    // A name missing from its table resolves to 0, which is why real ids begin at 1.
    EXPECT_EQ(s_missingType.GetID(), 0u);
    EXPECT_EQ(s_fire.GetID(), 2u);
    EXPECT_EQ(s_rest.GetID(), 4u);
    EXPECT_EQ(s_missingList.GetID(), 0u);
    EXPECT_STREQ(s_serf.GetName(), "PU_Serf");
    EXPECT_EQ(EGL::GetTaskListMgr(), &m_world->GetTaskListMgr());
}

TEST_F(StaticIDTest, IdsFollowTheDataLoadedWhenTheWorldIsMade) {
    ASSERT_NE(MakeWorld(), nullptr);
    EGL::IGLEGameLogic::Release(m_world);
    m_world = nullptr;
    // The task list manager is published by the world and goes away with it.
    EXPECT_EQ(EGL::GetTaskListMgr(), nullptr);

    // Other data: "PU_Dragon" now exists and the ids of the names differ.
    QN::TReleasePtr<QN::CIDManagerEx> types(QN::CIDManagerEx::Create());
    // Ids are given in the order of adding, from 1: the dragon gets 1, the tower 2 and the serf 3.
    // The serf had 1 in the first world, so an id kept from there would show.
    for (const char* name : {"PU_Dragon", "PB_Tower1", "PU_Serf"})
        types->AddID(name, 0);
    QN::TReleasePtr<QN::CIDManagerEx> lists(QN::CIDManagerEx::Create());
    lists->AddID("TL_WORKER_REST", 0);
    EGL::SetIDTable(EGL::EIDTable::TaskLists, lists.get());
    // Without an effect table the fire id must fall from 2 back to 0 instead of keeping its old
    // number.
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, nullptr);
    EGL::CGLEEntitiesProps props(types.get(), nullptr);
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &props;
    m_world = EGL::CGLEGameLogic::Create(params);
    ASSERT_NE(m_world, nullptr);
    EXPECT_EQ(s_missingType.GetID(), 1u);
    EXPECT_EQ(s_tower.GetID(), 2u);
    EXPECT_EQ(s_serf.GetID(), 3u);
    EXPECT_EQ(EGL::AmbientSoundEntityType.GetID(), 0u);
    EXPECT_EQ(s_fire.GetID(), 0u);
    EXPECT_EQ(s_rest.GetID(), 1u);
    // This world was made over the local props, so it is released before they go out of scope and
    // not left to TearDown.
    EGL::IGLEGameLogic::Release(m_world);
    m_world = nullptr;
    // Takes the local table out of the engine's setting again, so it does not stay set beyond this
    // test.
    EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
}

TEST_F(StaticIDTest, ListsResolveFromFirstToLastAndIgnoreNull) {
    // Records its name when resolved, so the shared vector shows the order of the calls.
    struct CCountingEntry final : EGL::CStaticEntry {
        explicit CCountingEntry(std::vector<std::string>* order, const char* name)
            : CStaticEntry(name), m_order(order) {}
        void Resolve() override { m_order->push_back(GetName()); }
        std::vector<std::string>* m_order;
    };
    std::vector<std::string> order;
    CCountingEntry a(&order, "a");
    CCountingEntry b(&order, "b");
    EGL::CStaticListEx list;
    EXPECT_EQ(list.Add(&a), &a);
    // Null is handed back and adds no entry: the result below holds two names only.
    EXPECT_EQ(list.Add(nullptr), nullptr);
    list.Add(&b);
    list.ResolveAll();
    // The entry added last is resolved first, so adding a and then b gives b, a.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
}

TEST_F(StaticIDTest, TheCategoryTableListsTypesInIdOrder) {
    ASSERT_NE(MakeWorld(), nullptr);
    // Comparing vectors also compares their order, so the tower must come before the hero.
    EXPECT_EQ(EGL::GetCategoryEntityTypes(Category("Military")),
              (std::vector<uint32_t>{Type("PB_Tower1"), Type("PU_Hero1")}));
    // PU_Hero1 names "Hero" twice.
    EXPECT_EQ(EGL::GetCategoryEntityTypes(Category("Hero")), (std::vector<uint32_t>{Type("PU_Hero1"), Type("PU_Hero1")}));
    EXPECT_EQ(EGL::GetCategoryEntityTypes(Category("Serf")), (std::vector<uint32_t>{Type("PU_Serf")}));
    EXPECT_TRUE(EGL::GetCategoryEntityTypes(Category("Thief")).empty());
    EXPECT_TRUE(EGL::GetCategoryEntityTypes(4711).empty());
    // Starts with a stray 99 to show that the call replaces the contents of the vector and does
    // not append to them.
    std::vector<uint32_t> types{99};
    EGL::GetEntityTypesOfCategory(Category("Worker"), types);
    EXPECT_EQ(types, (std::vector<uint32_t>{Type("PU_Serf")}));
}

TEST_F(StaticIDTest, AWorldWithoutTypePropsHasAnEmptyTable) {
    ASSERT_NE(MakeWorld(), nullptr);
    EGL::IGLEGameLogic::Release(m_world);
    // Default parameters carry no type props, so the new world must clear what the first one left:
    // the category becomes empty and the serf id goes from 1 to 0.
    m_world = EGL::CGLEGameLogic::Create({});
    ASSERT_NE(m_world, nullptr);
    EXPECT_TRUE(EGL::GetCategoryEntityTypes(Category("Military")).empty());
    EXPECT_EQ(s_serf.GetID(), 0u);
}

TEST_F(StaticIDTest, TheWorldMakesTheClassOfTheTypeProps) {
    ASSERT_NE(MakeWorld(), nullptr);
    EXPECT_EQ(EGL::GetEntityTypeClassId(Type("PU_Serf")), EGL::CGLEEntity::ClassId);
    EXPECT_EQ(EGL::GetEntityTypeProps(Type("PB_Tower1"))->maxHealth, 1500);
    // An id without props gives null, so a caller that dereferences the result, as the line above
    // does, needs an id known to have props.
    EXPECT_EQ(EGL::GetEntityTypeProps(77), nullptr);
    EGL::CGLEEntityCreator creator;
    creator.type = Type("PU_Serf");
    EXPECT_NE(m_world->CreateEntity(creator, true), 0u);
}

TEST_F(StaticIDTest, TypePropsFollowTheCurrentWorldsTable) {
    const uint32_t tower = Type("PB_Tower1");
    // The data is loaded by now, but the lookup goes through the current world, and there is none
    // yet.
    EXPECT_EQ(EGL::GetEntityTypeProps(tower), nullptr);
    ASSERT_NE(MakeWorld(), nullptr);
    EGL::CGLEEntitiesProps& table = *m_data.Params().entitiesProps;
    EXPECT_EQ(EGL::GetEntityTypeProps(tower), table.GetProps(tower));

    // Props replaced or added in the table are seen at once.
    auto tall = std::make_unique<EGL::CGLEEntityProps>();
    // Kept as a raw pointer because ownership moves into the table on the next line.
    const EGL::CGLEEntityProps* tallProps = tall.get();
    std::unique_ptr<EGL::CGLEEntityProps> old = table.ReplaceProps(tower, std::move(tall));
    EXPECT_EQ(EGL::GetEntityTypeProps(tower), tallProps);
    // Lies 40 past the current count, so the lookup must also find an entry added beyond the
    // former end.
    const uint32_t added = table.GetCount() + 40;
    table.SetProps(added, std::make_unique<EGL::CGLEEntityProps>());
    EXPECT_EQ(EGL::GetEntityTypeProps(added), table.GetProps(added));
    ASSERT_NE(EGL::GetEntityTypeProps(added), nullptr);
    table.ReplaceProps(tower, std::move(old));

    // Without a world nothing is found; a new world brings its own table.
    EGL::IGLEGameLogic::Release(m_world);
    m_world = nullptr;
    EXPECT_EQ(EGL::GetEntityTypeProps(tower), nullptr);
    EGL::CGLEEntitiesProps other(&m_data.EntityTypes(), nullptr);
    auto otherTower = std::make_unique<EGL::CGLEEntityProps>();
    const EGL::CGLEEntityProps* otherTowerProps = otherTower.get();
    // Only the tower gets props here. The serf's id is still known to the name table, yet its
    // props lookup below gives null.
    other.SetProps(tower, std::move(otherTower));
    EGL::CGLEGameLogicParams params = m_data.Params();
    params.entitiesProps = &other;
    m_world = EGL::CGLEGameLogic::Create(params);
    ASSERT_NE(m_world, nullptr);
    EXPECT_EQ(EGL::GetEntityTypeProps(tower), otherTowerProps);
    EXPECT_EQ(EGL::GetEntityTypeProps(Type("PU_Serf")), nullptr);
    // The world made over the local table is released and replaced before that table goes out of
    // scope.
    EGL::IGLEGameLogic::Release(m_world);
    m_world = EGL::CGLEGameLogic::Create({});
    ASSERT_NE(m_world, nullptr);
    EXPECT_EQ(EGL::GetEntityTypeProps(tower), nullptr);
}

}  // namespace
