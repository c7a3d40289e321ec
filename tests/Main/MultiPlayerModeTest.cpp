/*
 * Runs the multiplayer game mode in process against a fake world, a loopback network manager and a
 * clock the tests set by hand. A test starts a mode, moves the clock on, runs one Update per pass
 * and compares what the fakes noted: the call log behind Calls(), the manager's queues and ticks,
 * and the current fake logic. The log, the clock and the current logic are global, so the fixture
 * resets the first two before a test and the helpers empty the log before a pass. The last test
 * plays one script through the single-player mode as well and wants the same turns from both.
 */
#include "GameModeFakes.h"
#include "LoopbackNetwork.h"

#include "Main/GameModes/GameModeEvents.h"
#include "Main/GameModes/GameModeProvider.h"
#include "Main/GameModes/MultiPlayerMode.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "core/ErrorReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace GameModeTest;

// In seconds. The modes take the clock as a plain function pointer, which can carry no state, so
// the time is a global and not a member of the fixture.
double g_now = 0.0;
double FakeSeconds() {
    return g_now;
}

class MultiPlayerMode : public ::testing::Test {
protected:
    void SetUp() override {
        QN::SetErrorReportsSuppressed(true);
        Calls().clear();
        g_now = 100.0;
        world.network.m_manager = &network;
    }

    // The log is emptied after Start, so a test sees only what follows. Start is checked with
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    template <class Mode = Framework::CMultiPlayerMode>
    std::unique_ptr<Mode> StartMode() {
        auto mode = std::make_unique<Mode>(&world.callbacks, world.Services(), CFakeGameLogic::Factory(), &FakeSeconds);
        EXPECT_TRUE(mode->Start(StartRecord()));
        Calls().clear();
        return mode;
    }

    // Takes a point in time, not a step: 100.25 is 250 ms after the start at 100.0. The log comes
    // back as a copy, which later passes leave alone; calls logged between passes are lost.
    CallLog Pass(Framework::AGameModeBase& mode, double seconds) {
        g_now = seconds;
        Calls().clear();
        mode.Update();
        return Calls();
    }

    static bool Contains(const CallLog& log, const std::string& call) {
        return std::find(log.begin(), log.end(), call) != log.end();
    }

    Framework::CGameStartRecord StartRecord() {
        options.startMap.mapName = "TestMap";
        Framework::CGameStartRecord record;
        record.replayName = "Old.rpl";  // ignored in multiplayer
        record.options = &options;
        record.mapFolder = "Maps\\Test";
        return record;
    }

    CFakeWorld world;
    CLoopbackNetworkManager network;
    // Start records point at these options, so they must outlive the modes. They do, as the modes
    // are locals of the test bodies.
    Framework::CStartOptions options;
};

TEST_F(MultiPlayerMode, StartRunsItsStepsInOrder) {
    for (bool development : {false, true}) {
        Calls().clear();
        Framework::CGameModeServices services = world.Services();
        services.developmentMachine = development;
        Framework::CMultiPlayerMode mode(&world.callbacks, services, CFakeGameLogic::Factory(), &FakeSeconds);
        ASSERT_TRUE(mode.Start(StartRecord()));
        // Compared as a whole: a step that is missing, added or swapped fails the test.
        CallLog expected = {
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
            "network.sinks",
            "network.started",
        };
        // The user's script runs in multiplayer only on a development machine.
        if (development) {
            expected.push_back("script.globals");
            expected.push_back("script.run User\\Script\\UserScript.lua");
        }
        for (const char* call : {"script.call GameCallback_LocalSetDefaultValues",
                                 "script.call GameCallback_UserSetDefaultValues",
                                 "script.call GameCallback_OnGameStart", "logic.players 1 8"})
            expected.push_back(call);
        EXPECT_EQ(Calls(), expected) << development;
        EXPECT_EQ(world.gameGui.m_sink, &mode.GetCommandSink());
        EXPECT_EQ(network.m_timeManager, &mode.GetClock());
        EXPECT_EQ(network.m_engineLogic, CFakeGameLogic::s_current);
        EXPECT_EQ(mode.GetClock().GetSpeed(), 1.0);
        // A mode that has started refuses to load again.
        EXPECT_FALSE(mode.Load(StartRecord()));
    }
    // The manager delivers into no clock once the game is over.
    EXPECT_EQ(network.m_timeManager, nullptr);
}

TEST_F(MultiPlayerMode, PausedCommandNeverReachesTheNetworkButSpeedAndEscapeReachAllAtOnce) {
    auto mode = StartMode();
    QN::IPostEvent& sink = mode->GetCommandSink();
    sink.PostEvent(EGL::CEventValueInt(0x70001, 1));
    sink.PostEvent(Framework::CEventGameSpeed(0.0));
    // Handled locally at once, through the chain, without a pass.
    EXPECT_EQ(mode->GetClock().GetSpeed(), 0.0);
    // Posted while the speed is 0, so it is dropped and not kept for later: only 0x70001 is
    // queued, and only that one reaches the logic after the speed returns to 1.
    sink.PostEvent(EGL::CEventValueInt(0x70002, 2));
    sink.PostEvent(QN::CEvent(Framework::EventIdEscape));
    EXPECT_TRUE(Contains(Calls(), "script.call GameCallback_Escape"));
    EXPECT_EQ(network.m_queued, std::vector<uint32_t>{0x70001});
    EXPECT_EQ(network.m_sentToAll, (std::vector<uint32_t>{Framework::EventIdGameSpeed, Framework::EventIdEscape}));
    EXPECT_TRUE(network.m_ticks.empty());

    sink.PostEvent(Framework::CEventGameSpeed(1.0));
    for (double t : {100.11, 100.21})
        Pass(*mode, t);
    EXPECT_EQ(CFakeGameLogic::s_current->m_received, std::vector<uint32_t>{0x70001});
}

TEST_F(MultiPlayerMode, QueuedCommandsArriveThroughTheChainBeforeTheirTick) {
    auto mode = StartMode();
    Pass(*mode, 100.03);
    for (uint32_t id : {0x70001u, 0x70002u})
        mode->GetCommandSink().PostEvent(EGL::CEventValueInt(id, static_cast<int>(id)));
    // In doubles 100.1 - 100.0 is slightly less than 0.1; the extra 0.1 ms puts the pass clearly
    // beyond the end of the first 100 ms turn.
    const CallLog log = Pass(*mode, 100.1001);
    const CallLog expectedStart = {"network.tick 1", "logic.event " + std::to_string(0x70001),
                                   "logic.event " + std::to_string(0x70002)};
    const auto tick = std::find(log.begin(), log.end(), "network.tick 1");
    ASSERT_NE(tick, log.end());
    // Both commands must follow the tick directly and in the order they were posted.
    EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), tick));
    EXPECT_LT(tick - log.begin(), std::find(log.begin(), log.end(), "logic.turn 0") - log.begin());
    // The commands passed the replay handler like single-player commands.
    EXPECT_EQ(std::count(world.replays.m_recorded.begin(), world.replays.m_recorded.end(), 0x70001u), 1);
    Pass(*mode, 100.2001);
    EXPECT_EQ(network.m_ticks, (std::vector<int32_t>{1, 2}));
    // Still two: the second tick does not deliver the commands again.
    EXPECT_EQ(CFakeGameLogic::s_current->m_received.size(), 2u);
}

TEST_F(MultiPlayerMode, WithheldTickHoldsTheGameTimeWhileFramesGoOn) {
    auto mode = StartMode();
    Pass(*mode, 100.1001);
    ASSERT_EQ(CFakeGameLogic::s_current->m_turn, 1);
    network.m_allowNextTick = false;
    for (double t : {100.25, 100.5, 101.0, 103.0}) {
        const CallLog log = Pass(*mode, t);
        EXPECT_TRUE(Contains(log, "display.present")) << t;
        EXPECT_FALSE(Contains(log, "logic.turn 1")) << t;
        // Held at the end of the due turn (turn 1, 100 ms each).
        EXPECT_DOUBLE_EQ(mode->GetClock().GetGameTime(), 200.0) << t;
    }
    EXPECT_EQ(network.m_ticks, std::vector<int32_t>{1});
    network.m_allowNextTick = true;
    const CallLog log = Pass(*mode, 103.05);
    EXPECT_TRUE(Contains(log, "network.tick 2"));
    EXPECT_TRUE(Contains(log, "logic.turn 1"));
    // The time spent waiting is not made up. 3050 ms have passed since the start, enough for 30
    // turns, yet only the withheld turn runs.
    EXPECT_EQ(CFakeGameLogic::s_current->m_turn, 2);
}

TEST_F(MultiPlayerMode, WithoutAnOpenNetworkManagerNoTurnRuns) {
    for (bool closed : {false, true}) {
        // First no manager at all, then one that is there but closed. The closed one must not even
        // be updated.
        world.network.m_manager = closed ? &network : nullptr;
        network.m_closed = closed;
        network.m_updates = 0;
        auto mode = StartMode();
        for (double t : {100.5, 101.0, 102.0}) {
            const CallLog log = Pass(*mode, t);
            EXPECT_TRUE(Contains(log, "display.present")) << closed;
        }
        EXPECT_EQ(CFakeGameLogic::s_current->m_turn, 0) << closed;
        EXPECT_EQ(network.m_updates, 0) << closed;
        EXPECT_TRUE(network.m_ticks.empty()) << closed;
        // Commands have nowhere to go and are dropped.
        mode->GetCommandSink().PostEvent(EGL::CEventValueInt(0x70001, 1));
        mode->GetCommandSink().PostEvent(Framework::CEventGameSpeed(2.0));
        // A closed manager still notes the plain command, but the speed change is queued in
        // neither case. The queue is not emptied between rounds, so the round without a manager
        // has to come first.
        EXPECT_EQ(network.m_queued.size(), closed ? 1u : 0u);
    }
}

// The turns and the commands each turn received, in the order the logic saw them.
CallLog LogicTrace(const CallLog& log) {
    CallLog trace;
    // rfind from position 0 can match only at the start, which makes it a test for a prefix.
    // Checksums are kept too; entries such as "network.tick 1" drop out.
    for (const std::string& call : log)
        if (call.rfind("logic.turn", 0) == 0 || call.rfind("logic.event", 0) == 0 ||
            call.rfind("logic.checksum", 0) == 0)
            trace.push_back(call);
    return trace;
}

CallLog PlayScript(Framework::AGameModeBase& mode) {
    CallLog trace;
    // Passes at uneven times; commands posted between passes.
    const double times[] = {100.03, 100.1001, 100.15, 100.35, 100.36, 100.9, 101.2, 101.25, 102.0};
    // Each post gets its own id, 0x70001 to 0x70009, so the trace shows which command arrived in
    // which turn.
    uint32_t id = 0x70001;
    for (double t : times) {
        mode.GetCommandSink().PostEvent(EGL::CEventValueInt(id, static_cast<int>(id)));
        ++id;
        g_now = t;
        Calls().clear();
        mode.Update();
        const CallLog pass = LogicTrace(Calls());
        trace.insert(trace.end(), pass.begin(), pass.end());
    }
    return trace;
}

TEST_F(MultiPlayerMode, EveryTickAllowedGivesTheSinglePlayerTurns) {
    auto single = StartMode<Framework::CSinglePlayerMode>();
    const CallLog singleTrace = PlayScript(*single);
    const std::vector<uint32_t> singleRecorded = world.replays.m_recorded;
    // Ends the first game before the second starts, as both use the same world and the same static
    // current logic.
    single.reset();
    world.replays.m_recorded.clear();
    // The script's times are absolute. Without this the second game would start at 102.0, where
    // the first one ended.
    g_now = 100.0;

    auto multi = StartMode();
    const CallLog multiTrace = PlayScript(*multi);
    EXPECT_EQ(multiTrace, singleTrace);
    EXPECT_EQ(world.replays.m_recorded, singleRecorded);
    // Two empty traces would be equal as well, so at least four of the nine commands must have
    // arrived.
    EXPECT_GT(std::count_if(singleTrace.begin(), singleTrace.end(),
                            [](const std::string& call) { return call.rfind("logic.event", 0) == 0; }),
              3);
}

}  // namespace
