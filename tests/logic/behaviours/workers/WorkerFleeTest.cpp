// A hurt worker runs from its attacker: the flight spot, the draws of the
// random generator, and the query whether it flees.
#include "WorkerWorld.h"

#include "logic/behaviours/workers/WorkerFleeBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

namespace WorkersTest {

namespace {

// One worker stands at (3000, 3000) with a flight distance of 1000, so a test can work out the
// expected spot from the attacker's position alone.
class WorkerFlight : public testing::Test {
protected:
    void SetUp() override {
        w.Rules().workerFlightDistance = 1000.0f;
        m_worker = w.Worker({3000.0f, 3000.0f});
    }
    // Returns a reference, so a worker without the behaviour has to abort: after ADD_FAILURE there
    // is nothing valid to return.
    GGL::CWorkerFleeBehavior& Flee() {
        EGL::CGLEEntity* entity = EGL::GetEntityByID(m_worker);
        for (size_t i = 0; i < 8; ++i)
            if (auto* flee = dynamic_cast<GGL::CWorkerFleeBehavior*>(entity->GetBehavior(i)))
                return *flee;
        ADD_FAILURE() << "no flight behaviour";
        std::abort();
    }
    void Attack(uint32_t attacker) {
        EGL::CEvent1Entity hurt(0x1500E, attacker);
        EGL::GetEntityByID(m_worker)->DispatchEvent(hurt);
    }
    bool Fleeing() {
        EGL::CEventGetValueBool ask(0x1301F);
        EGL::GetEntityByID(m_worker)->DispatchEvent(ask);
        return ask.GetValue();
    }

    CWorkerWorld w;
    uint32_t m_worker = 0;
};

TEST_F(WorkerFlight, NoAttackerOrAGoneOneStartsNothing) {
    const uint32_t gone = w.Worker({2000.0f, 3000.0f});
    EGL::GetEntityByID(gone)->Kill(false);
    for (uint32_t attacker : {0u, gone}) {
        Attack(attacker);
        EXPECT_FLOAT_EQ(Flee().flightPosition.x, 0.0f) << attacker;
        EXPECT_FALSE(Fleeing()) << attacker;
    }
}

// The attacker stands 1000 to the left, so the way out is straight right: 3000 + 1000 = 4000 with
// y unchanged. Setting TL_WORK replaces the flight's list, and that alone turns the query false.
TEST_F(WorkerFlight, TheWorkerRunsTheFlightDistanceAwayAndFleesWhileTheListRuns) {
    Attack(w.Worker({2000.0f, 3000.0f}));
    EXPECT_NEAR(Flee().flightPosition.x, 4000.0f, 100.0f);
    EXPECT_NEAR(Flee().flightPosition.y, 3000.0f, 100.0f);
    EXPECT_TRUE(Fleeing());
    EGL::GetEntityByID(m_worker)->SetTaskListByID(w.ListId("TL_WORK"), true);
    EXPECT_FALSE(Fleeing());
}

TEST_F(WorkerFlight, OnTheAttackersSpotTheDirectionIsDrawnTwoNumbersAtATime) {
    const uint32_t attacker = w.Worker({3000.0f, 3000.0f});
    // Read after the attacker is created and before the attack, so that the replay starts where
    // the flight's own draws started.
    const uint32_t seed = w.world->GetRandomSeed();
    Attack(attacker);
    // The same two draws again: (second, first) points the way.
    w.world->SetRandomSeed(seed);
    const float first = w.world->RandomFloat();
    const float second = w.world->RandomFloat();
    // One draw turns s into s * a + 1, so two give s * a * a + a + 1, wrapping as unsigned
    // arithmetic. A third draw in the replay would break the equality.
    EXPECT_EQ(w.world->GetRandomSeed(), seed * 0x6C078965u * 0x6C078965u + 0x6C078965u + 1u);
    const EGL::C2DVector to = Flee().flightPosition;
    EXPECT_GE(to.x, 3000.0f - 100.0f);
    EXPECT_GE(to.y, 3000.0f - 100.0f);
    // A draw near zero makes the quotient too sensitive to the tolerance of the spot.
    if (first > 0.1f && second > 0.1f) {
        EXPECT_NEAR((to.y - 3000.0f) / (to.x - 3000.0f), first / second, 0.3f);
    }
}

TEST_F(WorkerFlight, AFlightOffTheMapIsPulledInsideFirst) {
    EGL::GetEntityByID(m_worker)->SetPosition({6200.0f, 3000.0f});
    // Attacked from 1000 to the left, the worker would run to 6200 + 1000 = 7200, beyond the edge
    // at 6400.
    Attack(w.Worker({5200.0f, 3000.0f}));
    EXPECT_LE(Flee().flightPosition.x, 6400.0f - 100.0f + 100.0f);
    EXPECT_GT(Flee().flightPosition.x, 6000.0f);
}

}  // namespace

}  // namespace WorkersTest
