/*
 * Creates person units in a running game and checks that their player's settlement count follows
 * their life, and that an upgrade swaps a unit for one of the next type. Unit types are registered
 * per test, and a turn is run after a kill or an upgrade before the result is read.
 */
#include "GameBuildingWorld.h"

#include "core/Object.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"

#include <memory>

// Person units of a running game keep their player's settlement count.
namespace EntitiesTest {

namespace {

class DorvainInGame : public GameBuildings {
protected:
    // upgradeType names the type the unit turns into, so that type has to be registered first.
    uint32_t DorvainType(uint32_t upgradeType = 0) {
        auto unit = std::make_unique<GGL::CGLDorvainProps>();
        unit->entityClass = GGL::CDorvain::ClassId;
        unit->accessCategory = 1;
        unit->upgrade.type = upgradeType;
        const uint32_t type = m_nextType++;
        m_props->SetProps(type, std::move(unit));
        return type;
    }
    GGL::CPlayerAttractionHandler& Attraction(int player) {
        auto* handler = QN::CastByClassId<GGL::CPlayerAttractionHandler>(Player(player).attractionHandler);
        EXPECT_NE(handler, nullptr);
        return *handler;
    }
};

TEST_F(DorvainInGame, APersonUnitJoinsItsPlayersSettlementAndLeavesIt) {
    const uint32_t type = DorvainType();
    // The count is compared with its earlier value, so units the player may already have do not
    // matter.
    const int32_t before = Attraction(2).GetNumberOfUnits();
    const uint32_t unit = Create(type, {2000.0f, 2000.0f}, 0, 2);
    ASSERT_NE(dynamic_cast<GGL::CDorvain*>(EGL::GetEntityByID(unit)), nullptr);
    EXPECT_EQ(Attraction(2).GetNumberOfUnits(), before + 1);
    // Player 1's count must not change when player 2 gains a unit.
    EXPECT_EQ(Attraction(1).GetNumberOfUnits(), 0);
    EGL::GetEntityByID(unit)->Kill(false);
    Ticks(1);
    EXPECT_EQ(Attraction(2).GetNumberOfUnits(), before);
}

TEST_F(DorvainInGame, AnUpgradeOfItsTypeReplacesTheUnitWithTheNextType) {
    const uint32_t next = DorvainType();
    const uint32_t type = DorvainType(next);
    const uint32_t unit = Create(type, {2000.0f, 2000.0f}, 0, 1);
    GGL::IUpgradeEntityServices* services = GGL::GetUpgradeEntityServices();
    ASSERT_NE(services, nullptr);
    // Calls the upgrade service directly, so no command or payment is involved.
    services->UpgradeDorvain(*EGL::GetEntityByID(unit));
    Ticks(1);
    EXPECT_EQ(EGL::GetEntityByID(unit), nullptr);
    // The old id is gone, so the successor is found by player and type. The second Next failing
    // proves there is just one.
    EGL::CPlayerEntityIterator successors(1, next);
    ASSERT_TRUE(successors.Next());
    EXPECT_EQ(successors.Current()->GetPosition().x, 2000.0f);
    EXPECT_FALSE(successors.Next());
}

}  // namespace

}  // namespace EntitiesTest
