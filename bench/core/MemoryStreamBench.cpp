// Many small writes into a memory stream, as the serialisers do: the buffer
// grows geometrically, or is sized once with Reserve.
#include "core/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr uint32_t StreamBytes = 1 << 20;

// Fills a fresh stream with 1 MiB in writes of range(0) bytes; range(1) says
// whether the buffer is reserved first.
void BM_MemoryStreamSmallWrites(benchmark::State& state) {
    const uint32_t chunk = uint32_t(state.range(0));
    const bool reserve = state.range(1) != 0;
    const uint8_t bytes[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        QN::CMemoryStream stream;
        if (reserve)
            stream.Reserve(StreamBytes);
        for (uint32_t written = 0; written < StreamBytes; written += chunk)
            stream.Write(bytes, chunk);
        benchmark::DoNotOptimize(stream.GetBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * StreamBytes);
}
BENCHMARK(BM_MemoryStreamSmallWrites)
    ->ArgNames({"bytes", "reserve"})
    ->ArgsProduct({{4, 8, 64}, {0, 1}});

}  // namespace
