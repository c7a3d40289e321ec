/*
 * Drives one client connection element against a simulated server over real local sockets, with
 * both ends pumped by the test and time taken from a fake clock. The path covered runs from bytes
 * through framing and the FIFO into the receive queue, and from there to the caller. On top of
 * that come the key exchange, which must finish before encrypted messages are sent, and the UDP
 * path, which opens after connect ids were exchanged over TCP. Further tests feed broken streams,
 * unexpected keys, foreign datagrams and dying servers, and check that the element refuses them or
 * reports a break.
 */
#include "online/ConnectElem.h"
#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/TCPProtocol.h"
#include "online/UDPClient.h"
#include "online/crypto/RouterKeyPin.h"
#include "online/crypto/RsaRecords.h"

#include "NetTestSupport.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using OnlineSim::Behaviour;
using OnlineSim::DatagramSource;
using OnlineSim::KeyMode;
using OnlineTest::Eventually;

// An id the element does not handle itself. Ids 6 and 219 are consumed inside the element and
// would never come back to a test.
constexpr uint8_t kEcho = 120;

// One item of each of three kinds. The binary item begins with a zero byte, so its length is
// passed explicitly; measured as a C string it would be empty.
clDataList SampleList() {
    clDataList list;
    list.AddString("hello");
    list.AddLong(42);
    list.AddBinary("\x00\x01\x02", 3);
    return list;
}

class ConnectElemTest : public ::testing::Test {
protected:
    // The server starts first, because its port is needed to connect, and the element gets the
    // fake clock before it connects. The last wait matters to the tests: connection index 0 on the
    // server is valid only once the accept has happened.
    void Start(const Behaviour& behaviour = {}, uint32_t flags = clConnectElem::kFlagTcp, uint32_t keepAlive = 0) {
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_server->Start());
        m_element = std::make_unique<clConnectElem>(flags, keepAlive, 4, 1, 105, 0, 0);
        m_element->SetClock(&m_clock);
        ASSERT_TRUE(m_element->Connect("127.0.0.1", m_server->TcpPort(), 0));
        ASSERT_TRUE(Eventually([&] { m_server->Pump(); }, [&] { return m_server->ConnectionCount() == 1; }));
    }

    void PumpBoth() {
        m_server->Pump();
        m_element->Poll();
    }

    // Polls until a message comes (null when none within the bound).
    std::unique_ptr<clMessage> NextMessage(uint32_t& channel) {
        // GetMessage hands the message over to the caller, so it goes straight into the
        // unique_ptr. Rounds without a message reset it to null, and the loop goes on.
        std::unique_ptr<clMessage> message;
        Eventually([&] { PumpBoth(); message.reset(m_element->GetMessage(channel)); },
                   [&] { return message != nullptr; });
        return message;
    }

    // Polls until the service's answer to message 6 came and the UDP path opened.
    void OpenUdp() {
        // Needs an element started with the UDP flag. The first loop ends when the server's id is
        // known and the first datagram has reached the server; whatever GetMessage returns
        // meanwhile is deleted, and deleting null does nothing.
        uint32_t channel = 0;
        ASSERT_TRUE(Eventually(
            [&] {
                PumpBoth();
                delete m_element->GetMessage(channel);
            },
            [&] { return m_element->ServerConnectId() != 0 && m_server->Datagrams().size() >= 1; }));
        // The two ids travel in opposite directions: the element holds the one the server sent,
        // and the server holds the one the element chose for itself. Zero would mean that no id
        // was set.
        EXPECT_EQ(m_element->ServerConnectId(), m_server->GetBehaviour().serverConnectId);
        EXPECT_EQ(m_server->ClientConnectId(0), m_element->OwnConnectId());
        EXPECT_NE(m_element->OwnConnectId(), 0u);
        // The EVENT_UDPCONNECT echo carries the own id and is consumed.
        for (int i = 0; i < 50; ++i) {
            PumpBoth();
            EXPECT_EQ(m_element->GetMessage(channel), nullptr);
        }
        // Checked only after the rounds above, because the first loop may end before the server's
        // echo is back at the client.
        EXPECT_EQ(m_element->ServerUdpPort(), m_server->UdpPort());
        EXPECT_TRUE(m_element->IsUdpReady());
    }

    // InitializeSecureTransmission blocks until the exchange is over, so the clock has to pump the
    // server during the wait. The server is unhooked afterwards because several tests destroy it
    // while the clock lives on.
    bool Handshake() {
        m_clock.PumpServer(m_server.get());
        const bool done = m_element->InitializeSecureTransmission();
        m_clock.PumpServer(nullptr);
        return done;
    }

    // An encrypted message goes out and comes back as the server echoes it.
    void ExpectEncryptedRoundTrip() {
        const clDataList list = SampleList();
        ASSERT_TRUE(m_element->SendEncryptedMessage(kEcho, 4, 8, &list));
        uint32_t channel = 0;
        std::unique_ptr<clMessage> message = NextMessage(channel);
        ASSERT_NE(message, nullptr);
        auto* encrypted = dynamic_cast<clGSEncryptMessage*>(message.get());
        ASSERT_NE(encrypted, nullptr);
        EXPECT_EQ(encrypted->GetClass(), 2);
        EXPECT_EQ(encrypted->GetId(), kEcho);
        EXPECT_EQ(OnlineTest::Written(*encrypted->GetBody()), OnlineTest::Written(list));
        // Compares the sent list at both ends: above as the client read the echo, here as the
        // server deciphered it. A key that differed between the two sides would show up in one of
        // them.
        const OnlineSim::Received& seen = m_server->Messages(0).back();
        EXPECT_EQ(seen.messageClass, 2);
        EXPECT_TRUE(seen.deciphered);
        EXPECT_EQ(seen.body, OnlineTest::Written(list)) << "the server read it under the agreed key";
    }

    // Writes the SHA-256 fingerprint of a key record as lower-case hex, two digits per byte, into
    // the isolated registry. Call it before the handshake, which is where the pin takes effect.
    void PinKey(const uint8_t* record) {
        uint8_t fingerprint[OnlineSettings::kFingerprintSize];
        OnlineSettings::KeyFingerprint(record, RsaRecords::kPublicKeySize, fingerprint);
        std::string hex;
        char digits[3];
        for (uint8_t byte : fingerprint) {
            std::snprintf(digits, sizeof(digits), "%02x", byte);
            hex += digits;
        }
        m_registry.Folder().WriteFile("LocalMachine.reg",
                                      "[SOFTWARE\\Z7Izavur\\Game Service]\n\"RouterKeySha256\"=\"" + hex + "\"\n");
    }

    // Destroyed in reverse order: the element closes before the server, and both go before the
    // clock the element points to.
    OnlineTest::IsolatedRegistry m_registry;
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_server;
    std::unique_ptr<clConnectElem> m_element;
};

// Guards the simulator's own framing, on which the other tests build. The size is three bytes,
// high byte first, and includes the header. The top two bits of byte 3 are the class, and the last
// header byte of a service message holds source 8 and destination 2 as 0x82. In the game message
// 0x60 is class 1 (0x40) with flag 0x20, and size 8 is a header of 7 plus one payload byte.
TEST_F(ConnectElemTest, TheServersFramingIsTheWireFormat) {
    // A service message without body: size 00 00 06, class 0, id, nibbles.
    EXPECT_EQ(OnlineSim::WriteServiceFrame(0, 100, 8, 2, {}), (Bytes{0x00, 0x00, 0x06, 0x00, 100, 0x82}));
    // A game message with sender 0x1234: 34 12 in bytes 5-6.
    EXPECT_EQ(OnlineSim::WriteGameFrame(3, 0x1234, 0x20, {9}), (Bytes{0x00, 0x00, 0x08, 0x60, 3, 0x34, 0x12, 9}));
}

TEST_F(ConnectElemTest, DribbledMessageAppearsWithItsLastByte) {
    Behaviour behaviour;
    behaviour.dribble = 1;
    Start(behaviour);
    clTCPClient& tcp = *m_element->TcpClient();
    const Bytes message = {0x00, 0x00, 0x06, 0x00, 100, 0x82};
    m_server->SendRaw(0, message);
    // Stops at five of the six bytes, and every count from 1 to 5 has to be seen in the FIFO. That
    // works because the server releases the message a byte at a time. NextMessage below brings in
    // the last one.
    for (size_t sent = 1; sent < message.size(); ++sent) {
        ASSERT_TRUE(Eventually([&] { PumpBoth(); }, [&] { return tcp.ReceiveFifo().m_byteCount == int(sent); }))
            << sent;
        EXPECT_EQ(m_element->ReceiveQueue().m_count, 0u) << sent << " bytes make no message";
    }
    uint32_t channel = 0;
    std::unique_ptr<clMessage> got = NextMessage(channel);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(channel, clConnectElem::kFlagTcp);
    auto* service = dynamic_cast<clGSMessage*>(got.get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetId(), 100);
    EXPECT_EQ(service->GetSource(), 8);
    EXPECT_EQ(service->GetDestination(), 2);
    EXPECT_EQ(service->GetBody()->Count(), 0u);

    // A body scrambled by the server's own codec, dribbled too.
    m_server->SendService(0, 101, SampleList());
    // The list compares equal only if the element undoes the scrambling of the body, and it must
    // do so when the body arrives in pieces.
    got = NextMessage(channel);
    ASSERT_NE(got, nullptr);
    service = dynamic_cast<clGSMessage*>(got.get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(OnlineTest::Written(*service->GetBody()), OnlineTest::Written(SampleList()));
}

// The size field asks for six bytes, so the element has to wait. An incomplete message is no
// error: Poll stays true, and the five bytes remain in the FIFO for the rest to join.
TEST_F(ConnectElemTest, FiveBytesNeverMakeAMessage) {
    Start();
    m_server->SendRaw(0, {0x00, 0x00, 0x06, 0x00, 100});
    for (int i = 0; i < 50; ++i) {
        m_server->Pump();
        EXPECT_TRUE(m_element->Poll());
        Win32::Sleep(1);
    }
    uint32_t channel = 0;
    EXPECT_EQ(m_element->GetMessage(channel), nullptr);
    EXPECT_EQ(m_element->TcpClient()->ReceiveFifo().m_byteCount, 5);
}

// A flood of frames is decoded a budget at a time: a poll with budget 0
// decodes one message and leaves the rest in the FIFO, and so does the poll
// of a disconnect.
TEST_F(ConnectElemTest, APollDecodesWithinItsBudget) {
    Start();
    constexpr int kFrames = 30;
    Bytes frames;
    for (int i = 0; i < kFrames; ++i) {
        // The ids run from 100 to 129, which later shows that order is kept. Each frame has no
        // body and is 6 bytes long, the divisor used below.
        const Bytes frame = OnlineSim::WriteServiceFrame(0, static_cast<uint8_t>(100 + i), 8, 2, {});
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    m_server->SendRaw(0, frames);
    const clRcvMsgQueue& queue = m_element->ReceiveQueue();
    const clFifo& fifo = m_element->TcpClient()->ReceiveFifo();
    uint32_t decoded = 0;
    // Runs until all 30 frames have reached the client, decoded or not: for example 10 messages in
    // the queue and 120 bytes in the FIFO give 10 + 20 = 30. Each poll may add at most one
    // message, even when many whole frames are waiting.
    ASSERT_TRUE(Eventually(
        [&] {
            m_server->Pump();
            ASSERT_TRUE(m_element->Poll(0));
            EXPECT_LE(queue.m_count, decoded + 1);
            decoded = queue.m_count;
        },
        [&] { return queue.m_count + static_cast<uint32_t>(fifo.m_byteCount) / 6 == kFrames; }));
    // At least two frames must still be undecoded. With just one left, a disconnect that decodes
    // one could not be told from a disconnect that decodes everything.
    ASSERT_LT(decoded, static_cast<uint32_t>(kFrames - 1));
    m_element->Disconnect();
    EXPECT_EQ(queue.m_count, decoded + 1);
    uint32_t channel = 0;
    // Messages decoded before or during the disconnect can still be fetched afterwards, oldest
    // first.
    std::unique_ptr<clMessage> first(m_element->GetMessage(channel));
    ASSERT_NE(dynamic_cast<clGSMessage*>(first.get()), nullptr);
    EXPECT_EQ(static_cast<clGSMessage*>(first.get())->GetId(), 100);
}

TEST_F(ConnectElemTest, BadStreamsBreakThePoll) {
    // Each row breaks a different rule. Size 5 is below the 6-byte header; 0x2DC6C1 is 3,000,001
    // and must be refused at once, as the announced bytes never come; 0xC0 sets both class bits; a
    // game message needs a header of 7 bytes; and the last frame is complete but its body is no
    // valid list.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"size 5", {0x00, 0x00, 0x05, 0x00, 1, 0x82}},
        {"size 3,000,001", {0x2D, 0xC6, 0xC1, 0x00, 1, 0x82, 0}},
        {"class 3", {0x00, 0x00, 0x06, 0xC0, 1, 0x82}},
        {"a game message of 6 bytes", {0x00, 0x00, 0x06, 0x40, 1, 0x82}},
        {"a body that does not parse", {0x00, 0x00, 0x08, 0x00, 1, 0x82, 'L', 0}},
    };
    // Each case gets a new server and element, since a broken stream cannot be resumed. The
    // element is destroyed before the server, as in the fixture.
    for (const auto& c : cases) {
        Start();
        m_server->SendRaw(0, c.bytes);
        bool broken = false;
        Eventually([&] { m_server->Pump(); broken = !m_element->Poll(); }, [&] { return broken; });
        EXPECT_TRUE(broken) << c.what;
        m_element.reset();
        m_server.reset();
    }
}

TEST_F(ConnectElemTest, HandshakeAgreesAKeyAndEncryptedMessagesRoundTrip) {
    Start();
    const clDataList list = SampleList();
    // Refused outright and not queued for later: a message waiting for the key could otherwise
    // leave in the clear or surprise a caller who was told it failed.
    EXPECT_FALSE(m_element->SendEncryptedMessage(kEcho, 4, 8, &list)) << "nothing before the key exchange";
    EXPECT_EQ(m_element->SendQueue().m_count, 0u);
    ASSERT_TRUE(Handshake());
    EXPECT_TRUE(m_element->IsEncrypted());
    // The client may be done before the server has read the last message of the exchange, so the
    // server needs some more rounds.
    EXPECT_TRUE(Eventually([&] { PumpBoth(); }, [&] { return m_server->SessionAgreed(0); }));
    ExpectEncryptedRoundTrip();
    // 219 is the message of the key exchange. A second handshake must return true without sending
    // another, so the count taken here has to stay the same.
    const size_t exchanges = m_server->CountMessages(0, 219);
    EXPECT_TRUE(Handshake()) << "already encrypted";
    for (int i = 0; i < 20; ++i)
        PumpBoth();
    EXPECT_EQ(m_server->CountMessages(0, 219), exchanges) << "nothing is sent again";
}

// The handshake reads the same stream as everything else. Message 77 arrives ahead of the server's
// key, and the wait has to pass over it without deleting it or giving up.
TEST_F(ConnectElemTest, OtherMessagesStayQueuedDuringTheKeyExchange) {
    Start();
    m_server->SendService(0, 77, SampleList());
    for (int i = 0; i < 20; ++i)
        m_server->Pump();
    ASSERT_TRUE(Handshake());
    uint32_t channel = 0;
    std::unique_ptr<clMessage> message(m_element->GetMessage(channel));
    ASSERT_NE(message, nullptr) << "the message that came during the wait is kept";
    EXPECT_EQ(dynamic_cast<clGSMessage&>(*message).GetId(), 77);
}

TEST_F(ConnectElemTest, SilentServerFailsTheHandshakeAfterFiveSeconds) {
    Behaviour behaviour;
    behaviour.keyMode = KeyMode::Silent;
    Start(behaviour);
    // Lets the fake clock move on by itself as it is read; standing still, it would never reach
    // the end of the wait.
    m_clock.SetStep(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Handshake());
    // The bound of 3 real seconds lies below the 5-second timeout, so passing it shows that the
    // wait is measured on the replaced clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the fake clock ran the wait";
    EXPECT_FALSE(m_element->IsEncrypted());
    const clDataList list = SampleList();
    EXPECT_FALSE(m_element->SendEncryptedMessage(kEcho, 4, 8, &list));
}

// Once a key is agreed it stays. Neither an unknown type, nor another session key, nor even the
// server's genuine public key sent again may restart the exchange, and the round trip after each
// proves that both sides still share the old key.
TEST_F(ConnectElemTest, LaterKeyExchangesChangeNothing) {
    Start();
    ASSERT_TRUE(Handshake());
    ASSERT_TRUE(Eventually([&] { PumpBoth(); }, [&] { return m_server->SessionAgreed(0); }));
    // A copy of the server's real key record, so that the third case is refused for coming late
    // and not for being malformed.
    const Bytes record(m_server->PublicKey(), m_server->PublicKey() + RsaRecords::kPublicKeySize);
    const struct {
        const char* what;
        int32_t type;
        Bytes key;
    } cases[] = {
        {"type 3", 3, {1}},
        {"a new type 2", 2, Bytes(128, 0x55)},
        {"a new public key", 1, record},
    };
    for (const auto& c : cases) {
        m_server->SendKeyExchange(0, c.type, c.key);
        uint32_t channel = 0;
        for (int i = 0; i < 30; ++i) {
            PumpBoth();
            EXPECT_EQ(m_element->GetMessage(channel), nullptr) << c.what << ": 219 never reaches the caller";
        }
        EXPECT_TRUE(m_element->IsEncrypted()) << c.what;
        ExpectEncryptedRoundTrip();
    }
}

TEST_F(ConnectElemTest, PinnedClientTakesOnlyThePinnedKey) {
    Behaviour pinned;
    pinned.keyMode = KeyMode::Pinned;
    Start(pinned);
    // Comes after Start, because the server has to exist to supply its key, and before Handshake,
    // which compares the key with the pin.
    PinKey(m_server->PublicKey());
    ASSERT_TRUE(Handshake()) << "the server's key has the pinned fingerprint";
    ASSERT_TRUE(Eventually([&] { PumpBoth(); }, [&] { return m_server->SessionAgreed(0); }));
    ExpectEncryptedRoundTrip();
}

// With a pin set, two things must fail: a public key with a different fingerprint, and a session
// key the server picks itself, which offers nothing to compare with the pin.
TEST_F(ConnectElemTest, PinnedClientRefusesOtherKeysAndSessionKeys) {
    const KeyMode modes[] = {KeyMode::Pinned, KeyMode::Answer};
    for (KeyMode mode : modes) {
        Behaviour behaviour;
        behaviour.keyMode = mode;
        Start(behaviour);
        const Bytes other(RsaRecords::kPublicKeySize, 0x33);
        PinKey(other.data());
        // The refused exchange ends by timing out, so the clock has to run. It is stopped again
        // before the next round, so that starting the next pair does not use up fake time.
        m_clock.SetStep(1);
        EXPECT_FALSE(Handshake()) << (mode == KeyMode::Pinned ? "another key" : "a session key of the server's");
        EXPECT_FALSE(m_element->IsEncrypted());
        m_clock.SetStep(0);
        m_element.reset();
        m_server.reset();
    }
}

TEST_F(ConnectElemTest, ServiceMessagesSixAnd219NeverReachTheCaller) {
    Start();
    clDataList id;
    id.AddLong(77);
    m_server->SendService(0, 6, id);
    // A session key that nobody asked for: it is consumed like any 219, but it must not switch
    // encryption on.
    m_server->SendKeyExchange(0, 2, Bytes(16, 1));
    m_server->SendService(0, 100, SampleList());
    uint32_t channel = 0;
    // TCP keeps the order, so when message 100 appears the two sent before it have already been
    // handled. The id 77 from message 6 is therefore known by now.
    std::unique_ptr<clMessage> message = NextMessage(channel);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(dynamic_cast<clGSMessage&>(*message).GetId(), 100);
    EXPECT_EQ(m_element->ServerConnectId(), 77u);
    EXPECT_FALSE(m_element->IsEncrypted());
    for (int i = 0; i < 20; ++i) {
        PumpBoth();
        EXPECT_EQ(m_element->GetMessage(channel), nullptr);
    }
}

TEST_F(ConnectElemTest, OnlyTheNewestUdpMessageOfAKindLeaves) {
    // Pending tells whether the second message replaced the first. Kind 1 replaces although the
    // second byte differs, while kind 2 keeps both for the same payloads. Kind 3 replaces an equal
    // payload, and kind 4 keeps both because the first byte differs.
    const struct {
        uint8_t targetKind;
        Bytes first;
        Bytes second;
        size_t pending;
    } cases[] = {
        {1, {7, 1, 0}, {7, 2, 0}, 1},
        {2, {7, 1, 0}, {7, 2, 0}, 2},
        {3, {7, 1, 5}, {7, 1, 5}, 1},
        {4, {7}, {8}, 2},
    };
    for (const auto& c : cases) {
        Start({}, clConnectElem::kFlagTcp | clConnectElem::kFlagUdp);
        OpenUdp();
        const size_t before = m_server->Datagrams().size();
        ASSERT_TRUE(m_element->SendGameMessage(c.targetKind, 5, 0x20, c.first.data(),
                                                 static_cast<uint32_t>(c.first.size())));
        ASSERT_TRUE(m_element->SendGameMessage(c.targetKind, 5, 0x20, c.second.data(),
                                                 static_cast<uint32_t>(c.second.size())));
        // Counted before any poll, while both messages would still be waiting, so the replacement
        // happens on sending and not on the way out.
        EXPECT_EQ(m_element->PendingUdpCount(), c.pending) << int(c.targetKind);
        ASSERT_TRUE(Eventually([&] { PumpBoth(); },
                               [&] { return m_server->Datagrams().size() == before + c.pending; }));
        for (int i = 0; i < 20; ++i)
            PumpBoth();
        ASSERT_EQ(m_server->Datagrams().size(), before + c.pending);
        const Bytes& last = m_server->Datagrams().back().bytes;
        // Builds the datagram by hand: the 7-byte header, the server's connect id with its low
        // byte first, then the payload.
        Bytes expected = OnlineSim::WriteGameFrame(c.targetKind, 5, 0x20, {});
        const uint32_t id = m_server->GetBehaviour().serverConnectId;
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<uint8_t>(id >> (8 * i)));
        expected.insert(expected.end(), c.second.begin(), c.second.end());
        // The frame was written with no payload, so its size still says 7. The total is 7 + 4 + 3
        // = 14, or 12 for the one-byte payload. Both fit the low byte, and the two upper size
        // bytes stay 0.
        expected[2] = static_cast<uint8_t>(expected.size());
        EXPECT_EQ(last, expected) << "the newest, behind the server's connect id";
        m_element.reset();
        m_server.reset();
    }
}

TEST_F(ConnectElemTest, UdpMessagesWaitForTheServersId) {
    Behaviour behaviour;
    // The server keeps its connect id to itself, so the UDP path cannot open however long one
    // waits.
    behaviour.answerConnectId = false;
    Start(behaviour, clConnectElem::kFlagTcp | clConnectElem::kFlagUdp);
    const uint8_t payload = 1;
    // The third argument holds the flags, and 0x20 asks for UDP. Such a message is refused and not
    // stored; the same one with flags 0 goes into the TCP send queue.
    EXPECT_FALSE(m_element->SendGameMessage(1, 5, 0x20, &payload, 1)) << "no server id yet";
    EXPECT_EQ(m_element->PendingUdpCount(), 0u);
    EXPECT_TRUE(m_element->SendGameMessage(1, 5, 0, &payload, 1)) << "without the UDP flag it goes by TCP";
    EXPECT_EQ(m_element->SendQueue().m_count, 1u);
}

TEST_F(ConnectElemTest, DatagramsCountOnlyFromTheServerWithTheOwnId) {
    Start({}, clConnectElem::kFlagTcp | clConnectElem::kFlagUdp);
    OpenUdp();
    const uint16_t clientPort = m_element->UdpClient()->LocalPort();
    const uint32_t own = m_element->OwnConnectId();
    // Each row has one thing wrong: an id off by one, the right id from a foreign address, and the
    // right socket with only the top bit of the id changed, which would slip through if fewer than
    // 32 bits were compared.
    const struct {
        const char* what;
        uint32_t id;
        DatagramSource source;
    } dropped[] = {
        {"another connect id", own + 1, DatagramSource::OtherPort},
        {"another source address", own, DatagramSource::OtherAddress},
        {"another id from the server's socket", own ^ 0x80000000u, DatagramSource::Main},
    };
    uint32_t channel = 0;
    for (const auto& c : dropped) {
        ASSERT_TRUE(m_server->SendGameDatagram(c.id, 1, 9, {4, 4}, clientPort, c.source));
        for (int i = 0; i < 20; ++i) {
            PumpBoth();
            EXPECT_EQ(m_element->GetMessage(channel), nullptr) << c.what;
        }
        // A dropped datagram must not change where the element sends its own, so the port learned
        // from the server has to survive each case.
        EXPECT_EQ(m_element->ServerUdpPort(), m_server->UdpPort()) << c.what << ": its port is not taken";
    }
    // A TCP message and a datagram wait: TCP first.
    m_server->SendService(0, 100, SampleList());
    // Waits until the TCP message is decoded and queued, and only then sends the datagram. The
    // short sleep gives the datagram time to arrive, so that both wait when GetMessage has to
    // choose.
    ASSERT_TRUE(Eventually([&] { PumpBoth(); }, [&] { return m_element->ReceiveQueue().m_count == 1; }));
    ASSERT_TRUE(m_server->SendGameDatagram(own, 1, 9, {4, 5}, clientPort));
    Win32::Sleep(10);
    std::unique_ptr<clMessage> first(m_element->GetMessage(channel));
    EXPECT_EQ(channel, clConnectElem::kFlagTcp);
    ASSERT_NE(dynamic_cast<clGSMessage*>(first.get()), nullptr);
    std::unique_ptr<clMessage> second = NextMessage(channel);
    EXPECT_EQ(channel, clConnectElem::kFlagUdp);
    auto* game = dynamic_cast<clGameMessage*>(second.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(Bytes(game->GetPayload(), game->GetPayload() + game->GetLength()), (Bytes{4, 5}))
        << "the connect id is taken off";
    EXPECT_EQ(game->GetSender(), 9);
}

// The interval must be exceeded, not just reached. In seconds since the start: nothing at 30, the
// first message at 31, nothing new at 61 because only 30 have passed since then, and the second at
// 62.
TEST_F(ConnectElemTest, StillAliveLeavesOnceAfterThirtySecondsOfSilence) {
    Start({}, clConnectElem::kFlagTcp, 30);
    auto stillAlive = [&] { return m_server->CountMessages(0, clConnectElem::kMsgStillAlive); };
    // The fake clock stands still here while real time passes, so the message gets through the
    // sockets without the silence growing.
    auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            PumpBoth();
            Win32::Sleep(1);
        }
    };
    m_clock.Advance(30);
    settle();
    EXPECT_EQ(stillAlive(), 0u) << "30 seconds are not more than the interval";
    m_clock.Advance(1);
    settle();
    EXPECT_EQ(stillAlive(), 1u);
    m_clock.Advance(30);
    settle();
    EXPECT_EQ(stillAlive(), 1u) << "not again within the interval";
    m_clock.Advance(1);
    settle();
    EXPECT_EQ(stillAlive(), 2u);
    const OnlineSim::Received& seen = m_server->Messages(0).back();
    // The source and destination are the 4 and 1 given to the element's constructor in Start().
    EXPECT_EQ(seen.source, 4);
    EXPECT_EQ(seen.destination, 1);
    EXPECT_TRUE(seen.body.empty());
}

// Ids belong to one connection. Left in place, they would let the UDP side look open and accept
// datagrams after the connection is gone, so both return to 0 and polling reports a break.
TEST_F(ConnectElemTest, DisconnectClearsTheIds) {
    Start({}, clConnectElem::kFlagTcp | clConnectElem::kFlagUdp);
    OpenUdp();
    EXPECT_TRUE(m_element->Disconnect());
    EXPECT_EQ(m_element->ServerConnectId(), 0u);
    EXPECT_EQ(m_element->OwnConnectId(), 0u);
    EXPECT_FALSE(m_element->Poll());
    m_server->Drop(0);
}

// Two ways a handshake can fail: the stalled server keeps the connection open but silent, so the
// wait has to run out, while the dropping server closes it, so polling already reports the break.
TEST_F(ConnectElemTest, StalledOrDroppingServersFailTheConnection) {
    Behaviour stalled;
    stalled.stall = true;
    Start(stalled);
    m_clock.SetStep(1);
    EXPECT_FALSE(Handshake()) << "a stalled server never answers";
    m_clock.SetStep(0);
    m_element.reset();
    m_server.reset();

    Behaviour dropping;
    dropping.closeOnAccept = true;
    Start(dropping);
    bool broken = false;
    Eventually([&] { broken = !m_element->Poll(); }, [&] { return broken; });
    EXPECT_TRUE(broken);
    // Runs with the clock step back at 0: on a connection that is already broken, the failure does
    // not need the stepped clock of the stalled case.
    EXPECT_FALSE(Handshake());
}

// Besides the failing poll, the error code must name the peer as the one who closed, so that a
// caller can tell this from a local disconnect or a malformed stream.
TEST_F(ConnectElemTest, ClosedServerBreaksThePoll) {
    Start();
    m_server->Drop(0);
    bool broken = false;
    Eventually([&] { broken = !m_element->Poll(); }, [&] { return broken; });
    EXPECT_TRUE(broken);
    EXPECT_EQ(m_element->TcpClient()->GetError(), Winsock::kErrorClosedByPeer);
}

}  // namespace
