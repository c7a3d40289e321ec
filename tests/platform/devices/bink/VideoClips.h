#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QNTest {

// The sample videos of tools/videoclips, written once per test program into
// a temporary folder; empty when they cannot be written.
const std::filesystem::path& VideoClipFolder();

// The bytes of one clip ("Intro.vid"); empty when it is missing.
std::vector<uint8_t> ReadVideoClip(const std::string& file);

// The pitch of the loud parts of 16-bit stereo samples, from the median
// distance of rising zero crossings on the left channel; 0 when nothing is loud.
double ToneHertz(const std::vector<int16_t>& stereo, uint32_t rate = 44100);

}  // namespace QNTest
