// The manager's side of the session events: routing by connection, the join
// handshake between managers, users leaving and being kicked.
#include "FakeSession.h"
#include "LogCapture.h"
#include "net/LocalUserName.h"
#include "net/OnlineSessionAccess.h"
#include "net/PellixHandler.h"
#include "net/EventReader.h"
#include "net/NetTickExchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// The same star of a host and two clients, but without a SetUp: each test chooses how far to go.
// StartSessions() opens the sessions without filling any slot, and StartGame() goes on through the
// slots and the start event to a running game. The tests then feed events or handler reports to
// one manager, deliver, and compare what the environments and handlers recorded.
class NetworkManagerSessionTest : public testing::Test {
protected:
    CNetworkConfigurationData config;
    FakeStar star;
    FakeEnvironment hostEnv, aEnv, bEnv;
    // The machines take the star, the environments and the configuration, which therefore have to
    // be declared first.
    Machine host{&star, NetworkAddress::Host, hostEnv, config};
    Machine a{&star, ClientA, aEnv, config};
    Machine b{&star, ClientB, bEnv, config};
    std::vector<Machine*> all{&host, &a, &b};
    std::vector<FakeEnvironment*> envs{&hostEnv, &aEnv, &bEnv};

    // An ASSERT that fails in a helper returns from the helper alone; the calling test goes on and
    // reports its own failures after it.
    void StartSessions() {
        for (Machine* m : all) {
            ASSERT_TRUE(m->manager->StartNetwork());
            ASSERT_TRUE(m->manager->StartSession());
        }
    }
    // The start event must be delivered before SetGameStarted(), because the clients learn of the
    // start from it. Afterwards the host holds slot 1, ClientA slot 2 and ClientB slot 3, which
    // the tests rely on.
    void StartGame() {
        StartSessions();
        JoinSlots(all);
        ASSERT_TRUE(host.manager->SendEventToAll(MakeStartEvent(host.manager->GetGameInformation())));
        star.Deliver();
        for (Machine* m : all)
            ASSERT_TRUE(m->manager->SetGameStarted());
    }
    // A turn is counted when the manager allows the next game tick, so the turn counters show how
    // far each machine really got. The clock moves by 0.1 per frame, after the delivery.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            for (Machine* m : all) {
                m->manager->Update();
                if (m->manager->CanRunNextGameTick())
                    m->manager->OnGameTick(++m->turn);
            }
            star.Deliver();
            for (FakeEnvironment* env : envs)
                env->clock += 0.1;
        }
    }
    CGUID GuidOf(Machine& m) { return m.manager->GetLocalUserGUID(); }
};

TEST_F(NetworkManagerSessionTest, ChatAndMarkersOfAClientReachEveryMachineWithTheSlotOfItsConnection) {
    StartGame();
    // The sender field claims slot 3; the slot comes from the connection.
    ASSERT_TRUE(a.manager->SendEventToAll(CEventSendMessage(EventId::ChatToAllies, ClientA, 3, "a> b@c")));
    ASSERT_TRUE(a.manager->SendEventToAll(CEventSendMarker(EventId::MapMarker, ClientA, 3, 1, 1234.9f, -20.5f)));
    star.Deliver();
    for (FakeEnvironment* env : envs) {
        // ClientA sits in slot 2. The chat shows that slot counted from zero as 1 and the marker
        // counted from one as 2; a machine that believed the sender field would show 2 and 3.
        EXPECT_EQ(env->chats, std::vector<std::string>{"a> b@@c|1|2"});
        EXPECT_EQ(env->markers, std::vector<std::string>{"2 1234 -20"});
    }
}

TEST_F(NetworkManagerSessionTest, ForgedHostEventsAndNetTickEventsFromAClientChangeNothing) {
    StartGame();
    const int32_t ticks = host.manager->GetGameTicksPerNetTick();
    // The forged event is a copy of the host's real information with another map name, so a
    // machine that accepted it would show the name and nothing else would get in the way.
    CEventGameInformation forged = host.manager->GetGameInformation();
    forged.SetMapName("Forged");
    // Assigning through the base reference replaces the event's id, sender and player but keeps
    // the game information behind them. One object can thus be sent first as a restart and then as
    // plain game information.
    static_cast<CEventBase&>(forged) = CEventBase(EventId::Restart, NetworkAddress::Host, 0);
    a.manager->SendEventToAll(forged);
    static_cast<CEventBase&>(forged) = CEventBase(EventId::GameInformation, NetworkAddress::Host, 0);
    a.manager->SendEventToAll(forged);
    a.manager->SendEventToAll(CEventUserLeave(EventId::UserLeft, ClientB, 3));
    // The value has to differ from the current one, or an accepted change of speed would go
    // unnoticed.
    a.manager->SendEventToAll(CEvent3Integers(EventId::NetSpeed, ClientA, 2, ticks + 3, 0, 0));
    // A leave belongs in the net tick. Here it is sent as an ordinary event and names another
    // client, with that client's real GUID.
    CEventUserLeave leaving(EventId::Leaving, ClientB, 3);
    leaving.SetUserGUID(GuidOf(b));
    a.manager->SendEventToAll(leaving);
    star.Deliver();
    // The host and b received the forgeries. Slot 3 still belonging to ClientB and three expected
    // users show that neither leave was taken.
    for (Machine* m : {&host, &b}) {
        EXPECT_NE(m->manager->GetGameInformation().GetMapName(), "Forged");
        EXPECT_EQ(m->manager->GetGameTicksPerNetTick(), ticks);
        EXPECT_EQ(m->manager->GetGameInformation().GetNetworkAddressOfPlayer(3), ClientB);
        EXPECT_EQ(m->manager->GetExpectedUsers(), 3);
    }
    EXPECT_TRUE(b.handler->removed.empty());
    EXPECT_TRUE(hostEnv.clientsLeft.empty());
}

// The handshake between managers: welcome, user information, the user list and the game information.
TEST_F(NetworkManagerSessionTest, AJoinerIsStoredOnlyWithTheHostsVersionAndRuleData) {
    // The capture has to exist before the handshake runs, since the kick is logged during the
    // delivery.
    CLogCapture log;
    StartSessions();
    // The name is written straight into the host's copy and not published by an edit, so a client
    // that shows it got it through the handshake.
    host.manager->GetGameInformation().SetMapName("Greenvale");
    // This checksum differs from the host's, which makes b the joiner that is turned away.
    bEnv.staticChecksum = 10;
    // The welcome starts the handshake and carries the client's own address among its integers.
    // One delivery is enough for all the answers that follow from it.
    for (uint32_t client : {ClientA, ClientB})
        host.manager->SendEventTo(CEvent3Integers(EventId::Welcome, NetworkAddress::Host, 0, int32_t(client), 0, 0),
                                  client);
    star.Deliver();
    // The stored name is the local user name that a's manager sent about itself, not the name the
    // fake handler knows for the address.
    EXPECT_EQ(host.handler->stored, std::vector<std::string>{std::string(GetLocalUserName()) + "@" + std::to_string(ClientA)});
    EXPECT_TRUE(host.handler->GetUserGUID(ClientA).Equals(GuidOf(a)));
    EXPECT_TRUE(aEnv.selfKicks.empty());
    EXPECT_EQ(bEnv.selfKicks, std::vector<std::string>{"<NetworkBasics/MessageKickPlayerStaticDataMismatch>"});
    // Both machines log the kick with its reason, not only the kicked one's script.
    EXPECT_EQ(log.Count("Kicking user 0x0A000002 (Corvin): <NetworkBasics/MessageKickPlayerStaticDataMismatch>"), 1u)
        << log.Text();
    EXPECT_EQ(log.Count("Kicked from the session: <NetworkBasics/MessageKickPlayerStaticDataMismatch>"), 1u);
    // Storing sent the list of users; the host sent its game information.
    for (Machine* m : all)
        EXPECT_EQ(m->manager->GetUserListText(), "* Aldric\nBrenna\nCorvin\n");
    EXPECT_EQ(a.manager->GetGameInformation().GetMapName(), "Greenvale");
}

// The host's messages to all reach the session's users alone: a joiner gets
// the user list and game information its user information brought at once,
// a connection that has not joined gets nothing.
TEST_F(NetworkManagerSessionTest, TheHostsMessagesToAllReachTheJoinedUsersAlone) {
    // From here on the fake handler passes a message to all on to joined users alone; otherwise b
    // would get the list and the map too.
    host.handler->sendToRelayedOnly = true;
    StartSessions();
    host.manager->GetGameInformation().SetMapName("Greenvale");
    host.manager->SendEventTo(CEvent3Integers(EventId::Welcome, NetworkAddress::Host, 0, int32_t(ClientA), 0, 0),
                              ClientA);
    star.Deliver();
    // The welcome went to ClientA alone. The list still names Corvin, so a name in it does not
    // mean that its user has joined.
    EXPECT_EQ(a.manager->GetUserListText(), "* Aldric\nBrenna\nCorvin\n");
    EXPECT_EQ(a.manager->GetGameInformation().GetMapName(), "Greenvale");
    // An empty list and another map name show that nothing reached b, although its session is
    // started.
    EXPECT_EQ(b.manager->GetUserListText(), "");
    EXPECT_NE(b.manager->GetGameInformation().GetMapName(), "Greenvale");
}

TEST_F(NetworkManagerSessionTest, AUserWhoLeavesIsClearedOnEveryMachineOnce) {
    StartGame();
    // The host's handler lost the connection of client A.
    ASSERT_TRUE(host.manager->UserLeft(GuidOf(a), ClientA, 0, false));
    star.Deliver();
    EXPECT_EQ(hostEnv.clientsLeft, std::vector<uint32_t>{ClientA});
    EXPECT_EQ(bEnv.clientsLeft, std::vector<uint32_t>{ClientA});
    // On the host's notice b drops its own connection to ClientA. The host's handler had already
    // lost that connection, so its manager has nothing to remove there.
    EXPECT_EQ(b.handler->removed, std::vector<uint32_t>{ClientA});
    EXPECT_TRUE(host.handler->removed.empty());
    for (Machine* m : {&host, &b}) {
        // The slot is marked as left and not emptied, as the game is running. The sync check is
        // told too, so it does not wait for checksums that will never come.
        EXPECT_TRUE(m->manager->GetGameInformation().HasHumanLeft(2));
        EXPECT_EQ(m->manager->GetExpectedUsers(), 2);
        EXPECT_TRUE(m->manager->GetSyncCheck().HasUserLeft(GuidOf(a)));
    }
    // A second report of the same departure ends early.
    ASSERT_TRUE(host.manager->UserLeft(GuidOf(a), ClientA, 0, true));
    star.Deliver();
    EXPECT_EQ(hostEnv.clientsLeft.size(), 1u);
    EXPECT_EQ(bEnv.clientsLeft.size(), 1u);
    // The others go on without the one who left.
    const int turns = host.turn;
    Frames(30);
    // The margin of ten frames leaves room for frames in which a machine has to wait for a net
    // tick. Both turn counters must still end equal.
    EXPECT_GT(host.turn, turns + 20);
    EXPECT_EQ(b.turn, host.turn);
}

// A connection that holds no slot of the game goes (a stranger that told the
// host a GUID of its own or a player's): no player left, and every machine
// still counts every player's checksum.
TEST_F(NetworkManagerSessionTest, AConnectionWithoutASlotLeavesNoPlayer) {
    // This address belongs to none of the three machines and holds no slot.
    constexpr uint32_t Stranger = 0x0A000009;
    CGUID own;
    ASSERT_TRUE(own.Create());
    // Every machine sends its game's checksum (the same for all).
    for (Machine* m : all)
        m->manager->SetSinks(&m->sink, &m->sink);
    StartGame();
    Frames(40);
    // The checksums must agree before the stranger goes, or the same check at the end would prove
    // nothing.
    ASSERT_TRUE(host.manager->GetSyncCheck().IsInSync());
    // The first GUID is unknown to the game and the second is that of the player in slot 2. A
    // lookup by GUID alone would throw that player out, so the address has to match as well.
    for (const CGUID& claimed : {own, GuidOf(a)}) {
        ASSERT_TRUE(host.manager->UserLeft(claimed, Stranger, 0, false));
        star.Deliver();
    }
    Frames(20);
    for (Machine* m : all) {
        // Three expected users and a's GUID not marked as left mean that a's checksums still count
        // on every machine.
        EXPECT_EQ(m->manager->GetExpectedUsers(), 3);
        EXPECT_EQ(m->manager->GetGameInformation().GetNetworkAddressOfPlayer(2), ClientA);
        EXPECT_FALSE(m->manager->GetSyncCheck().HasUserLeft(GuidOf(a)));
        EXPECT_TRUE(m->manager->GetSyncCheck().IsInSync());
    }
    for (FakeEnvironment* env : envs)
        EXPECT_TRUE(env->playersLeft.empty());
}

TEST_F(NetworkManagerSessionTest, TheNextGameOfTheSameManagersCountsTheChecksumsOfWhoLeftTheLastOne) {
    StartGame();
    ASSERT_TRUE(host.manager->UserLeft(GuidOf(a), ClientA, 0, false));
    star.Deliver();
    ASSERT_TRUE(host.manager->GetSyncCheck().HasUserLeft(GuidOf(a)));
    ASSERT_TRUE(b.manager->GetSyncCheck().HasUserLeft(GuidOf(a)));
    // The managers are stopped but not destroyed, so whatever they keep beyond Stop() is carried
    // into the second StartGame().
    for (Machine* m : all)
        ASSERT_TRUE(m->manager->Stop(false));
    StartGame();
    // A GUID still marked as left would exclude a's checksums from the new game although a plays
    // in it again.
    for (Machine* m : all)
        EXPECT_FALSE(m->manager->GetSyncCheck().HasUserLeft(GuidOf(a)));
}

TEST_F(NetworkManagerSessionTest, AClientsOwnHandlerReportWithoutGUIDAndTheHostsNoticeCountOnce) {
    StartGame();
    // The report comes without a GUID, so the address alone has to identify the user. It takes
    // effect at once, before anything is delivered.
    ASSERT_TRUE(b.manager->UserLeft(CGUID(), ClientA, 0, false));
    EXPECT_TRUE(b.manager->GetGameInformation().HasHumanLeft(2));
    ASSERT_TRUE(host.manager->UserLeft(GuidOf(a), ClientA, 0, false));
    star.Deliver();
    // One entry and two expected users: counting the host's notice as another departure would give
    // two entries and one user.
    EXPECT_EQ(bEnv.clientsLeft, std::vector<uint32_t>{ClientA});
    EXPECT_EQ(b.manager->GetExpectedUsers(), 2);
}

TEST_F(NetworkManagerSessionTest, ALeaveInTheNetTickIsHandledAtTheSameNetTickEverywhere) {
    StartGame();
    Frames(12);
    CEventUserLeave leaving(EventId::Leaving, ClientB, 3);
    leaving.SetUserGUID(GuidOf(b));
    // The event goes straight into b's outgoing packet, so the merged net tick brings it to every
    // machine, b included.
    b.manager->GetExchange().AddToOutgoing(leaving);
    Frames(20);
    for (FakeEnvironment* env : envs) {
        // A single entry on each machine shows that the leave was handled once everywhere, also on
        // the machine that sent it.
        EXPECT_EQ(env->playersLeft, std::vector<int32_t>{3});
        EXPECT_EQ(env->clientsLeft, std::vector<uint32_t>{ClientB});
    }
    for (Machine* m : all)
        EXPECT_TRUE(m->manager->GetGameInformation().HasHumanLeft(3));
}

// A client's leave that names another player and its GUID leaves the
// client's own slot: the other player plays on.
TEST_F(NetworkManagerSessionTest, ALeaveNamingAnotherPlayerLeavesOnlyItsSendersSlot) {
    StartGame();
    Frames(12);
    // The event carries the address of ClientB but the slot and GUID of ClientA. The sender's
    // connection decides, so slot 3 leaves and slot 2 stays.
    CEventUserLeave leaving(EventId::Leaving, ClientB, 2);
    leaving.SetUserGUID(GuidOf(a));
    b.manager->GetExchange().AddToOutgoing(leaving);
    Frames(20);
    for (FakeEnvironment* env : envs)
        EXPECT_EQ(env->playersLeft, std::vector<int32_t>{3});
    for (Machine* m : all) {
        EXPECT_FALSE(m->manager->GetGameInformation().HasHumanLeft(2));
        EXPECT_TRUE(m->manager->GetGameInformation().HasHumanLeft(3));
        EXPECT_FALSE(m->manager->GetSyncCheck().HasUserLeft(GuidOf(a)));
    }
}

TEST_F(NetworkManagerSessionTest, ALeftPlayerIsReportedToTheGameUntilItsScriptHandledIt) {
    StartGame();
    // Slots 0 and 9 are outside the range of players and are refused without a report.
    EXPECT_FALSE(host.manager->ReportPlayerLeftGame(0));
    EXPECT_FALSE(host.manager->ReportPlayerLeftGame(9));
    EXPECT_TRUE(host.manager->ReportPlayerLeftGame(2));
    // Once the script has handled the player, the call still returns true but makes no second
    // report, so the list keeps its single entry.
    hostEnv.handledLeft[2] = true;
    EXPECT_TRUE(host.manager->ReportPlayerLeftGame(2));
    EXPECT_EQ(hostEnv.playersLeft, std::vector<int32_t>{2});
}

// Stands in for the online session and records each kick as account and reason, joined by a bar.
class FakeOnlineSession : public IOnlineSessionAccess {
public:
    bool Exists() const override { return true; }
    bool KickPlayer(const std::string& account, const std::string& reason) override {
        kicks.push_back(account + "|" + reason);
        return true;
    }
    std::vector<std::string> kicks;
};

TEST_F(NetworkManagerSessionTest, OnlyTheHostKicksAndNeverItself) {
    StartGame();
    EXPECT_FALSE(a.manager->KickUser(ClientB, "x", true));
    EXPECT_FALSE(host.manager->KickUser(NetworkAddress::Host, "x", true));
    // With true the user is told the reason and its own machine carries out the kick; the host
    // does not disconnect it. With false, as below, the host closes the connection itself.
    EXPECT_TRUE(host.manager->KickUser(ClientA, "go", true));
    star.Deliver();
    EXPECT_EQ(aEnv.selfKicks, std::vector<std::string>{"go"});
    EXPECT_TRUE(bEnv.selfKicks.empty());

    FakeOnlineSession online;
    // The access is global and points to a local object. It has to be reset before the test ends,
    // and as the checks between are EXPECTs, a failure among them does not skip the reset.
    SetOnlineSessionAccess(&online);
    // ClientB alone gets an account. The kick of ClientA further down therefore disconnects it
    // without reaching the online session.
    host.handler->accounts[ClientB] = "corvin77";
    EXPECT_TRUE(host.manager->KickUser(ClientB, "late", false));
    EXPECT_TRUE(host.manager->KickUser(ClientA, "", false));
    SetOnlineSessionAccess(nullptr);
    EXPECT_EQ(host.handler->disconnected, (std::vector<uint32_t>{ClientB, ClientA}));
    EXPECT_EQ(online.kicks, std::vector<std::string>{"corvin77|late"});
}

TEST_F(NetworkManagerSessionTest, RemovingAnAddressInTheLobbyResetsItsSlotsEverywhere) {
    StartSessions();
    JoinSlots(all);
    // In the lobby the slot is emptied on every machine, its address and GUID alike, and the count
    // of machines falls from three to two.
    ASSERT_TRUE(host.manager->RemovePlayersOfAddress(ClientB));
    star.Deliver();
    for (Machine* m : all) {
        const CEventGameInformation& info = m->manager->GetGameInformation();
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(3), 0u);
        EXPECT_FALSE(info.GetPlayerEntry(3)->userGuid.IsValid());
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(2), ClientA);
        EXPECT_EQ(info.GetMachinesInGame(), 2);
    }
}

// In the lobby too: a stranger that named the host's or a joined user's GUID
// and goes takes no one's place.
TEST_F(NetworkManagerSessionTest, AConnectionWithoutASlotLeavesEveryPlaceInTheLobby) {
    constexpr uint32_t Stranger = 0x0A000009;
    StartSessions();
    JoinSlots(all);
    // Each machine's GUID is claimed once, the host's too. If the GUID alone decided, these three
    // reports would empty all the slots.
    for (Machine* named : all) {
        ASSERT_TRUE(host.manager->UserLeft(GuidOf(*named), Stranger, 0, false));
        star.Deliver();
    }
    for (Machine* m : all) {
        const CEventGameInformation& info = m->manager->GetGameInformation();
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(1), NetworkAddress::Host);
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(2), ClientA);
        EXPECT_EQ(info.GetNetworkAddressOfPlayer(3), ClientB);
        EXPECT_TRUE(info.GetPlayerEntry(2)->userGuid.Equals(GuidOf(a)));
        EXPECT_EQ(info.GetMachinesInGame(), 3);
    }
}

// Messages of absurd size or count, refused before their events are handled.
struct OversizeRow {
    // The name also becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    uint32_t message;
    bool toClient;  // else to the host
    int events;     // chat events of a batch, or commands of a net tick's packet
    uint32_t size;  // zeros after the events up to this size, 0 for none
    // Counted as a part of the log's text, so a row whose exact size is not known beforehand can
    // give just the end of the message.
    const char* logged;
};

// GoogleTest finds this function through the argument's type and prints the row's name instead of
// its bytes.
void PrintTo(const OversizeRow& row, std::ostream* out) {
    *out << row.name;
}

// Adding the parameter interface to the fixture gives TEST_P the same three machines, while the
// plain tests above still run once each.
class OversizeMessage : public NetworkManagerSessionTest, public testing::WithParamInterface<OversizeRow> {};

TEST_P(OversizeMessage, IsRefusedBeforeItsEventsAreHandled) {
    const OversizeRow& row = GetParam();
    StartGame();
    CEventWriter writer;
    CTickPacket packet;
    if (row.message != TickMessage::EventBatch)
        packet.SetTick(0);
    // A batch is filled with chat events, whose handling would show in the environment. A net
    // tick's packet gets commands, numbered by i.
    for (int i = 0; i < row.events; ++i) {
        if (row.message == TickMessage::EventBatch)
            packet.AddEvent(writer, CEventSendMessage(EventId::ChatToAll, ClientA, 2, "hello"));
        else
            packet.AddEvent(writer, CEvent3Integers(FakeCommandId, 0, 2, 0, i, 0));
    }
    if (row.size)
        packet.SetSize(row.size);
    CLogCapture log;
    // The packet is handed directly to the receiving manager and does not pass through the star,
    // so the refusal tested is the manager's own.
    Machine& receiver = row.toClient ? a : host;
    const uint32_t sender = row.toClient ? NetworkAddress::Host : ClientA;
    if (row.message == TickMessage::EventBatch)
        receiver.manager->ReceiveEventBatch(sender, packet.GetSize(), packet.GetData());
    else if (row.message == TickMessage::ClientCommands)
        receiver.manager->ReceiveClientCommands(sender, packet.GetSize(), packet.GetData());
    else
        receiver.manager->ReceiveHostNetTick(sender, packet.GetSize(), packet.GetData());
    EXPECT_TRUE((row.toClient ? aEnv : hostEnv).chats.empty());
    // The packets were made for tick 0, so that is where a taken one would be found. The host may
    // already hold a packet for this tick, hence the question whether ClientA contributed to it.
    const CTickPacket* collected = host.manager->GetExchange().GetCollectedPackets().Find(0, false);
    EXPECT_FALSE(collected && collected->HasContribution(ClientA)) << "taken into the net tick";
    EXPECT_EQ(a.manager->GetExchange().GetMergedPackets().Find(0, false), nullptr) << "taken as the host's net tick";
    EXPECT_EQ(log.Count(row.logged), 1u) << log.Text();
}

// The rows with a fixed size lie one byte above their limit: 65536 + 1 = 65537 for a batch and
// 1048576 + 1 = 1048577 for the host's net tick. The client's net tick gets its size from 6000
// real commands, so its row matches the end of the message alone.
INSTANTIATE_TEST_SUITE_P(
    Messages, OversizeMessage,
    testing::Values(OversizeRow{"BatchOfMoreBytes", TickMessage::EventBatch, false, 1, TickMessage::MaxEventBatchSize + 1,
                                "Event batch from 0x0A000001 dropped: 65537 bytes."},
                    OversizeRow{"BatchOfMoreEvents", TickMessage::EventBatch, false, 9, 0,
                                "Event batch from 0x0A000001 dropped: 9 events."},
                    // Commands all the way: a packet that does not read is dropped anyway.
                    OversizeRow{"ClientNetTickOfMoreBytes", TickMessage::ClientCommands, false, 6000, 0, " bytes."},
                    OversizeRow{"HostNetTickOfMoreBytes", TickMessage::HostNetTick, true, 1,
                                TickMessage::MaxHostNetTickSize + 1, "Net tick from 0xEFFFFFCC dropped: 1048577 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine's own commands of a net tick stop where its packet would outgrow what the host takes.
TEST_F(NetworkManagerSessionTest, CommandsBeyondANetTicksShareAreDroppedWhereTheyAreGiven) {
    StartGame();
    Frames(2);
    CLogCapture log;
    int queued = 0;
    // The bound ends the loop should no command ever be refused, and the check below then fails.
    // The refused command is not counted, so queued is the number of accepted ones.
    while (queued < 100000 && a.manager->QueueCommandEvent(CEvent3Integers(FakeCommandId, 0, 2, 0, queued, 0)))
        ++queued;
    EXPECT_GT(queued, 1000);
    EXPECT_LT(queued, 100000);
    EXPECT_LE(a.manager->GetExchange().GetOutgoingPacket().GetSize(), TickMessage::MaxClientCommandsSize);
    // The loop stops at the first refusal, which explains the single line in the log.
    EXPECT_EQ(log.Count("Player command 0x11002 dropped: the net tick's commands are full."), 1u);
    Frames(12);
    // Every accepted command reaches the host's sink exactly once; a packet refused for its size
    // would have left the sink empty.
    EXPECT_EQ(host.sink.events.size(), static_cast<size_t>(queued)) << "the host took the full packet";
}

TEST(PellixHandlerUsers, ARemovedConnectionTellsTheManagerTheUserLeft) {
    FakeEnvironment env;
    CNetworkConfigurationData config;
    auto handler = std::make_unique<Pellix::CPellixHandler>(uint16_t(7999));
    // Moving the unique_ptr hands over ownership but not the object's place, so this reference
    // stays valid as long as the manager keeps its handler.
    Pellix::CPellixHandler& pellix = *handler;
    CNetworkManager manager(std::move(handler), env, config, CNetworkStartUp(), CEventClassFilter());
    pellix.OnConnectionAdded(ClientA);
    pellix.OnConnectionLost(ClientA);
    // The connection is already gone, so the second loss must not report the user again.
    pellix.OnConnectionLost(ClientA);
    EXPECT_EQ(env.clientsLeft, std::vector<uint32_t>{ClientA});
    EXPECT_FALSE(pellix.HasUser(ClientA));
    // With the user removed, the name falls back on a text from the environment, which the fake
    // returns in angle brackets.
    EXPECT_EQ(pellix.GetUserName(ClientA), "<NetworkBasics/NameUnknownUser>");
}

// Texts are their keys where there is no text table.
class KeyEnvironment : public FakeEnvironment {
public:
    std::string GetText(const char* key) override { return key; }
};

TEST(PellixHandlerUsers, AnUnknownUsersNameIsTheTextTablesOrAPlaceholder) {
    KeyEnvironment env;
    CNetworkConfigurationData config;
    auto handler = std::make_unique<Pellix::CPellixHandler>(uint16_t(7999));
    Pellix::CPellixHandler& pellix = *handler;
    // No manager is attached yet, so there is no environment to ask for a text.
    EXPECT_EQ(pellix.GetUserName(ClientA), "<UNKNOWN>");
    CNetworkManager manager(std::move(handler), env, config, CNetworkStartUp(), CEventClassFilter());
    // A text that comes back equal to its key counts as not found, so the placeholder is used
    // instead of showing the key as a name.
    EXPECT_EQ(pellix.GetUserName(ClientA), "<UNKNOWN>");
}

}  // namespace
