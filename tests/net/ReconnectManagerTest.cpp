// The network manager replacing a lost host on the in-memory star: the held
// net ticks run before the restart, the new host waits only for slots that
// may come back, a rejoin takes only a slot that waits for it, and a machine
// can go on alone.
#include "FakeSession.h"
#include "net/OnlineSessionAccess.h"
#include "net/TickPacket.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// Stands in for the online session and counts how often the manager reports the lost connection.
class FakeOnline : public IOnlineSessionAccess {
public:
    bool Exists() const override { return true; }
    void OnConnectionLost() override { ++lost; }
    int lost = 0;
};

// Three machines on one star: the host holds slot 1, a slot 2 and b slot 3. The machines are given
// the star, their environment and the configuration, so those are declared first and outlive them.
class ReconnectManagerTest : public testing::Test {
protected:
    CNetworkConfigurationData config;
    FakeStar star;
    FakeEnvironment hostEnv, aEnv, bEnv;
    Machine host{&star, NetworkAddress::Host, hostEnv, config};
    Machine a{&star, ClientA, aEnv, config};
    Machine b{&star, ClientB, bEnv, config};
    std::vector<Machine*> all{&host, &a, &b};
    // Gives every command of a test its own number, so that the event lists of two machines can be
    // compared entry by entry.
    int serial = 0;

    void StartSessions() {
        // The host comes first in the list, so its session runs before the clients start theirs.
        for (Machine* m : all) {
            ASSERT_TRUE(m->manager->StartNetwork());
            ASSERT_TRUE(m->manager->StartSession());
        }
    }
    void StartGame() {
        StartSessions();
        JoinSlots(all);
        ASSERT_TRUE(host.manager->SendEventToAll(MakeStartEvent(host.manager->GetGameInformation())));
        // The start event has to be delivered before SetGameStarted, since the clients learn the
        // game's slots from it.
        star.Deliver();
        for (Machine* m : all)
            ASSERT_TRUE(m->manager->SetGameStarted());
    }
    // Frames of the given machines: an update, a command and a turn each.
    void Frames(const std::vector<Machine*>& machines, int count) {
        for (int i = 0; i < count; ++i) {
            for (Machine* m : machines) {
                m->manager->Update();
                // A machine that waits for net ticks or for a reconnect gets its update but no
                // turn, so `turn` counts only game ticks that really ran.
                if (!m->manager->CanRunNextGameTick())
                    continue;
                m->manager->QueueCommandEvent(CEvent3Integers(FakeCommandId, 0, 0, 0, 0, ++serial));
                m->manager->OnGameTick(++m->turn);
            }
            // Delivery comes after every machine had its frame, so the order of the machines
            // within a frame does not decide who sees a message first.
            star.Deliver();
            // All three clocks advance, even those of machines not in the list. A frame is 0.1
            // seconds, so 40 frames are 4 seconds.
            for (FakeEnvironment* env : {&hostEnv, &aEnv, &bEnv})
                env->clock += 0.1;
        }
    }
    // The host is gone; a takes its place in the star (it becomes the host).
    void LoseHost() {
        // Both old entries go, and a comes back under the host's address alone. Clearing the queue
        // loses whatever was still under way from the old host.
        star.managers.erase(NetworkAddress::Host);
        star.managers.erase(ClientA);
        star.queue.clear();
        star.managers[NetworkAddress::Host] = a.manager.get();
        // Started as host, a's handler holds its own record under the host's address.
        a.handler->guids[NetworkAddress::Host] = GuidOf(a);
    }
    CGUID GuidOf(Machine& m) { return m.manager->GetLocalUserGUID(); }
};

TEST_F(ReconnectManagerTest, SurvivorsRunTheNetTicksTheyHoldAndRestartAtOneNetTick) {
    StartGame();
    Frames(all, 83);
    LoseHost();
    ASSERT_TRUE(a.manager->BeginReconnectAsHost());
    ASSERT_TRUE(b.manager->BeginReconnectAsClient(127, 0, 0, 2));
    EXPECT_TRUE(a.manager->IsHanging());
    // Taken before any further frame, so the restart can be compared with the net tick at which
    // the host was lost.
    const int32_t heldFrom = a.manager->GetNetTick();
    const int32_t connects = b.handler->connects;
    // Both survivors run together: the new host waits for b, and b needs the new host to answer
    // its rejoin.
    Frames({&a, &b}, 40);

    EXPECT_EQ(a.manager->GetReconnectState(), ReconnectNone);
    EXPECT_EQ(b.manager->GetReconnectState(), ReconnectNone);
    EXPECT_TRUE(a.manager->IsHost());
    EXPECT_EQ(b.handler->connects, connects + 1);
    // Only the client pauses before it connects, which gives the new host time to start; the new
    // host itself never waits that way.
    EXPECT_DOUBLE_EQ(bEnv.waited, config.reconnectorTimeClientWaitsDefault);
    EXPECT_DOUBLE_EQ(aEnv.waited, 0.0);
    const int32_t start = a.manager->GetExchange().GetStartNetTick();
    EXPECT_EQ(b.manager->GetExchange().GetStartNetTick(), start);
    EXPECT_GE(start, heldFrom + 1) << "the held net ticks ran first";
    EXPECT_GT(a.manager->GetNetTick(), start + 2) << "the game goes on";
    EXPECT_EQ(a.manager->GetGameInformation().GetMachinesInGame(), 2);
    EXPECT_EQ(b.manager->GetExpectedUsers(), 2);
    EXPECT_EQ(b.manager->GetLocalPlayerID(), 3);
    // Slot 1 belonged to the old host. It is marked as not coming back and loses its address, so
    // nobody waits for it.
    const CPlayerEntry* lost = a.manager->GetGameInformation().GetPlayerEntry(1);
    EXPECT_TRUE(lost->playerWillNotReconnect);
    EXPECT_EQ(lost->networkAddress, 0u);
    EXPECT_TRUE(b.manager->GetGameInformation().GetPlayerEntry(1)->playerWillNotReconnect);
    // The host may be a net tick ahead: the client's commands are the first of the host's.
    ASSERT_LE(b.sink.events.size(), a.sink.events.size());
    for (size_t i = 0; i < b.sink.events.size(); ++i)
        ASSERT_EQ(a.sink.events[i], b.sink.events[i]) << "event " << i << ": " << a.sink.events[i].serial << " "
                                                      << b.sink.events[i].serial;
    // Shows that the game got well past its start, so the comparison covers a real run of
    // commands.
    EXPECT_GT(a.sink.events.size(), 100u);
}

TEST_F(ReconnectManagerTest, OutsideAGameGoingOnAloneAnswersFalseAndChangesNothing) {
    StartSessions();
    JoinSlots(all);
    // Sessions run and slots are taken, but no game has started: both calls refuse, and the checks
    // below show that state, slots and handler are as before.
    EXPECT_FALSE(a.manager->RestartAsServerSinglePlayer());
    EXPECT_FALSE(a.manager->BeginReconnectAsHost());
    EXPECT_EQ(a.manager->GetReconnectState(), ReconnectNone);
    EXPECT_EQ(a.manager->GetState(), StateSessionStarted);
    EXPECT_EQ(a.manager->GetGameInformation().GetPlayerEntry(1)->networkAddress, NetworkAddress::Host);
    EXPECT_EQ(a.manager->GetGameInformation().GetPlayerEntry(3)->networkAddress, ClientB);
    EXPECT_TRUE(aEnv.playersLeft.empty());
    EXPECT_EQ(a.handler->inits, 1);
}

TEST_F(ReconnectManagerTest, InAGameGoingOnAloneWaitsUntilTheScriptHandledThoseWhoLeft) {
    StartGame();
    Frames(all, 40);
    FakeOnline online;
    SetOnlineSessionAccess(&online);
    ASSERT_TRUE(a.manager->RestartAsServerSinglePlayer());
    // The fake is a local object, so the global access is taken back as soon as the call that uses
    // it is over.
    SetOnlineSessionAccess(nullptr);
    EXPECT_EQ(online.lost, 1);
    EXPECT_EQ(a.manager->GetReconnectState(), ReconnectRestartAsLocalServer);
    // Everyone but a itself, which holds slot 2, is reported to the script as having left.
    EXPECT_EQ(aEnv.playersLeft, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(a.manager->GetGameInformation().GetPlayerEntry(3)->networkAddress, 0u);
    // The address is cleared but the GUID stays, which tells a slot whose human left from one that
    // never had a player.
    EXPECT_TRUE(a.manager->GetGameInformation().GetPlayerEntry(3)->userGuid.IsValid()) << "a human who left";

    // The star is rearranged before the update that carries out the restart, so that a is already
    // found under the host's address when it starts as host.
    LoseHost();
    star.managers.erase(ClientB);
    a.manager->Update();
    EXPECT_EQ(a.manager->GetReconnectState(), ReconnectWaitingOnClients);
    EXPECT_TRUE(a.manager->IsHost());
    aEnv.clock += 5.0;
    a.manager->Update();
    // Time alone does not end this wait: five seconds later it still stands, and only the script's
    // two flags release it.
    EXPECT_EQ(a.manager->GetReconnectState(), ReconnectWaitingOnClients) << "players 1 and 3 are not handled yet";
    aEnv.handledLeft[1] = aEnv.handledLeft[3] = true;
    a.manager->Update();
    EXPECT_EQ(a.manager->GetReconnectState(), ReconnectNone);
    EXPECT_EQ(a.manager->GetExpectedUsers(), 1);
    const int turn = a.turn;
    Frames({&a}, 60);
    // A few of the 60 frames may pass without a turn while the exchange gets going, hence 50.
    EXPECT_GT(a.turn, turn + 50) << "the game runs alone";
}

TEST_F(ReconnectManagerTest, ANewHostThatCannotStartStopsTheSessionWithAnError) {
    StartGame();
    Frames(all, 20);
    LoseHost();
    // The handler refuses to start as host, so the reconnect cannot go on and the session has to
    // close instead of hanging.
    a.handler->initResult = false;
    ASSERT_TRUE(a.manager->BeginReconnectAsHost());
    Frames({&a}, 20);
    EXPECT_TRUE(a.manager->IsClosed());
    EXPECT_EQ(a.manager->GetState(), StateNone);
}

TEST_F(ReconnectManagerTest, AClientThatCannotReachTheNewHostTriesAndWaitsThenGoesOnAlone) {
    StartGame();
    Frames(all, 20);
    star.managers.clear();
    star.queue.clear();
    // Changed after the machines were built; the manager has to see the new value when it counts
    // its tries.
    config.reconnectorTimesClientTriesToReconnect = 3;
    b.handler->connectResult = false;
    ASSERT_TRUE(b.manager->BeginReconnectAsClient(127, 0, 0, 2));
    const int32_t connects = b.handler->connects;
    // Stops after the first frame in which b tries to connect. All three tries are expected by
    // then, so they fall into a single update.
    for (int i = 0; i < 20 && b.handler->connects == connects; ++i)
        Frames({&b}, 1);
    EXPECT_EQ(b.handler->connects, connects + 3);
    // One wait of 3 before the first try and one of 4 for each of the three tries: 3 + 12 = 15.
    EXPECT_DOUBLE_EQ(bEnv.waited, 3.0 + 3 * 4.0);
    EXPECT_EQ(b.manager->GetReconnectState(), ReconnectRestartAsLocalServer);
    EXPECT_EQ(bEnv.playersLeft, (std::vector<int32_t>{1, 2}));
}

// A rejoin, as a connection's message-100 batch, at a new host that waits for clients.
struct RejoinCase {
    const char* name;
    uint32_t connection;
    // The address written in the event. It may differ from the connection the event arrives on,
    // which is what the last case tries.
    uint32_t senderField;
    int32_t guidOfSlot;  // the GUID named: a slot's, or 0 for one nobody has
    // Added to the new host's current net tick; anything but 0 claims a different point in the
    // game.
    int32_t tickOffset;
    // "", "finished" (the wait is over), "rejoined" (slot 3 came back and went
    // again) or "rejoined-keep" (slot 3 came back; slot 4 waits too)
    const char* before;
    bool taken;
    bool kicked;
};

class RejoinTest : public ReconnectManagerTest, public testing::WithParamInterface<RejoinCase> {
protected:
    // a is the new host and waits for b (slot 3).
    void WaitForClients() {
        StartGame();
        Frames(all, 40);
        LoseHost();
        ASSERT_TRUE(a.manager->BeginReconnectAsHost());
        // Stops at the frame in which the wait begins, so that nearly all of the waiting time is
        // still left for the case.
        for (int i = 0; i < 40 && a.manager->GetReconnectState() != ReconnectWaitingOnClients; ++i)
            Frames({&a}, 1);
        ASSERT_EQ(a.manager->GetReconnectState(), ReconnectWaitingOnClients);
        star.queue.clear();
    }
    // Hands the packet straight to the manager instead of sending it through the star, so the
    // connection and the sender named in the event can be chosen separately.
    void SendRejoin(uint32_t connection, uint32_t senderField, const CGUID& guid, int32_t tick) {
        CEventUserReJoinGame rejoin(EventId::ReJoin, senderField, 0);
        rejoin.SetUserGUID(guid);
        rejoin.SetCurrentNetTick(tick);
        CEventWriter writer;
        CTickPacket packet;
        ASSERT_TRUE(packet.AddEvent(writer, rejoin));
        a.manager->ReceiveEventBatch(connection, packet.GetSize(), packet.GetData());
    }
    // Any event batch queued for the address counts as the kick, so the queue has to be emptied
    // before the rejoin under test.
    bool KickQueuedFor(uint32_t address) const {
        for (const StarMessage& m : star.queue)
            if (m.to == address && m.id == TickMessage::EventBatch)
                return true;
        return false;
    }
};

TEST_P(RejoinTest, TakesOnlyASlotThatWaitsForIt) {
    const RejoinCase& c = GetParam();
    WaitForClients();
    CEventGameInformation& info = a.manager->GetGameInformation();
    const int32_t tick = a.manager->GetNetTick();
    if (std::string(c.before) == "finished") {
        // One second past the configured wait, so the next update ends it and the game goes on
        // without b.
        aEnv.clock += config.reconnectorTimeHostWaitsForClients + 1.0;
        a.manager->Update();
        ASSERT_EQ(a.manager->GetReconnectState(), ReconnectNone);
    } else if (std::string(c.before).rfind("rejoined", 0) == 0) {
        SendRejoin(ClientB, ClientB, GuidOf(b), tick);
        ASSERT_EQ(info.GetPlayerEntry(3)->networkAddress, ClientB);
        if (std::string(c.before) == "rejoined")
            info.GetPlayerEntry(3)->networkAddress = 0;  // it went again
        else
            info.GetPlayerEntry(4)->userGuid.Create();  // another slot waits
    }
    // Removes what the preparation queued, above all the answer to b's first rejoin, which would
    // otherwise look like a kick.
    star.queue.clear();
    // Read after the preparation, so the check below sees only the change made by the rejoin under
    // test: one more machine if it is taken, none if not.
    const int32_t machines = info.GetMachinesInGame();
    const CGUID guid = c.guidOfSlot ? info.GetPlayerEntry(c.guidOfSlot)->userGuid : CGUID();
    SendRejoin(c.connection, c.senderField, guid, tick + c.tickOffset);
    EXPECT_EQ(c.guidOfSlot >= 1 && info.GetPlayerEntry(c.guidOfSlot)->networkAddress == c.connection, c.taken);
    EXPECT_EQ(info.GetMachinesInGame(), machines + (c.taken ? 1 : 0));
    EXPECT_EQ(KickQueuedFor(c.connection), c.kicked);
}

// An address that none of the fixture's machines is built with.
constexpr uint32_t ClientC = 0x0A000003;

// The first case is the only one accepted; the others change something about it, such as the net
// tick, the slot named or the moment. In the last, the event names another address than its
// connection and is ignored without a kick.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejoinTest,
    testing::Values(RejoinCase{"ItsOwnWaitingSlot", ClientB, ClientB, 3, 0, "", true, false},
                    RejoinCase{"AnotherNetTick", ClientB, ClientB, 3, 1, "", false, true},
                    RejoinCase{"AConnectedPlayersGUID", ClientB, ClientB, 2, 0, "", false, true},
                    RejoinCase{"TheLostHostsGUID", ClientB, ClientB, 1, 0, "", false, true},
                    RejoinCase{"AGUIDNobodyHas", ClientB, ClientB, 0, 0, "", false, true},
                    RejoinCase{"AfterTheWait", ClientB, ClientB, 3, 0, "finished", false, true},
                    RejoinCase{"ASlotTakenBackOnce", ClientC, ClientC, 3, 0, "rejoined", false, true},
                    RejoinCase{"AConnectionThatHoldsASlot", ClientB, ClientB, 4, 0, "rejoined-keep", false, true},
                    RejoinCase{"AnotherAddressInTheEvent", ClientB, ClientC, 3, 0, "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
