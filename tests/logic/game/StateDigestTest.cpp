// The whole state's digest: what the sync checksum leaves out (positions,
// health, tasks, effects, players' other state) changes its own part, and two
// worlds alike give the same digest.
#include "RulesFolder.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/StateDigest.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A game logic on an empty 32 x 32 map with players 1-8 and two units of player 1.
class StateDigest : public testing::Test {
protected:
    // Also called by hand from a test that needs a new world for each row, so it must work again
    // after TearDown on the same fixture object.
    void SetUp() override {
        m_unitType = m_types->AddID("PU_Unit", 0);
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        m_props->SetProps(m_unitType, std::make_unique<EGL::CGLEEntityProps>());
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(32, 32);
        for (const float x : {500.0f, 900.0f}) {
            EGL::CGLEEntityCreator creator;
            creator.type = m_unitType;
            creator.playerId = 1;
            creator.position = {x, 500.0f};
            // The IDs are appended, not replaced; whoever runs SetUp again has to clear m_units
            // first.
            m_units.push_back(m_logic->GetEngine().CreateEntity(creator, true));
            ASSERT_NE(m_units.back(), 0u);
        }
    }
    void TearDown() override {
        // The logic goes before the ID tables are cleared, and m_props, which it was given as a
        // plain pointer, lives on in the fixture.
        if (m_logic)
            m_logic->Release();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    }

    // The index must be 0 or 1 and the unit must still exist, since the lookup is dereferenced
    // unchecked.
    EGL::CGLEEntity& Unit(size_t index) { return *EGL::GetEntityByID(m_units[index]); }

    // Declared first, so the folder is mounted before SetUp makes the logic and, as members are
    // destroyed in reverse order, unmounted after the others are gone.
    GameLogicTest::CRulesFolder m_rules;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    uint32_t m_unitType = 0;
    GGL::CGLGameLogic* m_logic = nullptr;
    std::vector<uint32_t> m_units;
};

TEST_F(StateDigest, ChangesTheSyncChecksumMissesShowInTheirPart) {
    // Each change looks its unit or player up when it is called, because the world it acts on is
    // rebuilt after this table is made. The part is a member pointer naming the digest field that
    // must differ. The nextafter row moves a unit by about 0.00003, so a digest that rounded
    // positions would fail.
    const struct {
        const char* what;
        std::function<void()> change;
        uint32_t GGL::CStateDigest::*part;
    } rows[] = {
        {"a unit 700 units further", [this] { Unit(1).SetPosition({1600.0f, 500.0f}); },
         &GGL::CStateDigest::entities},
        {"the smallest step of a position",
         [this] { Unit(0).SetPosition({std::nextafter(500.0f, 1000.0f), 500.0f}); },
         &GGL::CStateDigest::entities},
        {"health", [this] { Unit(0).SetHealth(Unit(0).GetHealth() + 1); },
         &GGL::CStateDigest::entities},
        {"task state", [this] { Unit(0).SetTaskState(3); }, &GGL::CStateDigest::entities},
        {"orientation", [this] { Unit(1).SetOrientation(1.0f); }, &GGL::CStateDigest::entities},
        {"tax level", [this] { m_logic->GetPlayerManager().GetPlayer(2)->taxLevel += 1; },
         &GGL::CStateDigest::players},
    };
    for (const auto& row : rows) {
        TearDown();
        // Without this Unit(0) would still look up the first ID of the world just released, since
        // SetUp only appends.
        m_units.clear();
        SetUp();
        const GGL::CStateDigest before = GGL::ComputeStateDigest(*m_logic);
        EXPECT_EQ(GGL::ComputeStateDigest(*m_logic), before) << row.what << ": taking it changes nothing";
        row.change();
        const GGL::CStateDigest after = GGL::ComputeStateDigest(*m_logic);
        // Sync has to stay equal while the named part, the whole digest and the combined number
        // all differ.
        EXPECT_EQ(after.sync, before.sync) << row.what;
        EXPECT_NE(after.*row.part, before.*row.part) << row.what;
        EXPECT_NE(after, before) << row.what;
        EXPECT_NE(after.Combined(), before.Combined()) << row.what;
    }
}

TEST_F(StateDigest, ATurnAndAGoodChangeTheSyncChecksumAndTheirPart) {
    const GGL::CStateDigest start = GGL::ComputeStateDigest(*m_logic);
    // Five of good 1 must show in the sync checksum and the players' part but leave the entities
    // alone. The turn is then compared with the digest taken after this step, not with the first
    // one, so each change is judged by itself.
    m_logic->GetPlayerManager().GetPlayer(1)->resources.Add(1, 5.0f);
    const GGL::CStateDigest paid = GGL::ComputeStateDigest(*m_logic);
    EXPECT_NE(paid.sync, start.sync);
    EXPECT_NE(paid.players, start.players);
    EXPECT_EQ(paid.entities, start.entities);
    m_logic->Tick();
    const GGL::CStateDigest ticked = GGL::ComputeStateDigest(*m_logic);
    EXPECT_NE(ticked.sync, paid.sync);
    EXPECT_NE(ticked.world, paid.world);
}

TEST_F(StateDigest, ReadsAsEightHexDigitsAPart) {
    // Parts not set here are expected to be zero, and short values are padded: 0x12ab reads as
    // 000012ab.
    GGL::CStateDigest digest;
    digest.sync = 0x12ab;
    digest.players = 0xffffffff;
    EXPECT_EQ(digest.ToString(),
              "sync 000012ab world 00000000 entities 00000000 effects 00000000 players ffffffff");
}

}  // namespace
