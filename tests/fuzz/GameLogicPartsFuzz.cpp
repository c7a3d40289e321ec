// libFuzzer harness: the game logic's files of a saved game ("WeatherHandler.bin",
// "GGLPlayerManager.bin", "GGL.bin") read as Load reads them, into fresh
// objects. The first byte picks the file (modulo three), the rest is its bytes;
// the other files are valid ones of a game with three statuses. A read that
// succeeds is written again and must read back, and the weather is driven for
// a while with every question asked of it. Seeds: qn_fuzz_seeds.
#include "core/MemoryStream.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GameLogicSaveFiles.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/WeatherHandler.h"
#include "support/FuzzSupport.h"

#include <cstdint>

namespace {

// The valid files the input replaces one of, and an engine logic with players
// 1-8 (statuses are made, and written, for players the engine logic has).
struct CBase {
    std::string files[3];
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});

    CBase() {
        world->NewMap(16, 16);
        GGL::CPlayerManager players;
        for (int player = 1; player <= 3; ++player)
            players.CreatePlayerStatus(player)->resources.Set(player * 3, 12.5f);
        GGL::CWeatherHandler weather;
        weather.AddElement(1, 10, true, 2, 1, 4);
        weather.AddElement(2, 8, true, 3, 2, 0);
        weather.AddElement(3, 5, false, 1, 3, 2);
        QN::CMemoryStream streams[3];
        GGL::WriteGameLogicParts(weather, players, GGL::SGameLogicFlags{true, false},
                                 {streams[0], streams[1], streams[2]});
        for (int i = 0; i < 3; ++i)
            files[i] = QnFuzz::Contents(streams[i]);
    }
    ~CBase() { EGL::IGLEGameLogic::Release(world); }
};

const CBase& Base() {
    static const CBase base;
    return base;
}

void Fill(QN::CMemoryStream& stream, const std::string& bytes) {
    QnFuzz::Fill(stream, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Drive(GGL::CWeatherHandler& weather) {
    for (int turn = 0; turn < 64; ++turn) {
        weather.Tick();
        weather.GetTurnsToNextChange();
        weather.GetNextWeatherState();
        weather.GetElementAtTurn(weather.GetPeriodTurn() + turn * 7);
    }
    weather.SetPeriodTurn(weather.GetPeriodTurn() + 1000);
    weather.AddElement(2, 3, false, 1, 5, 1);
    weather.Tick();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const CBase& base = Base();
    QN::CMemoryStream files[3];
    for (int i = 0; i < 3; ++i)
        Fill(files[i], base.files[i]);
    QnFuzz::Fill(files[data[0] % 3], data + 1, size - 1);

    GGL::SGameLogicParts parts;
    if (!GGL::ReadGameLogicParts({files[0], files[1], files[2]}, parts))
        return 0;
    QN::CMemoryStream written[3];
    GGL::WriteGameLogicParts(*parts.weather, *parts.players, parts.flags, {written[0], written[1], written[2]});
    for (QN::CMemoryStream& stream : written)
        stream.SetPosition(0);
    GGL::SGameLogicParts again;
    if (!GGL::ReadGameLogicParts({written[0], written[1], written[2]}, again))
        QnFuzz::Violated("game logic parts the writer wrote do not read back");
    Drive(*parts.weather);
    return 0;
}
