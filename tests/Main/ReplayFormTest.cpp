// The replay stream's form on disk: events inline in their segments as the
// format describes them, read from bytes laid out here by hand, and replays of
// earlier builds (the keyed form) read as before.
#include "Main/Replay/ReplayEvents.h"
#include "Main/Replay/ReplayFiles.h"
#include "Main/Replay/ReplayForm.h"
#include "Main/Replay/ReplayStream.h"
#include "Main/Replay/ReplaySystem.h"
#include "Main/ReplayFileReader.h"
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/interfaces/EventValue.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ECore::CECoreEventInteger;
using ECore::EReplayForm;

constexpr uint32_t CommandId = 0x12345;
constexpr uint32_t ValueIntClass = 0xFE5B4097;  // EGL::CEventValueInt

// Little-endian bytes of an object stream, written by hand.
class CBytes {
public:
    CBytes& U8(uint8_t value) {
        m_bytes.push_back(static_cast<char>(value));
        return *this;
    }
    CBytes& U16(uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    CBytes& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    // A text value: its length with the zero, then the bytes and the zero.
    CBytes& Text(const std::string& text) {
        U32(static_cast<uint32_t>(text.size() + 1));
        m_bytes += text;
        return U8(0);
    }
    // A member table entry without list, sub-table or ID manager.
    CBytes& Member(const std::string& name, uint8_t kind, uint32_t offset, uint32_t size) {
        m_bytes += name;
        return U8(0).U8(kind).U32(offset).U32(size).U8(0).U8(0).U16(0);
    }
    CBytes& Append(const CBytes& other) {
        m_bytes += other.m_bytes;
        return *this;
    }
    const std::string& Str() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A game replay's header: the map identity with its name and type only (a reader takes members by name).
CBytes Header(const std::string& mapName, int32_t mapType) {
    CBytes bytes;
    bytes.U16(0xFFFF).U16(0).U32(0);
    bytes.Member("MapName", 2, 0, 4).Member("MapType", 2, 4, 4).U16(0xFFFF);
    bytes.U16(0).Text(mapName).U32(static_cast<uint32_t>(mapType));
    return bytes.U16(0xFDFF);
}

// One event segment in the inline form: the root {"Event": pointer} with the
// event of class `classId` {"EventType", "Value"} inline where its pointer is.
CBytes InlineEvent(uint32_t classId, uint32_t eventId, int32_t value) {
    CBytes bytes;
    bytes.U16(0xFFFF).U16(0).U32(0).Member("Event", 6, 0, 4).U16(0xFFFF);
    bytes.U16(0);
    bytes.U16(0xFFFF).U16(1).U32(classId).Member("EventType", 2, 4, 4).Member("Value", 2, 8, 4).U16(0xFFFF);
    bytes.U16(1).U32(eventId).U32(static_cast<uint32_t>(value)).U16(0xFDFF);
    return bytes.U16(0xFDFF);
}

CBytes Marker(int32_t turn) {
    return InlineEvent(CECoreEventInteger::ClassId, CECoreEventInteger::TurnMarkerId, turn);
}

CBytes Command(int32_t value) {
    return InlineEvent(ValueIntClass, CommandId, value);
}

// Keeps (turn, value, sender) of every int event the playback posts.
class CSink : public QN::IPostEvent {
public:
    struct Row {
        int turn, value, sender;
        bool operator==(const Row&) const = default;
    };
    void PostEvent(const QN::CEvent& event) override {
        ASSERT_EQ(event.GetClassIdentifier(), EGL::CEventValueInt::ClassId);
        received.push_back({turn, static_cast<const EGL::CEventValueInt&>(event).GetValue(), event.GetSender()});
    }
    int turn = 0;
    std::vector<Row> received;
};

// Loads the file into a fresh manager and plays `turns` turns; the turn a row
// carries is the logic turn that follows its BeginTurn.
std::vector<CSink::Row> Play(const std::string& file, int turns, GK3VTools::CMapDataHeader& header) {
    ECore::CReplayMgr player;
    CSink sink;
    player.CreateHandler(&sink, &header, nullptr, 0);
    EXPECT_TRUE(player.LoadReplay(file.c_str(), &header)) << file;
    player.StartPlayback();
    for (int turn = 0; turn < turns; ++turn) {
        sink.turn = turn;
        player.BeginTurn();
    }
    return sink.received;
}

// Bytes laid out from the format's description play back as the turns they name.
TEST(ReplayForm, HandMadeInlineReplayPlaysItsEventsAtTheirTurns) {
    CBytes bytes = Header("Greenvale", 3);
    bytes.Append(Marker(0)).Append(Command(11));
    bytes.Append(Marker(4)).Append(Command(12)).Append(Command(13));
    bytes.Append(Marker(9))
        .Append(InlineEvent(CECoreEventInteger::ClassId, CECoreEventInteger::SenderMarkerId, 5))
        .Append(Command(14));
    QNTest::TempDir folder;
    const std::string file = folder.WriteFile("hand.rpl", bytes.Str()).string();

    GK3VTools::CMapDataHeader header;
    const std::vector<CSink::Row> expected = {{0, 11, 0}, {4, 12, 0}, {4, 13, 0}, {9, 14, 5}};
    EXPECT_EQ(Play(file, 12, header), expected);
    EXPECT_EQ(header.GetMap().mapName, "Greenvale");
    EXPECT_EQ(header.GetMap().mapType, 3);
}

// The writer lays each event out as described: the bytes it writes are the hand-made ones.
TEST(ReplayForm, WriterPutsEachEventInlineInItsSegment) {
    QN::TReleasePtr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(0, ECore::ReferenceModeOf(EReplayForm::Inline)));
    QN::CMemoryStream stream;
    ECore::CReplayWriter writer(&stream, serializer.get());
    writer.Write(CECoreEventInteger(CECoreEventInteger::TurnMarkerId, 2));
    writer.Write(EGL::CEventValueInt(CommandId, 77));
    const std::string written(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    EXPECT_EQ(written, CBytes().Append(Marker(2)).Append(Command(77)).Str());
}

// A replay of an earlier build (keyed form, tests/data/replays/KeyedForm.rpl:
// Greenvale, value 1 from player 2 before turn 0, values 2 and 3 at turn 5, a
// checksum 1234 at turn 10) plays back as it did.
TEST(ReplayForm, ReplayOfAnEarlierBuildPlaysBack) {
    const std::string file = (QNTest::TestDataDir() / "replays" / "KeyedForm.rpl").string();
    GK3VTools::CMapDataHeader header;
    const std::vector<CSink::Row> expected = {{0, 1, 2}, {5, 2, 0}, {5, 3, 0}, {10, 1234, 0}};
    EXPECT_EQ(Play(file, 12, header), expected);
    EXPECT_EQ(header.GetMap().mapName, "Greenvale");
}

struct FormCase {
    const char* name;
    EReplayForm form;
    const char* mapName;
};

class ReplayFormRoundTrip : public testing::TestWithParam<FormCase> {};

// Either form is found from the file alone, also where the header begins like
// the other form's (an empty map name is the text length 1, as a keyed root's key).
TEST_P(ReplayFormRoundTrip, EitherFormIsFoundAndPlaysBack) {
    QNTest::CReplayContents contents;
    contents.map.mapName = GetParam().mapName;
    contents.map.mapType = 2;
    contents.objects.push_back(std::make_unique<CECoreEventInteger>(CECoreEventInteger::TurnMarkerId, 1));
    auto command = std::make_unique<EGL::CEventValueInt>(CommandId, 40);
    command->SetSender(3);
    contents.objects.push_back(std::move(command));
    contents.objects.push_back(std::make_unique<CECoreEventInteger>(CECoreEventInteger::TurnMarkerId, 6));
    contents.objects.push_back(std::make_unique<EGL::CEventValueInt>(CommandId, 41));
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    QNTest::WriteReplayFile(file, contents, GetParam().form);

    QN::CMemoryStream stream;
    const std::string bytes = QNTest::ReadFile(file);
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SetPosition(0);
    GK3VTools::CMapDataHeader read;
    EXPECT_EQ(ECore::ReadHeaderInEitherForm(stream, read), GetParam().form);
    EXPECT_EQ(ECore::PeekSegmentForm(stream), GetParam().form);

    GK3VTools::CMapDataHeader header;
    const std::vector<CSink::Row> expected = {{1, 40, 3}, {6, 41, 0}};
    EXPECT_EQ(Play(file, 8, header), expected);
    EXPECT_EQ(header.GetMap().mapName, GetParam().mapName);
    EXPECT_EQ(header.GetMap().mapType, 2);
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplayFormRoundTrip,
                         testing::Values(FormCase{"Inline", EReplayForm::Inline, "Greenvale"},
                                         FormCase{"Keyed", EReplayForm::Keyed, "Greenvale"},
                                         FormCase{"InlineEmptyName", EReplayForm::Inline, ""},
                                         FormCase{"KeyedEmptyName", EReplayForm::Keyed, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A header that reads in neither form refuses the replay; nothing was taken into the header.
TEST(ReplayForm, HeaderOfNeitherFormIsRefused) {
    QN::CMemoryStream stream;
    const std::string bytes = CBytes().U16(0xFFFF).U16(0).U32(0).Member("MapName", 2, 0, 4).Str();
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SetPosition(0);
    GK3VTools::CMapDataHeader header;
    header.SetMap(GK3VTools::CMapData{"Before", 1, "", ""});
    EXPECT_EQ(ECore::ReadHeaderInEitherForm(stream, header), std::nullopt);
    EXPECT_EQ(header.GetMap().mapName, "Before");
    EXPECT_EQ(stream.GetPosition(), 0u);
}

}  // namespace
