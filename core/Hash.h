#pragma once

#include "core/TextFunctions.h"

#include <cstddef>
#include <cstdint>

// The 32-bit text hash that keys the archive directories and the ID managers:
// the ELF hash over the characters (read as signed bytes), then the result
// rotated by 16 bits and multiplied by 1812433253 to spread its bits. A null
// or empty text hashes to 0, every other text to a non-zero value. At most
// `maxCount` characters are read; the default reads up to the terminator.
namespace QN {

namespace HashDetail {

enum class Mode { Exact, NoCase, Path };

constexpr char MapChar(char c, Mode mode) {
    if (mode != Mode::Exact)
        c = ToLowerAscii(c);
    if (mode == Mode::Path && c == '/')
        return '\\';
    return c;
}

constexpr uint32_t Hash(const char* text, size_t maxCount, Mode mode) {
    if (!text || text[0] == '\0')
        return 0;
    if (maxCount == 0)
        return 1;
    uint32_t h = 0;
    for (size_t i = 0; i < maxCount && text[i] != '\0'; ++i) {
        const auto c = static_cast<signed char>(MapChar(text[i], mode));
        h = h * 16u + static_cast<uint32_t>(static_cast<int32_t>(c));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h = h ^ (g >> 24) ^ g;
    }
    if (h == 0)
        return 1;
    return ((h << 16) | (h >> 16)) * 1812433253u;
}

}  // namespace HashDetail

// The text unchanged.
constexpr uint32_t HashText(const char* text, size_t maxCount = static_cast<size_t>(-1)) {
    return HashDetail::Hash(text, maxCount, HashDetail::Mode::Exact);
}

// Each character lower-cased first.
constexpr uint32_t HashTextNoCase(const char* text, size_t maxCount = static_cast<size_t>(-1)) {
    return HashDetail::Hash(text, maxCount, HashDetail::Mode::NoCase);
}

// A character of a path as HashPath reads it: lower case, "/" as "\".
constexpr char PathChar(char c) {
    return HashDetail::MapChar(c, HashDetail::Mode::Path);
}

// Each character lower-cased and "/" read as "\": the same value for every
// spelling of a path.
constexpr uint32_t HashPath(const char* text, size_t maxCount = static_cast<size_t>(-1)) {
    return HashDetail::Hash(text, maxCount, HashDetail::Mode::Path);
}

}  // namespace QN
