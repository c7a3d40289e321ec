/*
 * Drives network managers in one process, a host and two clients joined by a fake star, and checks
 * that they run the same commands, name the reason when they hang and refuse calls in the wrong
 * state. Time moves only when a test advances env.clock, and messages are handed over by
 * star.Deliver(), so a run does not depend on real time. A game is reached in a fixed order:
 * StartNetwork, StartSession, joined slots, the host's start event, SetGameStarted. After that
 * Frame() repeats update, gate and turn on every open machine. The tests with a single machine
 * pass no star and set the fake handler's answers by hand.
 */
#include "FakeSession.h"
#include "net/EventReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// Takes every machine up to the start event; the caller still has to deliver it and call
// SetGameStarted. A failed ASSERT leaves only this function, so a caller runs on after it and
// reports its own failures as well.
void StartGame(Machine& host, std::vector<Machine*> all) {
    for (Machine* m : all) {
        ASSERT_TRUE(m->manager->StartNetwork());
        ASSERT_TRUE(m->manager->StartSession());
    }
    JoinSlots(all);
    ASSERT_TRUE(host.manager->SendEventToAll(MakeStartEvent(host.manager->GetGameInformation())));
}

class NetworkManagerTest : public testing::Test {
protected:
    // The environment, configuration and star are declared before the machines because members are
    // constructed in declaration order and the machines' constructors receive them. The list of
    // raw pointers comes last, as it points at its siblings.
    FakeEnvironment env;
    CNetworkConfigurationData config;
    FakeStar star;
    Machine host{&star, NetworkAddress::Host, env, config};
    Machine a{&star, ClientA, env, config};
    Machine b{&star, ClientB, env, config};
    std::vector<Machine*> all{&host, &a, &b};

    void StartAll() {
        StartGame(host, all);
        // The clients learn of the start through the star, so without this delivery they would not
        // be in StateGameStarting when the loop checks them.
        star.Deliver();
        for (Machine* m : all) {
            ASSERT_EQ(m->manager->GetState(), StateGameStarting);
            ASSERT_TRUE(m->manager->SetGameStarted());
        }
    }

    // One frame of the game mode on every machine: update, gate, turn.
    void Frame() {
        // The host goes first in each frame. What the machines send is delivered after all three
        // have had their turn, so an answer is seen in the next frame at the earliest.
        for (Machine* m : all) {
            if (m->manager->IsClosed())
                continue;
            m->manager->Update();
            // The gate is asked after Update, which may have made the next turn possible. A
            // machine whose gate is closed keeps its turn number and tries again in the next
            // frame.
            if (m->manager->CanRunNextGameTick()) {
                ++m->turn;
                m->manager->OnGameTick(m->turn);
            }
        }
        star.Deliver();
        // Ten frames make one simulated second, so the 60 frames used by the hanging tests last 6
        // s.
        env.clock += 0.1;
    }
};

TEST_F(NetworkManagerTest, QueuedCommandsRunOnEveryMachineInTheSameOrderAsTheirSender) {
    StartAll();
    for (Machine* m : all)
        EXPECT_TRUE(m->manager->IsHanging()) << "hanging until the first turn";
    EXPECT_FALSE(host.manager->QueueCommandEvent(CEvent3Integers(FakeCommandId, 0, 1, 1, 0, 0)))
        << "commands are dropped while the game hangs";
    // One counter serves all three machines, so a serial tells both the global queueing order and
    // the sender.
    int serial = 0;
    for (int frame = 0; frame < 200; ++frame) {
        Frame();
        // Commands are queued in frames 0, 7, 14 up to 196, which is 29 rounds of three, or 87
        // commands.
        if (frame % 7 != 0)
            continue;
        for (Machine* m : all)
            EXPECT_TRUE(m->manager->QueueCommandEvent(CEvent3Integers(FakeCommandId, 0, 0, 0, 0, ++serial)));
    }
    // The last commands may still be under way when the loop ends, so this asks for more than 50
    // and not for all 87. It also keeps the comparisons below from passing on empty lists.
    ASSERT_GT(host.sink.events.size(), 50u);
    EXPECT_EQ(a.sink.events, host.sink.events);
    EXPECT_EQ(b.sink.events, host.sink.events);
    // The serials go round in threes: serial 5 gives (5 - 1) % 3 + 1 = 2, which is client A.
    for (const auto& e : host.sink.events)
        EXPECT_EQ((e.serial - 1) % 3 + 1, e.sender) << "host, A, B queue in that order";
}

TEST_F(NetworkManagerTest, WithheldClientHoldsTheHostAndIsNamedInTheReason) {
    StartAll();
    // Only one client's messages are held back. The host must not run a turn without them, and its
    // text must name that user and not the other one.
    star.withheldFrom = {ClientB};
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    EXPECT_FALSE(host.manager->CanRunNextGameTick());
    EXPECT_TRUE(host.manager->IsHanging()) << "no turn for more than 2 s";
    std::string reason;
    ASSERT_TRUE(host.manager->GetReasonForHanging(reason));
    EXPECT_EQ(reason,
              "<NetworkBasics/MessageStartingGame>\n <NetworkBasics/MessageHangingHostWaitingForUser> Corvin !\n");

    // Ends the hold and puts the held messages back in their old order. The loop moves them out,
    // so the emptied entries left in the list are cleared before the delivery.
    star.withheldFrom.clear();
    for (StarMessage& m : star.withheld)
        star.queue.push_back(std::move(m));
    star.withheld.clear();
    star.Deliver();
    // Recovery is measured from here: 20 frames must bring more than 10 turns, so a host that ran
    // a single turn and stopped again would fail.
    const int before = host.turn;
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_GT(host.turn, before + 10);
    EXPECT_FALSE(host.manager->IsHanging());
}

TEST_F(NetworkManagerTest, HostWaitingForTwoUsersNamesEachOnItsOwnLine) {
    StartAll();
    // With both clients held back the host has no complete tick to hand on, so the clients hang
    // too, but for a different reason.
    star.withheldFrom = {ClientA, ClientB};
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    std::string reason;
    ASSERT_TRUE(host.manager->GetReasonForHanging(reason));
    EXPECT_EQ(reason,
              "<NetworkBasics/MessageStartingGame>\n"
              " <NetworkBasics/MessageHangingHostWaitingForUser> Brenna !\n"
              " <NetworkBasics/MessageHangingHostWaitingForUser> Corvin !\n");
    ASSERT_TRUE(a.manager->IsHanging());
    // The string still holds the host's text. The exact comparison shows that the call replaces it
    // and does not append; the client's text has no line break at its end.
    ASSERT_TRUE(a.manager->GetReasonForHanging(reason));
    EXPECT_EQ(reason, "<NetworkBasics/MessageStartingGame>\n <NetworkBasics/MessageHangingWaitForServerPackage>");
}

TEST_F(NetworkManagerTest, NetSpeedChangesOnEveryMachineTwoNetTicksLater) {
    StartAll();
    // Only the host's handler gets a ping and a connection kind. The clients can therefore reach
    // the new value only through what the host sends them.
    host.handler->highestPing = 300;
    host.handler->connectionKind = 2;
    // The first pings of a game do not count: no change before net tick 11.
    for (int frame = 0; frame < 400 && host.manager->GetGameTicksPerNetTick() == 4; ++frame)
        Frame();
    EXPECT_EQ(host.manager->GetGameTicksPerNetTick(), 3);
    EXPECT_GE(host.manager->GetNetTick(), 11);
    // The loop above stops in the very frame in which the host switches. The clients get a few
    // frames more, since they run the same net tick after its packet has been delivered.
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    EXPECT_EQ(a.manager->GetGameTicksPerNetTick(), 3);
    EXPECT_EQ(b.manager->GetGameTicksPerNetTick(), 3);
}

TEST_F(NetworkManagerTest, StopForgetsTheSessionAndSendEventToAllThenRefuses) {
    StartAll();
    EXPECT_EQ(host.manager->GetLocalPlayerID(), 1);
    EXPECT_EQ(a.manager->GetLocalPlayerID(), 2);
    // After the stop the address and the mode are gone as well as the state, so the event is
    // refused. The empty sink and queue show that it was neither run locally nor sent.
    EXPECT_TRUE(host.manager->Stop(false));
    EXPECT_EQ(host.manager->GetState(), StateNone);
    EXPECT_EQ(host.manager->GetMode(), ModeNone);
    EXPECT_EQ(host.manager->GetLocalNetworkAddress(), 0u);
    EXPECT_FALSE(host.manager->SendEventToAll(CEvent3Integers(0x50001, 0, 0, 0, 0, 0)));
    EXPECT_TRUE(host.sink.events.empty());
    EXPECT_TRUE(star.queue.empty());
}

TEST_F(NetworkManagerTest, LeftHumanIsAnnouncedEachNetTickUntilTheScriptHandledIt) {
    StartAll();
    // Slot 4's human left before the game: every machine notes it.
    for (Machine* m : all)
        m->manager->GetGameInformation().GetPlayerEntry(4)->userGuid = CGUID(4, 4, 4, 4);
    // The notes in the host's latest merged packet: one from each machine.
    const auto leftNotes = [&] {
        // Looks two net ticks back from the current one. If there is no such packet the count is
        // -1, which can pass neither for three notes nor for none.
        const CTickPacket* merged =
            host.manager->GetExchange().GetMergedPackets().Find(host.manager->GetNetTick() - 2, false);
        if (!merged)
            return -1;
        std::vector<std::unique_ptr<QN::CEvent>> events;
        CEventReader reader{CEventClassFilter()};
        // EXPECT is needed here, since a failing ASSERT returns without a value and this lambda
        // returns an int. The reader gets the packet without its header.
        EXPECT_TRUE(reader.ReadAll(merged->GetData() + CTickPacket::HeaderSize,
                                   merged->GetSize() - CTickPacket::HeaderSize, events));
        int notes = 0;
        for (const auto& e : events)
            notes +=
                e->GetEventType() == EventId::PlayerLeft && static_cast<CEventUserLeave&>(*e).GetSenderPlayerID() == 4;
        return notes;
    };
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    EXPECT_EQ(leftNotes(), 3);
    // The environment is shared, so this one flag reaches all three machines.
    env.handledLeft[4] = true;
    const int32_t tick = host.manager->GetNetTick();
    // Waits three net ticks because the count looks two back. With the flag set at net tick 20,
    // the loop ends at 23 and tick 21 is read, which is later than the flag.
    for (int frame = 0; frame < 30 && host.manager->GetNetTick() < tick + 3; ++frame)
        Frame();
    EXPECT_EQ(leftNotes(), 0) << "no note once the script handled it";
    EXPECT_FALSE(host.manager->IsHanging()) << "the clients' notes are accepted by the host";
}

TEST_F(NetworkManagerTest, OwnsTheAccessInterface) {
    StartAll();
    EXPECT_TRUE(host.manager->GetAccessInterface().IsHost());
    EXPECT_FALSE(a.manager->GetAccessInterface().IsHost());
    EXPECT_EQ(a.manager->GetAccessInterface().GetGameTicksPerNetTick(), 4);
}

// One row of the speed test: users, ping, kind and multiplier go in. With event set, expected is
// the value carried by the event; otherwise it is the value in force right after the update.
struct SpeedCase {
    const char* name;
    int32_t users, ping, kind;
    float multiplier;
    int32_t expected;
    bool event;
};

// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// the struct's raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* out) {
    *out << c.name;
}

class NetSpeedTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(NetSpeedTest, FollowsTheSlowestPing) {
    const SpeedCase& c = GetParam();
    FakeEnvironment env;
    CNetworkConfigurationData config;
    // Set before the machine is built, so that it holds from the manager's construction on.
    config.netSpeedMultiplier = c.multiplier;
    Machine host(nullptr, NetworkAddress::Host, env, config);
    ASSERT_TRUE(host.manager->StartNetwork());
    ASSERT_TRUE(host.manager->StartSession());
    JoinSlots({&host});
    ASSERT_TRUE(host.manager->SendEventToAll(MakeStartEvent(host.manager->GetGameInformation())));
    ASSERT_TRUE(host.manager->SetGameStarted());
    host.handler->users = c.users;
    host.handler->highestPing = c.ping;
    host.handler->connectionKind = c.kind;
    // One step of 3.5 s is enough for a single Update to send one ping and decide on the speed.
    env.clock += 3.5;
    ASSERT_TRUE(host.manager->Update());
    EXPECT_EQ(host.handler->pings, 1);

    std::vector<std::unique_ptr<QN::CEvent>> events;
    // The event is read from the packet the host is still filling, before any net tick has run it.
    CTickPacket& outgoing = host.manager->GetExchange().GetOutgoingPacket();
    CEventReader reader{CEventClassFilter()};
    ASSERT_TRUE(reader.ReadAll(outgoing.GetData() + CTickPacket::HeaderSize,
                               outgoing.GetSize() - CTickPacket::HeaderSize, events));
    // A new speed is first only announced, and the old 4 stays in force. Without an event the
    // value is either unchanged or, for a host that is alone, already 1.
    if (c.event) {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->GetEventType(), EventId::NetSpeed);
        EXPECT_EQ(static_cast<CEvent3Integers&>(*events[0]).GetInteger(0), c.expected);
        EXPECT_EQ(host.manager->GetGameTicksPerNetTick(), 4) << "changed when its net tick runs";
    } else {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(host.manager->GetGameTicksPerNetTick(), c.expected);
    }
}

// Results stay within 1 to 10 even for a multiplier of 1e10, which ends at 10, and for NaN, which
// ends at 1. The names become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, NetSpeedTest,
                         testing::Values(SpeedCase{"Ping300Kind2", 3, 300, 2, 1.0f, 3, true},
                                         SpeedCase{"NoPingYet", 3, 0, 2, 1.0f, 4, false},
                                         SpeedCase{"ClampedToTen", 3, 5000, 0, 1.0f, 10, true},
                                         SpeedCase{"ClampedToOne", 3, 1, 4, 0.0f, 1, true},
                                         SpeedCase{"Unchanged", 3, 800, 4, 1.0f, 4, false},
                                         SpeedCase{"AloneIsOneTurn", 1, 300, 2, 1.0f, 1, false},
                                         SpeedCase{"HugeMultiplier", 3, 300, 2, 1e10f, 10, true},
                                         SpeedCase{"NaNMultiplier", 3, 300, 2, std::nanf(""), 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkManagerStateTest, FailuresLeaveTheStateOrCloseTheSession) {
    FakeEnvironment env;
    CNetworkConfigurationData config;
    Machine client(nullptr, ClientA, env, config);
    EXPECT_EQ(client.manager->GetLocalNetworkAddress(), 0u);
    EXPECT_FALSE(client.manager->IsHost());
    EXPECT_FALSE(client.manager->StartSession()) << "only after the network started";
    ASSERT_TRUE(client.manager->StartNetwork());
    EXPECT_FALSE(client.manager->StartNetwork());
    EXPECT_EQ(client.manager->GetMode(), ModeClient);
    // A refused connection is not final: the state stays at StateNetworkStarted. A failing handler
    // update, further down, closes the session and leaves the general error as the reason.
    client.handler->connectResult = false;
    EXPECT_FALSE(client.manager->StartSession());
    EXPECT_EQ(client.manager->GetState(), StateNetworkStarted);
    EXPECT_FALSE(client.manager->SetGameStarted());

    client.handler->updateResult = false;
    EXPECT_FALSE(client.manager->Update());
    EXPECT_TRUE(client.manager->IsClosed());
    EXPECT_EQ(client.manager->GetState(), StateNone);
    EXPECT_TRUE(client.manager->IsHanging());
    std::string reason;
    EXPECT_TRUE(client.manager->GetReasonForHanging(reason));
    EXPECT_EQ(reason, "<NetworkBasics/ErrorMajorErrorOccured>\n");
    EXPECT_FALSE(client.manager->CanRunNextGameTick());
}

TEST(NetworkManagerStateTest, PausedGameDoesNotHang) {
    FakeEnvironment env;
    CNetworkConfigurationData config;
    Machine host(nullptr, NetworkAddress::Host, env, config);
    ASSERT_TRUE(host.manager->StartNetwork());
    ASSERT_TRUE(host.manager->StartSession());
    JoinSlots({&host});
    ASSERT_TRUE(host.manager->SendEventToAll(MakeStartEvent(host.manager->GetGameInformation())));
    ASSERT_TRUE(host.manager->SetGameStarted());
    ASSERT_TRUE(host.manager->CanRunNextGameTick());
    // The turn restarts the wait. The clock alone then makes the game hang, with no Update
    // between: 2.5 s is over the limit of 2 s.
    host.manager->OnGameTick(1);
    EXPECT_FALSE(host.manager->IsHanging());
    env.clock += 2.5;
    EXPECT_TRUE(host.manager->IsHanging());
    env.paused = true;
    EXPECT_FALSE(host.manager->IsHanging());
    // Filled beforehand to show that the call empties the string even when it returns false.
    std::string reason = "stale";
    EXPECT_FALSE(host.manager->GetReasonForHanging(reason));
    EXPECT_TRUE(reason.empty());
}

}  // namespace
