/*
 * Covers the packet that gathers the events of one tick and the list that holds such packets by
 * tick. A packet may start with a 12-byte header naming its tick; AppendPacket uses that header to
 * decide whether another packet may be merged, and records who contributed. The list finds or
 * creates packets by tick and routes received bytes to them through the same header. Most tests
 * compare raw bytes, so the layout itself is fixed here.
 */
#include "net/EventReader.h"
#include "net/NetworkEvents.h"
#include "net/TickPacket.h"
#include "net/TickPacketList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ENetworkX;

// Takes the size from the packet, since the tick field normally contains zero bytes that would end
// a C string.
std::string Bytes(const CTickPacket& packet) {
    return std::string(reinterpret_cast<const char*>(packet.GetData()), packet.GetSize());
}

// A packet with or without the header of `tick`, then the body bytes.
struct PacketSpec {
    bool header;
    // Used only when header is true.
    int32_t tick;
    std::string body;
};

// The header has to go in before the body because SetTick refuses a packet that already holds
// bytes. ASSERT_TRUE needs a void function and leaves only this helper, not the calling test.
void Fill(CTickPacket& packet, const PacketSpec& spec) {
    if (spec.header) {
        ASSERT_TRUE(packet.SetTick(spec.tick));
    }
    if (!spec.body.empty())
        packet.Write(spec.body.data(), static_cast<uint32_t>(spec.body.size()));
}

// The layout is three fields of four bytes. A tick of -2 is stored as FE FF FF FF, lowest byte
// first, which also shows that ticks are signed.
TEST(TickPacketTest, HeaderIsLittleEndianMagicTickMagic) {
    CTickPacket packet;
    ASSERT_TRUE(packet.SetTick(-2));
    const std::string expected("\x32\x34\x50\x4E\xFE\xFF\xFF\xFF\x32\x34\x50\x4E", 12);
    EXPECT_EQ(Bytes(packet), expected);
    EXPECT_TRUE(packet.HasHeader());
    EXPECT_EQ(packet.GetTick(), -2);
    EXPECT_FALSE(packet.SetTick(3)) << "a header goes only into an empty packet";
    EXPECT_EQ(packet.GetTick(), -2);
}

// Byte 9 lies in the second magic, at bytes 8 to 11, so a correct first magic alone is not enough.
// ReadTick answers 0 without a header, which is also a possible tick, so HasHeader is the way to
// tell them apart.
TEST(TickPacketTest, ShortOrWrongMagicIsNoHeader) {
    const std::string good("\x32\x34\x50\x4E\x07\x00\x00\x00\x32\x34\x50\x4E", 12);
    EXPECT_TRUE(CTickPacket::HasHeader(reinterpret_cast<const uint8_t*>(good.data()), 12));
    EXPECT_EQ(CTickPacket::ReadTick(reinterpret_cast<const uint8_t*>(good.data()), 12), 7);
    EXPECT_FALSE(CTickPacket::HasHeader(reinterpret_cast<const uint8_t*>(good.data()), 11));
    std::string bad = good;
    bad[9] = 0;
    EXPECT_FALSE(CTickPacket::HasHeader(reinterpret_cast<const uint8_t*>(bad.data()), 12));
    EXPECT_EQ(CTickPacket::ReadTick(reinterpret_cast<const uint8_t*>(bad.data()), 12), 0);
    EXPECT_FALSE(CTickPacket::HasHeader(nullptr, 0));
}

struct AppendCase {
    const char* name;
    PacketSpec own;
    PacketSpec incoming;
    bool accepted;
    // The state of own after the call; for a refused packet it equals own, since nothing may be
    // merged in part.
    PacketSpec result;
};

class TickPacketAppendTest : public testing::TestWithParam<AppendCase> {};

TEST_P(TickPacketAppendTest, MergesOrRefusesWhole) {
    const AppendCase& c = GetParam();
    CTickPacket own, incoming, expected;
    Fill(own, c.own);
    Fill(incoming, c.incoming);
    Fill(expected, c.result);
    EXPECT_EQ(own.AppendPacket(5, incoming), c.accepted);
    EXPECT_EQ(Bytes(own), Bytes(expected));
    EXPECT_EQ(own.GetContributionCount(), c.accepted ? 1 : 0);
    EXPECT_EQ(own.HasContribution(5), c.accepted);
}

// Two headed packets of tick 8 with "a" and "bc" become one header and "abc". A bare packet takes
// foreign bytes only while it is empty, because a header can stand only at the front. An incoming
// packet with a header and no events adds no bytes but still counts as a contribution.
INSTANTIATE_TEST_SUITE_P(
    Cases, TickPacketAppendTest,
    testing::Values(AppendCase{"EmptyBareTakesIncomingHeader", {false, 0, ""}, {true, 9, "ab"}, true, {true, 9, "ab"}},
                    AppendCase{"EmptyBareTakesBareBytes", {false, 0, ""}, {false, 0, "xy"}, true, {false, 0, "xy"}},
                    AppendCase{"FilledBareRefuses", {false, 0, "q"}, {true, 9, "ab"}, false, {false, 0, "q"}},
                    AppendCase{"HeadedGetsBareBytesAtEnd", {true, 4, "a"}, {false, 0, "bc"}, true, {true, 4, "abc"}},
                    AppendCase{"SameTickDropsIncomingHeader", {true, 8, "a"}, {true, 8, "bc"}, true, {true, 8, "abc"}},
                    AppendCase{"HeaderOnlyCounts", {true, 8, "a"}, {true, 8, ""}, true, {true, 8, "a"}},
                    AppendCase{"OtherTickRefused", {true, 8, "a"}, {true, 7, "bc"}, false, {true, 8, "a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four appends of one byte after the 12-byte header give 16. Address 0 raises the count and adds
// its byte, yet is not listed, so the count can exceed the number of contributors.
TEST(TickPacketTest, ContributorsAreListedOnceInArrivalOrderAndNeverZero) {
    CTickPacket packet, client;
    ASSERT_TRUE(packet.SetTick(3));
    ASSERT_TRUE(client.SetTick(3));
    client.Write("z", 1);
    EXPECT_TRUE(packet.AppendPacket(0x22, client));
    EXPECT_TRUE(packet.AppendPacket(0x11, client));
    EXPECT_TRUE(packet.AppendPacket(0x22, client));
    EXPECT_TRUE(packet.AppendPacket(0, client));
    EXPECT_EQ(packet.GetContributors(), (std::vector<uint32_t>{0x22, 0x11}));
    EXPECT_EQ(packet.GetContributionCount(), 4);
    EXPECT_EQ(packet.GetSize(), 12u + 4u) << "a repeated packet's commands are appended again";
    EXPECT_FALSE(packet.HasContribution(0));

    packet.Reset();
    EXPECT_TRUE(packet.IsEmpty());
    EXPECT_EQ(packet.GetContributionCount(), 0);
    EXPECT_TRUE(packet.GetContributors().empty());
}

TEST(TickPacketTest, EventsReadBackFromAfterTheHeader) {
    CEventWriter writer;
    CTickPacket packet;
    ASSERT_TRUE(packet.SetTick(1));
    ASSERT_TRUE(packet.AddEvent(writer, CEvent3Integers(EventId::NetSpeed, 0xEFFFFFCC, 1, 3, 0, 0)));
    ASSERT_TRUE(packet.AddEvent(writer, CEventBase(EventId::Leaving, 7, 2)));
    // Skips the header, which the reader would otherwise take for the start of an event.
    packet.SeekToEvents();
    EXPECT_EQ(packet.GetPosition(), CTickPacket::HeaderSize);

    // Braces are needed here: with parentheses the line would declare a function.
    CEventReader reader{CEventClassFilter()};
    std::vector<std::unique_ptr<QN::CEvent>> events;
    ASSERT_TRUE(
        reader.ReadAll(packet.GetData() + packet.GetPosition(), packet.GetSize() - packet.GetPosition(), events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->GetEventType(), EventId::NetSpeed);
    EXPECT_EQ(static_cast<CEvent3Integers&>(*events[0]).GetInteger(0), 3);
    EXPECT_EQ(events[1]->GetEventType(), EventId::Leaving);

    // Without a header the events begin at position 0.
    CTickPacket bare;
    bare.Write("x", 1);
    bare.SeekToEvents();
    EXPECT_EQ(bare.GetPosition(), 0u);
}

// A created packet already carries the header of its tick. Later calls give the same pointer
// whether or not they ask for creation.
TEST(TickPacketListTest, FindCreatesOncePerTick) {
    CTickPacketList list;
    EXPECT_EQ(list.Find(4, false), nullptr);
    CTickPacket* four = list.Find(4, true);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetTick(), 4);
    EXPECT_TRUE(four->HasHeader());
    EXPECT_EQ(list.Find(4, true), four);
    EXPECT_EQ(list.Find(4, false), four);
    EXPECT_EQ(list.GetCount(), 1u);
}

// Ticks -1 to 6 make eight packets; four lie below 3 and go, leaving 3 to 6. The lookups pass
// false so that asking does not create the packet again.
TEST(TickPacketListTest, PruneBelowKeepsTheTickItself) {
    CTickPacketList list;
    for (int tick = -1; tick <= 6; ++tick)
        list.Find(tick, true);
    list.PruneBelow(3);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.Find(2, false), nullptr);
    EXPECT_NE(list.Find(3, false), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
}

// The second packet's header is dropped on merging, so tick 10 holds the first packet's bytes plus
// "b". Bytes without a header name no tick; they are refused and leave no new packet behind, so
// the count stays 1.
TEST(TickPacketListTest, ReceiveMergesByHeaderAndRefusesBareBytes) {
    CTickPacketList list;
    CTickPacket a, b;
    ASSERT_TRUE(a.SetTick(10));
    a.Write("aa", 2);
    ASSERT_TRUE(b.SetTick(10));
    b.Write("b", 1);
    EXPECT_TRUE(list.Receive(0x100, a.GetSize(), a.GetData()));
    EXPECT_TRUE(list.Receive(0x200, b.GetSize(), b.GetData()));
    CTickPacket* ten = list.Find(10, false);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(Bytes(*ten), Bytes(a) + "b");
    EXPECT_EQ(ten->GetContributors(), (std::vector<uint32_t>{0x100, 0x200}));

    EXPECT_FALSE(list.Receive(0x100, 2, reinterpret_cast<const uint8_t*>("xy")));
    EXPECT_FALSE(list.Receive(0x100, 0, nullptr));
    EXPECT_EQ(list.GetCount(), 1u);
}

}  // namespace
