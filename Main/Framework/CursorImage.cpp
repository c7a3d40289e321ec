/*
 * Turns the text form of a cursor into its AND and XOR masks. ReadCursorImage splits the text into
 * lines, reads the header, checks the number of lines against the height and then has each row set
 * its bits. The work goes into a local image that is moved out only at the end, which is what
 * keeps the caller's image unchanged on failure.
 */
#include "Main/Framework/CursorImage.h"

#include <cstdio>
#include <string>

namespace Framework {
namespace {

constexpr int MaxSide = 64;

// The lines of the text without comment lines, with "\r\n" taken as "\n".
std::vector<std::string> ContentLines(const char* bytes, size_t size) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Collects at most 66 lines: the header, 64 rows and one more, which makes the count check
    // fail if it holds text. Comment lines are not counted.
    while (start < size && lines.size() <= MaxSide + 1) {
        size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        std::string line(bytes + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Empty lines between others are kept, so they count as rows and fail on their width.
        if (line.empty() || line[0] != '#')
            lines.push_back(std::move(line));
        start = end + 1;
    }
    // A final newline leaves an empty last line.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

bool ReadHeader(const std::string& line, CCursorImage& image) {
    char tail = 0;
    // The answer must be exactly 4: a character left after the last number fills `tail` and makes
    // it 5, so even a trailing space is refused.
    if (std::sscanf(line.c_str(), "cursor %2d %2d %2d %2d%c", &image.width, &image.height, &image.hotX, &image.hotY,
                    &tail) != 4)
        return false;
    return image.width >= 8 && image.width <= MaxSide && image.width % 8 == 0 && image.height >= 1 &&
           image.height <= MaxSide && image.hotX >= 0 && image.hotX < image.width && image.hotY >= 0 &&
           image.hotY < image.height;
}

bool ReadRow(const std::string& row, int y, CCursorImage& image) {
    if (static_cast<int>(row.size()) != image.width)
        return false;
    for (int x = 0; x < image.width; ++x) {
        // For width 32, the pixel x = 10, y = 2 lies in byte 2 * 4 + 1 = 9, under bit 0x80 >> 2 =
        // 0x20.
        const size_t index = static_cast<size_t>(y * (image.width / 8) + x / 8);
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
        switch (row[static_cast<size_t>(x)]) {
        case '.':
            image.andMask[index] |= bit;
            break;
        // Black is 0 in both masks, which their zero fill already gives.
        case 'X':
            break;
        case 'O':
            image.xorMask[index] |= bit;
            break;
        default:
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadCursorImage(const char* bytes, size_t size, CCursorImage& image) {
    if (bytes == nullptr)
        return false;
    const std::vector<std::string> lines = ContentLines(bytes, size);
    CCursorImage read;
    if (lines.empty() || !ReadHeader(lines[0], read) || lines.size() != static_cast<size_t>(read.height) + 1)
        return false;
    // The width is a multiple of 8, so rows need no padding: 32 x 32 takes 4 * 32 = 128 bytes per
    // mask.
    const size_t maskBytes = static_cast<size_t>(read.width / 8 * read.height);
    read.andMask.assign(maskBytes, 0);
    read.xorMask.assign(maskBytes, 0);
    for (int y = 0; y < read.height; ++y) {
        if (!ReadRow(lines[static_cast<size_t>(y) + 1], y, read))
            return false;
    }
    image = std::move(read);
    return true;
}

}  // namespace Framework
