/*
 * Records short event scripts through a replay manager into temporary files, plays them back
 * through a second manager and compares what the sinks received or what the file holds. A
 * recording handler passes posted events on to a live sink, and BeginTurn moves the turn that the
 * next event is filed under. A player needs a handler with a sink, LoadReplay and StartPlayback
 * before BeginTurn delivers anything. Further tests cover names, paths and pruning of replay
 * files, and the replay of mouse input, which runs on a clock the test sets by hand and is moved
 * by Tick.
 */
#include "Main/Replay/GUIReplaySystem.h"
#include "Main/Replay/ReplayEvents.h"
#include "Main/Replay/ReplayFiles.h"
#include "Main/Replay/ReplayHandler.h"
#include "Main/Replay/ReplaySystem.h"
#include "core/BinarySerializer.h"
#include "core/FileStream.h"
#include "core/InputEvent.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ECore::CECoreEventInteger;

// Keeps (turn, value) of every int event it receives; the turn is set by the test.
class CSink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        // An event of another class still leaves an entry, with value -1, so received counts all
        // events. A mouse event lands in both lists. The class is compared before each static_cast
        // because the cast itself checks nothing.
        int value = -1;
        if (event.GetClassIdentifier() == EGL::CEventValueInt::ClassId)
            value = static_cast<const EGL::CEventValueInt&>(event).GetValue();
        if (event.GetClassIdentifier() == QN::CMouseEvent::ClassId) {
            const auto& mouse = static_cast<const QN::CMouseEvent&>(event);
            mice.emplace_back(mouse.GetX(), mouse.GetY());
        }
        received.emplace_back(turn, value);
    }
    // Stays 0 unless the test sets it, which is why tests that only call BeginTurn expect pairs
    // such as (0, 1).
    int turn = 0;
    std::vector<std::pair<int, int>> received;
    std::vector<std::pair<int, int>> mice;
};

constexpr uint32_t CommandId = 0x12345;

// Records a game: at each turn t (before BeginTurn raises it), the events of `script` whose turn is t.
void Record(ECore::CReplayMgr& manager, GK3VTools::CMapDataHeader& header, const std::string& file,
            const std::vector<std::pair<int, int>>& script, int turns, CSink& live) {
    // Events must be posted to the returned handler, not to the live sink, or they would not be
    // recorded. The last argument is the turn at which the handler starts.
    QN::IPostEvent* handler = manager.CreateHandler(&live, &header, file.c_str(), 0);
    for (int turn = 0; turn < turns; ++turn) {
        live.turn = turn;
        // The whole script is scanned at each turn, so events of one turn keep their script order.
        // An entry whose turn is not below `turns` is never posted, and a script must be sorted by
        // turn if live.received is to equal it.
        for (const auto& [at, value] : script) {
            if (at == turn)
                handler->PostEvent(EGL::CEventValueInt(CommandId, value));
        }
        manager.BeginTurn();
    }
}

// Plays the replay back: the turn a sink sees is the logic turn that follows the BeginTurn.
std::vector<std::pair<int, int>> Play(const std::string& file, int turns, ECore::CReplayMgr& player) {
    GK3VTools::CMapDataHeader header;
    CSink sink;
    // No file name is given for the player's own recording; tests that need it write it out with
    // SaveReplay. The handler is made before the replay is loaded, so playback starts from turn 0.
    player.CreateHandler(&sink, &header, nullptr, 0);
    EXPECT_TRUE(player.LoadReplay(file.c_str(), &header));
    player.StartPlayback();
    for (int turn = 0; turn < turns; ++turn) {
        // Must be set before BeginTurn, because the sink is called from within it. An event
        // recorded at turn 3, after three BeginTurn calls, arrives in the fourth call, when this
        // is 3 again.
        sink.turn = turn;
        player.BeginTurn();
    }
    return sink.received;
}

// Every object of a stream after its header: markers as (-1, turn), events as (id, value).
std::vector<std::pair<int, int>> Objects(const std::string& file) {
    QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(0, 2));
    QN::CMemoryStream stream;
    QN::CFileStream in;
    in.Open(file.c_str(), QN::OpenMode::ReadExisting);
    stream.AppendFromStream(in, in.GetSize());
    // The header is read from the stream's position, so that goes back to the start after the
    // append.
    stream.SetPosition(0);
    GK3VTools::CMapDataHeader header;
    // The header has to be read first: the reader takes the objects from where the header ends.
    EXPECT_TRUE(header.ReadHeader(&stream, serializer.get()));
    ECore::CReplayReader reader(&stream, serializer.get());
    std::vector<std::pair<int, int>> objects;
    // Everything lies before turn INT_MAX.
    while (std::unique_ptr<QN::CEvent> event = reader.ReadUpTo(INT_MAX)) {
        // Markers are sorted out first because the other branch casts without a check. This helper
        // therefore suits only streams whose other objects are int events.
        if (const CECoreEventInteger* marker = ECore::AsTurnMarker(*event))
            objects.emplace_back(-1, marker->GetValue());
        else
            objects.emplace_back(static_cast<int>(event->GetEventType()),
                                 static_cast<const EGL::CEventValueInt&>(*event).GetValue());
    }
    return objects;
}

// The name becomes the suffix of the test name, where googletest takes only letters, digits and
// underscores, and it must differ from case to case.
struct ReplayCase {
    const char* name;
    // Sorted by turn and with turns from 0 to 19, since the test records 20 turns and compares
    // both sinks with this list as it stands.
    std::vector<std::pair<int, int>> script;  // (turn posted, value)
};

class ReplayRoundTrip : public ::testing::TestWithParam<ReplayCase> {};

// Each event is played back just before the logic turn that followed it when
// recorded; events before the first turn (behind marker 0) too.
TEST_P(ReplayRoundTrip, EventsReplayAtTheirTurn) {
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    ECore::CReplayMgr recorder;
    GK3VTools::CMapData map;
    map.mapName = "Greenvale";
    GK3VTools::CMapDataHeader header(map);
    CSink live;
    Record(recorder, header, file, GetParam().script, 20, live);
    // Recording does not hold events back: the live sink has them at the turn they were posted.
    EXPECT_EQ(live.received, GetParam().script);

    ECore::CReplayMgr player;
    // Five turns more than were recorded, so an event that came late or a second time would show
    // up as a difference. The recorder is still alive here, so the file must be readable before
    // its recording is torn down.
    EXPECT_EQ(Play(file, 25, player), GetParam().script);
}

// Two events at turn 0 check that their order is kept, 19 is the last of the 20 recorded turns,
// and the empty script gives a replay that must load without holding any event.
INSTANTIATE_TEST_SUITE_P(Replay, ReplayRoundTrip,
                         ::testing::Values(ReplayCase{"BeforeFirstTurn", {{0, 1}, {0, 2}, {3, 3}}},
                                           ReplayCase{"Gaps", {{1, 1}, {4, 2}, {10, 3}, {10, 4}}},
                                           ReplayCase{"LastTurn", {{19, 7}}},
                                           ReplayCase{"Nothing", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A player command comes back with the player who sent it, so playback checks the sender as the live game.
TEST(ReplayStream, CommandsKeepTheirSender) {
    class CPlayers : public QN::IPostEvent {
    public:
        void PostEvent(const QN::CEvent& event) override {
            // A failed ASSERT leaves only this function, before the cast; the test goes on and
            // then also fails on the shorter list of players.
            ASSERT_EQ(event.GetClassIdentifier(), EGL::CNetEventPlayerID::ClassId);
            players.push_back(static_cast<const EGL::CNetEventPlayerID&>(event).playerId);
        }
        std::vector<int32_t> players;
    };
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    {
        // The inner scope destroys the recorder before the player opens the same file.
        ECore::CReplayMgr recorder;
        GK3VTools::CMapDataHeader header;
        CPlayers live;
        QN::IPostEvent* handler = recorder.CreateHandler(&live, &header, file.c_str(), 0);
        // Player 3 is recorded at turn 0 and player 7 at turn 1, so the three BeginTurn calls of
        // the playback cover both.
        for (int32_t player : {3, 7}) {
            EGL::CNetEventPlayerID command(0x10002);
            command.playerId = player;
            handler->PostEvent(command);
            recorder.BeginTurn();
        }
    }
    ECore::CReplayMgr player;
    GK3VTools::CMapDataHeader header;
    CPlayers played;
    player.CreateHandler(&played, &header, nullptr, 0);
    ASSERT_TRUE(player.LoadReplay(file.c_str(), &header));
    player.StartPlayback();
    for (int turn = 0; turn < 3; ++turn)
        player.BeginTurn();
    EXPECT_EQ(played.players, (std::vector<int32_t>{3, 7}));
}

// The sender travels beside the event (a sender marker in front of it) and
// comes back with it; an event without one plays back with sender 0.
TEST(ReplayStream, TheRecordedSenderComesBackWithItsEvent) {
    class CSenders : public QN::IPostEvent {
    public:
        void PostEvent(const QN::CEvent& event) override { senders.push_back(event.GetSender()); }
        std::vector<int32_t> senders;
    };
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    {
        ECore::CReplayMgr recorder;
        GK3VTools::CMapDataHeader header;
        CSenders live;
        QN::IPostEvent* handler = recorder.CreateHandler(&live, &header, file.c_str(), 0);
        // Sender 0 stands between 3 and 8 to show that a sender does not stick to later events
        // that have none. Each command is posted twice, so the second of a pair must keep the
        // sender as well.
        for (int32_t sender : {3, 0, 8}) {
            EGL::CNetEventPlayerID command(0x11005);
            command.playerId = sender;
            command.SetSender(sender);
            handler->PostEvent(command);
            handler->PostEvent(command);
            recorder.BeginTurn();
        }
    }
    ECore::CReplayMgr player;
    GK3VTools::CMapDataHeader header;
    CSenders played;
    player.CreateHandler(&played, &header, nullptr, 0);
    ASSERT_TRUE(player.LoadReplay(file.c_str(), &header));
    player.StartPlayback();
    for (int turn = 0; turn < 4; ++turn)
        player.BeginTurn();
    EXPECT_EQ(played.senders, (std::vector<int32_t>{3, 3, 0, 0, 8, 8}));
}

// Turns without events have no marker; a marker posted from outside only moves the turn.
TEST(ReplayStream, WritesMarkersOnlyInFrontOfEvents) {
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    ECore::CReplayMgr recorder;
    GK3VTools::CMapDataHeader header;
    CSink live;
    QN::IPostEvent* handler = recorder.CreateHandler(&live, &header, file.c_str(), 0);
    handler->PostEvent(EGL::CEventValueInt(CommandId, 1));
    // These ten turns leave nothing in the file. Without the marker posted next, the second event
    // would be filed under turn 10; with it, it is filed under 42.
    for (int turn = 0; turn < 10; ++turn)
        recorder.BeginTurn();
    handler->PostEvent(CECoreEventInteger(CECoreEventInteger::TurnMarkerId, 42));
    handler->PostEvent(EGL::CEventValueInt(CommandId, 2));
    const std::vector<std::pair<int, int>> expected = {
        {-1, 0}, {static_cast<int>(CommandId), 1}, {-1, 42}, {static_cast<int>(CommandId), 2}};
    EXPECT_EQ(Objects(file), expected);
}

// After the last event the playback ends and the recording goes on with live events.
TEST(ReplayStream, PlaybackEndsAndRecordingGoesOn) {
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    {
        ECore::CReplayMgr recorder;
        GK3VTools::CMapDataHeader header;
        CSink live;
        Record(recorder, header, file, {{2, 5}}, 5, live);
    }
    ECore::CReplayMgr player;
    GK3VTools::CMapDataHeader header;
    CSink sink;
    QN::IPostEvent* handler = player.CreateHandler(&sink, &header, nullptr, 0);
    ASSERT_TRUE(player.LoadReplay(file.c_str(), &header));
    player.StartPlayback();
    EXPECT_TRUE(player.IsPlayingBack());
    // The event of turn 2 is delivered in the third call. After the fourth the player stands at
    // turn 4, so the live event posted below gets marker 4.
    for (int turn = 0; turn < 4; ++turn)
        player.BeginTurn();
    EXPECT_FALSE(player.IsPlayingBack());
    handler->PostEvent(EGL::CEventValueInt(CommandId, 6));
    const std::string copy = (folder.Path() / "copy.rpl").string();
    // The player records what it plays as well as what is posted live, so the copy holds the old
    // event and the new one.
    player.SaveReplay(copy.c_str());
    const std::vector<std::pair<int, int>> expected = {
        {-1, 2}, {static_cast<int>(CommandId), 5}, {-1, 4}, {static_cast<int>(CommandId), 6}};
    EXPECT_EQ(Objects(copy), expected);
}

// A start record (what a multiplayer game started with) is recorded before
// the first turn but reaches no sink, live or played back; a loaded replay
// answers it without moving playback, and the playback's recording keeps it.
TEST(ReplayStream, AStartRecordIsRecordedAndFoundButNeverPlayed) {
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    constexpr int Session = 77;
    {
        ECore::CReplayMgr recorder;
        GK3VTools::CMapDataHeader header;
        CSink live;
        QN::IPostEvent* handler = recorder.CreateHandler(&live, &header, file.c_str(), 0);
        handler->PostEvent(EGL::CEventValueInt(ECore::StartRecordId, Session));
        handler->PostEvent(EGL::CEventValueInt(CommandId, 1));
        for (int turn = 0; turn < 3; ++turn)
            recorder.BeginTurn();
        EXPECT_EQ(live.received, (std::vector<std::pair<int, int>>{{0, 1}}));
    }
    ECore::CReplayMgr player;
    GK3VTools::CMapDataHeader header;
    CSink sink;
    player.CreateHandler(&sink, &header, nullptr, 0);
    ASSERT_TRUE(player.LoadReplay(file.c_str(), &header));
    // Asked for before StartPlayback. The caller owns the returned event, and the null check has
    // to come before the class check, as a replay without a start record gives null.
    const std::unique_ptr<QN::CEvent> start = player.GetReplayHandler().FindStartRecord();
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->GetClassIdentifier(), EGL::CEventValueInt::ClassId);
    EXPECT_EQ(static_cast<const EGL::CEventValueInt&>(*start).GetValue(), Session);
    player.StartPlayback();
    for (int turn = 0; turn < 3; ++turn)
        player.BeginTurn();
    EXPECT_EQ(sink.received, (std::vector<std::pair<int, int>>{{0, 1}}));
    const std::string copy = (folder.Path() / "copy.rpl").string();
    player.SaveReplay(copy.c_str());
    // Equal object lists show both that the search skipped nothing for the playback and that the
    // start record went into the new recording.
    EXPECT_EQ(Objects(copy), Objects(file));
    // Object 0 is the marker of turn 0, which stands in front of the first recorded event, so the
    // start record is object 1.
    EXPECT_EQ(Objects(file).at(1), (std::pair<int, int>(static_cast<int>(ECore::StartRecordId), Session)));

    // A replay without one.
    const std::string plain = (folder.Path() / "plain.rpl").string();
    {
        ECore::CReplayMgr recorder;
        CSink live;
        Record(recorder, header, plain, {{0, 1}, {2, 2}}, 4, live);
    }
    // The same player loads a second replay, so a start record left over from the first one would
    // be found here.
    ASSERT_TRUE(player.LoadReplay(plain.c_str(), &header));
    EXPECT_EQ(player.GetReplayHandler().FindStartRecord(), nullptr);
}

// A handler made at a saved turn while a replay is loaded takes the replay's
// history up to that turn and plays the rest.
TEST(ReplayStream, HandlerAtSavedTurnCopiesHistoryAndPlaysTheRest) {
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    {
        ECore::CReplayMgr recorder;
        GK3VTools::CMapDataHeader header;
        CSink live;
        Record(recorder, header, file, {{0, 1}, {3, 2}, {6, 3}, {8, 4}}, 10, live);
    }
    ECore::CReplayMgr player;
    GK3VTools::CMapDataHeader header;
    ASSERT_TRUE(player.LoadReplay(file.c_str(), &header));
    player.StartPlayback();
    CSink sink;
    // The order matters: with the replay already loaded and playing, a handler starting at turn 6
    // takes over the events of turns 0 and 3 without sending them to the sink. The event of turn 6
    // itself is not history yet; the first BeginTurn plays it.
    player.CreateHandler(&sink, &header, nullptr, 6);
    for (int turn = 6; turn < 10; ++turn) {
        sink.turn = turn;
        player.BeginTurn();
    }
    EXPECT_EQ(sink.received, (std::vector<std::pair<int, int>>{{6, 3}, {8, 4}}));
    const std::string copy = (folder.Path() / "copy.rpl").string();
    player.SaveReplay(copy.c_str());
    // The copied history and the events played afterwards together give the full recording again.
    EXPECT_EQ(Objects(copy), Objects(file));
}

// A damaged or cut replay plays what can be read and then ends, with a log
// line that names the file.
TEST(ReplayStream, TruncatedReplayEndsPlayback) {
    QNTest::TempDir folder;
    const std::string file = (folder.Path() / "game.rpl").string();
    {
        ECore::CReplayMgr recorder;
        GK3VTools::CMapDataHeader header;
        CSink live;
        Record(recorder, header, file, {{1, 1}, {2, 2}, {3, 3}}, 5, live);
    }
    const std::string bytes = QNTest::ReadFile(file);
    // The cuts hit the last object, the middle of the file and its first bytes. Only a cut that
    // leaves the header readable gets as far as the playback checks.
    for (size_t cut : {bytes.size() - 3, bytes.size() / 2, size_t{5}}) {
        const std::string damaged = (folder.Path() / "cut.rpl").string();
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before LoadReplay opens the file.
        std::ofstream(damaged, std::ios::binary) << bytes.substr(0, cut);
        ECore::CReplayMgr player;
        GK3VTools::CMapDataHeader header;
        CSink sink;
        player.CreateHandler(&sink, &header, nullptr, 0);
        const std::string logPath = (folder.Path() / "cut.log").string();
        // The log is opened before the load so that it catches lines from loading and playing.
        // Both ways out of the loop body close it, and it is closed before its text is read.
        QN::InitLog(logPath.c_str(), 0);
        if (!player.LoadReplay(damaged.c_str(), &header)) {
            QN::CloseLogFile();
            continue;  // the header itself was cut
        }
        player.StartPlayback();
        for (int turn = 0; turn < 6; ++turn)
            player.BeginTurn();
        EXPECT_FALSE(player.IsPlayingBack()) << cut;
        // Even the smallest cut takes part of the last event, so at most two of the three can
        // arrive.
        EXPECT_LT(sink.received.size(), 3u) << cut;
        QN::CloseLogFile();
        const std::string log = QNTest::ReadFile(logPath);
        EXPECT_NE(log.find("Replay \"" + damaged + "\": the object at "), std::string::npos) << cut << log;
        EXPECT_NE(log.find("(stream: " + damaged + ", position "), std::string::npos) << cut << log;
    }
}

TEST(ReplayFiles, NamesCarryTheTimeAndNeverRepeat) {
    QNTest::TempDir folder;
    const std::string base = folder.Path().string();
    const GK3VTools::CReplayTime time{2005, 12, 24, 18, 30, 5};
    const std::string first = GK3VTools::MakeReplayFileName(base, false, time);
    EXPECT_EQ(first, base + "\\Replay_2005-12-24_18-30-05.rpl");
    // No file was created after the first call, so the suffix shows that names already handed out
    // are remembered, not just looked up on disk. The other extension is counted apart and gets no
    // suffix for the same time.
    EXPECT_EQ(GK3VTools::MakeReplayFileName(base, false, time), base + "\\Replay_2005-12-24_18-30-05_2.rpl");
    EXPECT_EQ(GK3VTools::MakeReplayFileName(base, true, time), base + "\\Replay_2005-12-24_18-30-05.grp");
    // A file lying there is not overwritten either.
    std::ofstream(folder.Path() / "Replay_2006-01-02_03-04-05.rpl") << "x";
    EXPECT_EQ(GK3VTools::MakeReplayFileName(base, false, {2006, 1, 2, 3, 4, 5}),
              base + "\\Replay_2006-01-02_03-04-05_2.rpl");
}

TEST(ReplayFiles, ResolvesBareNamesInTheReplayFolder) {
    const struct {
        std::string name, expected;
    } rows[] = {
        {"Replay_1.rpl", "R\\Replay_1.rpl"},
        {"C:\\games\\x.rpl", "C:\\games\\x.rpl"},
        {"/tmp/x.rpl", "/tmp/x.rpl"},
        {"\\" + std::string(300, 'a'), ""},
        {std::string(1200, 'b'), "R\\" + std::string(1000, 'b')},
    };
    // A bare name that is too long is cut, here from 1200 to 1000 characters behind the folder,
    // while the overlong name with a leading backslash gives an empty path. The message shows only
    // 20 characters to keep failures readable.
    for (const auto& row : rows)
        EXPECT_EQ(GK3VTools::ResolveReplayPath(row.name, "R"), row.expected) << row.name.substr(0, 20);
}

// Start-up keeps the nine newest of each kind.
TEST(ReplayFiles, PruningKeepsTheNineNewestOfEachKind) {
    QNTest::TempDir folder;
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 12; ++i) {
        for (const char* extension : {".rpl", ".grp"}) {
            const fs::path file = folder.Path() / ("Replay_" + std::to_string(i) + extension);
            std::ofstream(file) << i;
            // Set after the file is closed, as writing would renew the time. File 0 is 100 hours
            // old and file 11 is 89, so 0 to 2 must go. Sorting by name would fail here:
            // "Replay_10" comes before "Replay_2", and file 2 would be kept.
            fs::last_write_time(file, now - std::chrono::hours(100 - i));
        }
    }
    GK3VTools::PruneReplays(folder.Path().string());
    for (int i = 0; i < 12; ++i) {
        for (const char* extension : {".rpl", ".grp"})
            EXPECT_EQ(fs::exists(folder.Path() / ("Replay_" + std::to_string(i) + extension)), i >= 3) << i;
    }
}

class GUIReplayTest : public ::testing::Test {
protected:
    // The GUI replay systems in these tests work on the global replay system, so it has to exist
    // before them. They are locals of the test bodies and are gone before TearDown destroys it.
    void SetUp() override { GK3VTools::CreateReplaySystem(); }
    void TearDown() override { GK3VTools::DestroyReplaySystem(); }

    // Records clicks at 1024 x 768 into a GUI replay; answers its file.
    std::string RecordClicks(int32_t width, int32_t height) {
        // The clock reads m_time, so the recorded times come only from the steps added below, 10.5
        // ms and then 2.5 ms, and not from how fast the test runs.
        GK3VTools::CGUIReplaySystem recorder([this] { return m_time; });
        CSink live;
        recorder.SetInputSink(&live);
        recorder.SetScreenSize(width, height);
        GK3VTools::CMapData map;
        map.mapName = "Greenvale";
        recorder.StartRecording(map, m_folder.Path().string(), "S1");
        m_time += 0.0105;
        recorder.PostEvent(QN::CMouseEvent(1, 0, 1, 100, 200, 0));
        m_time += 0.0025;
        recorder.PostEvent(QN::CMouseEvent(1, 0, 1, 1023, 767, 0));
        EXPECT_EQ(live.mice.size(), 2u);
        return recorder.GetRecordingFile();
    }

    QNTest::TempDir m_folder;
    double m_time = 100.0;
    std::string m_file;
};

// Played at 1280 x 960, positions recorded at 1024 x 768 grow by 1.25.
TEST_F(GUIReplayTest, MousePositionsAreScaledToTheScreen) {
    const std::string file = RecordClicks(1024, 768);
    GK3VTools::CGUIReplaySystem player([this] { return m_time; });
    CSink sink;
    player.SetInputSink(&sink);
    // Set before the replay is read, since the scale is checked right after reading.
    player.SetScreenSize(1280, 960);
    ASSERT_TRUE(player.ReadGUIReplay(file, m_folder.Path().string()));
    EXPECT_EQ(player.GetMapData().mapName, "Greenvale");
    EXPECT_EQ(player.GetSaveGameName(), "S1");
    EXPECT_FLOAT_EQ(player.GetPlayingReplay().xScale, 1.25f);
    EXPECT_FLOAT_EQ(player.GetPlayingReplay().yScale, 1.25f);
    player.StartPlayback(0.0);
    // Playback has its own time base starting at 0, although recording began at 100.0. One tick to
    // 1.0 covers both clicks, the later of which lies 13 ms after the start.
    player.Tick(1.0);
    // Scaled positions are cut, not rounded: 1023 * 1.25 = 1278.75 gives 1278 and 767 * 1.25 =
    // 958.75 gives 958.
    EXPECT_EQ(sink.mice, (std::vector<std::pair<int, int>>{{125, 250}, {1278, 958}}));
    // Live input is dropped while it plays; once played out the state returns to off.
    player.PostEvent(QN::CMouseEvent(1, 0, 1, 5, 5, 0));
    EXPECT_EQ(player.GetState(), GK3VTools::CGUIReplaySystem::Off);
    EXPECT_EQ(sink.mice.size(), 2u);
}

TEST_F(GUIReplayTest, RecordedSizeZeroScalesByOne) {
    const std::string file = RecordClicks(0, 0);
    GK3VTools::CGUIReplaySystem player([this] { return m_time; });
    player.SetScreenSize(1280, 960);
    ASSERT_TRUE(player.ReadGUIReplay(file, m_folder.Path().string()));
    // A recorded size of 0 cannot be divided by, so the factor must be exactly 1 and positions
    // stay as recorded.
    EXPECT_EQ(player.GetPlayingReplay().xScale, 1.0f);
    EXPECT_EQ(player.GetPlayingReplay().yScale, 1.0f);
}

// Input recorded at a time plays back at the tick after it, and the playback
// tells when that is due: just past that tick, not before.
TEST_F(GUIReplayTest, NextInputTimeIsWhenTickPlaysTheNextInput) {
    m_time = 0.0;
    const double stamps[] = {0.0, 0.0004, 0.0503, 0.0503, 2.0987};
    {
        GK3VTools::CGUIReplaySystem recorder([this] { return m_time; });
        CSink live;
        recorder.SetInputSink(&live);
        recorder.StartRecording(GK3VTools::CMapData(), m_folder.Path().string(), "");
        for (size_t n = 0; n < std::size(stamps); ++n) {
            m_time = stamps[n];
            recorder.PostEvent(QN::CMouseEvent(1, 0, 1, static_cast<int32_t>(n), 0, 0));
        }
        m_file = recorder.GetRecordingFile();
    }
    GK3VTools::CGUIReplaySystem player([this] { return m_time; });
    CSink sink;
    player.SetInputSink(&sink);
    ASSERT_TRUE(player.ReadGUIReplay(m_file, m_folder.Path().string()));
    // A negative time means that no input is due, both before playback starts and after the last
    // input has been played.
    EXPECT_LT(player.GetNextInputTime(), 0.0);
    player.StartPlayback(0.0);
    const struct {
        size_t played;
        double at;
    } rows[] = {{2, 0.0015}, {4, 0.0515}, {5, 2.0995}};
    for (const auto& row : rows) {
        const double due = player.GetNextInputTime();
        EXPECT_NEAR(due, row.at, 0.0002) << row.played;
        // One tick before the due time this row's inputs must not all have been played; at the due
        // time itself they must be.
        player.Tick(due - 0.001);
        EXPECT_LT(sink.mice.size(), row.played) << row.played;
        player.Tick(due);
        EXPECT_EQ(sink.mice.size(), row.played) << row.played;
    }
    EXPECT_LT(player.GetNextInputTime(), 0.0);
}

// A tick counts only while the time left strictly exceeds the rate; the rest carries over.
TEST_F(GUIReplayTest, TicksCarryTheRemainder) {
    GK3VTools::CGUIReplaySystem system([this] { return m_time; });
    CSink live;
    system.SetInputSink(&live);
    system.StartRecording(GK3VTools::CMapData(), m_folder.Path().string(), "");
    // Manager 1 is the one whose turn the GUI replay system raises in Tick, so its turn number
    // counts the ticks.
    auto& handler = static_cast<ECore::CReplayMgr*>(ECore::GetReplaySystem()->GetReplayManager(1))->GetReplayHandler();
    const struct {
        double step;
        int32_t turns;
    } rows[] = {{0.0005, 0}, {0.0004, 0}, {0.0002, 1}, {0.0026, 3}, {0.001, 4}};
    // Starts at the clock value at which the recording began, so the first step counts as 0.5 ms
    // and not as 100 seconds.
    double time = m_time;
    for (const auto& row : rows) {
        time += row.step;
        system.Tick(time);
        EXPECT_EQ(handler.GetTurn(), row.turns) << row.step;
    }
}

}  // namespace
