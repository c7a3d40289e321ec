/*
 * Runs a host and two clients in one process, each a FakeMachine around its own CNetTickExchange,
 * and checks that commands execute in the same order, at the same net tick and with the same
 * sender on each of them. In a frame every machine tries one logic turn; what it sends is queued
 * in FakeNetwork and handed over once all have had their try. Handled events come back through
 * HandleEvent into the machine's log, which the tests compare. Other tests skip the frames and
 * hand built packets straight to an exchange, to see what it refuses. The timing rests on one
 * rule: a command given in net tick n runs at the end of net tick n + 2.
 */
#include "net/EventGameInformation.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

namespace {

using namespace ENetworkX;

// A stand-in for a player command: Integer1 the player it acts for, Integer2
// the net tick it was given in, Integer3 a serial number.
constexpr uint32_t FakeCommandId = 0x11002;
constexpr uint32_t ClientA = 0x0A000001;
constexpr uint32_t ClientB = 0x0A000002;
// Net tick n covers the turns 4n + 1 to 4n + 4, so net tick 0 ends with turn 4 and net tick 2 with
// turn 12. The turn targets in the tests are built from this.
constexpr int TurnsPerNetTick = 4;

// One handled event, with the net tick and last turn the exchange reported while it was being
// handled. The defaulted comparison covers every field, so comparing two logs also compares when
// and as whom each event ran.
struct Executed {
    int32_t netTick;
    int32_t lastTurn;
    int32_t sender;
    uint32_t id;
    int32_t player, givenIn, serial;
    bool operator==(const Executed&) const = default;
};

struct Message {
    uint32_t from, to, id;
    std::vector<uint8_t> bytes;
};

class FakeMachine;

// Delivers messages in order between machines of one star; a filter may hold some back.
class FakeNetwork {
public:
    // Keeps a pointer to the machine, so a machine must stay at its address for as long as the
    // network delivers.
    void Add(FakeMachine& machine);
    void Post(Message message) { m_queue.push_back(std::move(message)); }
    void DeliverAll();
    // Asked once for each message before delivery. True moves the message to held, where it stays
    // until a test posts it again; an empty function lets everything through.
    std::function<bool(const Message&)> holdBack;
    std::vector<Message> held;

private:
    std::vector<FakeMachine*> m_machines;
    std::vector<Message> m_queue;
};

// Slots 1 to 3 belong to the host, ClientA and ClientB in that order, so the address of a
// connection decides its slot. Slot 4 keeps a GUID but gets no address here, which makes it the
// slot of someone who is gone; the tests of PlayerLeft depend on that difference.
CEventGameInformation ThreeHumans() {
    CEventGameInformation info;
    info.SetMaximumNumberOfHumanPlayers(4);
    const uint32_t addresses[] = {NetworkAddress::Host, ClientA, ClientB};
    for (int slot = 1; slot <= 3; ++slot) {
        CPlayerEntry& entry = *info.GetPlayerEntry(slot);
        entry.networkAddress = addresses[slot - 1];
        entry.userGuid = CGUID(slot, 2, 3, 4);
    }
    // Slot 4's human left the game.
    info.GetPlayerEntry(4)->userGuid = CGUID(4, 2, 3, 4);
    return info;
}

class FakeMachine : public INetTickPeer {
public:
    // The exchange is started here, so a test finds each machine in net tick 0 without further
    // calls.
    FakeMachine(FakeNetwork& net, uint32_t address, const CEventGameInformation& info)
        : m_net(net), m_address(address), m_info(info), exchange(*this, m_info, CEventClassFilter(), faults) {
        m_net.Add(*this);
        exchange.Start(TurnsPerNetTick);
    }

    uint32_t GetLocalAddress() const override { return m_address; }
    bool IsHost() const override { return m_address == NetworkAddress::Host; }
    void SendMessage(uint32_t address, uint32_t message, const uint8_t* bytes, uint32_t size) override {
        // The bytes are copied into the message, because delivery happens after this call has
        // returned and the sender may have reused its buffer by then.
        m_net.Post({m_address, address, message, std::vector<uint8_t>(bytes, bytes + size)});
    }
    // Logs every event the exchange hands over. The three integers are read only from a
    // CEvent3Integers; other events log zeros there, so Commands() sorts by id and not by these
    // fields.
    bool HandleEvent(QN::CEvent& event) override {
        auto* ints = dynamic_cast<CEvent3Integers*>(&event);
        log.push_back({exchange.GetNetTick(), exchange.GetLastGameTurn(), event.GetSender(), event.GetEventType(),
                       ints ? ints->GetInteger(0) : 0, ints ? ints->GetInteger(1) : 0, ints ? ints->GetInteger(2) : 0});
        return true;
    }

    // Does the dispatch by message id that leads to the three receiving methods. The sender's
    // address is passed along, since the exchange judges a packet by where it came from.
    void Receive(const Message& m) {
        const auto size = static_cast<uint32_t>(m.bytes.size());
        if (m.id == TickMessage::EventBatch)
            exchange.ReceiveEventBatch(m.from, size, m.bytes.data());
        else if (m.id == TickMessage::ClientCommands)
            exchange.ReceiveClientCommands(m.from, size, m.bytes.data());
        else if (m.id == TickMessage::HostNetTick)
            exchange.ReceiveHostNetTick(m.from, size, m.bytes.data());
    }

    // The lock-step gate and one logic turn; false when the turn must wait.
    bool TryTurn() {
        // Only the turn that would end a net tick can be held up. With four turns to a net tick, a
        // machine lacking a packet still runs three turns and then stays put, leaving turn
        // unchanged until the packet arrives.
        if (exchange.NextTurnEndsNetTick() && !exchange.CanEndNetTick(false))
            return false;
        ++turn;
        // CountTurn reports whether this turn was the last of its net tick. EndNetTick must follow
        // at once, as it is the step that runs the due packet and moves on to the next net tick.
        if (exchange.CountTurn(turn, turn * 0.1))
            exchange.EndNetTick(false);
        return true;
    }

    // Stamps the command with the current net tick, so that the log shows both when it was given
    // and when it ran. The assertion ends only this method; the calling test goes on after a
    // failure.
    void Give(int32_t player, int32_t serial) {
        ASSERT_TRUE(exchange.QueueCommand(
            CEvent3Integers(FakeCommandId, m_address, player, player, exchange.GetNetTick(), serial)));
    }

    std::vector<Executed> Commands() const {
        std::vector<Executed> commands;
        for (const Executed& e : log)
            if (e.id == FakeCommandId)
                commands.push_back(e);
        return commands;
    }

    int32_t turn = 0;
    std::vector<Executed> log;

private:
    FakeNetwork& m_net;
    uint32_t m_address;
    CEventGameInformation m_info;

public:
    // Members are constructed in the order of their declaration, and the constructor of exchange
    // is handed both m_info and faults. Both must therefore stay declared before it.
    CFaultLog faults;
    CNetTickExchange exchange;
};

void FakeNetwork::Add(FakeMachine& machine) {
    m_machines.push_back(&machine);
}

void FakeNetwork::DeliverAll() {
    while (!m_queue.empty()) {
        // Takes the whole queue out before delivering, because a receiving machine may post an
        // answer while the loop runs and that would invalidate an iteration over m_queue. Answers
        // are delivered by the next round, and the method returns when a round leaves none.
        std::vector<Message> queue;
        queue.swap(m_queue);
        for (Message& m : queue) {
            if (holdBack && holdBack(m)) {
                held.push_back(std::move(m));
                continue;
            }
            for (FakeMachine* machine : m_machines) {
                const uint32_t address = machine->GetLocalAddress();
                // A message to all skips its sender, so a machine sees its own broadcast only if
                // it executes it itself.
                const bool addressed = m.to == NetworkAddress::All ? address != m.from : address == m.to;
                if (addressed)
                    machine->Receive(m);
            }
        }
    }
}

class NetTickExchangeTest : public testing::Test {
protected:
    NetTickExchangeTest()
        : host(net, NetworkAddress::Host, ThreeHumans()), a(net, ClientA, ThreeHumans()),
          b(net, ClientB, ThreeHumans()) {}

    // One frame: every machine runs at most one turn, then the network delivers.
    void Frame() {
        // Delivery waits until all machines have tried their turn. What one sends in a frame
        // reaches the others only after that, so the order of the machines gives none of them a
        // head start.
        for (FakeMachine* m : machines)
            m->TryTurn();
        net.DeliverAll();
    }

    // Stops once the slowest machine has reached the target. The frame limit turns a deadlock of
    // the lock step into a failure instead of an endless loop; that failure ends this method, not
    // the test that called it.
    void RunUntilTurn(int target, int maxFrames = 10000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            bool done = true;
            for (FakeMachine* m : machines)
                done = done && m->turn >= target;
            if (done)
                return;
            Frame();
        }
        FAIL() << "the machines did not reach turn " << target;
    }

    FakeNetwork net;
    FakeMachine host, a, b;
    std::vector<FakeMachine*> machines{&host, &a, &b};
};

TEST_F(NetTickExchangeTest, SeededCommandsRunInTheSameNetTicksWithTheirSenderEverywhere) {
    // The sequence of std::mt19937 is fixed by the standard, so the seed gives the same run each
    // time. Every machine draws in at least 200 frames, which makes 600 draws or more and, at one
    // in three, about 200 commands.
    std::mt19937 random(116);
    int serial = 0;
    std::map<int, int> givenIn;
    for (int frame = 0; frame < 100000 && (host.turn < 200 || a.turn < 200 || b.turn < 200); ++frame) {
        for (FakeMachine* m : machines) {
            if (m->turn < 200 && random() % 3 == 0) {
                const int player = m == &host ? 1 : m == &a ? 2 : 3;
                givenIn[++serial] = m->exchange.GetNetTick();
                m->Give(player, serial);
            }
        }
        Frame();
    }
    ASSERT_GE(host.turn, 200);
    const auto commands = host.Commands();
    // Without a lower bound, three empty logs would be equal too and the comparison would prove
    // nothing.
    ASSERT_GT(commands.size(), 100u);
    EXPECT_EQ(a.Commands(), commands);
    EXPECT_EQ(b.Commands(), commands);
    for (const Executed& e : commands) {
        EXPECT_EQ(e.sender, e.player) << "a command runs as the slot it came from";
        // For a command given in net tick 0 this expects net tick 2 and turn (0 + 3) * 4 = 12. The
        // map givenIn is the test's own record, so a given tick altered on the way would show as
        // well.
        EXPECT_EQ(e.netTick, e.givenIn + 2) << "serial " << e.serial;
        EXPECT_EQ(e.lastTurn, (e.givenIn + 3) * TurnsPerNetTick) << "after the last turn of its net tick + 2";
        EXPECT_EQ(givenIn[e.serial], e.givenIn);
    }
}

TEST_F(NetTickExchangeTest, CommandOfNetTickTenRunsAfterTheLastTurnOfNetTickTwelve) {
    // Turn 40 ends net tick 9, so one turn more puts the machines inside net tick 10. The command
    // is then due after turn 13 * 4 = 52, and the runs below stop at 51 and 52 to catch it on
    // either side of that turn.
    RunUntilTurn(10 * TurnsPerNetTick + 1);
    ASSERT_EQ(a.exchange.GetNetTick(), 10);
    a.Give(2, 77);
    RunUntilTurn(13 * TurnsPerNetTick - 1);
    for (FakeMachine* m : machines)
        EXPECT_TRUE(m->Commands().empty()) << "not before the last turn of net tick 12";
    RunUntilTurn(13 * TurnsPerNetTick);
    for (FakeMachine* m : machines) {
        ASSERT_EQ(m->Commands().size(), 1u);
        EXPECT_EQ(m->Commands()[0], (Executed{12, 52, 2, FakeCommandId, 2, 10, 77}));
    }
}

TEST_F(NetTickExchangeTest, FirstNetTicksFollowTheExchangeOrder) {
    // End of net tick 0: nobody waits; the host sends the header-only packet of -1.
    RunUntilTurn(TurnsPerNetTick);
    ASSERT_EQ(host.exchange.GetNetTick(), 1);
    ASSERT_NE(host.exchange.GetMergedPackets().Find(-1, false), nullptr);
    EXPECT_NE(a.exchange.GetMergedPackets().Find(-1, false), nullptr) << "the 201 of -1 reached the client";
    const CTickPacket* collected0 = host.exchange.GetCollectedPackets().Find(0, false);
    ASSERT_NE(collected0, nullptr);
    EXPECT_TRUE(collected0->HasContribution(NetworkAddress::Host));
    EXPECT_TRUE(collected0->HasContribution(ClientA));
    EXPECT_TRUE(collected0->HasContribution(ClientB));
    // End of net tick 1: the host has merged 0 and sent it.
    RunUntilTurn(2 * TurnsPerNetTick);
    const CTickPacket* merged0 = b.exchange.GetMergedPackets().Find(0, false);
    ASSERT_NE(merged0, nullptr);
    // Three machines contributed to the collected packet of net tick 0, yet the merged one counts
    // a single contribution.
    EXPECT_EQ(merged0->GetContributionCount(), 1);
    EXPECT_TRUE(host.log.empty() && a.log.empty() && b.log.empty());
}

TEST_F(NetTickExchangeTest, WithheldClientHoldsTheHostThenResumesWithNothingLostOrRepeated) {
    b.Give(3, 1);
    // Holds back only the command packets of ClientB; what the host sends still reaches it.
    net.holdBack = [](const Message& m) { return m.from == ClientB && m.id == TickMessage::ClientCommands; };
    for (int frame = 0; frame < 50; ++frame)
        Frame();
    // The host has run 7 turns, as turn 8 ends net tick 1 and needs everybody's commands of net
    // tick 0. The clients already have the merged packet of -1 and can pass turn 8, but turn 12
    // needs that of net tick 0, so they stop at 11 at the latest.
    EXPECT_EQ(host.turn, 2 * TurnsPerNetTick - 1) << "the host waits at the last turn of net tick 1";
    EXPECT_FALSE(host.exchange.CanEndNetTick(false));
    EXPECT_EQ(host.exchange.GetMissingContributors(), std::vector<int>{3});
    EXPECT_LE(a.turn, 3 * TurnsPerNetTick - 1) << "the clients wait for the merged packet of net tick 0";

    // The filter has to go first, or the reposted messages would be held again. They keep their
    // order and their original sender address, so the host credits them to slot 3.
    net.holdBack = nullptr;
    for (Message& m : net.held)
        net.Post(std::move(m));
    net.held.clear();
    RunUntilTurn(40);
    for (FakeMachine* m : machines) {
        ASSERT_EQ(m->Commands().size(), 1u);
        EXPECT_EQ(m->Commands()[0].serial, 1);
        EXPECT_EQ(m->Commands()[0].sender, 3);
    }
}

// Each forged client packet, sent beside the client's honest one.
struct ForgeryCase {
    const char* name;
    std::function<std::unique_ptr<QN::CEvent>()> make;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages; otherwise
// it would dump the bytes of the struct.
void PrintTo(const ForgeryCase& c, std::ostream* out) {
    *out << c.name;
}

class NetTickForgeryTest : public NetTickExchangeTest, public testing::WithParamInterface<ForgeryCase> {};

TEST_P(NetTickForgeryTest, IsDroppedAndHonestCommandsStillRun) {
    // Accepts a command only if the player it acts for is the slot it came from.
    host.exchange.SetCommandCheck(
        [](const QN::CEvent& e, int32_t slot) { return static_cast<const CEvent3Integers&>(e).GetInteger(0) == slot; });
    a.Give(2, 1);
    host.Give(1, 2);
    CTickPacket forged;
    ASSERT_TRUE(forged.SetTick(0));
    CEventWriter writer;
    ASSERT_TRUE(forged.AddEvent(writer, *GetParam().make()));
    // The packet goes straight to the host as if ClientA had sent it. Refusing it must leave no
    // contribution of ClientA for net tick 0, because the honest packet for the same net tick is
    // still to come.
    EXPECT_FALSE(host.exchange.ReceiveClientCommands(ClientA, forged.GetSize(), forged.GetData()));
    EXPECT_TRUE(host.exchange.GetCollectedPackets().Find(0, false) == nullptr ||
                !host.exchange.GetCollectedPackets().Find(0, false)->HasContribution(ClientA));
    RunUntilTurn(4 * TurnsPerNetTick);
    for (FakeMachine* m : machines) {
        std::vector<std::pair<int32_t, int32_t>> seen;
        for (const Executed& e : m->log)
            seen.emplace_back(e.sender, e.serial);
        // The whole log is compared, not just the commands, so nothing from the refused packet may
        // have run. The host's command comes first although it was given second: slot 1 precedes
        // slot 2.
        EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {2, 1}}));
    }
    EXPECT_EQ(host.exchange.GetGameTicksPerNetTick(), TurnsPerNetTick);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetTickForgeryTest,
    testing::Values(ForgeryCase{"CommandForHostsPlayer",
                                [] { return std::make_unique<CEvent3Integers>(FakeCommandId, ClientA, 2, 1, 0, 99); }},
                    ForgeryCase{"NetSpeed",
                                [] {
                                    // Carries the host's address and player 1 while arriving from
                                    // ClientA. Had it run, the 9 could have shown up in
                                    // GetGameTicksPerNetTick, which the test expects to stay at 4.
                                    return std::make_unique<CEvent3Integers>(EventId::NetSpeed, NetworkAddress::Host, 1,
                                                                             9, 0, 0);
                                }},
                    ForgeryCase{"Restart", [] { return std::make_unique<CEventBase>(EventId::Restart, ClientA, 2); }},
                    ForgeryCase{"SenderMarker",
                                [] { return std::make_unique<CEventBase>(EventId::ContributionSender, ClientA, 1); }},
                    ForgeryCase{"OthersChecksum",
                                [] { return std::make_unique<CEventUserChecksum>(EventId::Checksum, ClientB, 3); }},
                    ForgeryCase{"LeftSlotStillPlayed",
                                [] { return std::make_unique<CEventUserLeave>(EventId::PlayerLeft, ClientA, 3); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetTickExchangeTest, NetTickOnlyFromTheHostAndCommandsOnlyAtTheHost) {
    CTickPacket packet;
    ASSERT_TRUE(packet.SetTick(0));
    CEventWriter writer;
    ASSERT_TRUE(packet.AddEvent(writer, CEvent3Integers(FakeCommandId, ClientA, 2, 2, 0, 5)));
    // The same packet is tried in three wrong ways: as a net tick from another client, as commands
    // sent to a machine that is not the host, and as commands from an address that holds no slot.
    // The first two must also leave nothing stored under net tick 0.
    EXPECT_FALSE(b.exchange.ReceiveHostNetTick(ClientA, packet.GetSize(), packet.GetData()));
    EXPECT_EQ(b.exchange.GetMergedPackets().Find(0, false), nullptr);
    EXPECT_FALSE(b.exchange.ReceiveClientCommands(ClientA, packet.GetSize(), packet.GetData()));
    EXPECT_EQ(b.exchange.GetCollectedPackets().Find(0, false), nullptr);
    EXPECT_FALSE(host.exchange.ReceiveClientCommands(0x0A0000FF, packet.GetSize(), packet.GetData()))
        << "an address without a player slot";
}

TEST_F(NetTickExchangeTest, AMarkerNamingNoPlayerSlotDropsTheCommandsAfterIt) {
    CTickPacket packet;
    ASSERT_TRUE(packet.SetTick(0));
    CEventWriter writer;
    // A marker sets the sender of the commands after it. Each command has the number of its marker
    // as its serial, so the log tells which one got through: those after 20 and -1 are skipped,
    // the one after 2 runs, and the packet as a whole still counts as executed.
    for (const int32_t named : {20, -1, 2}) {
        ASSERT_TRUE(packet.AddEvent(writer, CEventBase(EventId::ContributionSender, NetworkAddress::Host, named)));
        ASSERT_TRUE(packet.AddEvent(writer, CEvent3Integers(FakeCommandId, ClientA, 2, 2, 0, named)));
    }
    b.log.clear();
    EXPECT_TRUE(b.exchange.ExecutePacket(packet));
    ASSERT_EQ(b.log.size(), 1u) << "only the command after the marker of slot 2";
    EXPECT_EQ(b.log[0].sender, 2);
    EXPECT_EQ(b.log[0].serial, 2);
}

TEST_F(NetTickExchangeTest, ClientPacketsFarFromTheHostsNetTickAreDropped) {
    RunUntilTurn(8 * TurnsPerNetTick);
    const int32_t now = host.exchange.GetNetTick();
    CEventWriter writer;
    // With the host in net tick 8 these are 14, 2 and 1000008. The check at the end shows the near
    // side of the limit: now + 5, here 13, is still accepted, even without an event in the packet.
    for (int32_t tick : {now + 6, now - 6, now + 1000000}) {
        CTickPacket packet;
        ASSERT_TRUE(packet.SetTick(tick));
        ASSERT_TRUE(packet.AddEvent(writer, CEvent3Integers(FakeCommandId, ClientA, 2, 2, 0, 5)));
        EXPECT_FALSE(host.exchange.ReceiveClientCommands(ClientA, packet.GetSize(), packet.GetData())) << tick;
        EXPECT_EQ(host.exchange.GetCollectedPackets().Find(tick, false), nullptr) << tick;
    }
    CTickPacket near;
    ASSERT_TRUE(near.SetTick(now + 5));
    EXPECT_TRUE(host.exchange.ReceiveClientCommands(ClientA, near.GetSize(), near.GetData()));
}

TEST_F(NetTickExchangeTest, OwnChecksumLeavingAndLeftSlotArePassed) {
    CTickPacket packet;
    ASSERT_TRUE(packet.SetTick(0));
    CEventWriter writer;
    ASSERT_TRUE(packet.AddEvent(writer, CEventUserChecksum(EventId::Checksum, ClientA, 2)));
    ASSERT_TRUE(packet.AddEvent(writer, CEventUserLeave(EventId::Leaving, ClientA, 2)));
    // Slot 4 has no address, so a client may report it as left. The same event about slot 3, which
    // is still played, is refused in the LeftSlotStillPlayed case.
    ASSERT_TRUE(packet.AddEvent(writer, CEventUserLeave(EventId::PlayerLeft, 0, 4)));
    EXPECT_TRUE(host.exchange.ReceiveClientCommands(ClientA, packet.GetSize(), packet.GetData()));
}

TEST_F(NetTickExchangeTest, BatchRunsAtOnceAsTheSlotOfItsConnection) {
    a.exchange.SendEventToAll(CEvent3Integers(0x50001, ClientA, 2, 0, 0, 0));
    ASSERT_EQ(a.log.size(), 1u) << "executed locally inside the call";
    net.DeliverAll();
    for (FakeMachine* m : machines) {
        ASSERT_EQ(m->log.size(), 1u);
        EXPECT_EQ(m->log[0].id, 0x50001u);
        EXPECT_EQ(m->log[0].sender, 2);
    }
    // An event for one address is not executed by its sender: only the log of b grows to two,
    // while the host stays at one.
    host.exchange.SendEventTo(CEvent3Integers(0x50003, 0, 0, 0, 0, 0), ClientB);
    net.DeliverAll();
    EXPECT_EQ(b.log.size(), 2u);
    EXPECT_EQ(a.log.size(), 1u);
    EXPECT_EQ(host.log.size(), 1u);
}

TEST_F(NetTickExchangeTest, UnreadableEventEndsThePacketAfterTheEventsBeforeIt) {
    CTickPacket packet;
    ASSERT_TRUE(packet.SetTick(5));
    CEventWriter writer;
    ASSERT_TRUE(packet.AddEvent(writer, CEvent3Integers(FakeCommandId, 0, 0, 1, 0, 1)));
    // Three bytes that do not form an event. Execution fails when it reaches them, but the event
    // before them has already been handled and is not undone.
    packet.Write("\xFF\xFF\xFF", 3);
    EXPECT_FALSE(a.exchange.ExecutePacket(packet));
    ASSERT_EQ(a.log.size(), 1u);
    EXPECT_EQ(a.log[0].serial, 1);
}

TEST_F(NetTickExchangeTest, StartForgetsAnEarlierGame) {
    RunUntilTurn(6 * TurnsPerNetTick);
    host.exchange.Start(TurnsPerNetTick);
    EXPECT_EQ(host.exchange.GetNetTick(), 0);
    EXPECT_EQ(host.exchange.GetMergedPackets().GetCount(), 0u);
    // A fresh exchange already collects under net tick -1. That entry is what the host can send on
    // as the header-only packet at the end of net tick 0, so it must exist again after a restart.
    EXPECT_EQ(host.exchange.GetCollectedPackets().GetCount(), 1u);
    EXPECT_NE(host.exchange.GetCollectedPackets().Find(-1, false), nullptr);
    EXPECT_EQ(host.exchange.GetOutgoingPacket().GetTick(), 0);
    EXPECT_EQ(host.exchange.GetOutgoingPacket().GetSize(), CTickPacket::HeaderSize);
}

}  // namespace
