// Reading chunks from memory: a stream of 4,096 chunks of 1 KiB data each,
// found one by one by type and read; bytes per second of chunk data.
#include "BenchEngine.h"
#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t Chunks = 4096;
constexpr uint32_t ChunkData = 1024;

std::vector<uint8_t> MakeChunks() {
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    std::vector<uint8_t> data(ChunkData, 0x5A);
    for (uint32_t i = 0; i < Chunks; ++i) {
        // Every other chunk is of a type the reader skips.
        RwStreamWriteChunkHeader(stream, i % 2 ? RwChunkExtension : RwChunkStruct, ChunkData, RwLibraryVersion,
                                 RwLibraryBuild);
        RwStreamWrite(stream, data.data(), ChunkData);
    }
    RwMemory memory = {nullptr, 0};
    RwStreamClose(stream, &memory);
    std::vector<uint8_t> bytes(memory.start, memory.start + memory.length);
    RwFree(memory.start);
    return bytes;
}

void BM_ChunkReadFromMemory(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    std::vector<uint8_t> bytes = MakeChunks();
    std::vector<uint8_t> buffer(ChunkData);
    for (auto _ : state) {
        RwMemory memory = {bytes.data(), uint32_t(bytes.size())};
        RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
        uint32_t length = 0;
        while (RwStreamFindChunk(stream, RwChunkStruct, &length, nullptr))
            RwStreamRead(stream, buffer.data(), length);
        RwStreamClose(stream, nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ChunkReadFromMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
