// Traffic and command latency of a session over the network library on
// loopback, measured with netpeer processes (tests/net/netpeer) in normal
// play: 10 turns a second, one command per player and second. Each run plays
// QN_NET_BENCH_SECONDS of game (60 by default) and reports:
//   client_Bps  the UDP payload a client's machine sends plus receives per
//               second, the transport's headers included (its host counters);
//   host_Bps_per_client  the host's bytes per second divided by its clients;
//   latency_median_ms, latency_p95_ms  from QueueCommandEvent to the game sink;
//   turns_per_net_tick_at_end  the host's net speed when the game ended.
// Arguments: peers, turns per net tick (kept: no pings change them; 0 the
// default settings, where the host's pings set the net speed).
#include "netpeer/NetPeerSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct PeerFigures {
    double bytesPerSecond = 0.0;
    double netSpeed = 0.0;
    std::vector<double> latencies;
};

PeerFigures ReadStats(const std::filesystem::path& path) {
    PeerFigures figures;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "traffic") {
            double sent = 0, received = 0, seconds = 0;
            words >> sent >> received >> seconds;
            figures.bytesPerSecond = seconds > 0 ? (sent + received) / seconds : 0;
        } else if (kind == "netspeed") {
            words >> figures.netSpeed;
        } else if (kind == "latency") {
            double ms = 0;
            words >> ms;
            figures.latencies.push_back(ms);
        }
    }
    return figures;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void BM_SessionTraffic(benchmark::State& state) {
    const char* seconds = std::getenv("QN_NET_BENCH_SECONDS");
    NetPeer::SessionOptions options;
    options.peers = int32_t(state.range(0));
    options.ticksPerNetTick = int32_t(state.range(1));
    options.turns = 10 * (seconds ? std::max(1, std::atoi(seconds)) : 60);
    options.turnMs = 100;
    options.commandsPerSecond = 1.0;
    options.pingSeconds = options.ticksPerNetTick > 0 ? 100000.0 : 0.0;
    options.deadline = options.turns / 10.0 + 60.0;
    options.gamePort = uint16_t(46000 + (getpid() % 1000) * 4);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qn-net-bench-" + std::to_string(getpid()));
    std::vector<PeerFigures> peers;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        NetPeer::CSession session(QN_NETPEER, folder, options);
        if (!session.Start()) {
            state.SkipWithError("netpeer did not start");
            return;
        }
        const std::vector<int> codes = session.Wait(options.deadline + 10.0);
        if (std::count(codes.begin(), codes.end(), 0) != options.peers) {
            state.SkipWithError("a netpeer failed");
            return;
        }
        peers.clear();
        for (int32_t peer = 0; peer < options.peers; ++peer)
            peers.push_back(ReadStats(session.Stats(peer)));
    }
    std::filesystem::remove_all(folder);
    double clientBytes = 0.0;
    std::vector<double> latencies;
    for (size_t i = 0; i < peers.size(); ++i) {
        if (i > 0)
            clientBytes += peers[i].bytesPerSecond;
        latencies.insert(latencies.end(), peers[i].latencies.begin(), peers[i].latencies.end());
    }
    const double clients = double(options.peers - 1);
    state.counters["client_Bps"] = clientBytes / clients;
    state.counters["host_Bps_per_client"] = peers[0].bytesPerSecond / clients;
    state.counters["latency_median_ms"] = Percentile(latencies, 0.5);
    state.counters["latency_p95_ms"] = Percentile(latencies, 0.95);
    state.counters["turns_per_net_tick_at_end"] = peers.empty() ? 0.0 : peers[0].netSpeed;
}

BENCHMARK(BM_SessionTraffic)
    ->ArgNames({"peers", "turns_per_net_tick"})
    ->Args({4, 0})
    ->Args({4, 4})
    ->Args({2, 4})
    ->Args({8, 4})
    ->Args({4, 1})
    ->Args({4, 10})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
