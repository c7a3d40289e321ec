// The seeds of the connection fuzzers (tests/fuzz/TcpStreamFuzz.cpp,
// UdpDatagramFuzz.cpp, KeyExchangeFuzz.cpp) are made here by the library's
// own writers; the committed files must match. QN_WRITE_FUZZ_SEEDS=1 writes
// them anew.
#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/KeyExchange.h"
#include "online/crypto/RsaRecords.h"

#include "CopyBodyCipher.h"
#include "FuzzSeedFiles.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using OnlineTest::Bytes;
using OnlineTest::CheckCorpus;
using OnlineTest::Seeds;

// Encode reports the block's size through its argument, and TakeBlock copies the bytes and gives
// the block back with SdkFree. Callers hold a plain vector and must not free anything.
Bytes Encoded(clMessage& message) {
    uint32_t size = 0;
    uint8_t* block = message.Encode(size);
    return OnlineTest::TakeBlock(block, size);
}

clDataList Sample() {
    clDataList list;
    list.AddString("player");
    list.AddLong(1234);
    return list;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The head is taken by value, so the caller's bytes stay as they are. A count of 0 returns the
// head alone.
Bytes Repeated(Bytes head, const Bytes& part, int count) {
    for (int i = 0; i < count; ++i)
        head.insert(head.end(), part.begin(), part.end());
    return head;
}

Seeds TcpStreamSeeds() {
    CopyBodyCipher cipher;
    const clDataList list = Sample();
    clGSMessage service(&cipher, 100, 0, 4, 8, &list);
    clGSMessage empty(&cipher, 58, 0, 4, 8, nullptr);
    clGSEncryptMessage encrypted(&cipher, 120, 0, 4, 8, &list);
    const uint8_t payload[3] = {243, 1, 2};
    clGameMessage game(&cipher, 7, 1, 0x20, payload, 3);
    const Bytes serviceBytes = Encoded(service);
    // Lead bytes 0, 6 and 255 mean pieces of 1, 7 and 256 bytes. "cut_short" drops the last three
    // bytes so that the stream ends inside a message. The two "size" seeds are written by hand,
    // because they hold sizes put there on purpose: read as big-endian 24-bit numbers, 00 00 05 is
    // 5 and 2D C6 C1 is 3,000,001.
    return {
        // The first byte of each seed is the piece size less 1.
        {"one_message", Join({{0}, serviceBytes})},
        {"byte_by_byte", Join({{0}, Encoded(empty), serviceBytes})},
        {"mixed_in_pieces", Join({{6}, Encoded(encrypted), Encoded(game), serviceBytes})},
        {"cut_short", Join({{255}, Bytes(serviceBytes.begin(), serviceBytes.end() - 3)})},
        {"size_five", Bytes{3, 0, 0, 5, 0, 1, 0x48}},
        {"size_too_large", Bytes{3, 0x2D, 0xC6, 0xC1, 0, 1, 0x48, 0}},
        // A hostile server's flood of small frames: it must decode in well under a second.
        {"twenty_thousand_frames", Repeated({255}, Encoded(empty), 20000)},
    };
}

Seeds UdpDatagramSeeds() {
    // The first four bytes are the connect id. Taking 7, 4 or 2 bytes of this one array gives an
    // id with payload, an id alone, and a payload too short to hold an id.
    const uint8_t withId[7] = {0x01, 0x00, 0xC0, 0x5E, 243, 1, 2};
    clGameMessage game(nullptr, 7, 1, 0x20, withId, 7);
    clGameMessage idOnly(nullptr, 7, 237, 0x20, withId, 4);
    clGameMessage shortId(nullptr, 7, 1, 0x20, withId, 2);
    clGSMessage service(nullptr, 6, 0, 2, 8, nullptr);
    return {
        {"game", Encoded(game)},
        {"connect_id_only", Encoded(idOnly)},
        {"short_id", Encoded(shortId)},
        {"service", Encoded(service)},
    };
}

// Datagrams for the element's loop: [flags][length][bytes]; flag 1 puts the
// element's own connect id into the payload.
Bytes Datagram(uint8_t flags, const Bytes& bytes) {
    // The length has one byte, so a datagram must be at most 255 bytes long; 256 would be written
    // as 0.
    Bytes framed{flags, static_cast<uint8_t>(bytes.size())};
    framed.insert(framed.end(), bytes.begin(), bytes.end());
    return framed;
}

Seeds UdpReceiveSeeds() {
    // The four leading zeros are room for the element's own connect id, filled in under flag 1.
    // With flag 0 they stay zero, which is how "foreign_id_then_own" gets its foreign id.
    const uint8_t placeholder[7] = {0, 0, 0, 0, 243, 1, 2};
    clGameMessage game(nullptr, 7, 1, 0x20, placeholder, 7);
    clGameMessage echo(nullptr, 0, 237, 0x20, placeholder, 5);
    clGSMessage service(nullptr, 6, 0, 2, 8, nullptr);
    return {
        {"own_id", Datagram(1, Encoded(game))},
        {"echo_and_game", Join({Datagram(1, Encoded(echo)), Datagram(1, Encoded(game))})},
        {"foreign_id_then_own", Join({Datagram(0, Encoded(game)), Datagram(1, Encoded(game))})},
        {"service_and_short", Join({Datagram(1, Encoded(service)), Datagram(1, Bytes{0, 0, 3})})},
    };
}

// A public key record the session takes: 1024 bits, an odd modulus with its
// top bit set, exponent 65537.
Bytes Record() {
    Bytes record(RsaRecords::kPublicKeySize, 0);
    RsaRecords::WriteU32(record.data(), 1024);
    for (uint32_t i = 0; i < RsaRecords::kNumberSize; ++i)
        record[RsaRecords::kModulusOffset + i] = static_cast<uint8_t>(0x80 | (i * 37 + 1));
    // The exponent is right-aligned and big-endian: 01 00 01 is 65537. The middle byte and those
    // in front rely on the record being filled with zeros.
    record[RsaRecords::kExponentOffset + RsaRecords::kNumberSize - 3] = 0x01;
    record[RsaRecords::kExponentOffset + RsaRecords::kNumberSize - 1] = 0x01;
    return record;
}

Bytes KeyBody(int32_t type, const Bytes& key) {
    clDataList body;
    clKeyExchange::WriteBody(body, type, key.data(), static_cast<uint32_t>(key.size()));
    return OnlineTest::Written(body);
}

Seeds KeyExchangeSeeds() {
    const Bytes record = Record();
    Bytes longer = record;
    // One byte past the full record is the smallest excess a length check has to notice.
    longer.push_back(1);
    return {
        {"public_key", KeyBody(1, record)},
        {"public_key_too_long", KeyBody(1, longer)},
        {"session_key", KeyBody(2, Bytes(128, 0x5A))},
        {"switch_off", KeyBody(3, Bytes(1, 0))},
    };
}

// The seeds are compared with committed files, so the builders must give the same bytes on every
// run and may not use time or random values.
TEST(NetFuzzSeeds, CommittedSeedsAreWhatTheWritersMake) {
    CheckCorpus("TcpStream", TcpStreamSeeds());
    CheckCorpus("UdpDatagram", UdpDatagramSeeds());
    CheckCorpus("UdpReceive", UdpReceiveSeeds());
    CheckCorpus("KeyExchange", KeyExchangeSeeds());
}

}  // namespace
