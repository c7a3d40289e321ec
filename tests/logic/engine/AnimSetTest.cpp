/*
 * Loads animation sets by the names in an id table and checks the lookups, the names that make
 * loading throw, those that are only logged, and how a world takes over the sets. Set ids equal
 * the ids of their names, so the first name added is set 1 and place 0 stays empty. Category ids
 * come from a second table, which the fixture publishes globally and which loading fills.
 */
#include "EngineDataSupport.h"

#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/AnimSet.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <gtest/gtest.h>

#include <initializer_list>

// Animation sets read from "Data\Config\AnimSets\<name>.xml" of the test data.
namespace EngineTest {

namespace {

class AnimSets : public testing::Test {
protected:
    AnimSets() : m_setIds(QN::CIDManagerEx::Create()), m_categories(QN::CIDManagerEx::Create()) {
        EGL::SetIDTable(EGL::EIDTable::AnimCategories, m_categories.get());
    }
    // Clears the global slot before the members go, so it never points to a destroyed table.
    ~AnimSets() override { EGL::SetIDTable(EGL::EIDTable::AnimCategories, nullptr); }

    void Names(std::initializer_list<const char*> names) {
        for (const char* name : names)
            m_setIds->AddID(name, 0);
    }

    CEngineTestData m_data;
    QN::TReleasePtr<QN::CIDManagerEx> m_setIds;
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
};

TEST_F(AnimSets, CategoriesNameTheirAnimationsAndForeignObjectsAreLeftOut) {
    Names({"AS_Worker"});
    EGL::CGLEAnimSetMgr sets(m_setIds.get());
    CLogCapture log;
    sets.LoadAll();
    EXPECT_NE(log.Text().find("category 2 is no category object"), std::string::npos);
    // One name gives a count of 2, because the unused place 0 is counted too.
    ASSERT_EQ(sets.GetCount(), 2u);
    EXPECT_EQ(sets.GetAnimSet(0), nullptr);
    EXPECT_EQ(sets.GetAnimSet(2), nullptr);
    const EGL::CGLEAnimSet* worker = sets.GetAnimSet(1);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetID(), 1u);
    EXPECT_EQ(worker->GetCategoryCount(), 3u);
    // The category table was empty before LoadAll, so ids found here were added while the set was
    // read.
    const uint32_t walk = m_categories->GetIDByName("Walk");
    const uint32_t work = m_categories->GetIDByName("Work");
    ASSERT_NE(walk, 0u);
    ASSERT_NE(work, 0u);
    const struct {
        uint32_t category;
        uint32_t animation;  // 0: no record
    } rows[] = {{walk, 1}, {work, 2}, {0, 0}, {99, 0}};
    for (const auto& row : rows) {
        const EGL::CGLEAnimCategory* record = worker->FindCategory(row.category);
        EXPECT_EQ(record ? record->animation : 0u, row.animation) << row.category;
    }
}

// A missing or malformed file throws, while a name with a path separator is only logged and leaves
// an empty set under its id.
TEST_F(AnimSets, MissingMalformedAndUnsafeNames) {
    const struct {
        const char* name;
        bool throws;
    } rows[] = {{"AS_Missing", true}, {"AS_Broken", true}, {"..\\AS_Worker", false}, {"Sub/AS_Worker", false}};
    for (const auto& row : rows) {
        // A table for each row gives the tested name id 1 and keeps the throwing names out of the
        // other loads.
        QN::TReleasePtr<QN::CIDManagerEx> ids(QN::CIDManagerEx::Create());
        ids->AddID(row.name, 0);
        EGL::CGLEAnimSetMgr sets(ids.get());
        if (row.throws) {
            EXPECT_THROW(sets.LoadAll(), QN::CFileException) << row.name;
        } else {
            CLogCapture log;
            sets.LoadAll();
            EXPECT_NE(log.Text().find("is no file name"), std::string::npos) << row.name;
            ASSERT_NE(sets.GetAnimSet(1), nullptr);
            EXPECT_EQ(sets.GetAnimSet(1)->GetCategoryCount(), 0u);
        }
    }
}

TEST_F(AnimSets, TheWorldReadsItsSetsAndAMissingOneLeavesNoWorld) {
    Names({"AS_Worker"});
    EGL::CGLEGameLogicParams params = m_data.Params();
    params.animSetIds = m_setIds.get();
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    ASSERT_NE(world, nullptr);
    // The global manager pointer follows the world: set while it lives, null after its release and
    // after a failed Create.
    EXPECT_EQ(EGL::GetAnimSetMgr(), &world->GetAnimSetMgr());
    ASSERT_NE(world->GetAnimSetMgr().GetAnimSet(1), nullptr);
    EXPECT_EQ(world->GetAnimSetMgr().GetAnimSet(1)->GetCategoryCount(), 3u);
    EGL::IGLEGameLogic::Release(world);
    EXPECT_EQ(EGL::GetAnimSetMgr(), nullptr);

    // The parameters still point to this table, so the next Create meets the missing set as well
    // and throws.
    m_setIds->AddID("AS_Missing", 0);
    EXPECT_THROW(EGL::CGLEGameLogic::Create(params), QN::CFileException);
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent(), nullptr);
    EXPECT_EQ(EGL::GetAnimSetMgr(), nullptr);
    params.animSetIds = nullptr;
    world = EGL::CGLEGameLogic::Create(params);
    ASSERT_NE(world, nullptr);
    // Without a name table just the empty place 0 remains.
    EXPECT_EQ(world->GetAnimSetMgr().GetCount(), 1u);
    EGL::IGLEGameLogic::Release(world);
}

}  // namespace

}  // namespace EngineTest
