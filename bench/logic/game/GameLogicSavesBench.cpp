/*
 * Times the two ways a game logic's state is taken out of it: as a checksum and as three files
 * that are written and read back. Both benchmarks start from the same prepared state of eight
 * stocked players and a weather cycle. The loops run no turns, so that state stays the same from
 * one iteration to the next.
 */
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameLogicSaveFiles.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/WeatherHandler.h"
#include "BenchRules.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A game logic on an empty map with players 1-8 holding every good, and a weather cycle.
GGL::CGLGameLogic* EightPlayers() {
    // The rules folder must already be mounted by the caller, and the caller has to release the
    // logic returned here.
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create({});
    logic->GetEngine().NewMap(64, 64);
    // Good n is stocked with 10 * n, so good 1 holds 10 and good 17 holds 170, the same for each
    // player.
    for (int player = 1; player <= 8; ++player)
        for (int32_t good = 1; good <= 17; ++good)
            logic->GetPlayerManager().GetPlayer(player)->resources.Set(good, 10.0f * static_cast<float>(good));
    GGL::CWeatherHandler& weather = *logic->GetWeatherHandler();
    weather.AddElement(1, 600, true, 50, 1, 30);
    weather.AddElement(2, 300, true, 50, 2, 30);
    weather.AddElement(3, 300, true, 50, 3, 30);
    return logic;
}

// The sync checksum of 8 players on a world without entities (limit: 20 µs).
void BM_SyncChecksumEightPlayers(benchmark::State& state) {
    QNBench::CMountedRules rules;
    GGL::CGLGameLogic* logic = EightPlayers();
    uint32_t checksum = 0;
    for (auto _ : state) {
        logic->GetSyncChecksum(&checksum);
        benchmark::DoNotOptimize(checksum);
    }
    logic->Release();
}
BENCHMARK(BM_SyncChecksumEightPlayers)->Unit(benchmark::kMicrosecond);

// The game logic's three files of 8 players written (temporary, then put in
// place) and read back into fresh objects (limit: 20 ms).
void BM_GameLogicFilesEightPlayers(benchmark::State& state) {
    QNBench::CMountedRules rules;
    GGL::CGLGameLogic* logic = EightPlayers();
    const fs::path folder = fs::temp_directory_path() /
                            ("qn_ggl_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    // Kept in a variable outside the loop because c_str() is passed on in every iteration and the
    // pointer is valid only while this string lives.
    const std::string path = folder.string();
    for (auto _ : state) {
        GGL::CSavePartFile weather(path.c_str(), GGL::WeatherHandlerFileName);
        GGL::CSavePartFile players(path.c_str(), GGL::PlayerManagerFileName);
        GGL::CSavePartFile flags(path.c_str(), GGL::GameLogicFileName);
        GGL::WriteGameLogicParts(*logic->GetWeatherHandler(), logic->GetPlayerManager(), GGL::SGameLogicFlags{},
                                 {weather, players, flags});
        // Both loops are needed in this order: the three temporaries are written before the first
        // one is put in place.
        for (const GGL::CSavePartFile* file : {&weather, &players, &flags})
            file->WriteTemporary();
        for (const GGL::CSavePartFile* file : {&weather, &players, &flags})
            file->ReplaceWithTemporary();
        GGL::CSavePartFile weatherIn(path.c_str(), GGL::WeatherHandlerFileName);
        GGL::CSavePartFile playersIn(path.c_str(), GGL::PlayerManagerFileName);
        GGL::CSavePartFile flagsIn(path.c_str(), GGL::GameLogicFileName);
        GGL::SGameLogicParts parts;
        // The && chain stops at the first file that cannot be fetched, so the parts are parsed
        // only when the contents of all three are there. They are passed in the order used for
        // writing: weather, players, flags.
        const bool read = weatherIn.Fetch() && playersIn.Fetch() && flagsIn.Fetch() &&
                          GGL::ReadGameLogicParts({weatherIn, playersIn, flagsIn}, parts);
        if (!read)
            state.SkipWithError("the files did not read back");
    }
    logic->Release();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_GameLogicFilesEightPlayers)->Unit(benchmark::kMillisecond);

}  // namespace
