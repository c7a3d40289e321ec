// Log lines written to a file: the pending line lives in a fixed buffer, so a
// line costs no allocation once the file is open.
#include "core/Log.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The log file in a folder of its own below the temp folder, removed at the end.
class TempLog {
public:
    TempLog() : m_folder(std::filesystem::temp_directory_path() / ("qn_bench_log_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_folder);
        QN::InitLog((m_folder / "bench.log").string().c_str(), 0);
    }
    ~TempLog() {
        QN::CloseLogFile();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder;
};

// Runs `writeLine` once per iteration and reports the allocations per line
// after a warm-up (expected 0; reported, never asserted).
template <typename WriteLine>
void MeasureLines(benchmark::State& state, WriteLine writeLine) {
    TempLog log;
    for (int i = 0; i < 100; ++i)
        writeLine(i);
    uint64_t before = AllocationCount();
    int line = 0;
    for (auto _ : state)
        writeLine(line++);
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_line"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_LogWriteLine(benchmark::State& state) {
    MeasureLines(state, [](int) { QN::LogWrite("\x07Mounted archive\tbase\\data.qna\x08\n"); });
}
BENCHMARK(BM_LogWriteLine);

void BM_LogFormattedLine(benchmark::State& state) {
    MeasureLines(state, [](int i) { QN::Log("Entity %d moved to (%d, %d) at turn %u\n", i, i % 512, i / 512, 42u); });
}
BENCHMARK(BM_LogFormattedLine);

}  // namespace
