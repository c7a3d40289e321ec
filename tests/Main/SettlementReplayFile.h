#pragma once
// The sample settlement for program runs: its commands
// (tests/data/replays/GreenvaleSettlement.txt) as a Greenvale replay file, and
// the checksums a Release build recorded for them (GreenvaleSettlement.sums).
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

namespace QNTest {

// Plays the commands headless and writes them as "GreenvaleSettlement.rpl"
// into the folder, with turn markers up to `lastTurn`; its path. The headless
// game logs into "replay.log" there.
std::filesystem::path WriteSettlementReplay(const std::filesystem::path& folder, int32_t lastTurn);

// The Release build's checksums: (turn, checksum), in the file's order.
std::vector<std::pair<int32_t, uint32_t>> SettlementReleaseChecksums();

// Expects the recorded checksums (turn to checksum) to be the Release build's
// at every turn both have; the number of turns compared.
int CompareWithReleaseChecksums(const std::map<int32_t, int32_t>& recorded);

}  // namespace QNTest
