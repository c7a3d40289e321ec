#include "core/Exception.h"
#include "core/IDManager.h"
#include "logic/game/StaticGameIDs.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <gtest/gtest.h>

namespace {

// A second copy of some records, as another module would register them.
const GGL::CStaticCategoryID SecondSerf("Serf");
const GGL::CStaticCategoryID SecondHeadquarters("Headquarters");
const GGL::CStaticCategoryID OnlyHere("CategoryNoTypeLists");

struct Pinned {
    const GGL::CStaticCategoryID* record;
    uint32_t id;
};

// The numbers are part of the saved and sent formats: they must never move.
TEST(CategoryIDs, AreFixedAndEqualInEveryCopy) {
    QN::CIDManagerEx* ids = GGL::CreateEntityCategoryIDManager();
    const Pinned pinned[] = {
        {&GGL::CategoryHeadquarters, 1}, {&GGL::CategoryResidence, 2}, {&GGL::CategoryFarm, 3},
        {&GGL::CategoryVillageCenter, 7}, {&GGL::CategorySerfConversionBuilding, 17}, {&GGL::CategoryMilitary, 20},
        {&GGL::CategoryLeader, 32}, {&GGL::CategoryHero, 34}, {&GGL::CategoryHero8, 42},
        {&GGL::CategoryHero10, 43}, {&GGL::CategoryHero11, 44}, {&GGL::CategorySerf, 45},
        {&GGL::CategoryWorker, 46}, {&GGL::CategoryResourcePit, 50},
    };
    for (const Pinned& row : pinned)
        EXPECT_EQ(row.record->GetID(), row.id) << row.record->GetName();
    for (uint32_t id = 1; id <= GGL::CategoryCount; ++id)
        EXPECT_STREQ(ids->GetNameByID(id), GGL::CategoryNames[id - 1]);
    EXPECT_EQ(SecondSerf.GetID(), GGL::CategorySerf.GetID());
    EXPECT_EQ(SecondHeadquarters.GetID(), 1u);
    EXPECT_GT(OnlyHere.GetID(), 50u);
    EXPECT_EQ(ids->GetIDByName("CategoryNoTypeLists"), OnlyHere.GetID());
    GGL::PublishEntityCategoryIDs(nullptr);
    ids->Release();
}

TEST(ArmorClassIDs, RunFromNoneToFur) {
    QN::CIDManagerEx* ids = GGL::CreateArmorClassIDManager();
    for (uint32_t id = 1; id <= GGL::ArmorClassCount; ++id)
        EXPECT_STREQ(ids->GetNameByID(id), GGL::ArmorClassNames[id - 1]);
    EXPECT_EQ(ids->GetIDByName("ArmorClassFur"), 7u);
    ids->Release();
}

// Each entry registers its fixed number into the manager of its kind and
// answers what the manager holds; a name held under another number is refused.
TEST(ArmorClassIDs, EntriesRegisterTheirFixedNumbersOnly) {
    QN::CIDManagerEx* ids = GGL::CreateArmorClassIDManager();
    EXPECT_EQ(GGL::ArmorClassIron.GetID(), 4u);
    EXPECT_EQ(GGL::ArmorClassHero.GetFixedID(), 6u);
    ids->Release();
    QN::CIDManagerEx* taken = QN::CIDManagerEx::Create();
    taken->AddID("ArmorClassIron", 9);
    EXPECT_THROW(GGL::RegisterArmorClasses(taken), QN::CInvalidIDException);
    EXPECT_EQ(GGL::GetArmorClassIDManagerInMaking(), nullptr);
    taken->Release();
}

}  // namespace
