#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace DisplayTest {

// The bytes of an ".anm" file as the engine writes its header: a chunk of
// type 27 (library 0x37002) holding format 0x100, scheme, key count, flags
// and duration, then `keyBytes` zero bytes standing for the keys.
inline std::string AnimationFile(float duration, int32_t keys = 2, uint32_t keyBytes = 72, uint32_t type = 27,
                                 int32_t format = 0x100, uint32_t versionWord = 0x1C020000u | 45u) {
    std::string bytes;
    auto word = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    uint32_t durationBits = 0;
    std::memcpy(&durationBits, &duration, sizeof(durationBits));
    word(type);
    word(20 + keyBytes);
    word(versionWord);
    word(static_cast<uint32_t>(format));
    word(1);
    word(static_cast<uint32_t>(keys));
    word(0);
    word(durationBits);
    bytes.append(keyBytes, '\0');
    return bytes;
}

}  // namespace DisplayTest
