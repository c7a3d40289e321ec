// The sample automatic cannon on its sample foundation, on Greenvale: the
// finished foundation sets its cannon on top, the cannon shoots a hostile
// leader in range, and the cannon goes with its foundation. The cannon hero
// sets the same foundation and one cannon on it.
#include "GreenvaleGame.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Looks up the first entity the holder links to by this attachment type. A holder that no longer
// exists gives 0, which the tests read as "holds nothing".
uint32_t Held(uint32_t holder, uint32_t type) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(holder);
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), type) : 0;
}

// An entity can still be found by its id while it is dying, so being found is not enough: it must
// also be undestroyed and have health left.
bool Alive(uint32_t id) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    return entity && !entity->IsDestroyed() && entity->GetHealth() > 0;
}

class GreenvaleAutoCannon : public QNTest::GreenvaleGame {
protected:
    // Creates the entity directly in the running world, with no player command involved. The
    // result is 0 when there is no current game logic, so callers check the id before they use it.
    uint32_t Create(const char* type, EGL::C2DVector at, int player, uint32_t flags = 0) {
        EGL::CGLEEntityCreator creator;
        creator.type = QNTest::EntityTypeId(type);
        creator.position = at;
        creator.playerId = player;
        creator.flags = flags;
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
        return world ? world->CreateEntity(creator, true) : 0;
    }
    // Closes the log before reading it, so that everything written so far is in the file, and then
    // lets logging go on in a second file. A later call would read the first file again and miss
    // what was logged since. The tests stream it into assertions, which evaluate it only on
    // failure.
    std::string LogText() {
        QN::CloseLogFile();
        std::ifstream file(m_dir.Path() / "test.log");
        std::ostringstream text;
        text << file.rdbuf();
        QN::InitLog((m_dir.Path() / "test2.log").c_str(), 0);
        return text.str();
    }
    void Run(int turns) {
        for (int i = 0; i < turns; ++i)
            m_logic->Tick();
    }
};

TEST_F(GreenvaleAutoCannon, TheFinishedFoundationsCannonFiresAndFallsWithIt) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    Run(360);  // the villages are at war
    const uint32_t topLink = GGL::ATTACHMENT_FOUNDATION_TOP_ENTITY.GetFixedID();
    const uint32_t foundation = Create("PB_AutoCannonFoundation1", {7800.0f, 1800.0f}, 1, 2);  // unfinished
    ASSERT_NE(foundation, 0u);
    auto* building = dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(foundation));
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(Held(foundation, topLink), 0u);
    // No turn runs between this call and the lookup below, so the cannon has to be created and
    // linked within the call itself.
    building->SetConstructionProgress(1.0f);
    const uint32_t cannon = Held(foundation, topLink);
    ASSERT_NE(cannon, 0u);
    EXPECT_EQ(EGL::GetEntityByID(cannon)->GetType(), QNTest::EntityTypeId("PV_AutoCannon1"));
    EXPECT_EQ(EGL::GetEntityByID(cannon)->GetPlayer(), 1);
    // The link is held from both ends: foundation to cannon above, cannon to foundation here.
    EXPECT_EQ(Held(cannon, GGL::ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID()), foundation);

    // Player 2's leader stands 800 units from the foundation (2600 - 1800 in y).
    const uint32_t enemy = Create("PU_LeaderSword1", {7800.0f, 2600.0f}, 2);
    ASSERT_NE(enemy, 0u);
    const int32_t full = EGL::GetEntityByID(enemy)->GetHealth();
    // Ends at the first loss of health, at death or after 300 turns. Alive comes before GetHealth
    // because a killed leader may already be gone, and its lookup would then give null.
    for (int turn = 0; turn < 300 && Alive(enemy) && EGL::GetEntityByID(enemy)->GetHealth() == full; ++turn)
        m_logic->Tick();
    // A leader that no longer exists counts as hit.
    ASSERT_TRUE(EGL::GetEntityByID(enemy) == nullptr || EGL::GetEntityByID(enemy)->GetHealth() < full)
        << "the cannon never hit\n" << LogText();

    // The cannon must still live here, or its end below would not show that it fell with the
    // foundation.
    ASSERT_TRUE(Alive(cannon));
    // Damage equal to the current health brings it to zero; the turns after it leave time for the
    // cannon to go too.
    EGL::GetEntityByID(foundation)->Hurt(EGL::GetEntityByID(foundation)->GetHealth());
    Run(30);
    EXPECT_FALSE(Alive(foundation));
    EXPECT_FALSE(Alive(cannon));
    End();
}

TEST_F(GreenvaleAutoCannon, TheCannonHeroSetsTheFoundationAndOneCannonOnIt) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    Run(10);
    // The hero starts 700 units from the building site (8000 - 7300 in x), so there is a walk
    // between the order and the cannon.
    const uint32_t hero = Create("PU_Hero2", {7300.0f, 1800.0f}, 1);
    ASSERT_NE(hero, 0u);
    GGL::CNetEventCannonCreator order(0x1102F);  // build a cannon
    order.entityId = hero;
    order.foundationType = QNTest::EntityTypeId("PB_AutoCannonFoundation1");
    order.cannonType = QNTest::EntityTypeId("PV_AutoCannon1");
    order.position = {8000.0f, 1800.0f};
    // The sender is the player who owns the hero.
    order.SetSender(1);
    m_logic->PostEvent(order);
    Run(2);
    const uint32_t foundation = Held(hero, GGL::ATTACHMENT_BUILDER_FOUNDATION.GetFixedID());
    ASSERT_NE(foundation, 0u) << "the foundation was not set\n" << LogText();
    EXPECT_EQ(Held(foundation, GGL::ATTACHMENT_FOUNDATION_TOP_ENTITY.GetFixedID()), 0u) << "no cannon before arrival";
    uint32_t cannon = 0;
    // Looks after every turn and stops at the first cannon, so the time of the walk need not be
    // known, only that 200 turns are enough.
    for (int turn = 0; turn < 200 && cannon == 0; ++turn) {
        m_logic->Tick();
        cannon = Held(foundation, GGL::ATTACHMENT_FOUNDATION_TOP_ENTITY.GetFixedID());
    }
    ASSERT_NE(cannon, 0u) << "the hero built no cannon";
    EXPECT_EQ(EGL::GetEntityByID(cannon)->GetType(), QNTest::EntityTypeId("PV_AutoCannon1"));
    // Counts player 1's living cannons of this type in the whole world, since the foundation's
    // link gives only the first and would not reveal a second one.
    int cannons = 0;
    EGL::CPlayerEntityIterator ofPlayer(1, QNTest::EntityTypeId("PV_AutoCannon1"));
    while (ofPlayer.Next())
        cannons += Alive(ofPlayer.Current()->GetID()) ? 1 : 0;
    EXPECT_EQ(cannons, 1);
    End();
}

}  // namespace
