#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace QNTest {

// The test program's sound output: unless ALSOFT_DRIVERS is set from
// outside, OpenAL Soft writes everything it mixes (44,100 Hz, 16-bit
// stereo) into a wave file of a temporary folder, set up before the first
// test runs. Empty when the output was chosen from outside.
const std::filesystem::path& WaveOutputFile();

// The 16-bit samples of the wave file's data; empty when it cannot be read.
std::vector<int16_t> ReadWaveOutput();

}  // namespace QNTest
