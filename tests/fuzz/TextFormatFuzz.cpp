// Formats a text-table text from the input with arguments its first two bytes pick.
#include "core/TextFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Byte 0: up to four arguments; byte 1: two bits per argument (integer, negative integer, number, text).
    std::vector<QN::CFormatArgument> arguments;
    for (int i = 0; i < data[0] % 5; ++i) {
        switch ((data[1] >> (2 * i)) & 3) {
        case 0: arguments.emplace_back(uint32_t(0xC0A80001)); break;
        case 1: arguments.emplace_back(int32_t(-2147483647 - 1)); break;
        case 2: arguments.emplace_back(-1.0e308); break;
        default: arguments.emplace_back(std::string(300, 'w')); break;
        }
    }
    const std::string format(reinterpret_cast<const char*>(data + 2), size - 2);
    bool matched = false;
    const std::string out = QN::CTextFormat::Format(format, arguments.data(), arguments.size(), 199, matched);
    if (out.size() > 199)
        __builtin_trap();
    return 0;
}
