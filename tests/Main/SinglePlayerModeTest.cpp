/*
 * Drives a single player mode against fake services and checks which calls it makes, in which
 * order and at which moment of a fake clock. The fakes write their calls to the one list behind
 * Calls(); a test starts a mode, moves the clock, runs one Update per pass and compares the list.
 * The list is shared by the whole program, so it has to be cleared between steps, and destroying a
 * mode adds to it as well. A turn is 100 ms of game time and the clock starts at 100.0 s, so a
 * pass at 100.05 only draws, while one at 100.1001 has a turn due.
 */
#include "GameModeFakes.h"

#include "Main/GameModes/GameModeEvents.h"
#include "Main/GameModes/GameModeProvider.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace GameModeTest;

// Time in seconds for the modes that are given FakeSeconds. It stands still until a test assigns
// it, so repeated passes at one value see no real time go by.
double g_now = 0.0;
double FakeSeconds() {
    return g_now;
}

// The fixture owns the fake world and the start options. A mode held by a test body dies before
// these members do, so its teardown can still call the fakes.
class SinglePlayerMode : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests of failing starts and of checksum mismatches run into errors on purpose; their
        // reports are kept quiet.
        QN::SetErrorReportsSuppressed(true);
        Calls().clear();
        g_now = 100.0;
    }

    // A mode started on the test map at the current fake time.
    std::unique_ptr<Framework::CSinglePlayerMode> StartMode(bool withCallbacks = true, bool withReplays = true) {
        auto mode = std::make_unique<Framework::CSinglePlayerMode>(withCallbacks ? &world.callbacks : nullptr,
                                                                   world.Services(withReplays),
                                                                   CFakeGameLogic::Factory(), &FakeSeconds);
        // An ASSERT macro needs a function returning void, so a failed start is only noted here
        // and the mode is returned all the same.
        EXPECT_TRUE(mode->Start(StartRecord()));
        // The calls of the start are dropped, so that a test sees only what happens after it.
        Calls().clear();
        return mode;
    }

    // The calls of one pass at `seconds`.
    CallLog Pass(Framework::CSinglePlayerMode& mode, double seconds) {
        g_now = seconds;
        Calls().clear();
        mode.Update();
        // Returned by value: the caller's log stays as it is when a later pass clears the shared
        // list, while Calls() itself still holds the latest pass.
        return Calls();
    }

    // Compares the whole entry, arguments included: "logic.checksum 0" does not match
    // "logic.checksum 10". Tests that want a prefix use rfind(prefix, 0) == 0 instead.
    static bool Contains(const CallLog& log, const std::string& call) {
        return std::find(log.begin(), log.end(), call) != log.end();
    }

    // A missing call gives log.size(), which sorts after the calls that are there. An order check
    // therefore says something about a later call only once that call is known to be in the log.
    static size_t IndexOf(const CallLog& log, const std::string& call) {
        return static_cast<size_t>(std::find(log.begin(), log.end(), call) - log.begin());
    }

    // The start record of the test map.
    Framework::CGameStartRecord StartRecord(const char* replay = nullptr) {
        options.startMap.mapName = "TestMap";
        Framework::CGameStartRecord record;
        record.replayName = replay;
        // The record points at the fixture's options and does not own them. Folder and map name
        // are joined by the mode, giving "Maps\\Test\\TestMap" in the expected calls.
        record.options = &options;
        record.mapFolder = "Maps\\Test";
        return record;
    }

    CFakeWorld world;
    Framework::CStartOptions options;
};

// The whole list is compared, so an added, missing or moved step fails the test. The local script
// is loaded before the logic exists, whereas the user script and the default values come after the
// map is loaded and the game gui is set up. "script.globals" is in the list because the fake
// services count as a development machine.
TEST_F(SinglePlayerMode, StartRunsItsStepsInOrder) {
    Framework::CSinglePlayerMode mode(&world.callbacks, world.Services(), CFakeGameLogic::Factory(), &FakeSeconds);
    ASSERT_TRUE(mode.Start(StartRecord("Old.rpl")));
    const CallLog expected = {
        "gui.load Data\\Menu\\Projects\\Ingame.xml",
        "script.create",
        "network.gamestate",
        "callbacks.tables",
        "script.run Data\\Script\\XGlobalScript.lua",
        "script.run Data\\Script\\XLocalScript.lua",
        "script.call GameCallback_LocalScriptLoadedFirstTime",
        "logic.create",
        "script.folders",
        "script.mapfolder Maps\\Test TestMap",
        "display.reset",
        "logic.load Maps\\Test\\TestMap",
        "cutscene.load Maps\\Test\\TestMap",
        "callbacks.started",
        "gamegui.init",
        "replay.handler Replays\\Replay_test.rpl 0",
        "callbacks.replay Old.rpl",
        "script.globals",
        "script.run User\\Script\\UserScript.lua",
        "script.call GameCallback_LocalSetDefaultValues",
        "script.call GameCallback_UserSetDefaultValues",
        "script.call GameCallback_OnGameStart",
        "logic.exploration",
    };
    EXPECT_EQ(Calls(), expected);
    // The game gui keeps the address of the mode's own sink, so the sink has to live until the
    // game gui is shut down.
    EXPECT_EQ(world.gameGui.m_sink, &mode.GetCommandSink());
    EXPECT_EQ(mode.GetClock().GetSpeed(), 1.0);
}

// m_loadSucceeds belongs to the logic object, which exists only once the mode has called the
// factory. The flag is therefore cleared inside the create function, before the mode can load its
// map.
GGL::IGLGameLogic* CreateLogicWithoutMap(const GGL::SGameLogicInitData& init) {
    GGL::IGLGameLogic* logic = CFakeGameLogic::Create(init);
    static_cast<CFakeGameLogic*>(logic)->m_loadSucceeds = false;
    return logic;
}

TEST_F(SinglePlayerMode, StartFailsWithoutItsGuiProjectOrMap) {
    // Round 0 lets the gui project fail with a working logic; round 1 loads the gui and lets the
    // map fail.
    for (int failing = 0; failing < 2; ++failing) {
        world.guiEngine.m_loadSucceeds = failing != 0;
        const GGL::CGameLogicFactory factory =
            failing == 0 ? CFakeGameLogic::Factory()
                         : GGL::CGameLogicFactory{&CreateLogicWithoutMap, &CFakeGameLogic::GetEngine};
        Framework::CSinglePlayerMode mode(&world.callbacks, world.Services(), factory, &FakeSeconds);
        EXPECT_FALSE(mode.Start(StartRecord())) << failing;
        mode.Update();  // a failed mode may still be updated: it does nothing
    }
}

// 50 ms after the start no turn is due, so the pass is a frame. The camera and the listener are
// updated ahead of the sound, both guis are drawn between camera.begin and camera.end, and the
// present comes last.
TEST_F(SinglePlayerMode, DrawnFrameKeepsItsOrder) {
    auto mode = StartMode();
    const CallLog expected = {
        "callbacks.guireplay", "cutscene.update", "camera.update", "display.update 0", "gamegui.update",
        "display.listener",    "sound.listener 1 20", "sound.update", "display.render", "camera.begin",
        "gui.update",          "gui.render",     "gamegui.render", "camera.end",    "display.present",
    };
    EXPECT_EQ(Pass(*mode, 100.05), expected);
}

TEST_F(SinglePlayerMode, AFrameNoOneSeesUpdatesWhatScriptsAndGuiReadAndDrawsNothing) {
    Framework::CGameModeServices services = world.Services();
    // Changes a copy; the fixture's world keeps its own settings. StartMode takes no services, so
    // the mode is built by hand.
    services.framesSeen = false;
    Framework::CSinglePlayerMode mode(&world.callbacks, services, CFakeGameLogic::Factory(), &FakeSeconds);
    ASSERT_TRUE(mode.Start(StartRecord()));
    const CallLog expected = {
        "callbacks.guireplay", "cutscene.update", "camera.update",       "display.update 0", "gamegui.update",
        "display.listener",    "sound.listener 1 20", "sound.update", "gui.update",
    };
    EXPECT_EQ(Pass(mode, 100.05), expected);
    EXPECT_FALSE(world.display.m_seen);
    // A screenshot takes the whole frame.
    mode.SetScreenshotMode(2);
    // Still before the first turn at 100.1, so this pass is a frame too. The picture is taken
    // after the present.
    const CallLog shot = Pass(mode, 100.06);
    EXPECT_TRUE(Contains(shot, "display.render"));
    EXPECT_LT(IndexOf(shot, "display.present"), IndexOf(shot, "camera.screenshot K3V00000.bmp"));
    EXPECT_TRUE(world.display.m_seen);
}

TEST_F(SinglePlayerMode, DuePassRunsTheTurnWithoutDrawing) {
    auto mode = StartMode();
    // The checksum describes the state before turn 0, so it comes ahead of the turn. 100.1001 lies
    // just past the 100 ms mark, so rounding of the seconds cannot leave the turn short of due.
    const CallLog expected = {"logic.checksum 0", "replay.turn", "logic.turn 0"};
    EXPECT_EQ(Pass(*mode, 100.1001), expected);
    // The next pass draws.
    EXPECT_TRUE(Contains(Pass(*mode, 100.1002), "display.present"));
}

TEST_F(SinglePlayerMode, AtMostFiveTurnsRunBetweenDrawnFrames) {
    auto mode = StartMode();
    // Ten seconds behind: the backlog is not worked off, five turns run, then a frame.
    std::string pattern;
    // All passes share one real time. Five run a turn without drawing, the sixth draws, the
    // seventh runs the held turn and the last three only draw.
    for (int pass = 0; pass < 10; ++pass) {
        const CallLog log = Pass(*mode, 110.0);
        if (std::any_of(log.begin(), log.end(), [](const std::string& c) { return c.rfind("logic.turn", 0) == 0; }))
            pattern += 'T';
        if (Contains(log, "display.present"))
            pattern += 'F';
    }
    // After the frame the held sixth turn runs; then the game time waits for the real time.
    EXPECT_EQ(pattern, "TTTTTFTFFF");
    // Six turns of 100 ms. The other 94 turns of the ten seconds are given up, not caught up
    // later.
    EXPECT_DOUBLE_EQ(mode->GetClock().GetGameTime(), 600.0);
}

// The gui engine is optional: the start succeeds with a null one, and the game gui is still
// updated and drawn.
TEST_F(SinglePlayerMode, GameGuiDrawsWithoutAGuiEngine) {
    Framework::CGameModeServices services = world.Services();
    services.guiEngine = nullptr;
    Framework::CSinglePlayerMode mode(&world.callbacks, services, CFakeGameLogic::Factory(), &FakeSeconds);
    ASSERT_TRUE(mode.Start(StartRecord()));
    const CallLog log = Pass(mode, 100.05);
    EXPECT_TRUE(Contains(log, "gamegui.update"));
    EXPECT_TRUE(Contains(log, "gamegui.render"));
}

TEST_F(SinglePlayerMode, ScriptGlobalsAreListedOnlyOnADevelopmentMachine) {
    for (bool development : {true, false}) {
        Framework::CGameModeServices services = world.Services();
        services.developmentMachine = development;
        Framework::CSinglePlayerMode mode(&world.callbacks, services, CFakeGameLogic::Factory(), &FakeSeconds);
        // The mode of the previous round logged its teardown when it was destroyed; clearing keeps
        // the check to this start.
        Calls().clear();
        ASSERT_TRUE(mode.Start(StartRecord()));
        EXPECT_EQ(Contains(Calls(), "script.globals"), development);
    }
}

// While a cutscene runs the mode does not place the listener, but the sound is still updated.
// Hiding the gui drops only the two render calls; its update goes on.
TEST_F(SinglePlayerMode, CutsceneKeepsTheListenerAndHiddenGuiIsNotDrawn) {
    auto mode = StartMode();
    world.cutscenes.m_running = true;
    mode->SetHideGui(true);
    const CallLog log = Pass(*mode, 100.05);
    EXPECT_FALSE(Contains(log, "sound.listener 1 20"));
    EXPECT_TRUE(Contains(log, "sound.update"));
    EXPECT_TRUE(Contains(log, "gui.update"));
    EXPECT_FALSE(Contains(log, "gui.render"));
    EXPECT_FALSE(Contains(log, "gamegui.render"));
}

TEST_F(SinglePlayerMode, ChecksumOnTurnZeroAndEveryTenthTurn) {
    auto mode = StartMode();
    // A fixed step of one turn length makes each pass run one turn although the fake time stays at
    // 100.0. The 25 passes run turns 0 to 24, so checksums fall on 0, 10 and 20.
    mode->GetClock().SetFixedUpdateStep(100.0);
    std::vector<std::string> checksums;
    for (int pass = 0; pass < 25; ++pass) {
        for (const std::string& call : Pass(*mode, 100.0))
            if (call.rfind("logic.checksum", 0) == 0)
                checksums.push_back(call);
    }
    EXPECT_EQ(CFakeGameLogic::s_current->m_turn, 25);
    EXPECT_EQ(checksums, (std::vector<std::string>{"logic.checksum 0", "logic.checksum 10", "logic.checksum 20"}));
    // Recorded by the replay, skipped by the checksum calculator.
    EXPECT_EQ(std::count(world.replays.m_recorded.begin(), world.replays.m_recorded.end(), Framework::EventIdCheckSum), 3);
    // The checksum events end in the chain: they are recorded but not handed to the logic as
    // commands.
    EXPECT_TRUE(CFakeGameLogic::s_current->m_received.empty());
    EXPECT_EQ(mode->GetCheckSumCalculator().GetSkipCount(), 0);
    EXPECT_EQ(mode->GetCheckSumCalculator().GetMismatchCount(), 0);
}

TEST_F(SinglePlayerMode, NoChecksumIsTakenWhileAReplayPlaysBack) {
    auto mode = StartMode();
    world.replays.m_playingBack = true;
    EXPECT_FALSE(Contains(Pass(*mode, 100.1001), "logic.checksum 0"));
}

// Checksums posted into the chain are compared with the logic's current one. 0x1000 agrees and the
// next two do not, giving two mismatches, and none of the three goes on to the logic.
TEST_F(SinglePlayerMode, RecordedChecksumMismatchIsCounted) {
    auto mode = StartMode();
    QNTest::TempDir dir;
    const auto logPath = dir.Path() / "desync.log";
    QN::InitLog(logPath.string().c_str(), 0);
    QN::IPostEvent& chain = mode->GetClock();
    chain.PostEvent(EGL::CEventValueInt(Framework::EventIdCheckSum, 0x1000));
    EXPECT_EQ(mode->GetCheckSumCalculator().GetMismatchCount(), 0);
    chain.PostEvent(EGL::CEventValueInt(Framework::EventIdCheckSum, 0x2000));
    chain.PostEvent(EGL::CEventValueInt(Framework::EventIdCheckSum, 0x3000));
    // Closed before reading, so that the file holds the lines written so far.
    QN::CloseLogFile();
    EXPECT_EQ(mode->GetCheckSumCalculator().GetMismatchCount(), 2);
    EXPECT_TRUE(CFakeGameLogic::s_current->m_received.empty());
    // Reported once as a debug error, logged every time.
    const std::string log = QNTest::ReadFile(logPath);
    const auto count = [&log](const std::string& text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Checksum in replay is not same as current logic checksum!Async!"), 1) << log;
    EXPECT_EQ(count("*** REPLAY DESYNC ***"), 2) << log;
}

// Commands posted between passes are held until a turn is due. The pass at 100.06 leaves them
// waiting; the one at 100.1001 hands them over in posting order and then runs turn 0.
TEST_F(SinglePlayerMode, CommandsArriveInOrderJustBeforeTheirTurn) {
    auto mode = StartMode();
    Pass(*mode, 100.03);
    for (uint32_t id : {0x70001u, 0x70002u, 0x70003u})
        mode->GetCommandSink().PostEvent(EGL::CEventValueInt(id, static_cast<int>(id)));
    EXPECT_TRUE(CFakeGameLogic::s_current->m_received.empty());
    // Not due yet: the commands wait.
    Pass(*mode, 100.06);
    EXPECT_TRUE(CFakeGameLogic::s_current->m_received.empty());
    const CallLog log = Pass(*mode, 100.1001);
    const size_t turn = IndexOf(log, "logic.turn 0");
    // Makes sure the turn is in the log; otherwise its index would be log.size() and the last
    // comparison could pass without it.
    ASSERT_LT(turn, log.size());
    // The fake logs event ids in decimal, so 0x70001 is looked up as "logic.event 458753".
    const size_t first = IndexOf(log, "logic.event " + std::to_string(0x70001));
    const size_t second = IndexOf(log, "logic.event " + std::to_string(0x70002));
    const size_t third = IndexOf(log, "logic.event " + std::to_string(0x70003));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, turn);
    // Delivered once.
    Pass(*mode, 100.2001);
    // The second turn adds nothing, so the queue was emptied by the first.
    EXPECT_EQ(CFakeGameLogic::s_current->m_received.size(), 3u);
}

TEST_F(SinglePlayerMode, ACommandKeepsTheSenderTheGuiStampedAndAnUnstampedOneGoesForTheLocalPlayer) {
    auto mode = StartMode();
    EGL::CEventValueInt stamped(0x70001, 1);
    stamped.SetSender(3);
    mode->GetCommandSink().PostEvent(stamped);
    mode->GetCommandSink().PostEvent(EGL::CEventValueInt(0x70002, 2));
    Pass(*mode, 100.1001);
    EXPECT_EQ(CFakeGameLogic::s_current->m_received, (std::vector<uint32_t>{0x70001, 0x70002}));
    // Sender 3 is kept; the event without a sender gets 1, the local player of the fake world.
    EXPECT_EQ(CFakeGameLogic::s_current->m_senders, (std::vector<int32_t>{3, 1}));
}

// Speed and escape events act at once, without a pass, while an ordinary command posted at speed 0
// is thrown away instead of kept for later. The callback reports the posted value, here -2, but
// the clock holds its speed at 0.
TEST_F(SinglePlayerMode, PausedGameDropsCommandsButNotSpeedOrEscape) {
    auto mode = StartMode();
    QN::IPostEvent& sink = mode->GetCommandSink();
    Calls().clear();
    sink.PostEvent(Framework::CEventGameSpeed(0.0));
    EXPECT_EQ(mode->GetClock().GetSpeed(), 0.0);
    sink.PostEvent(EGL::CEventValueInt(0x70001, 1));
    sink.PostEvent(QN::CEvent(Framework::EventIdEscape));
    sink.PostEvent(Framework::CEventGameSpeed(-2.0));
    EXPECT_EQ(Calls(), (CallLog{"script.call GameCallback_GameSpeedChanged 0", "script.call GameCallback_Escape",
                                "script.call GameCallback_GameSpeedChanged -2"}));
    EXPECT_EQ(mode->GetClock().GetSpeed(), 0.0);
    for (double t : {100.5, 101.0, 102.0})
        Pass(*mode, t);
    EXPECT_EQ(CFakeGameLogic::s_current->m_turn, 0);
    sink.PostEvent(Framework::CEventGameSpeed(1.0));
    // 200 ms after the last paused pass, one pass runs one turn, and the two seconds of the pause
    // are not made up.
    Pass(*mode, 102.2);
    EXPECT_EQ(CFakeGameLogic::s_current->m_turn, 1);
    EXPECT_TRUE(CFakeGameLogic::s_current->m_received.empty());  // the paused command was dropped
}

// With a fixed step a due turn no longer costs the frame. Each pass writes two characters, turn
// and frame: at 50 ms a turn falls on every second pass, giving ".F" and then "TF".
TEST_F(SinglePlayerMode, FixedStepDrawsEveryPass) {
    struct Case {
        double stepMs;  // 1000 / "-TICKRATE:"
        const char* pattern;
    };
    const Case cases[] = {{50.0, ".FTF.FTF.FTF"}, {100.0, "TFTFTFTFTFTF"}, {200.0, "TFTFTFTFTFTF"}};
    for (const Case& c : cases) {
        auto mode = StartMode();
        mode->SetFixedStep(c.stepMs);
        std::string pattern;
        for (int pass = 0; pass < 6; ++pass) {
            const CallLog log = Pass(*mode, 100.0 + pass);  // the real clock does not count
            // T means at least one turn, so 200 ms passes give the same pattern as 100 ms ones.
            pattern += std::any_of(log.begin(), log.end(),
                                   [](const std::string& call) { return call.rfind("logic.turn", 0) == 0; })
                           ? 'T'
                           : '.';
            pattern += Contains(log, "display.present") ? 'F' : '-';
        }
        EXPECT_EQ(pattern, c.pattern) << c.stepMs;
    }
}

TEST_F(SinglePlayerMode, ScreenshotModes) {
    struct Case {
        int32_t mode;
        double speed;
        int expected;
        int32_t modeAfter;
    };
    // Six passes of 50 ms make three turns at speed 1. Mode 1 takes three pictures in that time
    // and none while paused, mode 2 takes one each pass even when paused, and -1 takes a single
    // picture and falls back to 0.
    const Case cases[] = {{0, 1.0, 0, 0}, {1, 1.0, 3, 1}, {1, 0.0, 0, 1}, {2, 0.0, 6, 2}, {-1, 1.0, 1, 0}};
    for (const Case& c : cases) {
        auto mode = StartMode();
        mode->GetClock().SetFixedUpdateStep(50.0);
        mode->GetCommandSink().PostEvent(Framework::CEventGameSpeed(c.speed));
        mode->SetScreenshotMode(c.mode);
        int shots = 0;
        for (int pass = 0; pass < 6; ++pass)
            for (const std::string& call : Pass(*mode, 100.0))
                shots += call.rfind("camera.screenshot", 0) == 0;
        EXPECT_EQ(shots, c.expected) << c.mode << " " << c.speed;
        EXPECT_EQ(mode->GetScreenshotMode(), c.modeAfter) << c.mode;
    }
}

TEST_F(SinglePlayerMode, ScreenshotsAreNumberedInTheirFolder) {
    QNTest::TempDir temp;
    // The folder does not exist yet; the last check shows that taking pictures created it.
    const std::string folder = (temp.Path() / "Screenshots").string();
    Framework::CGameModeServices services = world.Services();
    services.screenshotFolder = folder;
    Framework::CSinglePlayerMode mode(&world.callbacks, services, CFakeGameLogic::Factory(), &FakeSeconds);
    ASSERT_TRUE(mode.Start(StartRecord()));
    mode.SetScreenshotMode(2);
    CallLog shots;
    // Both passes lie before the first turn, so each draws and takes one picture, and the number
    // goes up from 00000 to 00001.
    for (double t : {100.01, 100.02})
        for (const std::string& call : Pass(mode, t))
            if (call.rfind("camera.screenshot", 0) == 0)
                shots.push_back(call);
    EXPECT_EQ(shots, (CallLog{"camera.screenshot " + folder + "\\K3V00000.bmp",
                              "camera.screenshot " + folder + "\\K3V00001.bmp"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(SinglePlayerMode, DebugOverlayDrawsFourLines) {
    auto mode = StartMode();
    mode->SetShowDebugStatistics(true);
    CallLog lines;
    for (const std::string& call : Pass(*mode, 100.01))
        if (call.rfind("gui.text", 0) == 0)
            lines.push_back(call.substr(0, call.find(' ', 9)));
    EXPECT_EQ(lines, (CallLog{"gui.text 12,66", "gui.text 12,86", "gui.text 12,106", "gui.text 12,126"}));
    // Calls() still holds the pass above, with the full texts.
    EXPECT_TRUE(Contains(Calls(), "gui.text 12,126 Local GC count: 12, local GC treshold: 34"));
    EXPECT_TRUE(Contains(Calls(), "gui.text 12,86 EnM: 1%"));
}

TEST_F(SinglePlayerMode, WithoutCallbacksCommandsGoStraightToTheLogic) {
    auto mode = StartMode(false, false);
    mode->GetCommandSink().PostEvent(EGL::CEventValueInt(0x70005, 5));
    mode->GetCommandSink().PostEvent(QN::CEvent(Framework::EventIdEscape));
    const CallLog log = Pass(*mode, 100.1001);
    EXPECT_TRUE(Contains(log, "logic.checksum 0"));  // taken, but there is no chain to record it
    // Escape was posted second but arrives first: it does not wait for a turn, while 0x70005 is
    // held until turn 0.
    EXPECT_EQ(CFakeGameLogic::s_current->m_received,
              (std::vector<uint32_t>{Framework::EventIdEscape, 0x70005u}));
}

// The game gui goes first, while the logic and the sink it posts to still exist; the script state
// closes only after the logic is gone and the callbacks have been told.
TEST_F(SinglePlayerMode, EndingTheGameTearsDownInOrder) {
    auto mode = StartMode();
    mode.reset();
    const CallLog expected = {"gamegui.shutdown",       "logic.destroy", "callbacks.ended",
                              "network.gamestate null", "script.close",  "camera.reset"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(SinglePlayerMode, CommandSinkOutlivesTheGameGuiShutdown) {
    auto mode = StartMode();
    // A command posted from within the shutdown must still find a living sink. That camera.reset
    // is the last call shows the teardown ran through to its end.
    world.gameGui.m_postOnShutdown = true;
    mode.reset();
    EXPECT_EQ(Calls().front(), "gamegui.shutdown");
    EXPECT_EQ(Calls().back(), "camera.reset");
}

// PostEvent on the mode is the road for input. It reaches the game gui and the script input at
// once and is not queued as a command.
TEST_F(SinglePlayerMode, InputEventsReachTheGameGuiThenTheKeyBindings) {
    auto mode = StartMode();
    mode->PostEvent(QN::CEvent(0x1001));
    EXPECT_EQ(Calls(), (CallLog{"gamegui.input", "scriptinput.input"}));
}

}  // namespace

namespace {

using namespace GameModeTest;

// Setting the speed it already has still tells the script, but moves neither game time nor speed.
// The fixture can be used here because the unnamed namespaces of one source file are the same
// namespace.
TEST_F(SinglePlayerMode, SpeedEventWithTheCurrentValueStillCallsBack) {
    auto mode = StartMode();
    Pass(*mode, 100.05);
    const double gameTime = mode->GetClock().GetGameTime();
    Calls().clear();
    mode->GetCommandSink().PostEvent(Framework::CEventGameSpeed(1.0));
    EXPECT_EQ(Calls(), CallLog{"script.call GameCallback_GameSpeedChanged 1"});
    EXPECT_EQ(mode->GetClock().GetGameTime(), gameTime);
    EXPECT_EQ(mode->GetClock().GetSpeed(), 1.0);
}

// Modes are made between InitEnvironment and DestroyEnvironment, and IsEnvironmentUp follows these
// two calls. Null is accepted for the last two arguments of InitEnvironment.
TEST(GameModeProvider, MakesBothModes) {
    CFakeWorld world;
    Framework::CGameModeProvider provider(world.Services(), CFakeGameLogic::Factory());
    EXPECT_FALSE(provider.IsEnvironmentUp());
    EXPECT_TRUE(provider.InitEnvironment(Framework::CEngineStartRecord(), nullptr, nullptr));
    EXPECT_TRUE(provider.IsEnvironmentUp());
    EXPECT_TRUE(provider.CreateSinglePlayerMode(world.callbacks));
    EXPECT_TRUE(provider.CreateMultiPlayerMode(world.callbacks));
    provider.DestroyEnvironment();
    EXPECT_FALSE(provider.IsEnvironmentUp());
}

}  // namespace

namespace {

// The script table "Game" reaches the clock and the escape handler through
// the mode's command sink, not its input road.
TEST_F(SinglePlayerMode, CommandsOfTheFrameworkReachTheChain) {
    auto mode = StartMode();
    // Used through the interface, so that the test covers the calls the framework itself has.
    // PostCommand takes effect without a pass: the speed is 2 right after it.
    Framework::IGameMode& asGameMode = *mode;
    Calls().clear();
    asGameMode.PostCommand(Framework::CEventGameSpeed(2.0));
    EXPECT_EQ(mode->GetClock().GetSpeed(), 2.0);
    EXPECT_EQ(asGameMode.GetSpeed(), 2.0);
    asGameMode.PostCommand(QN::CEvent(Framework::EventIdEscape));
    EXPECT_EQ(Calls(), (CallLog{"script.call GameCallback_GameSpeedChanged 2", "script.call GameCallback_Escape"}));
    asGameMode.SetShowGui(false);
    EXPECT_FALSE(asGameMode.GetShowGui());
    asGameMode.SetShowDebugStatistics(true);
    EXPECT_TRUE(asGameMode.GetShowDebugStatistics());
}

}  // namespace
