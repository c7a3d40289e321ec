#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QnSound {

// One sample of the description: a line "name kind hertz seconds level encoding".
struct CSampleLine {
    std::string name;   // "Folder\Name": components of letters, digits, "_" and "-"
    std::string kind;   // "tone", "noise" or "melody" (a tune over the hertz as its key note)
    double hertz = 0.0;
    double seconds = 0.0;
    double level = 0.0;  // 0..1 of full scale
    bool adpcm = false;  // "adpcm" or "pcm"
};

// Reads the description; blank lines and lines starting with "#" are skipped.
// False, with `error` naming the line, for a line that does not fit.
bool ReadDescription(const std::string& text, std::vector<CSampleLine>& out, std::string& error);

}  // namespace QnSound
