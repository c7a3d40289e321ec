// Host and clients with their own contexts over the in-memory network: the
// whole path of a command from QueueCommandEvent through the relay to every
// machine's game, with delays, held and lossy links.
#include "LogCapture.h"
#include "MemoryPeer.h"

#include "net/EventReader.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// The log text expected further down spells this number out, so the two have to change together.
constexpr uint32_t FakeCommandId = 0x11002;

// The commands of the net ticks both logs hold in full: a run stops machines
// where they are, and one may have run a net tick more than another.
std::vector<ExecutedCommand> Settled(const std::vector<ExecutedCommand>& log, int32_t lastTick) {
    // Drops the last two net ticks: with lastTick 50, commands up to net tick 48 are kept, in
    // their old order.
    std::vector<ExecutedCommand> settled;
    for (const ExecutedCommand& command : log)
        if (command.netTick < lastTick - 1)
            settled.push_back(command);
    return settled;
}

// The serial number a command of Frames carries.
int32_t SerialOf(const ExecutedCommand& command) {
    // Answers 0 for anything but exactly one three-integer event. Frames counts its serials from
    // 1, so 0 cannot be mistaken for one of them. The class check has to come before the cast.
    CEventReader reader{CEventClassFilter{}};
    std::vector<std::unique_ptr<QN::CEvent>> events;
    if (!reader.ReadAll(command.bytes.data(), static_cast<uint32_t>(command.bytes.size()), events) ||
        events.size() != 1 || events[0]->GetClassIdentifier() != CEvent3Integers::ClassId)
        return 0;
    return static_cast<const CEvent3Integers&>(*events[0]).GetInteger(1);
}

void ExpectSameLogs(const CMemoryPeer& one, const CMemoryPeer& other) {
    ASSERT_FALSE(one.game.log.empty());
    ASSERT_FALSE(other.game.log.empty());
    // The machine that is behind sets the limit for both logs. The checks for empty logs above are
    // needed because back() must not be called on an empty vector.
    const int32_t last = std::min(one.game.log.back().netTick, other.game.log.back().netTick);
    EXPECT_EQ(Settled(one.game.log, last), Settled(other.game.log, last));
}

class MemorySessionTest : public testing::Test {
protected:
    void SetUp() override { network.SetClock(100.0); }

    // Polls every machine until the start reached them, then starts each game.
    void StartAll(double linkDelay = 0.0) {
        // Comes first because the links below are looked up by the addresses that the machines get
        // from it. An ASSERT in this helper ends only the helper, not the test that called it.
        ASSERT_TRUE(StartSession(all));
        // Each ordered pair has its own link, so a test can later disturb one direction and leave
        // the other working.
        for (CMemoryPeer* from : all)
            for (CMemoryPeer* to : all)
                if (from != to)
                    network.Link(from->Manager().GetLocalNetworkAddress(), to->Manager().GetLocalNetworkAddress())
                        .delay = linkDelay;
        // Ten polls make half a second of network time, far more than the longest delay used here,
        // 0.03 seconds.
        for (int poll = 0; poll < 10; ++poll) {
            Advance(0.05);
            for (CMemoryPeer* peer : all)
                peer->Manager().Update();
        }
        for (CMemoryPeer* peer : all) {
            ASSERT_EQ(peer->Manager().GetState(), StateGameStarting);
            ASSERT_TRUE(peer->Manager().SetGameStarted());
        }
    }

    void Advance(double seconds) { network.SetClock(network.GetClock() + seconds); }

    // One frame on every machine; a seeded share of turns queues a command
    // (Integer1 its net tick, Integer2 a serial).
    void Frames(int count, std::mt19937* commands = nullptr) {
        for (int frame = 0; frame < count; ++frame) {
            for (CMemoryPeer* peer : all) {
                // The order of the conditions matters: Frame has to run on every machine even if
                // no commands are wanted, and a random number is drawn only after a turn was run.
                // The generator's sequence is fixed by the standard and the plain remainder keeps
                // it so, whereas a library distribution could differ between platforms.
                if (!peer->Frame() || !commands || (*commands)() % 3 != 0)
                    continue;
                const int32_t tick = peer->Manager().GetNetTick();
                // The serial is shared by all machines, so no two commands from here are alike.
                // Readers get the net tick with GetInteger(0) and the serial with GetInteger(1).
                EXPECT_TRUE(peer->Manager().QueueCommandEvent(
                    CEvent3Integers(FakeCommandId, 0, 0, tick, ++serial, 0)));
            }
            // The clock moves only after every machine had its frame, so all of them see the same
            // time within one round.
            Advance(0.025);
        }
    }

    CNetworkConfigurationData config;
    // Must be declared before the machines, which keep using it: they are then built after it and
    // destroyed before it.
    CMemoryNetwork network;
    CMemoryPeer host{network, "Aldric", true, config};
    CMemoryPeer a{network, "Brenna", false, config};
    CMemoryPeer b{network, "Corvin", false, config};
    // The host comes first and so runs first in each round. The tests expect the host in slot 1, a
    // in slot 2 and b in slot 3.
    std::vector<CMemoryPeer*> all{&host, &a, &b};
    int32_t serial = 0;
};

TEST_F(MemorySessionTest, SeededCommandsRunAlikeOnEveryMachineTwoNetTicksLater) {
    // The delay is longer than one frame of 0.025 seconds, so a packet is never there in the round
    // after it was sent.
    StartAll(0.03);
    std::mt19937 commands(116);
    Frames(300, &commands);
    EXPECT_GE(host.turn, 200);
    // Keeps the comparisons below from passing on a handful of commands.
    ASSERT_GT(host.game.log.size(), 100u);
    ExpectSameLogs(a, host);
    ExpectSameLogs(b, host);
    // Each command names the net tick it was given in; it runs two later as its sender's slot.
    ENetworkX::CEventReader reader(CEventClassFilter{});
    std::set<int32_t> senders;
    for (const ExecutedCommand& command : host.game.log) {
        std::vector<std::unique_ptr<QN::CEvent>> events;
        ASSERT_TRUE(reader.ReadAll(command.bytes.data(), static_cast<uint32_t>(command.bytes.size()), events));
        ASSERT_EQ(events.size(), 1u);
        // A command given in net tick 10 must run in net tick 12.
        EXPECT_EQ(static_cast<const CEvent3Integers&>(*events[0]).GetInteger(0) + 2, command.netTick);
        senders.insert(command.sender);
    }
    EXPECT_EQ(senders, (std::set<int32_t>{1, 2, 3}));
}

TEST_F(MemorySessionTest, EveryNetTickCarriesEachMachinesChecksumOfItsGame) {
    StartAll();
    std::mt19937 commands(7);
    Frames(60, &commands);
    // Looks two net ticks back, at a tick whose merged packet is already complete. The exchange
    // must still hold it, which the next check makes sure of.
    const CTickPacket* merged = host.Manager().GetExchange().GetMergedPackets().Find(host.Manager().GetNetTick() - 2);
    ASSERT_NE(merged, nullptr);
    CEventReader reader(CEventClassFilter{});
    std::vector<std::unique_ptr<QN::CEvent>> events;
    // The events begin behind the packet's header; reading from the start would take the header
    // for an event.
    ASSERT_TRUE(reader.ReadAll(merged->GetData() + CTickPacket::HeaderSize,
                               merged->GetSize() - CTickPacket::HeaderSize, events));
    std::map<int32_t, uint32_t> checksums;
    for (const auto& event : events) {
        if (event->GetEventType() != EventId::Checksum)
            continue;
        const auto& checksum = static_cast<const CEventUserChecksum&>(*event);
        EXPECT_EQ(checksum.GetNetTick(), merged->GetTick());
        checksums[checksum.GetSenderPlayerID()] = static_cast<uint32_t>(checksum.GetGameChecksum());
    }
    // The map has one entry for each sender, so three entries mean that every machine contributed.
    // This check comes before the lookups, since operator[] would add a missing slot with 0.
    EXPECT_EQ(checksums.size(), 3u);
    EXPECT_EQ(checksums[2], checksums[1]) << "the games agree";
    EXPECT_EQ(checksums[3], checksums[1]);
}

TEST_F(MemorySessionTest, RelayStampsTheSenderOfTheConnection) {
    StartAll();
    Frames(4);
    // A client's chat to all reaches every machine at once, with the slot of the connection it came over.
    ASSERT_TRUE(a.Manager().SendEventToAll(
        CEventSendMessage(EventId::ChatToAll, b.Manager().GetLocalNetworkAddress(), 3, "hello")));
    Frames(1);
    for (CMemoryPeer* peer : all)
        EXPECT_EQ(peer->environment.chats, std::vector<std::string>{"hello 2"}) << "the address in the event is not the sender";
}

TEST_F(MemorySessionTest, AnOwnCommandSentOutsideItsNetTickRunsNowhereAndEveryMachineLogsItOnce) {
    // Opened before the start, so the counts at the end cover the whole session. All machines run
    // in one process and share this log.
    CLogCapture log;
    StartAll(0.01);
    std::mt19937 commands(5);
    Frames(40, &commands);
    // Client a gives its own command to every machine at once, twice, instead of in its net tick.
    const CEvent3Integers outside(FakeCommandId, a.Manager().GetLocalNetworkAddress(), 2, 0, -1, 0);
    ASSERT_TRUE(a.Manager().SendEventToAll(outside));
    ASSERT_TRUE(a.Manager().SendEventToAll(outside));
    Frames(80, &commands);
    for (CMemoryPeer* peer : all) {
        ASSERT_FALSE(peer->game.log.empty());
        for (const ExecutedCommand& command : peer->game.log)
            EXPECT_NE(SerialOf(command), -1) << "it ran at net tick " << command.netTick;
    }
    // These games' whole state is the commands they ran: the same on every machine.
    ExpectSameLogs(a, host);
    ExpectSameLogs(b, host);
    // Two commands reach three machines, which makes six refusals, but each machine writes its
    // line only once.
    EXPECT_EQ(log.Count("Player command 0x11002 from 0x0A000001 dropped: commands run only in their net tick."), 3u)
        << "once on each machine: " << log.Text();
    EXPECT_EQ(log.Count("desync"), 0u);
}

// A machine of the network that never joined the game: its net-tick frames go
// to the host and, addressed to all, would be relayed to every client.
TEST_F(MemorySessionTest, AStrangersFloodCostsTheHostAFewLinesAndItsConnectionAndReachesNoClient) {
    StartAll();
    Frames(20);
    // Not added to the list of machines, so StartAll and Frames pass it by. It has a connection
    // but no player slot.
    CMemoryPeer stranger{network, "Mallory", false, config};
    ASSERT_TRUE(stranger.Manager().StartNetwork() && stranger.Manager().StartSession());
    const uint32_t address = stranger.Manager().GetLocalNetworkAddress();
    CEventWriter writer;
    CTickPacket packet;
    // Takes the host's current net tick, so the packet cannot be refused merely for being far too
    // old or too new.
    packet.SetTick(host.Manager().GetNetTick());
    packet.AddEvent(writer, CEvent3Integers(FakeCommandId, address, 2, 0, 0, 0));
    INetworkHandler& wire = stranger.Manager().GetHandler();
    for (int frame = 0; frame < 100000; ++frame) {
        // Alternates between the two ways, so half of the 100000 frames ask to be passed on to the
        // clients.
        if (frame % 2)
            wire.SendToAll(TickMessage::ClientCommands, packet.GetData(), packet.GetSize());
        else
            wire.SendToHost(TickMessage::ClientCommands, packet.GetData(), packet.GetSize());
    }
    // Opened after the sending, so it holds only what the host writes while it works through the
    // waiting frames in a single update.
    CLogCapture log;
    host.Manager().Update();
    const std::string atHost = log.Text();
    EXPECT_LE(std::count(atHost.begin(), atHost.end(), '\n'), 4) << atHost.substr(0, 2000);
    EXPECT_NE(atHost.find("Connection 0x0A000003 (Mallory) dropped: it keeps sending what its state does not allow."),
              std::string::npos)
        << atHost.substr(0, 2000);
    EXPECT_EQ(stranger.Manager().GetLocalNetworkAddress(), 0u) << "its connection is gone";
    a.Manager().Update();
    b.Manager().Update();
    // The log is shared, so an unchanged size after both clients' updates means that neither had
    // anything to report.
    EXPECT_EQ(log.Text().size(), atHost.size()) << "the clients got nothing of it";
    const int32_t turn = host.turn;
    Frames(40);
    // 40 frames are one second of network time. The game must go on at a normal pace after the
    // flood.
    EXPECT_GT(host.turn, turn + 20);
}

TEST_F(MemorySessionTest, AConnectionWithoutASlotIsDroppedAfterTheJoinHandshakesTime) {
    StartAll();
    Frames(10);
    CMemoryPeer stranger{network, "Mallory", false, config};
    ASSERT_TRUE(stranger.Manager().StartNetwork() && stranger.Manager().StartSession());
    // Lets the host notice the connection before the clock moves, so its waiting time starts here.
    host.Manager().Update();
    // Stops one second short of the limit, where the connection must still stand. The two seconds
    // added below take it one second past the limit.
    Advance(CNetworkManager::ConnectionSeconds - 1.0);
    host.Manager().Update();
    EXPECT_NE(stranger.Manager().GetLocalNetworkAddress(), 0u);
    Advance(2.0);
    CLogCapture log;
    host.Manager().Update();
    EXPECT_EQ(stranger.Manager().GetLocalNetworkAddress(), 0u);
    EXPECT_EQ(log.Count("Connection 0x0A000003 (Mallory) dropped: it holds no player slot."), 1u) << log.Text();
    for (CMemoryPeer* player : {&a, &b})
        EXPECT_NE(player->Manager().GetLocalNetworkAddress(), 0u) << "the players stay";
}

TEST_F(MemorySessionTest, HeldLinkHangsTheHostNamingTheUserAndResumesWithNothingLostOrRepeated) {
    StartAll(0.01);
    std::mt19937 commands(3);
    Frames(40, &commands);
    const uint32_t addressOfB = b.Manager().GetLocalNetworkAddress();
    // Holds only the direction from b to the host; what the host sends still reaches b.
    network.Link(addressOfB, NetworkAddress::Host).held = true;
    Frames(100, &commands);
    EXPECT_FALSE(host.Manager().CanRunNextGameTick());
    EXPECT_TRUE(host.Manager().IsHanging());
    std::string reason;
    ASSERT_TRUE(host.Manager().GetReasonForHanging(reason));
    // The user name tells the players whom they are waiting for. The part in angle brackets is the
    // text key, not a translated text.
    EXPECT_EQ(reason, "<NetworkBasics/MessageHangingHostWaitingForUser> Corvin !\n");
    const int32_t heldAt = host.turn;

    // Held packets are delivered late, not lost, so the game can catch up. The next test shows the
    // difference with packets that are gone.
    network.Link(addressOfB, NetworkAddress::Host).held = false;
    Frames(120, &commands);
    EXPECT_GT(host.turn, heldAt + 50);
    EXPECT_FALSE(host.Manager().IsHanging());
    ExpectSameLogs(a, host);
    ExpectSameLogs(b, host);
    // Each queued command has its own serial, so equal bytes can only mean that the same command
    // ran twice.
    std::set<std::vector<uint8_t>> distinct;
    for (const ExecutedCommand& command : host.game.log)
        distinct.insert(command.bytes);
    EXPECT_EQ(distinct.size(), host.game.log.size()) << "no command ran twice";
}

TEST_F(MemorySessionTest, LostClientPacketHoldsTheGameForGood) {
    StartAll();
    Frames(20);
    network.Link(a.Manager().GetLocalNetworkAddress(), NetworkAddress::Host).loss = 1.0;
    Frames(200);
    // Makes sure that packets really were lost, so that the standstill has the expected cause.
    EXPECT_GT(network.GetLostCount(), 0);
    EXPECT_TRUE(host.Manager().IsHanging()) << "nothing is sent again";
    // Repairing the link does not bring back what was dropped. The host still waits for the same
    // net tick, so its turn must not move by even one.
    network.Link(a.Manager().GetLocalNetworkAddress(), NetworkAddress::Host).loss = 0.0;
    const int32_t stuck = host.turn;
    Frames(40);
    EXPECT_EQ(host.turn, stuck);
}

TEST_F(MemorySessionTest, OnlyTheHostStartsTheGame) {
    // Starts the machines by hand, because StartAll would already send the host's start event.
    ASSERT_TRUE(host.Manager().StartNetwork() && host.Manager().StartSession());
    ASSERT_TRUE(a.Manager().StartNetwork() && a.Manager().StartSession());
    // The event claims the host's address as its sender, but it comes over a's connection, and
    // that is what counts.
    CEventGameInformation forged(EventId::StartGame, NetworkAddress::Host, 0);
    forged.SetMapName("Elsewhere");
    ASSERT_TRUE(a.Manager().SendEventToAll(forged));
    Advance(0.1);
    host.Manager().Update();
    EXPECT_EQ(host.Manager().GetState(), StateSessionStarted);
    EXPECT_EQ(a.Manager().GetState(), StateSessionStarted) << "not even on the machine that sent it";

    host.Manager().GetGameInformation().SetMapName("Greenvale");
    host.Manager().GetGameInformation().SetMachinesInGame(2);
    ASSERT_TRUE(host.Manager().SendEventToAll(MakeStartEvent(host.Manager().GetGameInformation())));
    // The host's start event moves the client on and also replaces its game information, so the
    // map name and the machine count now come from the host.
    a.Manager().Update();
    EXPECT_EQ(a.Manager().GetState(), StateGameStarting);
    EXPECT_EQ(a.Manager().GetGameInformation().GetMapName(), "Greenvale");
    EXPECT_EQ(a.Manager().GetGameInformation().GetMachinesInGame(), 2);
}

}  // namespace
