// Hero abilities on the sample map Greenvale: the scout "Hero3" comes with its
// hawk, whose send order passes the checked command path (another player's
// changes nothing) and is clamped to "HawkMaxRange"; the warlord "Hero4"
// joins the skirmish, strikes all around and makes the enemy flee (they stay
// held by it for its "FlightDuration").
#include "GreenvaleGame.h"
#include "logic/behaviours/heroes/HawkBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SendHawkCommand = 0x1102C;

uint32_t Named(const char* name) {
    const EGL::CGLEEntityManager* store = EGL::GetEntityManager();
    return store ? store->GetEntityIDByName(name) : 0;
}

uint32_t Held(uint32_t holder, uint32_t type) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(holder);
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), type) : 0;
}

class GreenvaleAbilities : public QNTest::GreenvaleGame {
protected:
    void RunTo(int32_t turn) {
        while (m_logic->GetTurn() < turn)
            m_logic->Tick();
    }
    void SendHawk(int sender, float x, float y) {
        EGL::CNetEventEntityAndPos order(SendHawkCommand);
        order.entityId = Named("Hero3");
        order.x = x;
        order.y = y;
        order.SetSender(sender);
        m_logic->PostEvent(order);
    }
};

TEST_F(GreenvaleAbilities, TheScoutsHawkAndTheWarlordsStrikeAndFear) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    const uint32_t scout = Named("Hero3");
    ASSERT_NE(scout, 0u);
    const uint32_t hawk = Held(scout, GGL::ATTACHMENT_HERO_HAWK.GetFixedID());
    ASSERT_NE(hawk, 0u);
    RunTo(100);
    SendHawk(2, 9000.0f, 5200.0f);  // not player 2's scout
    RunTo(101);
    const GGL::CHawkBehavior* behavior = nullptr;
    EGL::CGLEEntity* bird = EGL::GetEntityByID(hawk);
    for (size_t i = 0; bird && i < bird->GetBehaviorCount(); ++i)
        if (auto* found = dynamic_cast<GGL::CHawkBehavior*>(bird->GetBehavior(i)))
            behavior = found;
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->explorePosition.x, 0.0f);
    const EGL::C2DVector from = EGL::GetEntityByID(scout)->GetPosition();
    SendHawk(1, from.x + 6000.0f, from.y);
    RunTo(102);
    EXPECT_NEAR(behavior->explorePosition.x, from.x + 3000.0f, 1.0f);  // "HawkMaxRange" 3000

    RunTo(440);
    const uint32_t warlord = Named("Hero4");
    ASSERT_NE(warlord, 0u);
    EXPECT_GE(Held(warlord, GGL::ATTACHMENT_INFLICTOR_TERRORIZED.GetFixedID()), 1u) << "someone fled";
    End();
}

// The scout falls into its coma: its hawk gets the scout's health-zero event,
// runs its dying list and goes, and the scout holds no hawk until it wakes.
TEST_F(GreenvaleAbilities, TheScoutsHawkGoesWhenTheScoutFalls) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    const uint32_t scout = Named("Hero3");
    const uint32_t hawk = Held(scout, GGL::ATTACHMENT_HERO_HAWK.GetFixedID());
    ASSERT_NE(hawk, 0u);
    RunTo(20);
    EGL::CGLEEntity* hero = EGL::GetEntityByID(scout);
    ASSERT_NE(hero, nullptr);
    hero->Hurt(hero->GetHealth());
    EXPECT_EQ(EGL::GetEntityByID(hawk)->GetHealth(), 0);
    RunTo(40);
    EXPECT_EQ(EGL::GetEntityByID(hawk), nullptr);
    EXPECT_EQ(Held(scout, GGL::ATTACHMENT_HERO_HAWK.GetFixedID()), 0u);
    End();
}

}  // namespace
