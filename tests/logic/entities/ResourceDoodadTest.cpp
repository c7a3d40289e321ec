/*
 * Checks how a resource pile reacts as its amount falls, and how the provider search chooses among
 * piles and trees. The tests build types and entities through m_world, drive a pile with
 * SetAmount, Kill or a dispatched event, and read back its model, the cell flags, event counters
 * and effects. An amount of 0 takes the pile out of the world, so its old pointer must not be used
 * after that and checks go by id. The Trees fixture adds the route from a standing tree to the
 * wood pile that takes over its type.
 */
#include "ResourceTestSupport.h"

#include "core/Event.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/ResourceDoodadBehavior.h"
#include "logic/entities/TreeBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/EventValue.h"

// Resource piles: amounts and models, the pile behaviour, the tree a wood
// pile stands for, and the search for the nearest provider.
namespace EntitiesTest {

namespace {

using EGL::C2DVector;
using GGL::CResourceDoodad;
using namespace GGL::ResourceEvents;

constexpr int32_t GoodStone = 6;
constexpr int32_t GoodWood = GGL::GoodWoodRaw;

struct ModelRow {
    int32_t max;
    int32_t from;
    int32_t to;
    uint32_t model;  // 0: unchanged
};

// With a maximum of 100 the boundaries are 66 and 33: landing on one changes nothing, going below
// it does, so 67 to 66 keeps the model and 66 to 65 shows Model1. A step from 80 to 20 passes both
// and ends on Model2.
TEST_F(ResourceWorld, ModelChangesWhenAThirdIsPassed) {
    const ModelRow rows[] = {
        {100, 66, 65, CResourceWorld::Model1}, {100, 67, 66, 0}, {100, 33, 32, CResourceWorld::Model2},
        {100, 34, 33, 0},                      {100, 80, 20, CResourceWorld::Model2}, {2, 2, 1, 0},
        {2, 1, 1, 0},
    };
    const uint32_t type = m_world->PileType(GoodStone);
    for (const ModelRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.max << ": " << row.from << " -> " << row.to);
        CResourceDoodad* pile = m_world->Pile(m_world->MakePile(type, {1000.0f, 1000.0f}, row.max));
        ASSERT_NE(pile, nullptr);
        EXPECT_EQ(pile->maxAmount, row.max);
        EXPECT_EQ(pile->GetResourceType(), GoodStone);
        // The field is written directly, so that just the step under test goes through SetAmount.
        pile->amount = row.from;
        // 0 is none of the type's models (10, 11, 12), so reading 0 back means SetAmount left the
        // model alone.
        pile->SetModel(0);
        pile->SetAmount(row.to);
        EXPECT_EQ(pile->GetAmount(), row.to);
        EXPECT_EQ(pile->GetModel(), row.model);
        pile->Kill(false);
    }
}

TEST_F(ResourceWorld, AmountZeroRemovesThePile) {
    const uint32_t type = m_world->PileType(GoodStone);
    const uint32_t id = m_world->MakePile(type, {1000.0f, 1000.0f}, 2);
    m_world->Pile(id)->SetAmount(0);
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);

    // The creator is filled in by hand because MakePile turns an amount of 0 into a plain record,
    // for which the behaviour supplies the amount. Here resourceAmount keeps its default, and the
    // new id already resolves to nothing.
    GGL::CResourceDoodadCreator empty;
    empty.type = type;
    empty.position = {2000.0f, 2000.0f};
    const uint32_t dead = m_world->world->CreateEntity(empty, true);
    EXPECT_EQ(EGL::GetEntityByID(dead), nullptr);
}

// Half of 9 rounds down to 4, and WoodLow comes on a step from 4 or more to below 4. So 4 to 3 and
// 9 to 1 count, 5 to 4 stops on the boundary, and 3 to 2 starts below it. The thirds don't matter
// for raw wood: the model stays 0 even from 9 to 1.
TEST_F(ResourceWorld, RawWoodPassesHalfOnce) {
    const uint32_t type = m_world->PileType(GoodWood);
    struct Row {
        int32_t from;
        int32_t to;
        int events;
    };
    for (const Row& row : {Row{4, 3, 1}, Row{5, 4, 0}, Row{9, 1, 1}, Row{3, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        CResourceDoodad* pile = m_world->Pile(m_world->MakePile(type, {1000.0f, 1000.0f}, 9));
        int low = 0;
        pile->AddEventHandler(WoodLow, new CEventCounter(low));
        pile->amount = row.from;
        pile->SetModel(0);
        pile->SetAmount(row.to);
        EXPECT_EQ(low, row.events);
        EXPECT_EQ(pile->GetModel(), 0u);
        pile->Kill(false);
    }
}

// The type's 40 fills both amount and maximum of a pile made from a plain record. A creator's 7
// takes precedence for both, and the behaviour still answers TakeOne by lowering it to 6.
TEST_F(ResourceWorld, BehaviourGivesAmountOnlyWhenTheCreatorGaveNone) {
    const uint32_t type = m_world->PileType(GoodStone, 40);
    CResourceDoodad* placed = m_world->Pile(m_world->MakePile(type, {1000.0f, 1000.0f}));
    EXPECT_EQ(placed->GetAmount(), 40);
    EXPECT_EQ(placed->maxAmount, 40);
    CResourceDoodad* given = m_world->Pile(m_world->MakePile(type, {3000.0f, 1000.0f}, 7));
    EXPECT_EQ(given->GetAmount(), 7);
    EXPECT_EQ(given->maxAmount, 7);

    QN::CEvent takeOne(TakeOne);
    given->DispatchEvent(takeOne);
    EXPECT_EQ(given->GetAmount(), 6);
}

// TakeOne brings the amount from 1 to 0, which ends like SetAmount(0). The pile goes while its own
// event is being handled, so the check uses the id.
TEST_F(ResourceWorld, PileOfOneRemovesItselfOnOneTake) {
    const uint32_t type = m_world->PileType(GoodStone, 1);
    const uint32_t id = m_world->MakePile(type, {1000.0f, 1000.0f});
    QN::CEvent takeOne(TakeOne);
    m_world->Pile(id)->DispatchEvent(takeOne);
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
}

TEST_F(ResourceWorld, BuildBlockWhileThePileStands) {
    const uint32_t type = m_world->PileType(GoodStone, 5);
    const uint32_t id = m_world->MakePile(type, {2000.0f, 2000.0f});
    // Position 2000 falls in cell 20, at 100 units a cell, inside the pile's build block of -100
    // to 100.
    EXPECT_NE(m_world->Cell(20, 20) & GGL::CBuildBlockProperties::BuildBlockBit, 0);
    m_world->Pile(id)->Kill(false);
    EXPECT_EQ(m_world->Cell(20, 20) & GGL::CBuildBlockProperties::BuildBlockBit, 0);
}

TEST_F(ResourceWorld, SerfsAreToldWhenThePileGoes) {
    const uint32_t type = m_world->PileType(GoodStone, 2);
    const uint32_t id = m_world->MakePile(type, {2000.0f, 2000.0f});
    const uint32_t serf = m_world->Create(1, {2500.0f, 2000.0f});
    int gone = 0;
    EGL::GetEntityByID(serf)->AddEventHandler(PileGone, new CEventCounter(gone));
    // The link carries PileGone as its last argument; NotifySerfs makes the serf receive that
    // event once.
    EGL::AttachEntity(&EGL::GetEntityByID(serf)->GetAttachable(), GGL::ATTACHMENT_SERF_RESOURCE, id, 0, PileGone);
    m_world->Pile(id)->NotifySerfs();
    EXPECT_EQ(gone, 1);
    // NotifySerfs leaves the pile standing, so its good can still be read. The serf gives 0
    // although it is attached to a pile.
    EXPECT_EQ(GGL::GetResourceTypeOfEntity(id), GoodStone);
    EXPECT_EQ(GGL::GetResourceTypeOfEntity(serf), 0);
    EXPECT_EQ(GGL::GetResourceTypeOfEntity(0u), 0);
}

// Trees.

class Trees : public ResourceWorld {
protected:
    // A tree at (2000, 2000) turned into a pile the way a serf does it.
    uint32_t TreeToPile(int models = 3, float orientation = 0.0f) {
        // The pile type must exist first, because the tree type stores its id as resourceEntity.
        m_pileType = m_world->PileType(GoodWood, 1, 200.0f, true);
        m_treeType = m_world->TreeType(m_pileType, 20, models);
        const uint32_t tree = m_world->Create(m_treeType, {2000.0f, 2000.0f}, 0, 0, orientation);
        EXPECT_EQ(GGL::GetResourceTypeOfEntity(tree), GoodWood);
        // The tree goes before the pile is made, so blocking found here later is the pile's. The
        // event therefore passes the tree's type, not an entity.
        EGL::GetEntityByID(tree)->Kill(false);
        const uint32_t pile = m_world->MakePile(m_pileType, {2000.0f, 2000.0f}, 20, orientation);
        EGL::CEventValueInt takeOver(TakeOverTree, static_cast<int>(m_treeType));
        EGL::GetEntityByID(pile)->DispatchEvent(takeOver);
        return pile;
    }
    bool TreeBlocked() { return (m_world->Cell(20, 20) & 1) != 0; }

    uint32_t m_pileType = 0;
    uint32_t m_treeType = 0;
};

TEST_F(Trees, PileKeepsTheTreesBlockingAndClearsItWithAnEffect) {
    const uint32_t id = TreeToPile();
    CResourceDoodad* pile = m_world->Pile(id);
    EXPECT_EQ(pile->GetModel(), 21u);
    EXPECT_TRUE(TreeBlocked());

    // Both flags are cleared by hand, so whatever is set afterwards was written by
    // ReapplyBlocking. A pile standing for a tree restores the blocking bit but no build block.
    m_world->world->GetLandscape()->ClearCellBlockingAt({2000.0f, 2000.0f}, 1);
    m_world->world->GetLandscape()->ClearCellBlockingAt({2000.0f, 2000.0f}, GGL::CBuildBlockProperties::BuildBlockBit);
    pile->ReapplyBlocking();
    EXPECT_TRUE(TreeBlocked());
    EXPECT_EQ(m_world->Cell(20, 20) & GGL::CBuildBlockProperties::BuildBlockBit, 0) << "not its own";

    pile->SetAmount(0);
    EXPECT_FALSE(TreeBlocked());
    EXPECT_EQ(m_world->Effects(), std::vector<uint32_t>{m_world->fxDestroyTree});
}

// Half of 20 is 10, so 9 is below it: the pile turns to the tree's third model, 22, and plays one
// effect. A tree with two models has no third, which gives model 0 but still the effect. Weather 3
// selects the winter effect, 1 and 2 the summer one.
TEST_F(Trees, LowStateShowsTheSeasonsEffect) {
    struct Row {
        int weather;
        int models;
        uint32_t model;
    };
    for (const Row& row : {Row{1, 3, 22}, Row{3, 3, 22}, Row{2, 2, 0}}) {
        SCOPED_TRACE(row.weather);
        m_world->services.weather = row.weather;
        CResourceDoodad* pile = m_world->Pile(TreeToPile(row.models));
        // The store may still hold effects from earlier rows, so the count is compared with this
        // one.
        const size_t before = m_world->Effects().size();
        pile->SetAmount(9);
        EXPECT_EQ(pile->GetModel(), row.model);
        ASSERT_EQ(m_world->Effects().size(), before + 1);
        EXPECT_EQ(m_world->Effects().back(), row.weather == 3 ? m_world->fxWinter : m_world->fxSummer);
        pile->SetAmount(8);
        EXPECT_EQ(m_world->Effects().size(), before + 1) << "once";
        pile->Kill(false);
        m_world->Ticks(1);
    }
}

TEST_F(Trees, ATreeWithoutAmountCountsAsWoodAndWithoutEffectsPlaysNone) {
    m_pileType = m_world->PileType(GoodWood, 1, 200.0f, true);
    m_treeType = m_world->TreeType(m_pileType, 0, 3);
    // The cast changes the registered properties in place. It has to happen before TakeOverTree,
    // which is why TreeToPile is not used here.
    auto& tree = const_cast<GGL::CEntityProperties&>(*GGL::GetEntityPropertiesOfType(m_treeType));
    tree.summerEffect = 0;
    tree.winterEffect = 0;
    EXPECT_EQ(GGL::GetResourceTypeOfEntity(m_world->Create(m_treeType, {3000.0f, 3000.0f}, 0, 0, 0.0f)), GoodWood);
    for (int weather : {1, 3}) {
        m_world->services.weather = weather;
        const uint32_t pile = m_world->MakePile(m_pileType, {2000.0f, 2000.0f}, 20, 0.0f);
        EGL::CEventValueInt takeOver(TakeOverTree, static_cast<int>(m_treeType));
        EGL::GetEntityByID(pile)->DispatchEvent(takeOver);
        const size_t before = m_world->Effects().size();
        m_world->Pile(pile)->SetAmount(9);
        EXPECT_EQ(m_world->Effects().size(), before) << weather;
        m_world->Pile(pile)->Kill(false);
        m_world->Ticks(1);
    }
}

// No TakeOverTree is sent, so the pile has the tree behaviour but no tree type. It sets its own
// build block, and falling below its half of 5 or to 0 plays nothing.
TEST_F(Trees, PileWithoutTreeTypeShowsModelZeroAndNoEffect) {
    const uint32_t type = m_world->PileType(GoodWood, 10, 200.0f, true);
    CResourceDoodad* pile = m_world->Pile(m_world->MakePile(type, {2000.0f, 2000.0f}));
    EXPECT_NE(m_world->Cell(20, 20) & GGL::CBuildBlockProperties::BuildBlockBit, 0) << "answers 0x1000E itself";
    pile->SetAmount(4);
    EXPECT_EQ(pile->GetModel(), 0u);
    pile->SetAmount(0);
    EXPECT_TRUE(m_world->Effects().empty());
}

// The search.

TEST_F(ResourceWorld, NearestUnclaimedProviderByDistance) {
    const uint32_t stone = m_world->PileType(GoodStone, 10);
    const uint32_t wood = m_world->PileType(GoodWood, 10);
    const uint32_t tree = m_world->TreeType(wood, 10);
    // near and tie are both 500 from the centre and far is 2000. The wood pile at 100 is closer
    // but holds another good.
    const uint32_t far = m_world->MakePile(stone, {3000.0f, 1000.0f});
    const uint32_t near = m_world->MakePile(stone, {1500.0f, 1000.0f});
    const uint32_t tie = m_world->MakePile(stone, {500.0f, 1000.0f});
    m_world->MakePile(wood, {1100.0f, 1000.0f});
    const C2DVector centre{1000.0f, 1000.0f};
    EXPECT_EQ(GGL::FindNearestResourceProvider(centre, 5000.0f, GoodStone, 0), near) << "first found wins a tie";
    EXPECT_EQ(GGL::FindNearestResourceProvider(centre, 400.0f, GoodStone, 0), 0u);

    const uint32_t mine = m_world->Create(2, {5000.0f, 5000.0f});
    // A pile with a mine attached counts as claimed, which leaves the one 2000 away.
    for (uint32_t claimed : {near, tie})
        EGL::AttachEntity(&EGL::GetEntityByID(mine)->GetAttachable(), GGL::ATTACHMENT_MINE_RESOURCE, claimed, 0, 0);
    EXPECT_EQ(GGL::FindNearestResourceProvider(centre, 5000.0f, GoodStone, 0), far);

    // The tree is 50 away and the wood pile 100, so a standing tree competes by distance like a
    // pile.
    const uint32_t treeId = m_world->Create(tree, {950.0f, 1000.0f}, 0, 0);
    EXPECT_EQ(GGL::FindNearestResourceProvider(centre, 5000.0f, GoodWood, 0), treeId);
}

}  // namespace

}  // namespace EntitiesTest
