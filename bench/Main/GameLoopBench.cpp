#include "Main/GameModes/GameModeEvents.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "tests/Main/NullGameLogic.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<Framework::CSinglePlayerMode> StartLoop() {
    auto mode = std::make_unique<Framework::CSinglePlayerMode>(nullptr, Framework::CGameModeServices{}, GGL::CNullGameLogic::Factory());
    Framework::CStartOptions options;
    Framework::CGameStartRecord record;
    record.options = &options;
    mode->Start(record);
    return mode;
}

// Passes of the single-player loop with a fixed step ("-TICKRATE:"): every
// pass draws a frame (no display) and every second pass runs a no-op turn.
void BM_GameLoopFixedStep(benchmark::State& state) {
    auto mode = StartLoop();
    mode->GetClock().SetFixedUpdateStep(50.0);
    for (auto _ : state)
        mode->Update();
    const double turns = mode->GetCurrentTurn();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["turns/s"] = benchmark::Counter(turns, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameLoopFixedStep);

// Passes of the loop in real time at speed 1: nearly every pass draws a frame.
void BM_GameLoopRealTime(benchmark::State& state) {
    auto mode = StartLoop();
    for (auto _ : state)
        mode->Update();
    const double turns = mode->GetCurrentTurn();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) - turns,
                                                    benchmark::Counter::kIsRate);
    state.counters["turns/s"] = benchmark::Counter(turns, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameLoopRealTime);

// A pass that delivers ten queued commands before its turn.
void BM_GameLoopWithCommands(benchmark::State& state) {
    auto mode = StartLoop();
    mode->GetClock().SetFixedUpdateStep(100.0);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i)
            mode->GetCommandSink().PostEvent(EGL::CEventValueInt(0x70001, i));
        mode->Update();
    }
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameLoopWithCommands);

}  // namespace
