// The manager's session lobby: edits published by the host, the start,
// leaving, chat, markers and the announcement of the session.
#include "FakeSession.h"
#include "net/LocalUserName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// Three machines share one FakeStar and one configuration, and each has its own environment that
// records what its manager reports. Messages wait in the star's queue until Deliver(), so a test
// edits on the host, delivers, and then reads the clients' copies of the game information.
class NetworkManagerLobbyTest : public testing::Test {
protected:
    CNetworkConfigurationData config;
    FakeStar star;
    FakeEnvironment hostEnv, aEnv, bEnv;
    // Members are built in declaration order, so the star, the environments and the configuration
    // must stay declared above the machines that take them.
    Machine host{&star, NetworkAddress::Host, hostEnv, config};
    Machine a{&star, ClientA, aEnv, config};
    Machine b{&star, ClientB, bEnv, config};
    std::vector<Machine*> all{&host, &a, &b};

    void SetUp() override {
        for (Machine* m : all) {
            ASSERT_TRUE(m->manager->StartNetwork());
            ASSERT_TRUE(m->manager->StartSession());
        }
        // No Welcome is sent in this fixture, so the host's handler is given the GUID of each
        // address by hand. The slot test below expects to find a's GUID in the slot of its
        // address.
        for (Machine* m : all)
            host.handler->guids[m->handler->GetLocalAddress()] = m->manager->GetLocalUserGUID();
        // The third argument is the set of options the map allows. With 0 the option edits are
        // refused; a test that needs them sets the map again.
        host.manager->SetMap("Greenvale", 4, 0, "guid-1", 2);
        host.manager->SetPlayerNetworkAddress(1, NetworkAddress::Host);
        star.Deliver();
    }
    // Delivery comes after every machine has updated, so no machine sees another's message of the
    // same frame early. A machine whose manager does not allow the next game tick keeps its turn
    // and tries again in the next frame.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            for (Machine* m : all) {
                m->manager->Update();
                if (m->manager->CanRunNextGameTick())
                    m->manager->OnGameTick(++m->turn);
            }
            star.Deliver();
            for (FakeEnvironment* env : {&hostEnv, &aEnv, &bEnv})
                env->clock += 0.1;
        }
    }
};

TEST_F(NetworkManagerLobbyTest, AnAddressMovedToAnotherSlotFreesItsOldSlotOnEveryMachine) {
    host.manager->SetPlayerNetworkAddress(3, ClientA);
    // Both moves are queued before the delivery. Slot 3 loses the address but keeps its colour,
    // and since slot 5 is cleared as well, ClientA ends up in no slot.
    host.manager->SetPlayerNetworkAddress(5, ClientA);
    star.Deliver();
    for (Machine* m : all) {
        const CEventGameInformation& info = m->manager->GetGameInformation();
        EXPECT_EQ(info.GetMapName(), "Greenvale");
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(3), 0u);
        EXPECT_EQ(info.GetPlayerColor(3), 3);
        // Slot 5 is beyond the map's four humans: the refresh clears it.
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(5), 0u);
    }
    // Slot 4 is the last one the map offers, so this move holds and brings the user's name and
    // GUID with it. Together with the host in slot 1 that makes two machines.
    host.manager->SetPlayerNetworkAddress(4, ClientA);
    star.Deliver();
    for (Machine* m : all) {
        const CEventGameInformation& info = m->manager->GetGameInformation();
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(4), ClientA);
        EXPECT_STREQ(info.GetUserNameOfPlayer(4), "Brenna");
        EXPECT_TRUE(info.GetPlayerEntry(4)->userGuid.Equals(a.manager->GetLocalUserGUID()));
        EXPECT_EQ(info.GetMachinesInGame(), 2);
    }
}

TEST_F(NetworkManagerLobbyTest, RefusedEditsAndClientEditsSendNothing) {
    // The queue must be empty here, or the checks below could not tell a message sent by an edit
    // from an older one.
    star.Deliver();
    EXPECT_FALSE(host.manager->SetStaticNumberOfTeams(0));
    EXPECT_FALSE(host.manager->TogglePlayerTeam(1));
    EXPECT_FALSE(host.manager->SetFreeGameMode(2));
    EXPECT_FALSE(host.manager->SetPeaceTime(10));
    EXPECT_FALSE(host.manager->ToggleFastGameFlag());
    EXPECT_TRUE(star.queue.empty());
    // A client's edit changes its own copy and is not published: colour 9 is read back on a while
    // the queue stays empty.
    a.manager->SetPlayerColor(1, 9);
    EXPECT_TRUE(star.queue.empty());
    EXPECT_EQ(a.manager->GetGameInformation().GetPlayerColor(1), 9);
    // Two teams at least: the host alone is one.
    EXPECT_FALSE(host.manager->CanStartGame(false));
    // The second user brings a second team. Now the answer depends on who asks and on the flag:
    // the client is refused, the host may start with false but not with true.
    host.manager->SetPlayerNetworkAddress(2, ClientA);
    EXPECT_FALSE(a.manager->CanStartGame(false));
    EXPECT_TRUE(host.manager->CanStartGame(false));
    EXPECT_FALSE(host.manager->CanStartGame(true));
}

TEST_F(NetworkManagerLobbyTest, OptionsTheMapAllowsArePublished) {
    // The allowed options are given as bits, so the edits refused in the test above now return
    // true.
    host.manager->SetMap("Greenvale", 4, 1 | 2 | 16 | 32, "guid-1", 2);
    EXPECT_TRUE(host.manager->SetPeaceTime(20));
    EXPECT_TRUE(host.manager->ToggleFastGameFlag());
    EXPECT_TRUE(host.manager->SetFreeGameMode(3));
    EXPECT_TRUE(host.manager->SetStaticNumberOfTeams(2));
    star.Deliver();
    const CEventGameInformation& info = a.manager->GetGameInformation();
    EXPECT_EQ(info.GetPeaceTime(), 20);
    // The peace time of 20 sets bit 16, and setting it back to 0 below clears that bit alone,
    // which leaves 32.
    EXPECT_EQ(info.GetGameOptions(), 16u | 32u);
    EXPECT_EQ(info.GetFreeGameMode(), 3);
    // The fixed number of teams gives slot 3 a team although no user sits there.
    EXPECT_EQ(a.manager->GetPlayerTeam(3), 2);
    EXPECT_TRUE(host.manager->SetPeaceTime(0));
    star.Deliver();
    EXPECT_EQ(a.manager->GetGameInformation().GetGameOptions(), 32u);
}

TEST_F(NetworkManagerLobbyTest, TheHostStartsTheGameWithoutUsersThatHaveNoSlot) {
    // ClientB is left without a slot on purpose: the start must disconnect it and count two
    // machines.
    host.manager->SetPlayerNetworkAddress(2, ClientA);
    star.Deliver();
    EXPECT_FALSE(a.manager->HostStartGame());
    ASSERT_TRUE(host.manager->HostStartGame());
    star.Deliver();
    EXPECT_EQ(host.handler->locks, 1);
    EXPECT_EQ(host.handler->disconnected, std::vector<uint32_t>{ClientB});
    EXPECT_EQ(host.manager->GetState(), StateGameStarting);
    EXPECT_EQ(a.manager->GetState(), StateGameStarting);
    EXPECT_EQ(a.manager->GetGameInformation().GetMachinesInGame(), 2);
    // The state is already StateGameStarting, so a second start is refused.
    EXPECT_FALSE(host.manager->HostStartGame());
}

TEST_F(NetworkManagerLobbyTest, AHostAloneLeavesAtOnceWithOthersAtTheNetTick) {
    // With one user there is nobody to agree a net tick with. The leave is complete when the call
    // returns, so no delivery or frame is needed before the checks.
    host.handler->users = 1;
    ASSERT_TRUE(host.manager->LocalPlayerWantsToLeaveGame());
    EXPECT_EQ(host.handler->removed, std::vector<uint32_t>{NetworkAddress::Host});
    EXPECT_EQ(hostEnv.clientsLeft, std::vector<uint32_t>{NetworkAddress::Host});
}

TEST_F(NetworkManagerLobbyTest, ALeavingClientIsHandledInTheNetTickOnEveryMachine) {
    host.manager->SetPlayerNetworkAddress(2, ClientA);
    host.manager->SetPlayerNetworkAddress(3, ClientB);
    star.Deliver();
    ASSERT_TRUE(host.manager->HostStartGame());
    star.Deliver();
    for (Machine* m : all)
        ASSERT_TRUE(m->manager->SetGameStarted());
    // These frames get the net ticks going before anyone leaves.
    Frames(10);
    ASSERT_TRUE(b.manager->LocalPlayerWantsToLeaveGame());
    // The call has not yet told the host anything; the leave travels with the net ticks of the
    // frames that follow.
    EXPECT_TRUE(hostEnv.clientsLeft.empty());
    Frames(20);
    for (FakeEnvironment* env : {&hostEnv, &aEnv, &bEnv}) {
        // Comparing whole vectors also catches a leave that is handled twice. The leaving machine
        // reports its own departure too.
        EXPECT_EQ(env->playersLeft, std::vector<int32_t>{3});
        EXPECT_EQ(env->clientsLeft, std::vector<uint32_t>{ClientB});
    }
}

TEST_F(NetworkManagerLobbyTest, ChatAndTheAccessInterfacesMarkerReachEveryMachine) {
    host.manager->SetPlayerNetworkAddress(2, ClientA);
    star.Deliver();
    ASSERT_TRUE(host.manager->SendChatMessageToAll("hello"));
    ASSERT_TRUE(a.manager->SendChatMessageToAllied("a> x@y"));
    ASSERT_TRUE(a.manager->GetAccessInterface().SendMarker(4, 10.5f, -3.9f));
    star.Deliver();
    for (FakeEnvironment* env : {&hostEnv, &aEnv, &bEnv}) {
        // Each machine runs its own message first.
        std::sort(env->chats.begin(), env->chats.end());
        // The number after the text is the sender's slot counted from zero, so slot 2 gives 1, and
        // the last one differs between chat to allies (2) and to all (1). The @ of the text
        // arrives doubled. Machine b holds no slot and still gets both messages.
        EXPECT_EQ(env->chats, (std::vector<std::string>{"a> x@@y|1|2", "hello|0|1"}));
        // The marker names the sender's slot counted from one, and its coordinates lose their
        // fraction towards zero: 10.5 becomes 10 and -3.9 becomes -3.
        EXPECT_EQ(env->markers, std::vector<std::string>{"2 10 -3"});
    }
}

TEST_F(NetworkManagerLobbyTest, TheHostAnnouncesItsNameAndTheMapsShownName) {
    const std::string user = "'" + std::string(GetLocalUserName()) + "'";
    std::string text;
    // No shown name is known for the map yet, so the announcement falls back on the map's own
    // name.
    host.manager->MakeAnnouncement(text);
    EXPECT_EQ(text, user + " - Greenvale");
    hostEnv.realMapNames["Greenvale"] = "Green Vale";
    ASSERT_TRUE(host.manager->StartBroadcast());
    EXPECT_TRUE(host.manager->StartBroadcast());
    ASSERT_TRUE(host.manager->UpdateBroadcast());
    // The three successful calls above make two announcements, both with the shown name.
    EXPECT_EQ(host.handler->announcements, (std::vector<std::string>{user + " - Green Vale", user + " - Green Vale"}));
    // A client has no session to announce, so the text left over from the host's call is emptied.
    a.manager->MakeAnnouncement(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(a.manager->GetNumberOfServers(), 0);
    EXPECT_EQ(a.manager->GetServerIndex(1, 2, 3, 4), -1);
    ASSERT_TRUE(a.manager->StartBroadcast());
    // On a client the same call looks for servers instead of announcing one, which is why the
    // count rises from 0 to 2 and UpdateBroadcast returns false.
    EXPECT_EQ(a.manager->GetNumberOfServers(), 2);
    EXPECT_FALSE(a.manager->UpdateBroadcast());
    EXPECT_TRUE(host.manager->StopBroadcast());
    EXPECT_FALSE(host.manager->UpdateBroadcast());
}

}  // namespace
