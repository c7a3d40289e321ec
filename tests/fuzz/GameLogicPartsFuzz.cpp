// libFuzzer harness: the game logic's files of a saved game ("WeatherHandler.bin",
// "GGL.bin") read as Load reads them, into fresh objects. The first byte picks
// the file (modulo two), the rest is its bytes; the other file is a valid one.
// A read that succeeds drives the weather for a while, asks every question of
// it, and what was read is written again and must read back. Seeds: qn_fuzz_seeds.
#include "core/MemoryStream.h"
#include "logic/game/GameLogicSaveFiles.h"
#include "logic/game/WeatherHandler.h"
#include "support/FuzzSupport.h"

#include <cstdint>

namespace {

// The valid files the input replaces one of.
struct CBase {
    std::string files[2];

    CBase() {
        GGL::CWeatherHandler weather;
        weather.AddElement(1, 10, true, 2, 1, 4);
        weather.AddElement(2, 8, true, 3, 2, 0);
        weather.AddElement(3, 5, false, 1, 3, 2);
        GGL::SGameLogicFlags flags{true, false};
        QN::CMemoryStream weatherFile, flagsFile;
        GGL::WriteGameLogicParts(weather, flags, weatherFile, flagsFile);
        files[0] = QnFuzz::Contents(weatherFile);
        files[1] = QnFuzz::Contents(flagsFile);
    }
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
    QN::CMemoryStream files[2];
    for (int i = 0; i < 2; ++i)
        Fill(files[i], base.files[i]);
    QnFuzz::Fill(files[data[0] % 2], data + 1, size - 1);

    GGL::SGameLogicParts parts;
    if (!GGL::ReadGameLogicParts(files[0], files[1], parts))
        return 0;
    QN::CMemoryStream written[2];
    GGL::WriteGameLogicParts(*parts.weather, parts.flags, written[0], written[1]);
    written[0].SetPosition(0);
    written[1].SetPosition(0);
    GGL::SGameLogicParts again;
    if (!GGL::ReadGameLogicParts(written[0], written[1], again))
        QnFuzz::Violated("game logic parts the writer wrote do not read back");
    Drive(*parts.weather);
    return 0;
}
