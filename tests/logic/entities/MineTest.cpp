/*
 * Drives mine buildings through events and checks what they take from resource piles, what the
 * player gains and what gets posted. The Mine fixture installs an in-memory pile table before a
 * mine exists, and MineOnPile takes it out again so that the same steps run against a real
 * resource doodad. A mine picks its pile while it is being created, so a test has to place the
 * pile first. After that, event 0x10004 makes a mine take one step and query 0x10007 reads the
 * amount left in the claimed pile.
 */
#include "EntitiesTestSupport.h"
#include "WorkBuildingWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/MineBehavior.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/ResourceDoodadBehavior.h"
#include "logic/entities/ResourcePiles.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <map>

namespace EntitiesTest {

namespace {

constexpr int32_t Stone = 5;
constexpr int32_t StoneRaw = 6;

// Piles are plain entities with a good and an amount kept here; 0 destroys one.
class CFakePiles : public GGL::IResourcePiles {
public:
    // Scans the table in id order and compares squared distances, which order piles the same way
    // as real distances. From (2000, 2000) a pile at (2100, 2000) scores 10000 and one at (5000,
    // 5000) scores 18000000, so the first wins. Entries whose entity is gone are skipped, and 0
    // means no pile was found.
    uint32_t FindNearestPile(const EGL::C2DVector& position) override {
        uint32_t nearest = 0;
        float best = 0.0f;
        for (const auto& [id, pile] : piles) {
            const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
            if (!entity)
                continue;
            const float dx = entity->GetPosition().x - position.x;
            const float dy = entity->GetPosition().y - position.y;
            // An id of 0 marks that nothing is chosen yet, so the starting value of best is never
            // compared. The strict comparison leaves a tie with the lower id.
            if (nearest == 0 || dx * dx + dy * dy < best) {
                nearest = id;
                best = dx * dx + dy * dy;
            }
        }
        return nearest;
    }
    // Indexing the map adds a zeroed entry for an unknown id, so asking about one answers good 0
    // instead of failing.
    int32_t GetResourceType(uint32_t pile) override { return piles[pile].good; }
    int32_t GetAmount(uint32_t pile) override { return piles[pile].amount; }
    // The entry outlives the killed entity, which lets a test still read the amount 0 after the
    // last step.
    void SetAmount(uint32_t pile, int32_t amount) override {
        piles[pile].amount = amount;
        // Exactly 0 ends the pile: a step that wrote 2 - 4 = -2 would leave the entity standing.
        if (amount == 0)
            if (EGL::CGLEEntity* entity = EGL::GetEntityByID(pile))
                entity->Kill(false);
    }
    struct SPile {
        int32_t good = 0;
        int32_t amount = 0;
    };
    std::map<uint32_t, SPile> piles;
};

class CCount : public EGL::IEventHandler {
public:
    // Holds a reference, so the counter must outlive the entity that the handler is added to.
    explicit CCount(int& count) : m_count(count) {}
    void Handle(QN::CEvent*) override { ++m_count; }

private:
    int& m_count;
};

// Mines of player 1 taking "AmountToMine" per step from fake stone piles.
class Mine : public WorkBuildingWorld {
protected:
    void SetUp() override {
        WorkBuildingWorld::SetUp();
        GGL::SetResourcePiles(&m_piles);
        m_pileType = AddType("R_Stone", nullptr);
        m_serfType = AddType("PU_Serf", nullptr);
    }
    // The base tears down while the fake is still installed, so pile calls made during that time
    // still reach m_piles. The pointer is cleared afterwards, before the member itself is
    // destroyed.
    void TearDown() override {
        WorkBuildingWorld::TearDown();
        GGL::SetResourcePiles(nullptr);
    }
    // The amount becomes part of the type name, so a test that wants two mine types uses two
    // amounts, such as 5 and 6.
    uint32_t MineType(int32_t amount) {
        auto props = std::make_unique<GGL::CMineBehaviorProperties>();
        props->behaviorClass = GGL::CMineBehavior::ClassId;
        props->amountToMine = amount;
        return AddBuildingType(("PB_Mine" + std::to_string(amount)).c_str(), std::move(props));
    }
    // The entity comes first because its id is the key of the table entry.
    uint32_t Pile(EGL::C2DVector position, int32_t amount) {
        const uint32_t id = Create(m_pileType, position, 0);
        m_piles.piles[id] = {StoneRaw, amount};
        return id;
    }
    // The counter is attached once the mine exists, so m_falls does not see events sent during
    // creation. A mine made with Create directly is not counted at all.
    uint32_t MakeMine(int32_t amount, EGL::C2DVector position) {
        const uint32_t mine = Create(MineType(amount), position);
        EGL::GetEntityByID(mine)->AddEventHandler(0x2000A, new CCount(m_falls));
        return mine;
    }
    // The cast is unchecked and relies on the mine behaviour standing at index 0 of the building's
    // behaviours.
    GGL::CMineBehavior& Behavior(uint32_t mine) {
        return *static_cast<GGL::CMineBehavior*>(EGL::GetEntityByID(mine)->GetBehavior(0));
    }
    int Amount(uint32_t mine) {
        EGL::CEventGetValueInt query(0x10007);
        EGL::GetEntityByID(mine)->DispatchEvent(query);
        return query.GetValue();
    }
    CFakePiles m_piles;
    uint32_t m_pileType = 0;
    uint32_t m_serfType = 0;
    int m_falls = 0;
};

TEST_F(Mine, ClaimsTheNearestPileAndSendsItsSerfsAway) {
    // The farther pile is made first, so a claim that simply took the first pile made would fail
    // here.
    const uint32_t far = Pile({5000.0f, 5000.0f}, 100);
    const uint32_t near = Pile({2100.0f, 2000.0f}, 100);
    const uint32_t serf = Create(m_serfType, {2500.0f, 2500.0f});
    std::vector<uint32_t> lost;
    struct CLost : EGL::IEventHandler {
        std::vector<uint32_t>* seen;
        void Handle(QN::CEvent* event) override { seen->push_back(static_cast<EGL::CEvent1Entity*>(event)->GetEntityID()); }
    };
    auto* handler = new CLost;
    handler->seen = &lost;
    // The handler has to be in place before the mine is made, because the serf loses its pile
    // during the mine's creation.
    EGL::GetEntityByID(serf)->AddEventHandler(0x10003, handler);
    EGL::AttachEntity(&EGL::GetEntityByID(serf)->GetAttachable(), GGL::ATTACHMENT_SERF_RESOURCE.GetID(), near, 0, 0);

    const uint32_t mine = MakeMine(4, {2000.0f, 2000.0f});
    EXPECT_EQ(Behavior(mine).GetClaimedPile(), near);
    // Exactly one event arrives and it names the claimed pile, which shows that claiming cut the
    // serf's attachment.
    EXPECT_EQ(lost, std::vector<uint32_t>{near});
    EXPECT_EQ(Amount(mine), 100);
    (void)far;
    // Releasing the base drops the claim, and the mine stands.
    Send(mine, 0x1701B);
    EXPECT_EQ(Behavior(mine).GetClaimedPile(), 0u);
    EXPECT_EQ(Amount(mine), 0);
    // With the claim gone a step has nothing to take from, so neither the player's stock nor the
    // fall counter moves.
    Send(mine, 0x10004);
    EXPECT_EQ(Player(1).resources.Get(StoneRaw), 0.0f);
    EXPECT_EQ(m_falls, 0);
}

// The pile goes 10, 6, 2, 0. The last step finds 2 left but still credits the full 4, so the
// player ends with 3 * 4 = 12 from a pile of 10.
TEST_F(Mine, StepsTakeTheAmountAndTheLastOneEndsThePileAndTheMine) {
    // A warn amount of 0 keeps "13002" out of the exact list of posted lines below.
    GGL::GetLogicProperties()->resourceDoodadWarnAmount = 0;
    const uint32_t pile = Pile({2000.0f, 2000.0f}, 10);
    const uint32_t mine = MakeMine(4, {2000.0f, 2000.0f});
    const int expected[] = {6, 2};
    for (int left : expected) {
        Send(mine, 0x10004);
        EXPECT_EQ(m_piles.piles[pile].amount, left);
    }
    EXPECT_TRUE(m_posted.lines.size() == 2);
    Send(mine, 0x10004);
    EXPECT_EQ(m_piles.piles[pile].amount, 0);
    EXPECT_EQ(Player(1).resources.Get(StoneRaw), 12.0f);
    // The stock is credited under the raw good 6, while the statistic is kept under the finished
    // good 5.
    EXPECT_EQ(Player(1).statistics.resourceStatistics.FindRecord(Stone).amountMined, 12.0f);
    EXPECT_EQ(Calls(), "gained 1,6,4;gained 1,6,4;gained 1,6,4;");
    // The first two entries come from the first two steps. The last step posts "13003" ahead of
    // its own "13001".
    const std::vector<std::string> posted{"13001", "13001", "13003", "13001"};
    EXPECT_EQ(m_posted.lines, posted);
    EXPECT_EQ(m_falls, 1);
    m_logic->Tick();  // the removed pile is deleted with the turn
}

TEST_F(Mine, WarnsOncePerCrossingOfTheWarnAmount) {
    GGL::GetLogicProperties()->resourceDoodadWarnAmount = 50;
    const uint32_t pile = Pile({2000.0f, 2000.0f}, 60);
    const uint32_t mine = MakeMine(5, {2000.0f, 2000.0f});
    std::vector<int> warnedAt;
    for (int step = 0; step < 6; ++step) {
        const size_t before = m_posted.lines.size();
        // Read before the step, so warnedAt holds the amount a warning step started from. The
        // steps start at 60, 55, 50, 45, 40 and 35, and just the one going from 50 to 45 warns:
        // arriving at 50 is not enough, and being below it already does not warn again.
        const int amount = m_piles.piles[pile].amount;
        Send(mine, 0x10004);
        for (size_t i = before; i < m_posted.lines.size(); ++i)
            if (m_posted.lines[i] == "13002")
                warnedAt.push_back(amount);
    }
    EXPECT_EQ(warnedAt, std::vector<int>{50});
    uint32_t turn = 0;
    EGL::C2DVector where;
    // The warning is also kept by the player's feedback handler, under the raw good, with the
    // position written to the out parameter.
    EXPECT_TRUE(m_logic->GetEngine().GetPlayers()->GetFeedbackHandler(1)->GetResourceRunningOut(
        static_cast<uint32_t>(StoneRaw), turn, where));
    EXPECT_EQ(where.x, 2000.0f);
}

// A destroyed mine (task state 10) still holds its claim but answers no
// amount and mines nothing.
TEST_F(Mine, ADestroyedMineAnswersNoAmountAndTakesNoStep) {
    GGL::GetLogicProperties()->resourceDoodadWarnAmount = 0;
    const uint32_t pile = Pile({2000.0f, 2000.0f}, 40);
    const uint32_t mine = MakeMine(4, {2000.0f, 2000.0f});
    // Reading 40 first proves that the later 0 comes from the task state and not from a missing
    // claim.
    ASSERT_EQ(Amount(mine), 40);
    EGL::GetEntityByID(mine)->SetTaskState(GGL::CBuilding::DestroyedTaskState);
    ASSERT_TRUE(static_cast<GGL::CBuilding*>(EGL::GetEntityByID(mine))->IsDestroyedBuilding());
    EXPECT_EQ(Behavior(mine).GetClaimedPile(), pile);
    EXPECT_EQ(Amount(mine), 0);
    Send(mine, 0x10004);
    EXPECT_EQ(m_piles.piles[pile].amount, 40);
    EXPECT_EQ(Player(1).resources.Get(StoneRaw), 0.0f);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(m_posted.lines.empty());
}

TEST_F(Mine, WithoutAPileOrAPresentPlayerAStepDoesNothing) {
    const uint32_t mine = MakeMine(5, {2000.0f, 2000.0f});
    EXPECT_EQ(Behavior(mine).GetClaimedPile(), 0u);
    Send(mine, 0x10004);
    EXPECT_EQ(Player(1).resources.Get(StoneRaw), 0.0f);
    EXPECT_TRUE(m_posted.lines.empty());
    EXPECT_EQ(Amount(mine), 0);
    // A mine of no present player leaves its pile alone.
    const uint32_t pile = Pile({4000.0f, 4000.0f}, 30);
    // Created directly with player 0, since MakeMine leaves the player at its default.
    const uint32_t unowned = Create(MineType(6), {4000.0f, 4000.0f}, 0);
    Send(unowned, 0x10004);
    EXPECT_EQ(m_piles.piles[pile].amount, 30);
    EXPECT_TRUE(m_posted.lines.empty());
}

// The world's own piles: a mine on a stone pile of 10 mines it away and falls.
class MineOnPile : public Mine {
protected:
    // The base installs the fake piles, and setting null right after makes the mine use the
    // world's own. The stone pile type is then registered with 10 units of the raw good.
    void SetUp() override {
        Mine::SetUp();
        GGL::SetResourcePiles(nullptr);
        auto pile = std::make_unique<GGL::CResourceDoodadProperties>();
        pile->entityClass = GGL::CResourceDoodad::ClassId;
        pile->accessCategory = 4;
        pile->terrainPos1 = {-100.0f, -100.0f};
        pile->terrainPos2 = {100.0f, 100.0f};
        auto behavior = std::make_unique<GGL::CGLResourceDoodadBehaviorProps>();
        behavior->behaviorClass = GGL::CResourceDoodadBehavior::ClassId;
        behavior->resource.good = StoneRaw;
        behavior->resource.amount = 10;
        pile->AddBehaviorProps(std::move(behavior));
        m_stonePile = m_types->AddID("XD_StonePile", 0);
        m_props->SetProps(m_stonePile, std::move(pile));
        // Must follow SetProps, because the table is built from the props registered so far.
        EGL::RebuildCategoryTable(m_props.get());
    }
    uint32_t m_stonePile = 0;
};

TEST_F(MineOnPile, MinesTheClaimedPileAwayAndFalls) {
    GGL::GetLogicProperties()->resourceDoodadWarnAmount = 0;
    GGL::CResourceDoodadCreator creator;
    creator.type = m_stonePile;
    creator.position = {2000.0f, 2000.0f};
    creator.resourceAmount = 10;
    const uint32_t pile = m_logic->GetEngine().CreateEntity(creator, true);
    ASSERT_NE(GGL::CResourceDoodad::FromEntity(EGL::GetEntityByID(pile)), nullptr);
    const uint32_t mine = MakeMine(4, {2000.0f, 2000.0f});
    EXPECT_EQ(Behavior(mine).GetClaimedPile(), pile);
    Send(mine, 0x10004);
    EXPECT_EQ(Amount(mine), 6);
    Send(mine, 0x10004);
    Send(mine, 0x10004);
    EXPECT_EQ(Player(1).resources.Get(StoneRaw), 12.0f);
    // Checked before the turn ends, so the emptied pile must stop being found as a doodad at once
    // and not just when it is deleted.
    EXPECT_EQ(GGL::CResourceDoodad::FromEntity(EGL::GetEntityByID(pile)), nullptr);
    EXPECT_EQ(m_falls, 1);
    m_logic->Tick();
}

}  // namespace

}  // namespace EntitiesTest
