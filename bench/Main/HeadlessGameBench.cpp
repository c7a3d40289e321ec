// The game program as a server or a replay check runs it: headless, on the
// recording device, frames back to back at "-TICKRATE:10" (a turn a frame),
// each run a child process with user folders of its own. Figures are the
// child's own processor time and the wall time it took.
//   BM_HeadlessGreenvale: 6,000 turns of Greenvale (target: 6 s wall);
//   BM_HeadlessGreenvaleReplay: the replay that run recorded, played back
//     (same target, and it must not desync);
//   BM_HeadlessBattlefieldTurn: Battlefield's busy turns 30 to 330, as the
//     processor time of a 330-turn run less that of a 30-turn run, per turn:
//     compare with BM_BattlefieldTurn (the logic alone) on the same core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct SRunTimes {
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    bool ok = false;
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// User folders below `home`, emptied first.
std::vector<std::string> HeadlessEnvironment(const fs::path& home, const std::vector<std::string>& extra) {
    fs::remove_all(home);
    for (const char* folder : {"docs", "run", "reg"})
        fs::create_directories(home / folder);
    std::vector<std::string> env = {
        "HOME=" + home.string(),
        "XDG_DOCUMENTS_DIR=" + (home / "docs").string(),
        "XDG_RUNTIME_DIR=" + (home / "run").string(),
        "QN_REGISTRY_DIR=" + (home / "reg").string(),
        "SDL_VIDEODRIVER=dummy",
        "LANG=C",
    };
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs the game with `args` and the environment; the child's output goes to home/output.txt.
SRunTimes RunGame(const fs::path& home, const std::vector<std::string>& args, const std::vector<std::string>& extra) {
    const std::vector<std::string> env = HeadlessEnvironment(home, extra);
    const std::string game = std::string(QN_BENCH_GAME_DIR) + "/bin/DorvainsAshgrove";
    const std::string output = (home / "output.txt").string();
    std::vector<std::string> argv = {game};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (const std::string& a : argv)
        argp.push_back(const_cast<char*>(a.c_str()));
    argp.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, game.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    SRunTimes times;
    if (spawned != 0)
        return times;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return times;
    times.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    times.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return times;
}

// Whether any log below `home` holds a checksum mismatch.
bool Desynced(const fs::path& home) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(home / "docs", error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (text.find("REPLAY DESYNC") != std::string::npos || text.find("Async!") != std::string::npos)
            return true;
    }
    return false;
}

fs::path FindReplay(const fs::path& home) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(home / "docs", error))
        if (entry.path().extension() == ".rpl")
            return entry.path();
    return {};
}

fs::path BenchRoot() {
    return fs::temp_directory_path() / ("qn-bench-headless-" + std::to_string(getpid()));
}

fs::path BenchHome(const char* name) {
    return BenchRoot() / name;
}

// Removes the runs' folders when a benchmark ends.
struct SCleanUp {
    ~SCleanUp() {
        std::error_code error;
        fs::remove_all(BenchRoot(), error);
    }
};

std::vector<std::string> QuitAfter(int frames) {
    return {"QN_QUIT_AFTER_FRAMES=" + std::to_string(frames)};
}

constexpr int GreenvaleTurns = 6000;

void Report(benchmark::State& state, const SRunTimes& times) {
    state.SetIterationTime(times.wallSeconds);
    state.counters["cpu_s"] = times.cpuSeconds;
    state.counters["wall_s"] = times.wallSeconds;
}

void BM_HeadlessGreenvale(benchmark::State& state) {
    const SCleanUp cleanUp;
    for (auto _ : state) {
        const SRunTimes times =
            RunGame(BenchHome("greenvale"), {"-MAP:Greenvale", "-TICKRATE:10"}, QuitAfter(GreenvaleTurns));
        if (!times.ok) {
            state.SkipWithError("the game did not end well");
            return;
        }
        Report(state, times);
    }
}
BENCHMARK(BM_HeadlessGreenvale)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_HeadlessGreenvaleReplay(benchmark::State& state) {
    const SCleanUp cleanUp;
    const fs::path recorded = BenchHome("greenvale-recorded");
    if (!RunGame(recorded, {"-MAP:Greenvale", "-TICKRATE:10"}, QuitAfter(GreenvaleTurns)).ok) {
        state.SkipWithError("the recording run did not end well");
        return;
    }
    const fs::path replay = FindReplay(recorded);
    if (replay.empty()) {
        state.SkipWithError("the run recorded no replay");
        return;
    }
    const fs::path kept = recorded.parent_path() / "greenvale.rpl";
    fs::copy_file(replay, kept, fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        const fs::path home = BenchHome("greenvale-replay");
        const SRunTimes times = RunGame(home, {"-REPLAY:" + kept.string(), "-TICKRATE:10"}, QuitAfter(GreenvaleTurns));
        if (!times.ok || Desynced(home)) {
            state.SkipWithError(times.ok ? "the replay desynchronised" : "the replay did not end well");
            return;
        }
        Report(state, times);
    }
}
BENCHMARK(BM_HeadlessGreenvaleReplay)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Turns 30 to 330, as in BM_BattlefieldTurn; the first frame runs no turn.
constexpr int BusyFrom = 30;
constexpr int BusyTo = 330;

void BM_HeadlessBattlefieldTurn(benchmark::State& state) {
    const SCleanUp cleanUp;
    for (auto _ : state) {
        const SRunTimes start =
            RunGame(BenchHome("battle-start"), {"-MAP:Battlefield", "-TICKRATE:10"}, QuitAfter(BusyFrom + 1));
        const SRunTimes busy =
            RunGame(BenchHome("battle-busy"), {"-MAP:Battlefield", "-TICKRATE:10"}, QuitAfter(BusyTo + 1));
        if (!start.ok || !busy.ok) {
            state.SkipWithError("the game did not end well");
            return;
        }
        const double perTurn = (busy.cpuSeconds - start.cpuSeconds) / (BusyTo - BusyFrom);
        state.SetIterationTime(perTurn);
        state.counters["cpu_ms_per_turn"] = perTurn * 1000.0;
    }
}
BENCHMARK(BM_HeadlessBattlefieldTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
