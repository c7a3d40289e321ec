// The log-in pump with the game's budgets (500 ms receiving, 800 ms
// dispatching): 10,000 queued message-of-the-day replies through LoginEngine
// against onlinesim, the time per reply; and the dispatch phase on a counter
// that runs 1000 times fast (1 us reads as 1 ms), so that the budget is hit,
// with the overrun past it and the time of one reply on the same scale.
#include "online/ClientCore.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/SecondsClock.h"
#include "tools/onlinesim/OnlineSim.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kReplies = 10000;
constexpr int32_t kReceiveBudget = 500;
constexpr int32_t kDispatchBudget = 800;

// The system's seconds, pumping the test server during the key exchange.
class PumpingClock final : public clSecondsClock {
public:
    explicit PumpingClock(OnlineSim::Server& server) : m_server(server) {}
    uint32_t Now() override {
        m_server.Pump();
        return static_cast<uint32_t>(std::time(nullptr));
    }

private:
    OnlineSim::Server& m_server;
};

int64_t RealNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 1 us of real time reads as 1 ms.
bool FastCounter(int64_t& nanoseconds) {
    nanoseconds = RealNanoseconds() * 1000;
    return true;
}

void QueueReplies(CClientCore& core) {
    clDataList list;
    const uint8_t request = 222;
    list.AddBinary(&request, 1);
    clDataList data;
    data.AddString("Welcome");
    data.AddString("Servers are up");
    list.AddList(data);
    for (int i = 0; i < kReplies; ++i)
        core.RouteRouterMessage(new CCurMessage(38, &list, 0));
}

void BM_LoginPumpReplies(benchmark::State& state) {
    OnlineSim::Behaviour behaviour;
    behaviour.router.enabled = true;
    behaviour.router.waitModule = false;
    OnlineSim::Server router(behaviour);
    if (!router.Start()) {
        state.SkipWithError("no test server");
        return;
    }
    PumpingClock clock(router);
    CClientCore core;
    core.SetClock(&clock);
    if (!core.ConnectToRouter("127.0.0.1", router.TcpPort())) {
        state.SkipWithError("no router connection");
        return;
    }
    int64_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QueueReplies(core);
        state.ResumeTiming();
        while (core.LoginQueue()->Count() > 0) {
            core.LoginEngine(kReceiveBudget, kDispatchBudget);
            ++calls;
        }
    }
    state.SetItemsProcessed(state.iterations() * kReplies);
    state.counters["pump_calls"] = benchmark::Counter(static_cast<double>(calls) / state.iterations());
}
BENCHMARK(BM_LoginPumpReplies)->Unit(benchmark::kMillisecond);

void BM_DispatchBudgetOverrun(benchmark::State& state) {
    CClientCore core;
    core.SetCounter(FastCounter);
    std::vector<double> overruns;
    double replyTime = 0;
    int64_t phases = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QueueReplies(core);
        state.ResumeTiming();
        while (core.LoginQueue()->Count() > 0) {
            const size_t before = core.LoginQueue()->Count();
            const int64_t start = RealNanoseconds();
            core.DispatchLoginQueue(kDispatchBudget);
            const double scaledMs = static_cast<double>(RealNanoseconds() - start) / 1000.0;
            const size_t handled = before - core.LoginQueue()->Count();
            if (core.LoginQueue()->Count() > 0) {  // the budget ended this phase
                const double overrun = std::max(0.0, scaledMs - kDispatchBudget);
                overruns.push_back(overrun);
                replyTime += scaledMs / static_cast<double>(handled);
                ++phases;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kReplies);
    if (phases > 0) {
        // The median: a phase the machine preempted shows in the maximum only.
        std::sort(overruns.begin(), overruns.end());
        state.counters["overrun_median_scaled_ms"] = overruns[overruns.size() / 2];
        state.counters["overrun_max_scaled_ms"] = overruns.back();
        state.counters["reply_scaled_ms"] = replyTime / static_cast<double>(phases);
    }
}
BENCHMARK(BM_DispatchBudgetOverrun)->Unit(benchmark::kMillisecond);

}  // namespace
