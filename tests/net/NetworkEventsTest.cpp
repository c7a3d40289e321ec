/*
 * Checks the byte form of the network's events: what CEventWriter puts into a stream, and what
 * CEventReader makes of it again. Packet writes events one after another into a string, ReadPacket
 * turns such a string back into objects, and RoundTrip joins the two for a single event. On top of
 * these the tests compare with stored golden files, cut and lengthen packets, and offer classes
 * the filter does not admit. A reader that meets something it refuses stops there and keeps the
 * events it has already read, a rule several tests rely on. The rest covers default objects from
 * the class factory and the GUID type.
 */
#include "NetSampleEvents.h"

#include "core/ClassFactory.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "net/BoundedText.h"
#include "net/EventReader.h"
#include "net/NetworkConfigurationData.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

using namespace ENetworkX;

// Built with an explicit length, since the stream contains zero bytes that would end a plain C
// string.
std::string Bytes(const QN::CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

// All events go through the same writer into one stream, in the order given. The result holds
// event records only, without the header of a tick packet.
std::string Packet(std::initializer_list<const QN::CEvent*> events) {
    CEventWriter writer;
    QN::CMemoryStream stream;
    for (const QN::CEvent* event : events)
        EXPECT_TRUE(writer.Append(stream, *event));
    return Bytes(stream);
}

bool ReadPacket(const std::string& bytes, std::vector<std::unique_ptr<QN::CEvent>>& events,
                const CEventClassFilter& filter = CEventClassFilter()) {
    CEventReader reader(filter);
    return reader.ReadAll(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), events);
}

// Returns null if nothing was read, so a caller should check the result before using it, unless
// the event is known to be readable.
std::unique_ptr<QN::CEvent> RoundTrip(const QN::CEvent& event) {
    std::vector<std::unique_ptr<QN::CEvent>> events;
    EXPECT_TRUE(ReadPacket(Packet({&event}), events));
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? nullptr : std::move(events.front());
}

class EventRoundTrip : public ::testing::TestWithParam<int> {};

// Written, read and written again, every class gives the same bytes as its golden file.
TEST_P(EventRoundTrip, KeepsIdsSenderAndPayloadAndMatchesItsGoldenBytes) {
    // The name and event below are references into this vector, so it must live until the end of
    // the test.
    std::vector<NetTest::SampleEvent> samples = NetTest::SampleEvents();
    const auto& [name, event] = samples.at(GetParam());
    // The sender is set apart from the sender's player id, and both are compared below. A value
    // other than the default shows that it really travels.
    event->SetSender(3);
    const std::string bytes = Packet({event.get()});
    std::unique_ptr<QN::CEvent> read = RoundTrip(*event);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetClassIdentifier(), event->GetClassIdentifier());
    EXPECT_EQ(read->GetEventType(), event->GetEventType());
    EXPECT_EQ(read->GetSender(), 3);
    const auto& base = static_cast<const CEventBase&>(*event);
    const auto& readBase = static_cast<const CEventBase&>(*read);
    EXPECT_EQ(readBase.GetSenderNetworkAddress(), base.GetSenderNetworkAddress());
    EXPECT_EQ(readBase.GetSenderPlayerID(), base.GetSenderPlayerID());
    // Writing the read event again also covers the fields that are not compared one by one: one
    // lost in reading would change the bytes.
    EXPECT_EQ(Packet({read.get()}), bytes) << name;

    const std::filesystem::path golden = QNTest::TestDataDir() / "net" / (name + ".bin");
    // With this variable set, the file is written before it is compared, so such a run records the
    // layout instead of testing it. The temporary stream closes at the end of its statement, which
    // puts the bytes in the file before ReadFile opens it.
    if (std::getenv("QN_WRITE_NET_GOLDENS")) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << bytes;
    }
    EXPECT_EQ(QNTest::ReadFile(golden), bytes) << "layout of " << name << " changed";
}

// The end of Range is not included, so the indices are 0 to 10. A further sample is tested only
// after the 11 is raised, and a shorter list makes at() throw.
INSTANTIATE_TEST_SUITE_P(EveryClass, EventRoundTrip, ::testing::Range(0, 11), [](const auto& info) {
    return NetTest::SampleEvents().at(info.param).first;
});

TEST(NetworkEvents, PayloadsSurviveTheTripIncludingEmbeddedGUIDsAndEmptyTexts) {
    // The samples are taken by position, and the casts below depend on it: 2 is the game
    // information, 3 the user information and 6 the marker. Reordering SampleEvents would make
    // these casts wrong.
    std::vector<NetTest::SampleEvent> samples = NetTest::SampleEvents();
    auto user = RoundTrip(*samples[3].second);
    auto& readUser = static_cast<CEventUserInformation&>(*user);
    EXPECT_EQ(readUser.GetUserName(), "Brenna");
    EXPECT_EQ(readUser.GetVexlinkUserName(), "");
    EXPECT_TRUE(readUser.GetUserGUID().Equals(NetTest::SampleGUID(1)));
    EXPECT_EQ(readUser.GetApplicationVersionID(), 0x12345678);
    EXPECT_EQ(readUser.GetStaticDataChecksum(), -5);
    EXPECT_EQ(readUser.GetInternetConnection(), 2);

    auto marker = RoundTrip(*samples[6].second);
    auto& readMarker = static_cast<CEventSendMarker&>(*marker);
    EXPECT_EQ(readMarker.GetMarkerType(), 1);
    // Both coordinates can be represented exactly as floats, so comparing them for equality is
    // sound.
    EXPECT_EQ(readMarker.GetWorldX(), 1250.5f);
    EXPECT_EQ(readMarker.GetWorldY(), -3.25f);

    auto info = RoundTrip(*samples[2].second);
    auto& readInfo = static_cast<CEventGameInformation&>(*info);
    EXPECT_EQ(readInfo.GetMapName(), "greenvale");
    EXPECT_EQ(readInfo.GetPeaceTime(), 10);
    EXPECT_STREQ(readInfo.GetVexlinkAccountNameOfPlayer(2), "brenna_v");
    EXPECT_TRUE(readInfo.GetPlayerEntry(2)->playerWillNotReconnect);
    EXPECT_EQ(readInfo.GetPlayerColor(3), 3);  // untouched entries keep their reset values
    // The lookup finds slot 2 through the GUID stored inside its entry, so the embedded object
    // must have been read into the right entry.
    EXPECT_EQ(readInfo.GetPlayerIDOfGUID(NetTest::SampleGUID(1), true), 2);

    CEventSendMessage empty(EventId::ChatToAll, 5, 1, "");
    auto readEmpty = RoundTrip(empty);
    EXPECT_EQ(static_cast<CEventSendMessage&>(*readEmpty).GetMessage(), "");
}

TEST(NetworkEvents, TheFactoryMakesEveryClassWithDefaultValues) {
    struct Row {
        uint32_t classId;
        const char* name;
    };
    const Row rows[] = {
        {CGUID::ClassId, "ENetworkX::CGUID"},
        {CEventBase::ClassId, "ENetworkX::CEventBase"},
        {CEvent3Integers::ClassId, "ENetworkX::CEvent3Integers"},
        {CEventGameInformation::ClassId, "ENetworkX::CEventGameInformation"},
        {CEventUserInformation::ClassId, "ENetworkX::CEventUserInformation"},
        {CEventUserConnectVexlinkAccount::ClassId, "ENetworkX::CEventUserConnectVexlinkAccount"},
        {CEventSendMessage::ClassId, "ENetworkX::CEventSendMessage"},
        {CEventSendMarker::ClassId, "ENetworkX::CEventSendMarker"},
        {CEventUserChecksum::ClassId, "ENetworkX::CEventUserChecksum"},
        {CEventUserLeave::ClassId, "ENetworkX::CEventUserLeave"},
        {CEventUserReJoinGame::ClassId, "ENetworkX::CEventUserReJoinGame"},
        {CEventKickUser::ClassId, "ENetworkX::CEventKickUser"},
        {CNetworkConfigurationData::ClassId, "ENetworkX::CNetworkConfigurationData"},
    };
    QN::IClassFactory* factory = QN::GetClassFactory();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(factory->GetClassName(row.classId), row.name);
        // The factory returns a plain pointer that the caller owns.
        std::unique_ptr<QN::IObject> object(factory->CreateObject(row.classId));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassIdentifier(), row.classId);
        EXPECT_EQ(object->CastToIdentifier(row.classId), nullptr);
        // CGUID and the configuration are not events, so the cast to CEventBase and the round trip
        // hold only for the other rows.
        if (row.classId != CGUID::ClassId && row.classId != CNetworkConfigurationData::ClassId) {
            const auto& event = static_cast<const CEventBase&>(*object);
            EXPECT_EQ(event.GetEventType(), 0u);
            EXPECT_EQ(event.GetSenderNetworkAddress(), 0u);
            EXPECT_EQ(event.GetSenderPlayerID(), 0);
            // Default events travel too: empty texts and zero GUIDs.
            auto read = RoundTrip(event);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(Packet({read.get()}), Packet({&event}));
        }
    }
}

// A class of the tests that counts its objects: an event outside the network's family.
int g_madeForeignEvents = 0;

class CForeignEvent : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x7E57BEEF;
    // The counter shows whether an object was made at all, which the list of events alone could
    // not tell: an event made and thrown away would leave no trace there.
    CForeignEvent() : QN::CEvent(0x40007) { ++g_madeForeignEvents; }
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable() {
        static const QN::CFieldInfo table[] = {
            QN::CFieldInfo::BaseClass(sizeof(QN::CEvent), QN::CEvent::GetFieldTable()).Stored(0, 8),
            QN::CFieldInfo::End(),
        };
        return table;
    }
};

// Registered so that the factory knows the class. The refusal below is then due to the filter and
// not to an unknown class id.
QN_REGISTER_CLASS(CForeignEvent);

TEST(EventReader, AClassOutsideTheFilterEndsThePacketBeforeItIsMade) {
    CEventSendMessage chat(EventId::ChatToAll, 1, 1, "first");
    CForeignEvent foreign;
    CEventKickUser kick(EventId::Kick, 1, 0);
    const std::string bytes = Packet({&chat, &foreign, &kick});

    // Reset only now, because the local object foreign has already been counted. From here on,
    // only the reader could raise it.
    g_madeForeignEvents = 0;
    std::vector<std::unique_ptr<QN::CEvent>> events;
    EXPECT_FALSE(ReadPacket(bytes, events));
    EXPECT_EQ(g_madeForeignEvents, 0);
    // The kick event after the refused record would be admitted by itself, but the reader does not
    // skip ahead to it.
    ASSERT_EQ(events.size(), 1u);  // what came before the refused record stays
    EXPECT_EQ(static_cast<CEventSendMessage&>(*events[0]).GetMessage(), "first");

    // A filter that admits the class reads the whole packet.
    CEventClassFilter wider;
    wider.Add(CForeignEvent::ClassId);
    events.clear();
    EXPECT_TRUE(ReadPacket(bytes, events, wider));
    EXPECT_EQ(events.size(), 3u);
}

// The bytes of a packet whose one text ("@@@@...", `length` bytes) claims `claimed` bytes
// and holds them all.
std::string WithLongerText(const std::string& bytes, size_t length, uint32_t claimed) {
    // Finds the text by its stored length followed by its characters. That length is one more than
    // the text: three characters are stored as 4. With claimed at 5, the word becomes 5 and one
    // more character is inserted behind it. The value claimed must not be below the stored length,
    // as the difference is unsigned.
    const std::string marker(length, '@');
    uint32_t stored = static_cast<uint32_t>(length + 1);
    const std::string lengthWord(reinterpret_cast<const char*>(&stored), 4);
    const size_t at = bytes.find(lengthWord + marker);
    EXPECT_NE(at, std::string::npos);
    std::string changed = bytes;
    std::memcpy(&changed[at], &claimed, 4);
    changed.insert(at + 4, std::string(claimed - stored, '@'));
    return changed;
}

// One text field of one event. The function make fills only that field, so a run of the test
// character occurs once in the packet and WithLongerText cannot hit another text.
struct BoundRow {
    const char* name;
    size_t maxLength;
    std::function<std::unique_ptr<QN::CEvent>(const char*)> make;
};

class TextBounds : public ::testing::TestWithParam<BoundRow> {};

TEST_P(TextBounds, ATextAtItsBoundReadsAndOneByteMoreIsRefused) {
    const BoundRow& row = GetParam();
    const std::string text(row.maxLength, '@');
    std::unique_ptr<QN::CEvent> event = row.make(text.c_str());
    const std::string bytes = Packet({event.get()});
    std::vector<std::unique_ptr<QN::CEvent>> events;
    EXPECT_TRUE(ReadPacket(bytes, events));
    EXPECT_EQ(events.size(), 1u);

    events.clear();
    // One for the extra character and one for the byte that the stored length counts beyond the
    // text. Since the added bytes are really present, running out of data cannot be the reason for
    // the refusal.
    const uint32_t oneMore = static_cast<uint32_t>(row.maxLength + 2);
    EXPECT_FALSE(ReadPacket(WithLongerText(bytes, row.maxLength, oneMore), events));
    EXPECT_TRUE(events.empty());
    events.clear();
    // The same with a length of 1048576, far above the bound. Neither attempt may leave an event
    // behind.
    EXPECT_FALSE(ReadPacket(WithLongerText(bytes, row.maxLength, 1u << 20), events));
    EXPECT_TRUE(events.empty());

    // A sender's longer text is cut to the bound.
    const std::string longer(row.maxLength + 50, '@');
    // Reading refuses a text that is too long, but sending one shortens it: 50 characters over the
    // bound give exactly the bytes of the text at its bound.
    EXPECT_EQ(Packet({row.make(longer.c_str()).get()}), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBoundedText, TextBounds,
    ::testing::Values(
        BoundRow{"UserName", MaxNameLength,
                 [](const char* text) {
                     auto event = std::make_unique<CEventUserInformation>(EventId::UserInformation, 1, 0);
                     event->SetUserName(text);
                     return std::unique_ptr<QN::CEvent>(std::move(event));
                 }},
        BoundRow{"AccountName", MaxNameLength,
                 [](const char* text) {
                     auto event = std::make_unique<CEventUserConnectVexlinkAccount>(EventId::AccountLink, 1, 0);
                     event->SetVexlinkAccountName(text);
                     return std::unique_ptr<QN::CEvent>(std::move(event));
                 }},
        BoundRow{"Chat", MaxMessageLength,
                 [](const char* text) {
                     return std::unique_ptr<QN::CEvent>(std::make_unique<CEventSendMessage>(EventId::ChatToAll, 1, 0, text));
                 }},
        BoundRow{"KickReason", MaxMessageLength,
                 [](const char* text) {
                     auto event = std::make_unique<CEventKickUser>(EventId::Kick, 1, 0);
                     event->SetKickReason(text);
                     return std::unique_ptr<QN::CEvent>(std::move(event));
                 }},
        BoundRow{"MapName", MaxMapTextLength,
                 [](const char* text) {
                     auto event = std::make_unique<CEventGameInformation>(EventId::StartGame, 1, 0);
                     event->SetMapName(text);
                     return std::unique_ptr<QN::CEvent>(std::move(event));
                 }},
        BoundRow{"MapGUID", MaxMapTextLength,
                 [](const char* text) {
                     auto event = std::make_unique<CEventGameInformation>(EventId::StartGame, 1, 0);
                     event->SetMapGUID(text);
                     return std::unique_ptr<QN::CEvent>(std::move(event));
                 }},
        BoundRow{"PlayerName", MaxNameLength,
                 [](const char* text) {
                     auto event = std::make_unique<CEventGameInformation>(EventId::StartGame, 1, 0);
                     event->GetPlayerEntry(4)->SetUserName(text);
                     return std::unique_ptr<QN::CEvent>(std::move(event));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventReader, EveryCutOfAPacketReadsOnlyWholeEvents) {
    std::vector<NetTest::SampleEvent> samples = NetTest::SampleEvents();
    const std::string bytes = Packet({samples[2].second.get(), samples[5].second.get()});
    const std::string first = Packet({samples[2].second.get()});
    // Tries every length short of the whole packet. Reading succeeds only at 0, an empty packet,
    // and at the exact end of the first event. One byte past that end gives false, but the first
    // event stays in the list.
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<std::unique_ptr<QN::CEvent>> events;
        const bool read = ReadPacket(bytes.substr(0, size), events);
        EXPECT_EQ(read, size == 0 || size == first.size()) << size;
        EXPECT_EQ(events.size(), size < first.size() ? 0u : 1u) << size;
    }
}

struct GuidRow {
    const char* name;
    CGUID guid;
    bool valid;
};

class GuidValidity : public ::testing::TestWithParam<GuidRow> {};

// A single zero among the four values is enough to make a GUID invalid, so the rows put the zero
// in each place in turn. A new GUID is invalid as well.
TEST_P(GuidValidity, OnlyFourNonZeroValuesAreValid) {
    EXPECT_EQ(GetParam().guid.IsValid(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Values, GuidValidity,
                         ::testing::Values(GuidRow{"AllSet", CGUID(1, 2, 3, 4), true},
                                           GuidRow{"New", CGUID(), false},
                                           GuidRow{"FirstZero", CGUID(0, 2, 3, 4), false},
                                           GuidRow{"SecondZero", CGUID(1, 0, 3, 4), false},
                                           GuidRow{"ThirdZero", CGUID(1, 2, 0, 4), false},
                                           GuidRow{"FourthZero", CGUID(1, 2, 3, 0), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GUID, CreateEqualsClearAndTextForm) {
    CGUID first;
    CGUID second;
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    EXPECT_FALSE(first.Equals(second));  // 128 random bits
    CGUID copy = first;
    EXPECT_TRUE(copy.Equals(first));
    // A cleared GUID equals a newly constructed one, so both stand for the same empty value.
    copy.Clear();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_TRUE(copy.Equals(CGUID()));
    // The lowest byte of each value, joined by "-".
    EXPECT_EQ(CGUID(0x12345641, 0x42, 0xFFFFFF43, 0x7744).ToText(), "A-B-C-D");
}

}  // namespace
