/*
 * Reads a text description of a terrain, one directive to a line, and computes ground heights from
 * it. ParseTerrainDescription cuts off comments and gives each line to Directive, which stores the
 * values, loading a grey image through ReadPgm where one is named; AtEnd then checks that nothing
 * is left over. HeightAt adds up the stored plane, wave, hills and image for one node. The checks
 * made while parsing keep zero out of the divisions it makes.
 */
#include "tools/terrain/TerrainDescription.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace QNTools {

namespace {

// Limits both the terrain's size and the image's, on each axis.
constexpr uint32_t MaxNodes = 831;

// Opened as binary because image files pass through here, and their pixel bytes must arrive
// unchanged.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Reads a rectangle and sorts its corners.
bool ReadRect(std::istringstream& line, CTerrainDescription::Rect& rect) {
    // Takes just four numbers and leaves the stream at the directive's next value. "10 20 0 5"
    // becomes x 0 to 10 and y 5 to 20.
    if (!(line >> rect.x0 >> rect.y0 >> rect.x1 >> rect.y1))
        return false;
    if (rect.x0 > rect.x1)
        std::swap(rect.x0, rect.x1);
    if (rect.y0 > rect.y1)
        std::swap(rect.y0, rect.y1);
    return true;
}

// Skips white space and "#" comments of a PGM header.
void SkipPgmSpace(const std::string& bytes, size_t& at) {
    while (at < bytes.size()) {
        if (bytes[at] == '#') {
            // Stops on the line break, which the next turn skips as white space.
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
        } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
            ++at;
        } else {
            return;
        }
    }
}

// Leaves the position on the first character after the digits; the binary branch of ReadPgm relies
// on that to find its pixels.
bool ReadPgmNumber(const std::string& bytes, size_t& at, uint32_t& value) {
    SkipPgmSpace(bytes, at);
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at])))
        return false;
    uint64_t v = 0;
    // The loop ends as soon as the value no longer fits 32 bits, so the 64-bit sum cannot overflow
    // however many digits follow.
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && v < 0x100000000ull)
        v = v * 10 + static_cast<uint64_t>(bytes[at++] - '0');
    if (v >= 0x100000000ull)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// True when nothing but blanks is left of a directive's line: a number cut at
// its point ("2200.5" read as a whole number) or a word too many is an error.
bool AtEnd(std::istringstream& line) {
    // A missing optional value fails at the end of the line and is accepted. A word such as "sand"
    // in place of a number fails before the end and is refused.
    if (line.fail() && !line.eof())
        return false;
    // The flags must be cleared first, since a stream in a failed state would not skip the blanks.
    line.clear();
    line >> std::ws;
    return line.eof();
}

// Returns false with the error empty when values are missing or out of range, and the caller then
// words the message itself. Hills, waters, terrains and colours add up over the lines; the other
// directives replace what an earlier line set.
bool Directive(const std::string& word, std::istringstream& line, const std::string& folder,
               CTerrainDescription& out, std::string& error) {
    if (word == "size")
        return static_cast<bool>(line >> out.sizeX >> out.sizeY);
    if (word == "layout") {
        std::string layout;
        line >> layout;
        out.splitLayout = layout == "split";
        return layout == "split" || layout == "single";
    }
    if (word == "height")
        return static_cast<bool>(line >> out.baseHeight);
    if (word == "slope")
        return static_cast<bool>(line >> out.slopeX >> out.slopeY);
    // A period of 0 is refused because HeightAt divides by it.
    if (word == "wave")
        return static_cast<bool>(line >> out.waveAmplitude >> out.wavePeriod) && out.wavePeriod != 0.0;
    if (word == "hill") {
        CTerrainDescription::Hill hill;
        // The radius must be positive, as HeightAt divides by it too.
        if (!(line >> hill.x >> hill.y >> hill.radius >> hill.height) || hill.radius <= 0.0)
            return false;
        out.hills.push_back(hill);
        return true;
    }
    if (word == "image") {
        std::string name;
        if (!(line >> name >> out.imageScale))
            return false;
        std::string bytes;
        // A relative name is looked for in the given folder. It is read as one word, so it cannot
        // contain blanks.
        const std::string path = name.starts_with("/") || folder.empty() ? name : folder + "/" + name;
        if (!ReadFile(path, bytes)) {
            error = "cannot read " + path;
            return false;
        }
        return ReadPgm(bytes, out.imageWidth, out.imageHeight, out.imageGrey, error);
    }
    if (word == "water") {
        CTerrainDescription::Water water;
        // The level has the same 16-bit range as the heights.
        if (!ReadRect(line, water.rect) || !(line >> water.level) || water.level > 0xFFFF)
            return false;
        uint32_t type = 0;
        // The type is optional; without it the water keeps its default.
        if (line >> type) {
            if (type > 63)
                return false;
            water.type = type;
        }
        out.waters.push_back(water);
        return true;
    }
    if (word == "terrain") {
        CTerrainDescription::TerrainArea area;
        if (!ReadRect(line, area.rect) || !(line >> area.type) || area.type > 255)
            return false;
        out.terrains.push_back(area);
        return true;
    }
    if (word == "colour") {
        CTerrainDescription::ColourArea area;
        if (!ReadRect(line, area.rect) || !(line >> area.red >> area.green >> area.blue) || area.red > 255 ||
            area.green > 255 || area.blue > 255)
            return false;
        out.colours.push_back(area);
        return true;
    }
    error = "unknown directive \"" + word + "\"";
    return false;
}

}  // namespace

// The sum is formed in double and rounded once at the end, so small contributions are not lost one
// by one.
uint16_t CTerrainDescription::HeightAt(int32_t x, int32_t y) const {
    constexpr double TwoPi = 6.283185307179586;
    double h = baseHeight + slopeX * x + slopeY * y;
    if (wavePeriod != 0.0)
        h += waveAmplitude * std::sin(TwoPi * x / wavePeriod) * std::cos(TwoPi * y / wavePeriod);
    // Hills are cones, and overlapping ones add up. A hill of height 500 and radius 100 adds 500 *
    // (1 - 25 / 100) = 375 at distance 25.
    for (const Hill& hill : hills) {
        const double d = std::hypot(x - hill.x, y - hill.y);
        if (d < hill.radius)
            h += hill.height * (1.0 - d / hill.radius);
    }
    // Nodes outside the image get nothing from it. The signs are tested before the casts, which
    // would turn a negative coordinate into a huge one.
    if (!imageGrey.empty() && x >= 0 && y >= 0 && static_cast<uint32_t>(x) < imageWidth &&
        static_cast<uint32_t>(y) < imageHeight)
        h += imageScale * imageGrey[static_cast<size_t>(y) * imageWidth + static_cast<size_t>(x)];
    // Clamped before narrowing, so 70000 becomes 65535 instead of wrapping around.
    return static_cast<uint16_t>(std::clamp(std::lround(h), 0l, 65535l));
}

// Starts from a fresh description, so nothing of an earlier parse remains. On failure it holds the
// lines read so far.
bool ParseTerrainDescription(const std::string& text, const std::string& folder, CTerrainDescription& out,
                             std::string& error) {
    out = CTerrainDescription();
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Blank and comment lines are counted too, so the number in a message matches the text.
        ++number;
        const std::string content = raw.substr(0, raw.find('#'));
        std::istringstream line(content);
        std::string word;
        if (!(line >> word))
            continue;
        std::string detail;
        if (!Directive(word, line, folder, out, detail) || !AtEnd(line)) {
            error = "line " + std::to_string(number) + ": " + (detail.empty() ? "malformed \"" + word + "\"" : detail);
            return false;
        }
    }
    // Checked after the loop because the size may stand on any line.
    if (out.sizeX < 1 || out.sizeY < 1 || out.sizeX > MaxNodes || out.sizeY > MaxNodes) {
        error = "size must be 1 to 831 nodes on each axis";
        return false;
    }
    return true;
}

// Reads the text form (P2) and the binary form (P5) into one byte per pixel, row by row. The
// samples are stretched to the full range at the end: with a maximum of 15, a sample of 7 becomes
// 7 * 255 / 15 = 119.
bool ReadPgm(const std::string& bytes, uint32_t& width, uint32_t& height, std::vector<uint8_t>& grey,
             std::string& error) {
    // Set in advance so that every early return reports it, and cleared on success.
    error = "not a PGM image of at most 831 x 831 pixels and 8 bits";
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '2' && bytes[1] != '5'))
        return false;
    const bool binary = bytes[1] == '5';
    size_t at = 2;
    uint32_t maxValue = 0;
    if (!ReadPgmNumber(bytes, at, width) || !ReadPgmNumber(bytes, at, height) ||
        !ReadPgmNumber(bytes, at, maxValue))
        return false;
    // Checked before the buffer is sized from these numbers; a maximum of 0 would also divide by
    // zero in the scaling.
    if (width < 1 || height < 1 || width > MaxNodes || height > MaxNodes || maxValue < 1 || maxValue > 255)
        return false;
    const size_t count = static_cast<size_t>(width) * height;
    grey.assign(count, 0);
    if (binary) {
        ++at;  // the one white-space byte after the header
        // The first test keeps the unsigned subtraction in the second from wrapping when the data
        // ends with the header.
        if (at > bytes.size() || bytes.size() - at < count)
            return false;
        for (size_t i = 0; i < count; ++i)
            grey[i] = static_cast<uint8_t>(bytes[at + i]);
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint32_t v = 0;
            if (!ReadPgmNumber(bytes, at, v) || v > maxValue)
                return false;
            grey[i] = static_cast<uint8_t>(v);
        }
    }
    // Scaled to 0 ... 255 whatever the image's own maximum.
    for (uint8_t& g : grey)
        g = static_cast<uint8_t>(g * 255u / maxValue);
    error.clear();
    return true;
}

}  // namespace QNTools
