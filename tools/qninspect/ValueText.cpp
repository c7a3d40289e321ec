/*
 * Formats raw stored bytes as text for printing. The functions keep no state and read exactly the
 * size they are given, so the caller must supply that many bytes; RawValueText falls back to
 * ByteList for sizes it has no number form for.
 */
#include "ValueText.h"

#include <cstdio>
#include <cstring>

namespace QNInspect {

namespace {

constexpr uint32_t MaxShownBytes = 32;

}  // namespace

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

std::string ByteList(const uint8_t* bytes, uint32_t size) {
    std::string list = std::to_string(size) + " bytes:";
    for (uint32_t i = 0; i < size && i < MaxShownBytes; ++i) {
        // Holds a space, two hex digits and the closing zero.
        char text[4];
        std::snprintf(text, sizeof(text), " %02X", bytes[i]);
        list += text;
    }
    return size > MaxShownBytes ? list + " ..." : list;
}

std::string QuotedText(const uint8_t* bytes, uint32_t length) {
    if (length == 0) {
        return "null";
    }
    // Only one zero is dropped: a lone zero byte gives "" while no bytes at all give null, and
    // further zeros show as \x00.
    if (bytes[length - 1] == 0) {
        --length;
    }
    std::string text = "\"";
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        // Quotes and backslashes are escaped too, so an \xNN in the output always stands for a
        // stored byte.
        if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\') {
            text.push_back(static_cast<char>(byte));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            text += escaped;
        }
    }
    return text + "\"";
}

std::string RawValueText(const uint8_t* bytes, uint32_t size) {
    char text[96];
    if (size == 1) {
        std::snprintf(text, sizeof(text), "%u", bytes[0]);
    } else if (size == 4) {
        // Both readings are shown since the type is unknown: the bytes of 1065353216 are also
        // those of float 1.
        int32_t number;
        float real;
        std::memcpy(&number, bytes, 4);
        std::memcpy(&real, bytes, 4);
        std::snprintf(text, sizeof(text), "%d (float %g)", number, static_cast<double>(real));
    } else if (size == 8) {
        int64_t number;
        double real;
        std::memcpy(&number, bytes, 8);
        std::memcpy(&real, bytes, 8);
        std::snprintf(text, sizeof(text), "%lld (double %g)", static_cast<long long>(number), real);
    } else {
        return ByteList(bytes, size);
    }
    return text;
}

}  // namespace QNInspect
