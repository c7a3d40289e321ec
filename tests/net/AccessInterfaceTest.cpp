/*
 * Checks what the access view reports about a session, first with no manager behind it and then on
 * a star of one host and one client. The fixture builds both machines on shared fakes, and a test
 * calls Start once it needs a running session. Nothing here calls Deliver, so a sent message stays
 * in the star's queue, where a test can inspect it.
 */
#include "FakeSession.h"
#include "net/AccessInterface.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkX;
using namespace NetTest;

TEST(AccessInterfaceTest, WithoutManagerEveryAnswerIsNeutral) {
    CAccessInterfaceHandler access(nullptr);
    CAccessInterface& view = access;
    EXPECT_EQ(view.GetNetTick(), 0);
    EXPECT_EQ(view.GetGameTicksPerNetTick(), 0);
    EXPECT_FALSE(view.IsInSync());
    EXPECT_EQ(view.GetLocalNetworkAddress(), 0u);
    EXPECT_FALSE(view.IsHost());
    EXPECT_EQ(view.GetNumberOfUsers(), 0);
    EXPECT_FALSE(view.IsPlayerOnHost(1));
    EXPECT_FALSE(view.IsHumanAttached(1));
    EXPECT_FALSE(view.HasHumanLeft(1));
    EXPECT_FALSE(view.IsHanging());
    // Starts non-empty so the check proves that the call clears it. The two text getters differ on
    // failure: this one leaves an empty string, GetStatisticsText writes a word of its own.
    std::string text = "stale";
    EXPECT_FALSE(view.GetReasonForHanging(text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(view.GetStatisticsText(text));
    EXPECT_EQ(text, "Invalid!");
    EXPECT_FALSE(view.SendMarker(1, 2.0f, 3.0f));
}

class AccessInterfaceSessionTest : public testing::Test {
protected:
    // Order matters: the machines' constructors use env, config and star, and the views take raw
    // pointers to managers the machines own, so each member must stay below what it uses.
    FakeEnvironment env;
    CNetworkConfigurationData config;
    FakeStar star;
    Machine host{&star, NetworkAddress::Host, env, config};
    Machine client{&star, ClientA, env, config};
    CAccessInterfaceHandler hostView{host.manager.get()};
    CAccessInterfaceHandler clientView{client.manager.get()};

    // Returns void because the ASSERT macros can only leave a function that returns nothing.
    void Start() {
        for (Machine* m : {&host, &client}) {
            ASSERT_TRUE(m->manager->StartNetwork());
            ASSERT_TRUE(m->manager->StartSession());
        }
        JoinSlots({&host, &client});
    }
};

TEST_F(AccessInterfaceSessionTest, HostIsKnownOnlyOnceTheNetworkRuns) {
    EXPECT_EQ(hostView.GetLocalNetworkAddress(), 0u);
    EXPECT_FALSE(hostView.IsHost());
    Start();
    EXPECT_TRUE(hostView.IsHost());
    EXPECT_EQ(hostView.GetLocalNetworkAddress(), NetworkAddress::Host);
    EXPECT_FALSE(clientView.IsHost());
    EXPECT_EQ(clientView.GetLocalNetworkAddress(), ClientA);
    // The 3 is FakeHandler's preset users value, not a count of the two machines built here.
    EXPECT_EQ(hostView.GetNumberOfUsers(), 3);
    std::string text;
    EXPECT_TRUE(hostView.GetStatisticsText(text));
    EXPECT_EQ(text, "statistics");
}

// Slot 1 the host, 2 the client, 3 a human who left, 4 never had one, 9 is no slot.
struct SlotCase {
    int32_t player;
    bool onHost, attached, left;
};

class AccessInterfaceSlotTest : public AccessInterfaceSessionTest, public testing::WithParamInterface<SlotCase> {};

TEST_P(AccessInterfaceSlotTest, AnswersFromTheGameInformation) {
    Start();
    CEventGameInformation& info = host.manager->GetGameInformation();
    // Start filled only slots 1 and 2. A GUID with no network address is what makes slot 3 count
    // as left; slot 4 gets neither.
    info.GetPlayerEntry(3)->userGuid = CGUID(3, 3, 3, 3);
    const SlotCase& c = GetParam();
    EXPECT_EQ(hostView.IsPlayerOnHost(c.player), c.onHost);
    EXPECT_EQ(hostView.IsHumanAttached(c.player), c.attached);
    EXPECT_EQ(hostView.HasHumanLeft(c.player), c.left);
}

INSTANTIATE_TEST_SUITE_P(Cases, AccessInterfaceSlotTest,
                         testing::Values(SlotCase{1, true, true, false}, SlotCase{2, false, true, false},
                                         SlotCase{3, false, false, true}, SlotCase{4, false, false, false},
                                         SlotCase{0, false, false, false}, SlotCase{9, false, false, false}));

TEST_F(AccessInterfaceSessionTest, MarkerRunsHereAndReachesTheOthers) {
    Start();
    EXPECT_TRUE(clientView.SendMarker(2, 10.0f, 20.0f));
    // A size of 1 also shows that Start left nothing of its own in the queue.
    ASSERT_EQ(star.queue.size(), 1u);
    EXPECT_EQ(star.queue[0].id, TickMessage::EventBatch);
    EXPECT_EQ(star.queue[0].to, NetworkAddress::All);
    host.manager->Stop(false);
    EXPECT_FALSE(hostView.SendMarker(2, 10.0f, 20.0f)) << "no session, no marker";
}

}  // namespace
