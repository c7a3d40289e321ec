/*
 * Parses a sound description line by line into samples, checking every field's range so that
 * synthesis can rely on it. It stops at the first line that does not fit.
 */
#include "tools/qnsound/SoundDescription.h"

#include "tools/common/OutputName.h"

#include <sstream>

namespace QnSound {
namespace {

bool ReadLine(const std::string& line, CSampleLine& out) {
    std::istringstream in(line);
    std::string encoding;
    if (!(in >> out.name >> out.kind >> out.hertz >> out.seconds >> out.level >> encoding)) {
        return false;
    }
    std::string rest;
    // A seventh word rejects the line, so a remark cannot follow the values.
    if (in >> rest) {
        return false;
    }
    out.adpcm = encoding == "adpcm";
    // The encoding is tested again because `adpcm` is false for any other word. Noise needs a
    // hertz value too, though it goes unused.
    return ToolCommon::IsOutputName(out.name) && (out.kind == "tone" || out.kind == "noise" || out.kind == "melody") && (out.adpcm || encoding == "pcm") &&
           out.hertz >= 0.0 && out.hertz < 20000.0 && out.seconds > 0.0 && out.seconds <= 60.0 &&
           out.level >= 0.0 && out.level <= 1.0;
}

}  // namespace

bool ReadDescription(const std::string& text, std::vector<CSampleLine>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Skipped lines count as well, so the number matches the text.
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        CSampleLine sample;
        if (!ReadLine(line, sample)) {
            error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
        // Appended to `out`, which keeps the earlier samples if a later line fails.
        out.push_back(sample);
    }
    return true;
}

}  // namespace QnSound
