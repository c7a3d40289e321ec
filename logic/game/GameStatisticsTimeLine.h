#pragma once

#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// One sampled value of a player over the game: a sample on the first tick,
// then one on the first tick more than 600 turns after the previous one.
struct STimeLine {
    static constexpr int32_t SamplePeriod = 600;

    STimeLine() = default;
    explicit STimeLine(int32_t player) : playerId(player) {}

    // No sample yet, or more than 600 turns since the last one.
    bool IsDue(uint32_t turn) const {
        return lastGatherTurn == 0 || static_cast<int64_t>(turn) > static_cast<int64_t>(lastGatherTurn) + SamplePeriod;
    }
    // Appends the value the sampler gives for the line's player when a sample is due.
    template <class Sampler>
    void Sample(uint32_t turn, Sampler sampler) {
        if (!IsDue(turn))
            return;
        amounts.push_back(sampler(playerId));
        lastGatherTurn = static_cast<int32_t>(turn);
    }

    // "Amounts", "PlayerID", "LastGatherTurn".
    static const QN::CFieldInfo* GetFieldTable();

    std::vector<uint32_t> amounts;
    int32_t playerId = 0;
    int32_t lastGatherTurn = 0;  // 0: none yet
};

// A sampled amount as a uint32: truncated, negative and NaN as 0, clamped above.
uint32_t ToSample(float value);

}  // namespace GGL
