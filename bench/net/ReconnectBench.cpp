// How long replacing a lost host holds a client's program, measured with
// netpeer processes (tests/net/netpeer) on loopback: three machines, the host
// killed at net tick 20. The client's waits and connection tries run inside
// one manager update; its longest update is the hold.
//   success: the client reaches the new host (waits shortened to 0.3 s).
//   failure: the new host died too; two tries, each up to the library's 5 s
//            connect time-out, with waits shortened to 0.3 s.
// Counters: hold_s as measured; try_s the measured time of one failed try
// (failure only); default_hold_s the hold with the default waits of
// "NetConfig.xml" (3.0 s before, 5 tries, 4.0 s after each failed one):
// the measured hold with the shortened waits replaced by the defaults, and
// for a failure with five tries of the measured length.
#include "netpeer/NetPeerSession.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

constexpr double ShortWait = 0.3;
constexpr int32_t ShortTries = 2;
constexpr double DefaultFirstWait = 3.0, DefaultFailedWait = 4.0;
constexpr int32_t DefaultTries = 5;

double LongestUpdate(const std::filesystem::path& stats) {
    std::ifstream file(stats);
    for (std::string line; std::getline(file, line);)
        if (line.rfind("longestupdate ", 0) == 0)
            return std::atof(line.c_str() + 14);
    return -1.0;
}

void BM_ReconnectHold(benchmark::State& state) {
    const bool failure = state.range(0) == 1;
    NetPeer::SessionOptions options;
    options.peers = 3;
    options.turns = 300;
    options.turnMs = 10;
    options.pingSeconds = 100000.0;
    options.deadline = 60.0;
    options.timeoutMs = 2000;
    options.joinInOrder = true;
    options.gamePort = uint16_t(47000 + (getpid() % 1000) * 4);
    options.exitAtTurn[0] = 80;
    if (failure)
        options.exitAtTurn[1] = 80;
    const std::string waits = "<ReconnectorTimeClientWaitsDefault>" + std::to_string(ShortWait) +
                              "</ReconnectorTimeClientWaitsDefault><ReconnectorTimeClientWaitsReconnectFailed>" +
                              std::to_string(ShortWait) + "</ReconnectorTimeClientWaitsReconnectFailed>"
                              "<ReconnectorTimesClientTriesToReconnect>" + std::to_string(ShortTries) +
                              "</ReconnectorTimesClientTriesToReconnect>";
    options.config[1] = waits;
    options.config[2] = waits;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qn-reconnect-bench-" + std::to_string(getpid()));
    double hold = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        NetPeer::CSession session(QN_NETPEER, folder, options);
        if (!session.Start()) {
            state.SkipWithError("netpeer did not start");
            return;
        }
        const std::vector<int> codes = session.Wait(options.deadline + 10.0);
        if (codes[2] != 0) {
            state.SkipWithError("the surviving client did not play on");
            return;
        }
        hold = LongestUpdate(session.Stats(2));
    }
    std::filesystem::remove_all(folder);
    state.counters["hold_s"] = hold;
    if (failure) {
        const double tryTime = (hold - ShortWait - ShortTries * ShortWait) / ShortTries;
        state.counters["try_s"] = tryTime;
        state.counters["default_hold_s"] = DefaultFirstWait + DefaultTries * (DefaultFailedWait + tryTime);
    } else {
        state.counters["default_hold_s"] = hold - ShortWait + DefaultFirstWait;
    }
}

BENCHMARK(BM_ReconnectHold)->ArgNames({"failure"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
