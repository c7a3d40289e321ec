// The session's globals over contexts, and a reconnect holding the game.
#include "FakeSession.h"

#include "net/NetworkContext.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// Checks that the global functions of the session answer for whichever CNetworkContext is current,
// and that a reconnect stops the logic turns of a running game. The context tests switch between
// contexts and create managers in them by hand. The reconnect tests use a host and one client
// joined by a FakeStar: SetUp brings both into a started game, Frame advances them, and a test
// then puts the client into a reconnect state and watches its turn counter.
TEST(NetworkContextTest, GlobalsAnswerTheCurrentContextsManager) {
    EXPECT_EQ(GetNetworkManager(), nullptr);
    EXPECT_EQ(GetAccessInterfaceHandler(), nullptr);
    FakeEnvironment env;
    CNetworkConfigurationData config;
    CNetworkContext first;
    CNetworkContext second;
    // Both contexts get their environment, configuration and handler factory before a manager is
    // made in either of them.
    for (CNetworkContext* context : {&first, &second}) {
        context->SetEnvironment(&env);
        context->SetConfiguration(&config);
        context->SetHandlerFactory([] { return std::make_unique<FakeHandler>(nullptr, NetworkAddress::Host); });
    }
    SetNetworkContext(&first);
    CreateNetworkManager();
    CNetworkManager* manager = GetNetworkManager();
    ASSERT_NE(manager, nullptr);
    CreateNetworkManager();
    EXPECT_EQ(GetNetworkManager(), manager) << "made once";
    EXPECT_EQ(GetAccessInterfaceHandler(), &manager->GetAccessInterface());

    // Switching contexts neither moves nor destroys a manager. The second context starts without
    // one, gets its own, and destroying that leaves the manager of the first untouched.
    SetNetworkContext(&second);
    EXPECT_EQ(GetNetworkManager(), nullptr);
    CreateNetworkManager();
    EXPECT_NE(GetNetworkManager(), manager);
    DestroyNetworkManager();
    EXPECT_EQ(GetNetworkManager(), nullptr);
    EXPECT_EQ(first.GetManager(), manager);

    // Both contexts are locals of this test, so the global pointer must be taken off them before
    // they go out of scope.
    SetNetworkContext(nullptr);
    EXPECT_EQ(GetNetworkManager(), nullptr) << "the program's own context";
}

TEST(NetworkContextTest, WithoutANetworkLibraryNoSessionStarts) {
    CNetworkContext context;
    // A factory that returns no handler. The manager is still created, but StartNetwork fails and
    // leaves it in StateNone with address 0.
    context.SetHandlerFactory([] { return std::unique_ptr<INetworkHandler>(); });
    FakeEnvironment env;
    CNetworkConfigurationData config;
    context.SetEnvironment(&env);
    context.SetConfiguration(&config);
    context.CreateManager();
    ASSERT_NE(context.GetManager(), nullptr);
    EXPECT_FALSE(context.GetManager()->StartNetwork());
    EXPECT_EQ(context.GetManager()->GetState(), StateNone);
    EXPECT_EQ(context.GetManager()->GetLocalNetworkAddress(), 0u);
}

TEST(NetworkContextTest, StartUpIsReadWhenTheNetworkStarts) {
    struct ClientEnvironment : FakeEnvironment {
        // The machine is built with the host's address, yet it must come up as a client: the mode
        // follows the server flag that StartNetwork obtains through this call.
        bool GetStartUp(CNetworkStartUp& startUp) override {
            startUp.serverFlag = false;
            return true;
        }
    } env;
    CNetworkConfigurationData config;
    Machine machine(nullptr, NetworkAddress::Host, env, config);
    ASSERT_TRUE(machine.manager->StartNetwork());
    EXPECT_EQ(machine.manager->GetMode(), ModeClient);
}

// A started game of two machines on one clock. The environment, configuration and star are
// declared before the machines that are built from them, so they are constructed earlier and
// destroyed later.
class ReconnectTest : public testing::Test {
protected:
    FakeEnvironment env;
    CNetworkConfigurationData config;
    FakeStar star;
    Machine host{&star, NetworkAddress::Host, env, config};
    Machine a{&star, ClientA, env, config};
    std::vector<Machine*> all{&host, &a};

    void SetUp() override {
        for (Machine* m : all) {
            ASSERT_TRUE(m->manager->StartNetwork());
            ASSERT_TRUE(m->manager->StartSession());
        }
        JoinSlots(all);
        // The start event reaches the client through the star, so it has to be delivered before
        // SetGameStarted is called on both. A failed assertion in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(host.manager->SendEventToAll(MakeStartEvent(host.manager->GetGameInformation())));
        star.Deliver();
        for (Machine* m : all)
            ASSERT_TRUE(m->manager->SetGameStarted());
    }

    // One frame is an update, at most one logic turn for each machine, then delivery, and 0.1 on
    // the shared clock. Thirty frames thus move the clock by 3 and run up to 30 turns.
    void Frame() {
        for (Machine* m : all) {
            m->manager->Update();
            if (m->manager->CanRunNextGameTick())
                m->manager->OnGameTick(++m->turn);
        }
        star.Deliver();
        env.clock += 0.1;
    }
};

struct ReconnectCase {
    const char* name;
    EReconnectState state;
    const char* reason;
};

class ReconnectStateTest : public ReconnectTest, public testing::WithParamInterface<ReconnectCase> {};

TEST_P(ReconnectStateTest, HoldsTheGameAndSaysWhy) {
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    ASSERT_TRUE(a.manager->SetReconnectState(GetParam().state));
    std::string reason;
    ASSERT_TRUE(a.manager->GetReasonForHanging(reason));
    // The text is made of keys: a common heading, a space, the reason of the state and a line
    // break.
    EXPECT_EQ(reason, std::string("<NetworkBasics/MessageReconnectReconnecting> ") + GetParam().reason + "\n");
    // A human whose machine may still come back: a new host waits for it.
    a.manager->GetGameInformation().GetPlayerEntry(3)->userGuid.Create();
    const int32_t turn = a.turn;
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    // Only the turns left in the net tick run; its last waits.
    const int32_t held = a.turn;
    // With four turns to a net tick, at most three can still run before the one that ends it. Ten
    // frames are more than enough for them, and the ten after that must not add another.
    EXPECT_LT(held - turn, 4);
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_EQ(a.turn, held);
    EXPECT_TRUE(a.manager->IsHanging());
}

INSTANTIATE_TEST_SUITE_P(
    States, ReconnectStateTest,
    testing::Values(
        ReconnectCase{"WaitingOnClients", ReconnectWaitingOnClients, "<NetworkBasics/MessageReconnectWaitingOnClients>"},
        ReconnectCase{"WaitOnRestart", ReconnectWaitOnRestart, "<NetworkBasics/MessageReconnectWaitOnRestart>"},
        ReconnectCase{"RestartAsLocalServer", ReconnectRestartAsLocalServer,
                      "<NetworkBasics/MessageReconnectRestartAsLocalServer>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReconnectTest, OldPackagesRunWithoutSendingAnythingUntilNoneIsLeft) {
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    ASSERT_TRUE(a.manager->SetReconnectState(ReconnectExecuteOldPackages));
    const int32_t tick = a.manager->GetNetTick();
    star.managers.erase(NetworkAddress::Host);  // the host is gone
    // The loop below updates only a and leaves out the delivery, so the size of the queue can
    // change only through something that a sends.
    const size_t queued = star.queue.size();
    // Once none is left the next update restarts the session: the frames stop before it.
    for (int frame = 0; frame < 30 && a.manager->CanRunNextGameTick(); ++frame) {
        a.manager->Update();
        if (a.manager->CanRunNextGameTick())
            a.manager->OnGameTick(++a.turn);
    }
    EXPECT_EQ(star.queue.size(), queued) << "nothing is sent while old packets run";
    EXPECT_GT(a.manager->GetNetTick(), tick) << "the held packets ran";
    EXPECT_FALSE(a.manager->CanRunNextGameTick()) << "none is left";
    // CanRunNextGameTick turning false marks the end of the held packets. The change of state
    // comes with the next update, which is why the loop has to stop before it.
    a.manager->Update();
    EXPECT_EQ(a.manager->GetReconnectState(), ReconnectWaitingOnClients) << "then it restarts as host";
}

TEST_F(ReconnectTest, OutsideAGameThereIsNoReconnectAndStopEndsOne) {
    ASSERT_TRUE(a.manager->SetReconnectState(ReconnectWaitOnRestart));
    a.manager->Stop(false);
    EXPECT_FALSE(a.manager->IsReconnecting());
    // After Stop a reconnect state is refused, but ReconnectNone is still accepted, so clearing
    // the state needs no check for a running game.
    EXPECT_FALSE(a.manager->SetReconnectState(ReconnectWaitOnRestart));
    EXPECT_TRUE(a.manager->SetReconnectState(ReconnectNone));
}

}  // namespace
