// Images: palettising a 1024 x 1024 image of 50,000 distinct colour cells to
// 256 colours (with the quantiser's node memory per distinct cell), box
// resampling 1024² to 512² and back, and gamma correction of 1024².
#include "BenchEngine.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwPaletteQuantizer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times three image operations on pixels made by a small fixed-seed generator, so every run works
// on the same data. Each benchmark starts an engine first, builds its images outside the timed
// loop and destroys them before the engine goes out of scope. The palettising run also walks the
// quantiser's node list while the quantiser is still alive, to report memory use.
constexpr int32_t Side = 1024;
constexpr int32_t DistinctCells = 50000;

// A linear congruential step. Unsigned arithmetic wraps at 2^32 by definition, so the sequence
// depends on the seed alone.
uint32_t Next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

// 50,000 distinct cells of the 2^24, each pixel one of them with random low bits.
RwImage* ManyColours() {
    std::vector<bool> taken(size_t(1) << 24);
    std::vector<uint32_t> cells;
    uint32_t state = 1;
    while (cells.size() < size_t(DistinctCells)) {
        // The top 24 bits of the state index the 2^24 flags, so the lookup stays in range.
        // Repeated values are dropped.
        const uint32_t cell = Next(state) >> 8;
        if (!taken[cell]) {
            taken[cell] = true;
            cells.push_back(cell);
        }
    }
    RwImage* image = RwImageCreate(Side, Side, 32);
    RwImageAllocatePixels(image);
    for (int32_t y = 0; y < Side; ++y) {
        uint8_t* row = image->pixels + int64_t(y) * image->stride;
        for (int32_t x = 0; x < Side; ++x) {
            const uint32_t cell = cells[Next(state) % uint32_t(DistinctCells)];
            const uint32_t low = Next(state) >> 24;
            // Each channel takes six bits of the cell as its high bits and two bits of low beneath
            // them. Cell 0x41 with low 0xE4 gives the bytes 4, 5, 2, 3.
            for (int32_t c = 0; c < 4; ++c)
                row[4 * x + c] = uint8_t((((cell >> (6 * c)) & 63) << 2) | ((low >> (2 * c)) & 3));
        }
    }
    return image;
}

RwImage* Filled(int32_t side) {
    RwImage* image = RwImageCreate(side, side, 32);
    RwImageAllocatePixels(image);
    uint32_t state = 7;
    // Rows are reached through the stride, which may exceed 4 * side bytes. The fourth channel is
    // random too.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < 4 * side; ++x)
            image->pixels[int64_t(y) * image->stride + x] = uint8_t(Next(state) >> 24);
    return image;
}

void CountEntry(void*, void* data) {
    ++*static_cast<int64_t*>(data);
}

void BM_PalettizeDistinctColours(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    RwImage* image = ManyColours();
    std::vector<uint8_t> indices(size_t(Side) * Side);
    RwRGBA palette[256];
    int64_t nodes = 0;
    uint32_t nodeSize = 0;
    for (auto _ : state) {
        RwPaletteQuantizer quantizer;
        RwPaletteQuantizerInit(&quantizer);
        RwPaletteQuantizerAddImage(&quantizer, image, 1.0f);
        benchmark::DoNotOptimize(RwPaletteQuantizerMakePalette(palette, 256, &quantizer));
        RwPaletteQuantizerMapImage(indices.data(), Side, &quantizer, image);
        // Reset in each iteration, so the counter describes one quantiser and not the sum over the
        // run.
        nodes = 0;
        RwFreeListForAllUsed(quantizer.nodeFreeList, CountEntry, &nodes);
        nodeSize = quantizer.nodeFreeList->entrySize;
        RwPaletteQuantizerTerm(&quantizer);
    }
    state.SetItemsProcessed(state.iterations() * Side * Side);
    state.counters["node_bytes_per_cell"] = double(nodes) * nodeSize / DistinctCells;
    RwImageDestroy(image);
}
BENCHMARK(BM_PalettizeDistinctColours)->Unit(benchmark::kMillisecond);

void BM_Resample(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    const auto from = int32_t(state.range(0));
    const auto to = int32_t(state.range(1));
    RwImage* source = Filled(from);
    RwImage* destination = RwImageCreate(to, to, 32);
    RwImageAllocatePixels(destination);
    for (auto _ : state) {
        RwImageResample(destination, source);
        benchmark::DoNotOptimize(destination->pixels);
    }
    // Items are destination pixels: 262,144 per iteration when shrinking to 512, 1,048,576 when
    // growing to 1024.
    state.SetItemsProcessed(state.iterations() * to * to);
    RwImageDestroy(source);
    RwImageDestroy(destination);
}
BENCHMARK(BM_Resample)->Args({1024, 512})->Args({512, 1024})->Unit(benchmark::kMillisecond);

void BM_Gamma(benchmark::State& state) {
    RenderBench::StartedEngine engine(0);
    RwImage* image = Filled(Side);
    // Built once ahead of the loop, so the timing covers applying the table and not computing it.
    RwImageBuildGammaTable(2.2f);
    for (auto _ : state) {
        RwImageApplyGamma(image);
        benchmark::DoNotOptimize(image->pixels);
    }
    state.SetItemsProcessed(state.iterations() * Side * Side);
    RwImageDestroy(image);
}
BENCHMARK(BM_Gamma)->Unit(benchmark::kMillisecond);

}  // namespace
